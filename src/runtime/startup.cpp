/*
 * Runs the checks in a fixed order and returns at the first failure; the disc test comes last
 * because it uses the CDDrive that readSettings fills.
 */
#include "runtime/startup.h"

#include "platform/dialog.h"
#include "runtime/dialogs.h"
#include "runtime/settings.h"

int checkEnvironment() {
    if (platform::dialog::waveOutDeviceCount() == 0) {
        showDialog(129);
        return kStartupNoWaveDevice;
    }
    const int depth = platform::dialog::colorDepth();
    if (depth < 8) {
        showDialog(130);
        return kStartupTooFewColors;
    }
    // A depth above 8 only asks: any answer but 2 goes on.
    if (depth > 8 && showDialog(140) == 2) return kStartupDeepScreenEnded;
    if (!readSettings()) {
        showDialog(131);
        return kStartupNoSettings;
    }
    int answer = 1;
    while (!dataDiscPresent() && answer == 1) answer = showDialog(133);
    return answer == 2 ? kStartupNoDisc : kStartupOk;
}
