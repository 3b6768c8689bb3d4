/*
 * Fetches a scene's colours and picture by number and hands them to the game window, building the
 * window's background on the first call and refilling it on later ones.
 */
#include "scenes/scenebackground.h"

#include "framework/media/qxanimdata.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "runtime/alerts.h"
#include "runtime/helpers.h"
#include "runtime/registry.h"

void showScenePicture(int32_t id, QXColor palette[kPaletteSize], const QXColor& offscreenColor) {
    // With no window nothing is read and the caller's palette keeps its colours.
    if (!gameWindow) return;
    QXIStream* colors = ResourceRegistry::findResource(id, "RRGB");
    if (!colors) {
        reportScriptError("Scene %d: no palette resource", static_cast<int>(id));
    } else {
        // The colours are read and brightened in a copy, so a stream that fails part-way leaves
        // the caller's palette as it was.
        QXColor read[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i) read[i] = palette[i];
        if (loadColorTableFromStream(colors, read)) {
            brightenPalette(read);
            for (int i = 0; i < kPaletteSize; ++i) palette[i] = read[i];
        } else {
            reportScriptError("Scene %d: unreadable palette resource", static_cast<int>(id));
        }
    }
    QXIStream* picture = ResourceRegistry::findResource(id, "ASEQ");
    if (!picture) reportScriptError("Scene %d: no background picture", static_cast<int>(id));
    if (!gameWindow->background) {
        auto* bg = new AOBackground(trinketWindowWidth(gameWindow), trinketWindowHeight(gameWindow));
        // Black where the first picture leaves the canvas uncovered.
        QXMemCanvas* c = bg->picture;
        c->fillColor = QXColor(0, 0, 0, -1);
        c->fillOn = 1;
        c->frameOn = 0;
        c->drawRect(QXRect{0, 0, c->width(), c->height()});
        bg->loadFromStream(picture);
        gameWindow->setBackground(bg);
        gameWindow->setPalette(palette);
        if (gameWindow->canvas) gameWindow->canvas->setBackground(QXColor(0, 0, 0, QXColor::kNothing));
        if (gameWindow->offscreen) gameWindow->offscreen->setBackground(offscreenColor);
        // Shown last, once the picture, the palette and the canvas colours are in place.
        gameWindow->show();
    } else {
        // The same background object as before: its picture is replaced, so pointers to it stay
        // valid.
        gameWindow->background->loadFromStream(picture);
        gameWindow->setPalette(palette);
        gameWindow->backgroundChanged();
    }
}
