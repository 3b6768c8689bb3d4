/*
 * Puts a draggable tool picture on screen together with the shadow copies and the number that show
 * how many there are. The mouse acts on the ToolAnimation; its press, drag and release links lead
 * into the Tool's drag handlers, which adjust the z order and pass the event on to the owner's
 * links. Outside a drag, the Tool hands its moves and z changes on to the picture so that the two
 * stay together. One count font is shared by all Tools: the first constructor makes it, and it
 * stays until releaseCountFont.
 */
#include "scenes/tool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxtwindow.h"
#include "objects/rsound.h"
#include "runtime/registry.h"

namespace {

constexpr int32_t kShadowStep = 3;
constexpr int32_t kMostShadows = 3;
constexpr int32_t kToolHoverCursor = 1927;
constexpr int32_t kToolGrabCursor = 1928;
constexpr uint16_t kCountFontId = 302;

QXFont* gCountFont = nullptr;
bool gCountFontMade = false;

}  // namespace

// The offset enlarges the Tool's rect, and the number is set against that rect's bottom right
// corner, so a larger offset pushes it further from the picture. Tool 7 gives {8, 0}: the rect
// ends 8 + 9 = 17 pixels right of the picture and 0 + 9 = 9 below it.
ToolLabelOffset toolLabelOffset(int32_t toolId) {
    if (toolId >= 0 && toolId <= 4) return {4, 0};
    if (toolId >= 5 && toolId <= 9) return {8, 0};
    if (toolId >= 10 && toolId <= 14) return {0, 2};
    switch (toolId) {
    case 17: return {8, 0};
    case 18: return {2, 0};
    case 19: return {10, 0};
    case 20: return {6, 0};
    case 21: return {8, 0};
    default: return {0, 0};  // 15, 16 and ids outside the kinds
    }
}

// ---- ToolAnimation ---------------------------------------------------------

ToolAnimation::ToolAnimation(int16_t pictureId, int32_t x, int32_t y) : RAnimation(pictureId, x, y) {
    if (hasData()) setTouchy(1);
    setMovable(1);
    setLoopCount(-1);
    setCursor(kToolHoverCursor);
    setGrabCursor(kToolGrabCursor);
    play();
}

int32_t ToolAnimation::hitTest(const QXPoint& p) {
    if (rect.isEmpty() || !rect.hasArea()) return 0;
    return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

void ToolAnimation::onMouseDown() {
    seekFrame(1, 0);
    pickedUp = 1;
    QXLink::fire(mouseDownLink);
}

void ToolAnimation::show() {
    RAnimation::show();
    if (!pickedUp && hasData()) play();
}

// ---- Tool ------------------------------------------------------------------

void Tool::makeCountFont() {
    // Set before the attempt, so a font that can't be made isn't tried again by each later Tool;
    // releaseCountFont allows a new try.
    gCountFontMade = true;
    QXFontSpec layout;
    layout.kind = 0;
    layout.number = kCountFontId;
    QXFont* f = makeFontFromSpec(layout);
    auto* bitmap = dynamic_cast<QXNFNTFont*>(f);
    // Only a QXNFNTFont can fail this test: another kind of font is kept as it is, and a null
    // result stays null.
    if (bitmap && !bitmap->hasRecord()) {
        delete f;
        f = nullptr;
    }
    gCountFont = f;
}

QXFont* Tool::countFont() { return gCountFont; }

void Tool::releaseCountFont() {
    delete gCountFont;
    gCountFont = nullptr;
    gCountFontMade = false;
}

Tool::Tool(int16_t pictureId, int32_t id, int32_t x, int32_t y, int32_t z, int32_t soundId, int32_t isTreasure)
    : QXTrinket(gameWindow, 2), toolId(id), treasure(isTreasure), pickupSoundId(soundId) {
    redrawMode = 1;
    picture = new ToolAnimation(pictureId, x, y);
    picture->setZ(z + 1);
    const QXLinkToObj<Tool> start(this, &Tool::dragStarted), step(this, &Tool::dragged),
        drop(this, &Tool::dropped);
    QXLink::store(picture->mouseDownLink, &start);
    QXLink::store(picture->mouseDragLink, &step);
    QXLink::store(picture->mouseUpLink, &drop);
    picture->show();
    const ToolLabelOffset label = toolLabelOffset(toolId);
    rect = picture->rect;
    if (!rect.isEmpty()) {
        // Room for the farthest shadow, 3 * 3 = 9 pixels, is added whatever the count, so the rect
        // needn't change when the count does.
        rect.right += label.x + kShadowStep * kMostShadows;
        rect.bottom += label.y + kShadowStep * kMostShadows;
    }
    QXTrinket::setZ(z);
    setTouchy(0);
    if (!gCountFontMade) makeCountFont();
    if (pickupSoundId != 0) ResourceRegistry::loadResource(pickupSoundId, "WAVE", nullptr);
    markDirty();
}

Tool::~Tool() {
    delete picture;
    picture = nullptr;
    RSound* sound = pickupSound;
    pickupSound = nullptr;
    delete sound;
    delete dragStartLink;
    delete dragLink;
    delete dropLink;
    dragStartLink = dragLink = dropLink = nullptr;
}

// ---- counts ----------------------------------------------------------------

void Tool::showPictureByCount() {
    if (count < 1) picture->hide();
    else picture->show();
}

void Tool::add(int32_t n) {
    count += n;
    picture->show();
    invalidate();
}

void Tool::takeOne() {
    if (count == 0) return;
    --count;
    if (count == 0) picture->hide();
    invalidate();
}

void Tool::setCount(int32_t n) {
    count = std::max(n, 0);
    showPictureByCount();
    invalidate();
}

QXRect Tool::pictureBounds() const { return picture->rect; }

// ---- geometry --------------------------------------------------------------

int32_t Tool::touchesRect(const QXRect& r) { return QXTrinket::touchesRect(r) || picture->touchesRect(r); }

int32_t Tool::intersectsRegion(const QXRegion& r) {
    return QXTrinket::intersectsRegion(r) || picture->intersectsRegion(r);
}

int32_t Tool::intersects(QXTrinket* other) {
    if (!other) return 0;
    // The Tool's own region and the picture are tested separately, because a drag takes the
    // picture away from the rect of a toolkit slot.
    const QXRegion mine = QXTrinket::region();
    if (mine.intersects(other->region())) return 1;
    return picture->intersects(other);
}

int32_t Tool::overlaps(QXTrinket* other) {
    if (!other) return 0;
    const QXRegion mine = QXTrinket::region();
    if (mine.intersects(other->region())) return 1;
    return picture->overlaps(other);
}

void Tool::setX(int32_t x) {
    QXTrinket::setX(x);
    picture->setX(x);
}

void Tool::setY(int32_t y) {
    QXTrinket::setY(y);
    picture->setY(y);
}

void Tool::moveTo(int32_t x, int32_t y) {
    QXTrinket::moveTo(x, y);
    picture->moveTo(x, y);
}

void Tool::setZ(int32_t v) {
    QXTrinket::setZ(v);
    picture->setZ(v + 1);
}

void Tool::show() {
    QXTrinket::show();
    if (count > 0) picture->show();
}

void Tool::hide() {
    QXTrinket::hide();
    picture->hide();
}

void Tool::moveBy(int32_t& dx, int32_t& dy) {
    QXTrinket::baseMoveBy(dx, dy);
    // baseMoveBy takes dx and dy by reference, so the picture moves by what is left in them and
    // stays in step with the rect.
    if (dx != 0 || dy != 0) picture->moveTo(picture->x() + dx, picture->y() + dy);
}

// ---- drawing ---------------------------------------------------------------

void Tool::draw() {
    if (!window || !window->offscreen) return;
    QXMemCanvas* canvas = window->offscreen;
    // A count of 3 gives 2 shadows, drawn at offset 6 and then 3 so that the nearer covers the
    // farther. A count of 10 still gives 3, and a count of 1 or 0 gives none because the loop
    // below ends at once.
    const int32_t shadows = std::min(count - 1, kMostShadows);
    QXRect area{0, 0, canvas->bmWidth, canvas->bmHeight};
    const bool part = dirtyState == kTrinketDirtyPart;
    if (part) area &= dirtyRegion.bounds();
    if (const uint8_t* cel = picture->celAt(0))
        for (int32_t k = shadows; k >= 1; --k)
            picture->drawCelClipped(rect.left + kShadowStep * k, rect.top + kShadowStep * k, cel, area);
    if (count <= 1 || (treasure && dragging)) return;
    char text[16];
    *std::to_chars(text, text + sizeof text - 1, static_cast<int>(count)).ptr = '\0';
    QXFont* previousFont = canvas->font;
    const QXColor previousColor = canvas->textColor;
    const QXRegion previousClip = canvas->clip;
    canvas->font = gCountFont ? gCountFont : static_cast<QXFont*>(canvas->defaultFont);
    canvas->textColor = QXColor(0, 0, 0, 0);
    if (part) canvas->clip = dirtyRegion;
    // With fewer than three shadows the number moves in from the corner by 3 pixels for each one
    // lacking: a count of 2 has 1 shadow, so the inset is 3 * (3 - 1) = 6.
    const int32_t inset = kShadowStep * (kMostShadows - shadows);
    const int32_t width = canvas->font ? canvas->font->textWidth(text) : 0;
    canvas->drawText(rect.right - inset - width, rect.bottom - inset, text);
    canvas->clip = previousClip;
    canvas->textColor = previousColor;
    canvas->font = previousFont;
}

// ---- the drag --------------------------------------------------------------

void Tool::dragStarted() {
    // dropped hands this to setZ, which also puts the picture back at savedZ + 1, so the raised z
    // values last only as long as the drag.
    savedZ = z;
    picture->setZ(kDraggedToolPictureZ);
    if (treasure) {
        QXTrinket::setZ(kDraggedTreasureZ);
        invalidate();
    }
    dragging = 1;
    if (pickupSoundId != 0) {
        if (!pickupSound) pickupSound = new RSound(pickupSoundId, -1);
        pickupSound->play();
    }
    QXLink::fire(dragStartLink);
}

void Tool::dragged() {
    // The base moveTo is called because Tool::moveTo would also move the picture, which the drag
    // is already placing.
    if (treasure) QXTrinket::moveTo(picture->x(), picture->y());
    QXLink::fire(dragLink);
}

void Tool::dropped() {
    setZ(savedZ);
    dragging = 0;
    invalidate();
    // The owner may release this Tool from inside the link: nothing after it.
    if (dropLink) {
        // A clone is called because deleting the Tool deletes dropLink, which would destroy the
        // link in the middle of its own call.
        const std::unique_ptr<QXLink> drop(dropLink->clone());
        drop->call();
    }
}
