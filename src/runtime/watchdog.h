// The frame-time watchdog: times every update pass of the game window on its
// pre-update and end-of-update hooks. When a pass takes more than 200 ms a
// counting window of 10 s opens; the seventh slow pass inside one window asks
// (dialog 144) whether to switch the ambient animations off, and the hooks
// go. A player who switched them off has them off again at the next sign-in:
// the first pass switches them off and removes the hooks without measuring.
// Installed by every sign-in (playerSignInHook). Main thread only.
#pragma once

#include <cstdint>

// The counting values; they survive removal and reinstallation.
struct WatchdogState {
    uint32_t updateStart = 0;
    uint32_t windowEnd = 0;
    int32_t slowCount = 0;
};
WatchdogState& watchdogState();

// The game window's pre-update and end-of-update hooks become the two
// checks (replacing, and deleting, what was there).
void installWatchdog();
// Deletes both hook links and leaves them empty.
void removeWatchdog();

void updateWatchStart(std::intptr_t = 0);
void updateWatchCheck(std::intptr_t = 0);
