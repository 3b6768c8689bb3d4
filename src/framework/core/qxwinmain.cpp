/*
 * Lets one copy of the program run at a time and drives that copy from start-up to shut-down. The
 * version strings give the frame's window class name, and a window already using that class counts
 * as another instance. The check has to precede the main routine, since a frame of this process's
 * own would match as well.
 */
#include "framework/core/qxwinmain.h"

#include "framework/core/qxstartup.h"
#include "framework/core/qxutil.h"
#include "platform/win.h"

void (*gameMainRoutine)() = nullptr;

bool checkOtherInstance(QXInstance instance, QXInstance previousInstance) {
    (void)previousInstance;
    std::string name, version;
    readVersionStrings(instance, name, version);
    frameClassName = makeFrameClassName(name, version);
    platform::Window other = platform::findWindow(frameClassName.c_str(), nullptr);
    if (!other) return false;
    platform::Window popup = platform::lastActivePopup(other);
    if (!popup) popup = other;
    // Raising alone does not reopen a minimised window, so it is restored before the two calls
    // below.
    if (platform::isMinimized(popup)) platform::sendMessage(popup, platform::kMsgSysCommand, platform::kScRestore, 0);
    platform::bringWindowToTop(popup);
    platform::setForegroundWindow(popup);
    return true;
}

int WinMain(QXInstance instance, QXInstance previousInstance, const char* cmdLine, int showCommand) {
    (void)showCommand;
    appInstance = instance;
    appCmdLine = cmdLine;
    frameClassName.clear();
    if (checkOtherInstance(instance, previousInstance)) {
        qxTrace("another instance runs: brought it forward");
        frameClassName.clear();
        return 0;
    }
    qxTrace("start-up: init functions");
    runStartupInits();
    qxTrace("main routine");
    if (gameMainRoutine) gameMainRoutine();
    qxTrace("shut-down: term functions");
    runStartupTerms();
    clearStartupList();
    frameClassName.clear();
    qxTrace("end");
    return 0;
}
