// Runs untrusted script bytes in a scratch folder with quiet hooks and a
// bounded number of steps (used by the fuzz targets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/rthread.h"
#include "framework/core/qxstream.h"
#include "platform/files.h"

namespace rthread_sandbox {

inline int quietAlert(const char*) { return 1; }
inline void noExit(int) {}
inline void noQuit() {}
inline uint32_t fixedClock() { return 1000; }

inline std::string& folder() {
    static std::string path;
    return path;
}

inline void leave() {
    platform::deleteFile("debug.say");
    if (!folder().empty()) platform::removeFolder(platform::windowsPath(folder()).c_str());
}

// Scripts may write "debug.say" or delete plain file names: keep them in a
// scratch folder of their own, removed at exit.
inline bool enter() {
    char pattern[] = "/tmp/rthread-sandbox-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) {
        folder() = made;
        platform::setCurrentFolder(platform::windowsPath(folder()).c_str());
        std::atexit(leave);
    }
    YThread::alert = quietAlert;
    YThread::exitProgram = noExit;
    YThread::quitApplication = noQuit;
    YThread::clock = fixedClock;
    YThread::runOnLimit = 2000;
    return true;
}

// Loads the bytes as a script (text or compiled form, by the first byte) and
// runs at most `steps` steps; runOn: in run-on mode from the start, each
// turn of run-on cells bounded by YThread::runOnLimit.
inline void run(std::string bytes, int steps, bool runOn = false) {
    static bool ready = enter();
    (void)ready;
    QXIStreamMem stream(static_cast<int32_t>(bytes.size()), bytes.data());
    auto* thread = new YThread(&stream);
    if (thread->loaded) {
        thread->running = 1;
        if (runOn) thread->status = kStatusRunOn;
        for (int i = 0; i < steps && thread->running; ++i) {
            if (thread->status == kStatusRunOn && !thread->tracing && thread->runPlainCells() > 0) continue;
            thread->step(nullptr);
        }
    }
    delete thread;
    platform::deleteFile("debug.say");
    YThread::events.clear(true);
    YThread::scriptStack.clear(true);
    YThread::pendingThread = nullptr;
    YThread::pauseSet = false;
}

}  // namespace rthread_sandbox
