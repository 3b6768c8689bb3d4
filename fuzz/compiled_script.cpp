// Loads arbitrary bytes as a compiled script and runs the program for a few steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/rthread.h"
#include "framework/core/qxstream.h"
#include "platform/files.h"

namespace {

int quietAlert(const char*) { return 1; }
void noExit(int) {}
void noQuit() {}
uint32_t fixedClock() { return 1000; }

// Scripts may write "debug.say" or delete plain file names: keep them in a
// scratch folder.
bool setUp() {
    char pattern[] = "/tmp/fuzz-compiled-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder) platform::setCurrentFolder(platform::windowsPath(folder).c_str());
    YThread::alert = quietAlert;
    YThread::exitProgram = noExit;
    YThread::quitApplication = noQuit;
    YThread::clock = fixedClock;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = setUp();
    (void)ready;
    if (size > 20000) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.empty()) return 0;
    text[0] = (text[0] & 1) ? 1 : 2;  // the compiled form in one of its byte orders
    QXIStreamMem stream(static_cast<int32_t>(text.size()), text.data());
    auto* thread = new YThread(&stream);
    if (thread->loaded) {
        thread->running = 1;
        for (int i = 0; i < 400 && thread->running; ++i) thread->step(nullptr);
    }
    delete thread;
    YThread::events.clear(true);
    YThread::scriptStack.clear(true);
    YThread::pendingThread = nullptr;
    YThread::pauseSet = false;
    return 0;
}
