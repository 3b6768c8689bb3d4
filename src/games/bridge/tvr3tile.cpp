/*
 * Builds a word tile's picture once, in the constructor, and afterwards only copies that encoded
 * picture to the screen. A press asks the owner, reached through the tile's container, whether the
 * tile may be picked; a release hands it to the container list. A dropped tile can then return
 * through snapBack or leave through fallAway. Both store the caller's link and run it later, from
 * the end of a sound or of the falling animation.
 */
#include "games/bridge/tvr3tile.h"

#include <cstring>
#include <memory>

#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxrle.h"
#include "framework/media/qxtwindow.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3owner.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"
#include "runtime/released.h"

namespace {

const QXFontSpec kTileFont{1, 0, "BodoniSSK", "BodoS___", 15};
// Not owned, so the spec must outlive its use. It is read when a tile is rendered; tiles already
// built keep their face.
const QXFontSpec* gFontOverride = nullptr;

// The stored form of a word: one leading '-' dropped.
std::string storedWord(const char* word) {
    // A null word becomes an empty one, and "-ed" is stored as "ed".
    if (!word) return std::string();
    return std::string(word[0] == '-' ? word + 1 : word);
}

// The text after the last '-', empty without one.
std::string secondLineOf(const std::string& word) {
    // "sun-flower" gives "flower". "un-" gives an empty text, so it is drawn as a single line.
    const size_t p = word.rfind('-');
    return p == std::string::npos ? std::string() : word.substr(p + 1);
}

// The word up to and with its first '-'.
std::string firstLineOf(const std::string& word) {
    const size_t p = word.find('-');
    return p == std::string::npos ? word : word.substr(0, p + 1);
}

// The tile face, or null when it cannot be made.
QXFont* makeTileFont() {
    QXFont* f = makeFontFromSpec(TVR3Tile::fontSpec());
    auto* bitmap = dynamic_cast<QXNFNTFont*>(f);
    // A bitmap font is judged by its record, other fonts by their handle. An unusable one is
    // deleted, and render then keeps the canvas's own font.
    if (f && (bitmap ? !bitmap->hasRecord() : f->handle == nullptr)) {
        delete f;
        f = nullptr;
    }
    return f;
}

void setWindowCursor(int32_t id) {
    if (gameWindow && gameWindow->canvas && gCursorKeeper) gameWindow->canvas->setCursor(gCursorKeeper->getCursor(id));
}

}  // namespace

const QXFontSpec& TVR3Tile::fontSpec() { return gFontOverride ? *gFontOverride : kTileFont; }
void TVR3Tile::setFontSpecForTesting(const QXFontSpec* spec) { gFontOverride = spec; }

// The area number counts from 1 and is stored from 0. A negative id marks an end piece, which
// cannot be moved.
TVR3Tile::TVR3Tile(int32_t x, int32_t y, int32_t z, const char* w1, const char* w2, int32_t vertical, int32_t id,
                   int32_t areaNumber)
    : QXTrinket(gameWindow, 2), id(id), areaIndex(areaNumber - 1), vertical(vertical ? 1 : 0) {
    word1 = storedWord(w1);
    word1Second = secondLineOf(word1);
    word2 = storedWord(w2);
    word2Second = secondLineOf(word2);
    int32_t w = 0, h = 0;
    // Comes before the rectangle is set, because the art decides the tile's width and height.
    render(w, h);
    const QXRect before = rect;
    rect = QXRect{x, y, x + w, y + h};
    recheckHoverAfterChange(before);
    setZ(z);
    setMovable(id >= 0);
    redrawMode = 1;
}

TVR3Tile::~TVR3Tile() {
    // Goes first, so that no queued link can call into a tile that is being destroyed.
    EventQ::cancelLinksTo(this);
    delete fallingAnim;
    delete sound;
    delete doneLink;
}

// Null while the tile is in no container; pressed then refuses the pick.
TVR3Owner* TVR3Tile::owner() const { return container ? container->scene : nullptr; }

void TVR3Tile::render(int32_t& w, int32_t& h) {
    // Vertical is tested first, so it wins even for an end piece. A horizontal end piece of area
    // number 3 uses kEndArt + 2.
    const int16_t artId = vertical ? kVerticalArt : id < 0 ? int16_t(kEndArt + areaIndex) : kHorizontalArt;
    std::unique_ptr<RAnimation> art(new RAnimation(artId, 0, 0));
    w = art->rect.width();
    h = art->rect.height();
    picture.clear();
    // Without usable art the picture stays empty and the size is 0 by 0, and both draw methods do
    // nothing.
    if (w <= 0 || h <= 0) {
        w = h = 0;
        return;
    }
    QXMemCanvas canvas(w, h, 8);
    // The whole canvas starts in the transparent index, so what the art and the words leave
    // uncovered is encoded as see-through.
    canvas.fillColor = QXColor::fromIndex(kTransparent);
    canvas.fillOn = 1;
    canvas.frameOn = 0;
    canvas.drawRect(QXRect{0, 0, w, h});
    art->drawCelIntoClipped(0, 0, 0, &canvas, QXRect{0, 0, w, h});
    art.reset();

    std::unique_ptr<QXFont> font(makeTileFont());
    canvas.textColor = QXColor::fromIndex(0);
    if (font) canvas.font = font.get();
    QXFont* f = canvas.font;
    const int32_t a = f ? f->ascent() : 0;
    // One word on its half: one line on the baseline, or two around it.
    auto drawWord = [&](const std::string& word, const std::string& second, int32_t centreX, int32_t baseline) {
        if (word.empty() || !f) return;
        const std::string first = firstLineOf(word);
        auto line = [&](const std::string& text, int32_t y) {
            // A vertical tile centres each line on its full width and ignores centreX, which is
            // why 0 is passed for it below.
            const int32_t left = vertical ? (w - f->textWidth(text.c_str())) / 2
                                          : centreX - f->textWidth(text.c_str()) / 2;
            canvas.drawText(left, y, text.c_str());
        };
        if (second.empty()) {
            line(first, baseline);
        } else {
            // With an ascent of 10 the lines move 6 up and 6 down, so a baseline of 40 becomes 34
            // and 46.
            line(first, baseline - (a / 2 + 1));
            line(second, baseline + a / 2 + 1);
        }
    };
    if (vertical) {
        // A quarter of the height is the middle of the upper half, and half the ascent centres the
        // text on it. Height 100 and ascent 10 give 30, and 80 for the lower word.
        const int32_t b1 = h / 4 + a / 2;
        drawWord(word1, word1Second, 0, b1);
        drawWord(word2, word2Second, 0, b1 + h / 2);
    } else {
        const int32_t b = (h + a) / 2;
        drawWord(word1, word1Second, w / 4, b);
        drawWord(word2, word2Second, 3 * w / 4, b);
    }
    // Locals are destroyed in reverse order, so the font goes before the canvas, which must not
    // still point at it.
    canvas.font = nullptr;
    std::vector<uint8_t> work(transparentRLEBound(w, h));
    // The buffer is sized for the largest possible result; only the n bytes written are kept.
    const size_t n = encodeTransparentRLE(&canvas, kTransparent, work.data());
    picture.assign(work.begin(), work.begin() + std::ptrdiff_t(n));
}

void TVR3Tile::drawInto(QXMemCanvas* canvas, int32_t x, int32_t y, const QXRect& clip) const {
    if (picture.empty() || !canvas) return;
    drawCelClipped(x, y, picture.data(), canvas, clip);
}

void TVR3Tile::draw() {
    if (!window || !window->offscreen || picture.empty()) return;
    if (dirtyState == kTrinketDirtyPart) {
        drawCelClipped(rect.left, rect.top, picture.data(), window->offscreen, dirtyRegion.bounds());
    } else {
        drawCel(rect.left, rect.top, picture.data(), window->offscreen);
    }
}

void TVR3Tile::setHoverCursor() { setWindowCursor(id < 0 ? kEndCursor : kTileCursor); }
void TVR3Tile::setDragCursor() { setWindowCursor(kDragCursor); }

void TVR3Tile::pressed() {
    TVR3Owner* scene = owner();
    // A refusal also switches movability off, which makes the drag and release handlers ignore the
    // rest of this gesture. The next accepted press switches it on again.
    if (id < 0 || !scene || !scene->canPickTile()) {
        setMovable(0);
        return;
    }
    setMovable(1);
    // The spot snapBack returns to, so it must be taken before the tile is dragged.
    pickX = x();
    pickY = y();
    const QXLinkToObj<TVR3Tile> ended(this, &TVR3Tile::effectEnded);
    playEffect(kPickSound, &ended);
    scene->tilePicked(this);
}

void TVR3Tile::onMouseDown() { pressed(); }
void TVR3Tile::onDoubleClick() { pressed(); }

void TVR3Tile::onMouseDrag() {
    if (!isMovable()) return;
    if (TVR3Owner* scene = owner()) scene->lookAtTile(this);
}

void TVR3Tile::onMouseUp() {
    if (!isMovable()) return;
    if (TVR3Owner* scene = owner()) scene->stopLookingAtTile();
    TVR3TileContainerList::dropTile(this);
}

void TVR3Tile::playEffect(int16_t soundId, const QXLink* soundDone) {
    // A tile holds one effect sound at a time; a new one replaces it even in mid-play.
    delete sound;
    sound = new RSound(soundId, -1);
    sound->setDoneLink(soundDone);
    sound->play();
}

// The sound is deleted after its own done link has returned.
void TVR3Tile::effectEnded() {
    if (sound) releaseForDeletion(sound);
    sound = nullptr;
}

void TVR3Tile::snapBack(const QXLink* done) {
    moveTo(pickX, pickY);
    QXLink::store(doneLink, done);
    const QXLinkToObj<TVR3Tile> ended(this, &TVR3Tile::snapBackEnded);
    playEffect(kSnapSound, &ended);
}

void TVR3Tile::snapBackEnded() {
    // The old sound is let go before the link runs. The other way round, a sound started by the
    // link would be released in its place.
    effectEnded();
    QXLink::fire(doneLink);
}

void TVR3Tile::fallAway(const QXLink* done) {
    hide();
    if (container) {
        TVR3TileContainer* from = container;
        // Cleared before the container is told, so the tile no longer has an owner while it is
        // being removed.
        container = nullptr;
        from->remove(this);
    }
    QXLink::store(doneLink, done);
    // The left edge is tested first. A horizontal tile from 350 to 410 falls with 14966, one
    // starting at 300 takes 14970 however far right it reaches, and a right edge of exactly 420 is
    // still the middle.
    const int16_t animId = rect.left < 320   ? (vertical ? 14969 : 14970)
                           : rect.right > 420 ? (vertical ? 14967 : 14968)
                                              : (vertical ? 14965 : 14966);
    if (fallingAnim) {
        fallingAnim->hide();
        releaseForDeletion(fallingAnim);
    }
    fallingAnim = new RAnimation(animId, rect.left, rect.top);
    fallingAnim->setZ(z - 1);
    const QXLinkToObj<TVR3Tile> ended(this, &TVR3Tile::fallEnded);
    fallingAnim->setPauseLink(&ended, 0);
    fallingAnim->show();
    fallingAnim->rewind();
    fallingAnim->play();
    const QXLinkToObj<TVR3Tile> soundEnded(this, &TVR3Tile::effectEnded);
    // The sound only cleans up after itself; the caller's link waits for fallEnded, whichever ends
    // first.
    playEffect(kFallSound, &soundEnded);
}

void TVR3Tile::fallEnded() {
    if (fallingAnim) {
        fallingAnim->hide();
        // This runs from the animation's own pause link, so the animation is released for later
        // deletion and not deleted here.
        releaseForDeletion(fallingAnim);
        fallingAnim = nullptr;
    }
    QXLink::fire(doneLink);
}

// Drops the caller's link without running it; a snap-back or fall under way still finishes.
void TVR3Tile::clearDoneLink() { QXLink::store(doneLink, nullptr); }
