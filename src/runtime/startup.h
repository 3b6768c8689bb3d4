// The start-up check: wave device, colour depth, settings and data disc,
// each failure shown with its dialog.
#pragma once

enum StartupResult : int {
    kStartupOk = 0,
    kStartupNoWaveDevice = 1,
    kStartupDeepScreenEnded = 2,
    kStartupTooFewColors = 3,
    kStartupNoSettings = 4,
    kStartupNoDisc = 5,
};

// 0 when the game may start, else one of StartupResult.
int checkEnvironment();
