// The natives of the main routine: "Scene", "SafeDrop" and "ShutDown".
#include <cstdlib>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/rvar.h"
#include "framework/core/qxlink.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxtrinket.h"
#include "framework/media/qxtwindow.h"
#include "runtime/alerts.h"
#include "runtime/gamemain.h"
#include "runtime/helpers.h"
#include "runtime/registry.h"

void scriptScene(std::intptr_t) {
    // The number is cut to 16 bits, so "65536" becomes 0 and is ignored, as is text that is not a
    // number.
    const int16_t n = static_cast<int16_t>(std::atoi(QXScriptableObject::nextArg()));
    if (n == 0 || !gameWindow) return;
    QXIStream* colors = ResourceRegistry::findResource(n, "RRGB");
    // A palette that is missing or does not load does not end the scene; the work goes on with
    // what gScenePalette holds.
    if (!colors || !loadColorTableFromStream(colors, gScenePalette)) {
        if (!colors) reportScriptError("Scene %d: no palette resource", n);
    }
    brightenPalette(gScenePalette);
    QXIStream* picture = ResourceRegistry::findResource(n, "ASEQ");
    // The first scene makes the background and shows the window. Later scenes load into the same
    // background, so they have to announce the change with backgroundChanged.
    if (!gameWindow->background) {
        auto* bg = new AOBackground(trinketWindowWidth(gameWindow), trinketWindowHeight(gameWindow));
        if (picture) bg->loadFromStream(picture);
        gameWindow->setBackground(bg);
        gameWindow->setPalette(gScenePalette);
        if (gameWindow->offscreen) gameWindow->offscreen->setBackground(QXColor(0, 0, 0, QXColor::kNothing));
        if (gameWindow->canvas) gameWindow->canvas->setBackground(defaultBackgroundColor);
        gameWindow->show();
    } else {
        if (picture) gameWindow->background->loadFromStream(picture);
        gameWindow->setPalette(gScenePalette);
        gameWindow->backgroundChanged();
    }
    // Reported last, so a scene without a picture still gets its palette and a window.
    if (!picture) reportScriptError("Scene %d: no background picture", n);
}

void scriptSafeDrop(std::intptr_t) {
    QXScriptableObject* o = theHeap.objectNamed(QXScriptableObject::nextArg());
    // The cast gives null both for an unknown name and for an object that is not a trinket, and
    // either is ignored.
    auto* t = dynamic_cast<QXTrinket*>(o);
    if (!t) return;
    t->hide();
    // The search keeps a trinket dropped twice from being listed twice.
    for (QXListElement<QXTrinket>* e = gSafeDropList.head; e; e = e->next)
        if (e->item == t) return;
    gSafeDropList.addFromHead(t);
}

void scriptShutDown(std::intptr_t) { confirmQuit(); }

void registerSceneNatives() {
    const QXLinkToFct scene(scriptScene), safeDrop(scriptSafeDrop);
    YThread::registerFunction("Scene", &scene);
    YThread::registerFunction("SafeDrop", &safeDrop);
}

void registerShutDownNative() {
    const QXLinkToFct shutDown(scriptShutDown);
    YThread::registerFunction("ShutDown", &shutDown);
}
