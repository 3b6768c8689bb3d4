/*
 * Manages two hotspots that cover the game window, each held in a static pointer and built when
 * first needed. The blocker is hidden and shown again, while the cursor hotspot is deleted when
 * its cursor number is 0. After showing either one, the hover test is run again at the current
 * event point, so the change does not wait for the next mouse move.
 */
#include "runtime/mouseblocker.h"

#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "objects/rchotspot.h"

namespace {

RCHotSpot* blocker = nullptr;
RCHotSpot* cursorSpot = nullptr;

constexpr int32_t kBlankCursor = 1937;
constexpr int32_t kTopZ = 32767;

RCHotSpot* wholeWindowHotSpot() {
    const QXRect all{0, 0, trinketWindowWidth(gameWindow), trinketWindowHeight(gameWindow)};
    return new RCHotSpot(all, 0, gameWindow);
}

void recheckHoverAtEventPoint() {
    if (!gameWindow) return;
    QXPoint p = currentEventPoint();
    gameWindow->mouseHover(p);
}

}  // namespace

void setMouseBlocker(int32_t showCursor) {
    if (showCursor != 0) {
        if (blocker) blocker->hide();
        return;
    }
    if (!gameWindow) return;
    const int32_t visibleBefore = QXTrinket::defaultVisible;
    // This default is shared by all trinkets, so it must be put back on the way out; a return
    // added in between would leave it at 0.
    QXTrinket::defaultVisible = 0;
    if (!blocker) blocker = wholeWindowHotSpot();
    QXScriptableObject::setClass(blocker, "RCHotSpot");
    blocker->setZ(kTopZ);
    blocker->setCursor(kBlankCursor);
    blocker->show();
    recheckHoverAtEventPoint();
    QXTrinket::defaultVisible = visibleBefore;
}

void setFullWindowCursor(int32_t cursorNumber, int32_t z) {
    if (cursorNumber == 0) {
        RCHotSpot* old = cursorSpot;
        // Cleared before the delete, so fullWindowCursor never returns a hotspot that is being
        // destroyed.
        cursorSpot = nullptr;
        delete old;
        return;
    }
    if (!gameWindow) return;
    if (!cursorSpot) cursorSpot = wholeWindowHotSpot();
    cursorSpot->setHitEnabled(0);
    QXScriptableObject::setClass(cursorSpot, "RCHotSpot");
    cursorSpot->setZ(z);
    cursorSpot->setCursor(cursorNumber);
    cursorSpot->show();
    recheckHoverAtEventPoint();
}

RCHotSpot* mouseBlocker() { return blocker; }
RCHotSpot* fullWindowCursor() { return cursorSpot; }

void deleteMouseBlockers() {
    RCHotSpot* b = blocker;
    RCHotSpot* c = cursorSpot;
    blocker = cursorSpot = nullptr;
    delete b;
    delete c;
}
