/*
 * Runs a beetle as two pictures that take turns: a lasting one that waits, stands and is dragged,
 * and a one-shot that replaces it during a move. A move stores the caller's link in doneLink and
 * plays; the pause link then leads to animDone, which deletes the one-shot, shows the lasting
 * picture and fires the link. grab differs in playing the lasting picture itself. Once leave or
 * eat has begun, animDone also deletes the beetle, whether it played out or was settled.
 */
#include "games/beetles/tvr2beetle.h"

#include "framework/media/qxtwindow.h"
#include "games/beetles/tvr2owner.h"
#include "games/beetles/tvr2shared.h"
#include "games/beetles/tvr2tiles.h"
#include "objects/ranimation.h"
#include "platform/random.h"
#include "runtime/eventq.h"

TVR2Beetle::TVR2Beetle(int32_t number, int32_t colour, int32_t x, int32_t z, TVR2Owner* owner)
    : number(number >= 0 && number <= 4 ? number : 0), colour(colour), owner(owner) {
    // Has to be set before the first animId call, which adds it in: base 13485 with art set 1 and
    // number 2 gives 13485 + 5 + 2 = 13492.
    artSet = tvr2::artSet(owner ? owner->areaIndex() : 0, tvr2::level());
    board = owner ? owner->board() : nullptr;
    // The boards start at y 100 and their twelve rows end at 100 + 12 x 29 - 4 = 444, so y 445
    // lies just below.
    picture = new RAnimation(animId(kPicture), x, kWaitingY);
    QXScriptableObject::setClass(picture, "RAnimation");
    picture->setCursor(1927);
    picture->setGrabCursor(1928);
    picture->setZ(z);
    picture->setColorRemap(tvr2::kRemapPairs, tvr2::colourRemap(colour), 0);
    picture->seekFrame(1);
    picture->hide();
    picture->setMovable(0);
    const QXLinkToObj<TVR2Beetle> down(this, &TVR2Beetle::grabbed);
    QXLink::store(picture->mouseDownLink, &down);
    const QXLinkToObj<TVR2Beetle> up(this, &TVR2Beetle::dropped);
    QXLink::store(picture->mouseUpLink, &up);
}

TVR2Beetle::~TVR2Beetle() {
    EventQ::cancelLinksTo(this);
    delete oneShot;
    delete picture;
    delete doneLink;
}

void TVR2Beetle::centreOn(int32_t c, int32_t r) {
    if (!board) return;
    const QXPoint p = board->cellCentre(c, r);
    const QXRect b = picture->rect;
    picture->moveTo(p.x - b.width() / 2, p.y - b.height() / 2);
}

void TVR2Beetle::placeOnCell(int32_t c, int32_t r) {
    column = c;
    row = r;
    picture->seekFrame(picture->frameCount());
    centreOn(c, r);
    picture->show();
}

void TVR2Beetle::showOffBoard() {
    if (column >= 0 || row >= 0) return;
    picture->seekFrame(1);
    picture->show();
}

void TVR2Beetle::setMovable(int32_t movable) { picture->setMovable(movable); }

// Posted pause or special links of an animation that has gone do nothing.
void TVR2Beetle::clearPending() {
    EventQ::cancelLinksTo(this);
    delete oneShot;
    oneShot = nullptr;
}

RAnimation* TVR2Beetle::startOneShot(int16_t base, const QXLink* done, bool lastFirst) {
    clearPending();
    // For a walk, moveTo has already put the lasting picture on the target cell, so this place is
    // where the walk ends; lastFirst lines the one-shot's last picture up with it.
    const int32_t x = picture->rect.left, y = picture->rect.top;
    picture->hide();
    oneShot = new RAnimation(animId(base), 0, 0);
    QXScriptableObject::setClass(oneShot, "RAnimation");
    if (lastFirst) oneShot->seekFrame(oneShot->frameCount());
    oneShot->moveTo(x, y);
    oneShot->setZ(picture->z);
    oneShot->setColorRemap(tvr2::kRemapPairs, tvr2::colourRemap(colour), 0);
    oneShot->setTouchy(0);
    const QXLinkToObj<TVR2Beetle> end(this, &TVR2Beetle::animDone);
    oneShot->setPauseLink(&end, 0);
    QXLink::store(doneLink, done);
    return oneShot;
}

void TVR2Beetle::playSpit(const QXLink* done) {
    RAnimation* a = startOneShot(kSpit, done, true);
    a->show();
    a->rewind();
    a->play();
}

void TVR2Beetle::ouch(const QXLink* done) {
    RAnimation* a = startOneShot(kOuch, done, false);
    a->addFrameSound(2, 13426);
    a->show();
    a->rewind();
    a->play();
}

void TVR2Beetle::leave(int32_t withSound, const QXLink* done) {
    RAnimation* a = startOneShot(kLeave, done, false);
    if (withSound) a->addFrameSound(1, 13427);
    removeFlag = 1;
    a->show();
    a->rewind();
    a->play();
}

void TVR2Beetle::eat(const QXLink* bite, const QXLink* done) {
    RAnimation* a = startOneShot(kEat, done, false);
    a->addFrameSound(4, 13428);
    removeFlag = 1;
    a->setSpecialLink(bite);
    a->show();
    a->rewind();
    a->play();
}

void TVR2Beetle::grab(int32_t c, int32_t r, const QXLink* done) {
    clearPending();
    column = c;
    row = r;
    picture->seekFrame(picture->frameCount());
    centreOn(c, r);
    picture->rewind();
    picture->clearFrameEvents();
    picture->addFrameSound(1, kLandingSounds[platform::nextRandom() % 4]);
    const QXLinkToObj<TVR2Beetle> end(this, &TVR2Beetle::animDone);
    picture->setPauseLink(&end, 0);
    picture->show();
    picture->play();
    QXLink::store(doneLink, done);
}

void TVR2Beetle::moveTo(int32_t c, int32_t r, const QXLink* done) {
    if (c == column && r == row) return;
    const int16_t base = c < column ? kWalkLeft : c > column ? kWalkRight : r < row ? kWalkUp : kWalkDown;
    flipPrevious();  // a walk cut short without a settle
    // flipPrevious must come before this overwrite, or the cell left by an interrupted walk would
    // stay unturned.
    previousColumn = column;
    previousRow = row;
    column = c;
    row = r;
    picture->seekFrame(picture->frameCount());
    centreOn(c, r);
    RAnimation* a = startOneShot(base, done, true);
    // The walk bases lie 30 apart, so right, left, up and down give sounds 13422 to 13425: up is
    // (13575 - 13515) / 30 = 2, hence 13424.
    a->addFrameSound(4, 13422 + (base - kWalkRight) / 30);
    const QXLinkToObj<TVR2Beetle> flip(this, &TVR2Beetle::specialCode);
    a->setSpecialLink(&flip);
    a->show();
    a->rewind();
    a->play();
}

void TVR2Beetle::flipPrevious() {
    if (previousColumn < 0 || previousRow < 0) return;
    if (board) board->flipCell(previousColumn, previousRow);
    // Cleared after the flip, so the special code, a settle and the next walk can each call this
    // while the cell turns once.
    previousColumn = -1;
    previousRow = -1;
}

void TVR2Beetle::specialCode() { flipPrevious(); }

void TVR2Beetle::animDone() {
    delete oneShot;
    oneShot = nullptr;
    picture->clearFrameEvents();
    picture->seekFrame(column < 0 ? 1 : picture->frameCount());
    picture->show();
    // A clone is fired because doneLink dies with the beetle below, and because the fired link may
    // start a move that replaces doneLink.
    QXLink* link = doneLink ? doneLink->clone() : nullptr;
    if (removeFlag) {
        TVR2Owner* o = owner;
        // The owner is told while the beetle still exists; after the delete only locals may be
        // used.
        if (o) o->beetleGone(this);
        delete this;
    }
    QXLink::fire(link);
    delete link;
}

void TVR2Beetle::settle() {
    // With doneLink gone animDone has no link to clone, so the caller hears nothing. If removeFlag
    // is set, the beetle no longer exists when this returns.
    delete doneLink;
    doneLink = nullptr;
    flipPrevious();
    EventQ::cancelLinksTo(this);
    animDone();
}

void TVR2Beetle::grabbed() {
    dragX = picture->rect.left;
    dragY = picture->rect.top;
}

void TVR2Beetle::dropped() {
    // A copy, because moving the picture back to where the drag began changes its rect, and the
    // target cell comes from the drop position.
    const QXRect at = picture->rect;
    const int32_t cx = (at.left + at.right) / 2;
    const int32_t cy = (at.top + at.bottom) / 2;
    picture->moveTo(dragX, dragY);
    if (board && owner && at.overlaps(board->rect)) owner->moveBeetle(this, board->columnAt(cx), board->rowAt(cy));
}
