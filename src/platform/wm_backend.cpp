// Backend selection and the run loop's per-turn hook.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "platform/audio.h"
#include "platform/wm_internal.h"

namespace platform {

namespace detail {
std::atomic<bool> workNoted{false};
}

std::unique_ptr<Backend> makeHeadlessBackend();
// Null with a message on stderr when no display can be opened.
std::unique_ptr<Backend> makeSdlBackend();
void forgetScreenDirty();

namespace {

// Never destroyed at exit: a process that ends without stopBackend (for
// example because the display connection broke and the display library
// calls exit) must not talk to the display again on its way out.
std::unique_ptr<Backend>& current() {
    static auto* b = new std::unique_ptr<Backend>;
    return *b;
}

}  // namespace

bool parseBackendName(const std::string& name, BackendKind& out) {
    if (name == "sdl") {
        out = BackendKind::Sdl;
        return true;
    }
    if (name == "headless") {
        out = BackendKind::Headless;
        return true;
    }
    return false;
}

const char* backendName(BackendKind kind) { return kind == BackendKind::Sdl ? "sdl" : "headless"; }

// The first flag found wins over BRUMELOS_BACKEND, which wins over the default "sdl"; a second
// flag is neither read nor removed. A trailing "--backend" with no value after it does not count
// as a flag, so the environment decides.
BackendKind chooseBackend(int& argc, char** argv, bool remove) {
    std::string chosen;
    bool fromFlag = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        int used = 0;
        if (std::strcmp(a, "--backend") == 0 && i + 1 < argc) {
            chosen = argv[i + 1];
            used = 2;
        } else if (std::strncmp(a, "--backend=", 10) == 0) {
            chosen = a + 10;
            used = 1;
        }
        if (used) {
            fromFlag = true;
            if (remove) {
                // Shifting up to and including argv[argc] keeps the list null-terminated. With
                // argc 4 and {prog, --backend, sdl, file}, argv[1] becomes file, argv[2] becomes
                // the null and argc drops to 2.
                for (int j = i; j + used <= argc; ++j) argv[j] = argv[j + used];
                argc -= used;
            }
            break;
        }
    }
    if (!fromFlag) {
        const char* env = std::getenv("BRUMELOS_BACKEND");
        chosen = env && *env ? env : "sdl";
    }
    BackendKind kind;
    if (!parseBackendName(chosen, kind)) {
        std::fprintf(stderr, "brumelos: unknown backend \"%s\" (use sdl or headless); using headless\n", chosen.c_str());
        return BackendKind::Headless;
    }
    return kind;
}

// BRUMELOS_SCREEN=WIDTHxHEIGHT sets the virtual screen's size.
void applyScreenSetting() {
    const char* s = std::getenv("BRUMELOS_SCREEN");
    if (!s || !*s) return;
    int w = 0, h = 0;
    char x = 0, rest = 0;
    // The fourth conversion is there to fail: "640x480" yields 3, while "640x480p" yields 4 and is
    // refused. setScreenSize comes last, so it runs only on well-formed text, and its own refusal
    // leads to the same message.
    if (std::sscanf(s, "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || !setScreenSize(w, h))
        std::fprintf(stderr, "brumelos: BRUMELOS_SCREEN=\"%s\" is not a size from 64x64 to 4096x4096; keeping %dx%d\n", s,
                     screenRect().width(), screenRect().height());
}

bool startBackend(BackendKind kind) {
    auto& b = current();
    // Starting the kind that already runs is a no-op. Any other running backend is stopped before
    // the new one is made, so when makeSdlBackend returns null no backend is left and the caller
    // gets false.
    if (b && b->kind() == kind) return true;
    if (b) stopBackend();
    applyScreenSetting();
    std::unique_ptr<Backend> made = kind == BackendKind::Sdl ? makeSdlBackend() : makeHeadlessBackend();
    if (!made) return false;
    b = std::move(made);
    return true;
}

void stopBackend() {
    auto& b = current();
    if (!b) return;
    // Sound outputs first, while the backend that chose them still runs.
    shutdownAudio();
    // The backend is still installed here, so cleanup that goes through backendIfStarted(), as the
    // cursor code does, can still reach it. It must stay ahead of b.reset().
    resetWindowManager();
    b.reset();
}

bool backendStarted() { return current() != nullptr; }

BackendKind currentBackend() { return current() ? current()->kind() : BackendKind::Headless; }

// Creates a headless backend on demand, so callers need no null check. The reference is good only
// until stopBackend; use backendIfStarted where a backend must not be created as a side effect.
Backend& backend() {
    auto& b = current();
    if (!b) b = makeHeadlessBackend();
    return *b;
}

Backend* backendIfStarted() { return current().get(); }

namespace {

// deadline means something only while deadlineSet is true, and alarmAt only while alarm is not
// null.
struct LoopTimes {
    bool deadlineSet = false;
    uint32_t deadline = 0;
    void (*alarm)() = nullptr;
    uint32_t alarmAt = 0;
};

LoopTimes& loopTimes() {
    static LoopTimes t;
    return t;
}

}  // namespace

void noteDeadline(uint32_t at) {
    LoopTimes& t = loopTimes();
    // Keeps the earliest deadline. The signed difference stays right when the 32-bit millisecond
    // count wraps: 0xFFFFFFF0 against a stored 5 gives -21, so it counts as earlier. The two times
    // must lie less than 2^31 ms apart.
    if (!t.deadlineSet || static_cast<int32_t>(at - t.deadline) < 0) t.deadline = at;
    t.deadlineSet = true;
}

// Reading a deadline consumes it, so it has to be noted again to limit another wait.
bool takeDeadline(uint32_t& at) {
    LoopTimes& t = loopTimes();
    if (!t.deadlineSet) return false;
    t.deadlineSet = false;
    at = t.deadline;
    return true;
}

// There is one alarm slot: a new call replaces the pending alarm, and a null fn cancels it.
void setAlarm(uint32_t at, void (*fn)()) {
    loopTimes().alarm = fn;
    loopTimes().alarmAt = at;
}

bool alarmTime(uint32_t& at) {
    if (!loopTimes().alarm) return false;
    at = loopTimes().alarmAt;
    return true;
}

bool runAlarmIfDue() {
    LoopTimes& t = loopTimes();
    if (!t.alarm || static_cast<int32_t>(milliseconds() - t.alarmAt) < 0) return false;
    void (*fn)() = t.alarm;
    // Cleared before the call, so that fn can set the next alarm without having it wiped
    // afterwards.
    t.alarm = nullptr;
    fn();
    return true;
}

// With maxWaitMs 50, now 1000, a deadline at 1020 and an alarm at 1010, the result is 10; a time
// already reached gives 0. The call uses up the deadline but leaves the alarm set, so ask once per
// wait.
uint32_t waitLimit(uint32_t maxWaitMs, uint32_t now) {
    uint32_t wait = maxWaitMs;
    auto limit = [&](uint32_t at) {
        const int32_t left = static_cast<int32_t>(at - now);
        wait = left <= 0 ? 0 : std::min(wait, static_cast<uint32_t>(left));
    };
    uint32_t at = 0;
    if (takeDeadline(at)) limit(at);
    if (alarmTime(at)) limit(at);
    return wait;
}

void endLoopTurn(uint32_t maxWaitMs) {
    // The alarm sees the turn's work before the clock moves on.
    runAlarmIfDue();
    backend().endTurn(maxWaitMs);
}

}  // namespace platform
