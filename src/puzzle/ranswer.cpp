/*
 * Runs a draggable answer piece: the trinket takes the mouse, while a tile, a text and the carry
 * and solve animations show it. createTile() sets pickUp() as the mouse-down link, pickUp() sets
 * release() as the mouse-up link, and release() ends by calling the drop link. Such calls may
 * delete the piece, so code that continues after one checks a CallGuard, and links dropped under a
 * guard are deleted later. The pieces share one list, which find() searches and scramble()
 * renumbers.
 */
#include "puzzle/ranswer.h"

#include <cstdio>
#include <cstdlib>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxtwindow.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "objects/rtext.h"
#include "puzzle/puzzlefont.h"
#include "runtime/alerts.h"
#include "runtime/currentscene.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"
#include "runtime/randstep.h"
#include "runtime/released.h"

QXList<RAnswer> RAnswer::all;

namespace {

// The text of a carried piece gets one more, 1000, keeping the one-step lead over the tile that
// setText() gives it.
constexpr int32_t kCarriedZ = 999;

void writeDecimal(std::intptr_t buffer, int32_t v) {
    std::snprintf(reinterpret_cast<char*>(buffer), QXScriptableObject::kGetBufferSize, "%d", v);
}

// A missing word counts as 0, and so does one that does not begin with a number.
int32_t wordValue(const char* word) { return word ? std::atoi(word) : 0; }

}  // namespace

// One running call of the piece; the destructor marks every one dead.
struct RAnswer::CallGuard {
    // Guards live on the stack and chain from the innermost call outwards, so nested calls on one
    // piece are all reachable from guards_.
    explicit CallGuard(RAnswer* piece) : piece(piece), outer(piece->guards_) { piece->guards_ = this; }
    ~CallGuard() {
        // Once the piece is dead its memory is gone, so guards_ must not be written.
        if (alive) piece->guards_ = outer;
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    RAnswer* piece;
    CallGuard* outer;
    bool alive = true;
};

RAnswer::RAnswer(int32_t x, int32_t y, int32_t z, int32_t tileRes, int32_t number)
    : QXTrinket(gameWindow, 2), homeX(x), homeY(y), homeZ(z), id(number) {
    textPiece = tileRes != 0 ? 1 : 0;
    tileResId = textPiece ? tileRes : 0;
    all.addFromHead(this);
}

RAnswer::~RAnswer() {
    // Tells every call still running on this piece that it must not touch members when control
    // returns to it.
    for (CallGuard* g = guards_; g; g = g->outer) g->alive = false;
    all.remove(this);
    // Links still waiting in the queue would otherwise call a deleted piece.
    EventQ::cancelLinksTo(this);
    delete textObject;
    textObject = nullptr;
    dropLinkObject(dropLink);
    delete tile;
    tile = nullptr;
    delete carryAnim;
    carryAnim = nullptr;
    delete solveAnim;
    solveAnim = nullptr;
    dropLinkObject(pickupLink);
    // The trinket's own links, one of which may be running.
    dropLinkObject(mouseUpLink);
    dropLinkObject(mouseDownLink);
    dropLinkObject(doubleClickLink);
    // Cleared last, because dropLinkObject() reads guards_ above to choose between deleting now
    // and later.
    guards_ = nullptr;
}

// With a guard active, the link in the slot may be the very one being called, so its deletion is
// put off. The slot is emptied either way.
void RAnswer::dropLinkObject(QXLink*& slot) {
    if (!slot) return;
    if (guards_) releaseForDeletion(slot);
    else delete slot;
    slot = nullptr;
}

// Returns false when the call deleted the piece; the caller must then leave without touching a
// member. No link counts as success.
bool RAnswer::callOut(QXLink* link) {
    if (!link) return true;
    CallGuard guard(this);
    link->call();
    return guard.alive;
}

// ---- the class-wide operations ---------------------------------------------------

RAnswer* RAnswer::find(int32_t number) {
    for (auto* e = all.head; e; e = e->next)
        if (e->item->id == number) return e->item;
    return nullptr;
}

// Deals the numbers 1 to n anew among the pieces, expecting them to carry 1 to n already. If the
// bag gives 2, 0, 1, piece 1 becomes 3, piece 2 becomes 1 and piece 3 becomes 2.
void RAnswer::scramble() {
    const int32_t n = all.count;
    RandStep bag(n, 0);
    QXList<RAnswer> renumbered;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t r = bag.next();
        RAnswer* piece = find(i);
        if (!piece) continue;
        piece->id = r + 1;
        // Moved to a second list so that find() cannot meet a renumbered piece: in the example,
        // the old piece 1 would also answer to 3 in the last round.
        all.remove(piece);
        renumbered.addFromHead(piece);
    }
    // Puts the pieces back in the order of their new numbers.
    for (int32_t i = 1; i <= n; ++i) {
        RAnswer* piece = nullptr;
        for (auto* e = renumbered.head; e && !piece; e = e->next)
            if (e->item->id == i) piece = e->item;
        if (!piece) continue;
        renumbered.remove(piece);
        all.addFromHead(piece);
    }
    // Pieces no number reached keep their place at the head.
    while (renumbered.head) {
        RAnswer* piece = renumbered.head->item;
        renumbered.remove(piece);
        all.addFromHead(piece);
    }
}

void RAnswer::setFont(const char* face, const char* file, int32_t size, int32_t colour) {
    gAnswerFont.setTrueType(face, file, size, colour);
}

void RAnswer::setBitmapFont(int32_t number, int32_t colour) { gAnswerFont.setBitmap(number, colour); }

// ---- dressing ---------------------------------------------------------------------

void RAnswer::setText(const char* text) {
    // The text is made afresh rather than changed, so it takes the font settings in force now.
    delete textObject;
    textObject = nullptr;
    text_ = text ? text : "";
    hasText_ = true;
    textObject = gAnswerFont.makeText(textRect, text_.c_str());
    textObject->setZ(homeZ + 1);
    textObject->resort();
    textObject->setMovable(1);
    // The piece itself takes the mouse, so neither the text nor the tile may catch it.
    textObject->setTouchy(0);
    textObject->show();
    textAnchor = gAnswerFont.anchorFor(textObject, textRect);
    textObject->moveTo(textAnchor.x, textAnchor.y);
}

void RAnswer::setTileResId(int32_t n) {
    // A tile of another resource is dropped at once, and the piece has none until createTile()
    // runs.
    if (n != tileResId) {
        delete tile;
        tile = nullptr;
    }
    tileResId = n;
}

void RAnswer::createTile() {
    delete tile;
    tile = new RAnimation(static_cast<int16_t>(tileResId), homeX, homeY);
    // The old rectangle is invalidated before the change and the new one marked after it, so both
    // areas are redrawn; the copy lets the hover check compare them.
    const QXRect before = rect;
    invalidate();
    rect = tile->bounds();
    markDirty();
    recheckHoverAfterChange(before);
    setMovable(1);
    const QXLinkToObj<RAnswer> pick(this, &RAnswer::pickUp);
    QXLink::store(mouseDownLink, &pick);
    // A quick second press arrives as a double click, so it has to pick the piece up too.
    QXLink::store(doubleClickLink, &pick);
    setZ(homeZ);
    tile->setZ(homeZ);
    tile->show();
    tile->play();
    tile->setMovable(1);
    tile->setTouchy(0);
    // A piece dealt again after a solve is hittable again.
    setTouchy(1);
    show();
    if (solveAnim) solveAnim->hide();
}

// Moves the visible parts to a new place; a negative newZ leaves their depth alone.
void RAnswer::moveTo(int32_t x, int32_t y, int32_t newZ) {
    if (tile) {
        tile->moveTo(x, y);
        if (newZ >= 0) tile->setZ(newZ);
        tile->markDirty();
        if (carryAnim) {
            carryAnim->moveTo(x, y);
            if (newZ >= 0) carryAnim->setZ(newZ);
        }
    }
    if (textObject) {
        // Keeps the text's offset from home: with homeX 100 and an anchor at 110, moving to 300
        // puts the text at 310.
        textObject->moveTo(x + textAnchor.x - homeX, y + textAnchor.y - homeY);
        if (newZ >= 0) textObject->setZ(newZ + 1);
        textObject->markDirty();
    }
    // The piece's rectangle follows the tile, so without a tile it stays where it was.
    if (tile) {
        const QXRect before = rect;
        invalidate();
        rect = tile->bounds();
        markDirty();
        recheckHoverAfterChange(before);
        if (newZ >= 0) setZ(newZ);
    }
}

void RAnswer::setDropLink(const QXLink* link) {
    // Cloned before the old link goes, so passing the piece's own current link works.
    QXLink* copy = link ? link->clone() : nullptr;
    dropLinkObject(dropLink);
    dropLink = copy;
}

void RAnswer::setPickupLink(const QXLink* link) {
    QXLink* copy = link ? link->clone() : nullptr;
    dropLinkObject(pickupLink);
    pickupLink = copy;
}

// Stops the piece from being picked up or dragged; createTile() makes it touchable and movable
// again and restores the link.
void RAnswer::makeInert() {
    setTouchy(0);
    dropLinkObject(mouseDownLink);
    setMovable(0);
    if (tile) tile->setMovable(0);
    if (textObject) textObject->setMovable(0);
}

void RAnswer::hidePiece() {
    if (tile) tile->hide();
    if (textObject) textObject->hide();
    hide();
}

void RAnswer::hideText() {
    if (textObject) textObject->hide();
}

void RAnswer::playSolveAnimation() {
    if (solveAnimId == 0 || !tile || !solveAnim) return;
    tile->hide();
    // The tile may have been dropped away from home, so the animation plays where the tile now
    // stands.
    solveAnim->moveTo(tile->x(), tile->y());
    solveAnim->show();
    solveAnim->play();
    solveAnim->resume();
}

void RAnswer::resumeTile() {
    if (tile) tile->resume();
}

void RAnswer::setTileEndLink(const QXLink* link) {
    if (tile) tile->setPauseLink(link, 0);
}

// ---- the cursors and the collision tests ------------------------------------------

void RAnswer::setDragCursor() {
    if (grabCursor == 0 || !gCursorKeeper || !window || !window->canvas) return QXTrinket::setDragCursor();
    window->canvas->setCursor(gCursorKeeper->getCursor(grabCursor));
}

void RAnswer::setHoverCursor() {
    if (overCursor == 0 || !gCursorKeeper || !window || !window->canvas) return QXTrinket::setHoverCursor();
    window->canvas->setCursor(gCursorKeeper->getCursor(overCursor));
}

// Collisions are judged by the tile rather than the piece's rectangle; without a tile the piece
// touches nothing.
int32_t RAnswer::touchesRect(const QXRect& r) { return tile ? tile->touchesRect(r) : 0; }
int32_t RAnswer::intersectsRegion(const QXRegion& r) { return tile ? tile->intersectsRegion(r) : 0; }
int32_t RAnswer::intersects(QXTrinket* other) { return tile && other ? tile->intersectsRegion(other->region()) : 0; }
int32_t RAnswer::overlaps(QXTrinket* other) { return tile && other ? tile->intersectsRegion(other->region()) : 0; }

void RAnswer::moveBy(int32_t& dx, int32_t& dy) {
    // Goes first because it takes the distances by reference: the tile, text and carry animation
    // then move by whatever it leaves in them.
    QXTrinket::moveBy(dx, dy);
    if (tile) tile->moveBy(dx, dy);
    if (textObject) textObject->moveBy(dx, dy);
    if (carryAnim) carryAnim->moveBy(dx, dy);
}

// ---- carrying -----------------------------------------------------------------------

void RAnswer::pickUp() {
    const QXLinkToObj<RAnswer> up(this, &RAnswer::release);
    QXLink* copy = up.clone();
    dropLinkObject(mouseUpLink);
    mouseUpLink = copy;
    {
        // The pick-up goes on whatever the scene answers.
        CallGuard guard(this);
        sceneInterruptQueue();
        // Interrupting the scene's queue may have deleted this piece.
        if (!guard.alive) return;
    }
    setZ(kCarriedZ);
    if (tile) {
        // Kept for release(), which puts these depths back.
        savedTileZ = tile->getZ();
        tile->setZ(kCarriedZ);
        if (textObject) {
            savedTextZ = textObject->getZ();
            textObject->setZ(kCarriedZ + 1);
        }
    }
    if (pickupSound) pickupSound->play();
    if (carryAnimId != 0 && carryAnim) {
        if (tile) tile->hide();
        carryAnim->show();
        // The carry animation calls resumeCarry() when it pauses and so keeps running while the
        // piece is held.
        const QXLinkToObj<RAnswer> again(this, &RAnswer::resumeCarry);
        carryAnim->setPauseLink(&again, 0);
        carryAnim->play();
        carryAnim->resume();
        carryAnim->setMovable(1);
        carryAnim->setZ(kCarriedZ);
    }
    // Called last, so it does not matter here if the link deletes the piece.
    callOut(pickupLink);
}

void RAnswer::release() {
    // release() is itself run by the mouse-up link dropped below; the guard makes that deletion
    // wait until the call is over.
    CallGuard guard(this);
    setZ(homeZ);
    if (tile) {
        tile->setZ(savedTileZ);
        tile->pendingX = tile->pendingY = 0;
        if (textObject) {
            textObject->setZ(savedTextZ);
            textObject->pendingX = textObject->pendingY = 0;
        }
    }
    dropLinkObject(mouseDragLink);
    dropLinkObject(mouseUpLink);
    if (carryAnimId != 0 && carryAnim) {
        // A resumeCarry() still queued would set the hidden animation going again.
        EventQ::cancelLinksTo(this);
        carryAnim->setPauseLink(nullptr, 0);
        carryAnim->seekFrame(1);
        carryAnim->hide();
        carryAnim->pendingX = carryAnim->pendingY = 0;
        if (tile) tile->show();
    }
    // Nothing may use the piece after this call, since the link may delete it; the guard's
    // destructor checks for that.
    if (dropLink) dropLink->call();
}

void RAnswer::resumeCarry() {
    if (carryAnim) carryAnim->resume();
}

// ---- script members -----------------------------------------------------------------

void RAnswer::setTextRectText(std::intptr_t text) {
    // The first three numbers are read as arguments and the fourth arrives as the property's
    // value, so the order of these lines matters.
    textRect.left = wordValue(nextArg());
    textRect.top = wordValue(nextArg());
    textRect.right = wordValue(nextArg());
    textRect.bottom = wordValue(reinterpret_cast<const char*>(text));
    // The corner serves as anchor until setText() measures a text.
    textAnchor = QXPoint{textRect.left, textRect.top};
}

void RAnswer::getTextRectText(std::intptr_t buffer) {
    std::snprintf(reinterpret_cast<char*>(buffer), kGetBufferSize, "%d %d %d %d", textRect.left, textRect.top,
                  textRect.right, textRect.bottom);
}

void RAnswer::setAnimateText(std::intptr_t text) {
    const int32_t v = wordValue(reinterpret_cast<const char*>(text));
    // Both 0 and 1 switch the carry animation off. Clearing the number is enough, because pickUp()
    // and release() test it before using the animation.
    if (v == 0 || v == 1) {
        carryAnimId = 0;
        return;
    }
    carryAnimId = v;
    delete carryAnim;
    carryAnim = new RAnimation(static_cast<int16_t>(v), homeX, homeY);
    carryAnim->hide();
    carryAnim->setMovable(1);
}

void RAnswer::getAnimateText(std::intptr_t buffer) { writeDecimal(buffer, carryAnimId); }

// The coordinates are read-only for scripts: setting one reports an error, and reading one needs a
// tile.
void RAnswer::setXCoordText(std::intptr_t) { reportScriptError("Can't set x for answer."); }

void RAnswer::getXCoordText(std::intptr_t buffer) {
    if (!tile) return reportScriptError("No animation to get x from.");
    writeDecimal(buffer, tile->x());
}

void RAnswer::setYCoordText(std::intptr_t) { reportScriptError("Can't set y for answer."); }

void RAnswer::getYCoordText(std::intptr_t buffer) {
    if (!tile) return reportScriptError("No animation to get y from.");
    writeDecimal(buffer, tile->y());
}

void RAnswer::scriptAnimateOnSolve() {
    // A number of 0 keeps playSolveAnimation() from doing anything.
    solveAnimId = wordValue(nextArg());
    delete solveAnim;
    solveAnim = new RAnimation(static_cast<int16_t>(solveAnimId), homeX, homeY);
    solveAnim->setZ(homeZ);
    solveAnim->hide();
    solveAnim->setMovable(0);
}

void RAnswer::declareMembers() {
    using L = QXLinkToObj<RAnswer>;
    const L rs(this, &RAnswer::setTextRectText), rg(this, &RAnswer::getTextRectText);
    addDataProperty("textRect", &rs, &rg);
    const L as(this, &RAnswer::setAnimateText), ag(this, &RAnswer::getAnimateText);
    addDataProperty("animate", &as, &ag);
    const L xs(this, &RAnswer::setXCoordText), xg(this, &RAnswer::getXCoordText);
    addDataProperty("xCoord", &xs, &xg);
    const L ys(this, &RAnswer::setYCoordText), yg(this, &RAnswer::getYCoordText);
    addDataProperty("yCoord", &ys, &yg);
    const L solve(this, &RAnswer::scriptAnimateOnSolve);
    addMethodProperty("animateOnSolve", &solve);
}

QXScriptableObject* RAnswer::create() {
    int32_t v[5];
    // Read in a loop because C++ leaves the order of calls within an argument list open. The
    // script's order is number, tile, x, y, z: "3 120 40 60 5" makes piece 3 with tile 120 at 40,
    // 60 and depth 5.
    for (int32_t& n : v) n = wordValue(nextArg());
    return new RAnswer(v[2], v[3], v[4], v[1], v[0]);
}

namespace {

QXSR answerClass("RAnswer", RAnswer::create);

}  // namespace
