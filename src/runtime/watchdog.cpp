/*
 * Times one update pass between two hook callbacks: updateWatchStart stamps the time, and
 * updateWatchCheck compares against it and counts slow passes in a shared static state. Either can
 * end the watch by deleting both links, after which installWatchdog must run again to resume it.
 */
#include "runtime/watchdog.h"

#include "framework/core/qxlink.h"
#include "framework/core/qxutil.h"
#include "framework/media/qxtwindow.h"
#include "objects/rambient.h"
#include "runtime/dialogs.h"
#include "runtime/playerdb.h"

namespace {

constexpr uint32_t kSlowPassMs = 200;
constexpr uint32_t kWindowMs = 10000;
constexpr int32_t kSlowPassesBeforeAsking = 5;
constexpr int kQuestionDialog = 144;

void replaceHook(QXLink*& slot, QXLink* link) {
    delete slot;
    slot = link;
}

}  // namespace

WatchdogState& watchdogState() {
    static WatchdogState state;
    return state;
}

void installWatchdog() {
    if (!gameWindow) return;
    replaceHook(gameWindow->beforeTickHook, new QXLinkToFct(updateWatchStart));
    replaceHook(gameWindow->afterUpdateHook, new QXLinkToFct(updateWatchCheck));
}

void removeWatchdog() {
    if (!gameWindow) return;
    replaceHook(gameWindow->beforeTickHook, nullptr);
    replaceHook(gameWindow->afterUpdateHook, nullptr);
}

void updateWatchStart(std::intptr_t) {
    if (playerDB && playerDB->current.ambientOff != 0) {
        removeWatchdog();
        setAmbientAnimsOff(1);
        return;
    }
    watchdogState().updateStart = milliseconds();
}

void updateWatchCheck(std::intptr_t) {
    WatchdogState& s = watchdogState();
    const uint32_t now = milliseconds();
    if (now - s.updateStart <= kSlowPassMs) return;
    // The signed difference keeps the order right when the millisecond counter wraps. A slow pass
    // at 50000 that opens a window sets its end to 60000 and the count to 0; six more by then make
    // 6, above the limit of 5.
    if (int32_t(now - s.windowEnd) > 0) {
        s.windowEnd = now + kWindowMs;
        s.slowCount = 0;
    } else {
        ++s.slowCount;
    }
    if (s.slowCount > kSlowPassesBeforeAsking) {
        if (showDialog(kQuestionDialog) == 1) setAmbientAnimsOff(1);
        removeWatchdog();
    }
}
