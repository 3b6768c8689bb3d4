// Termination signals turned into a request for the main thread.
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace platform {

namespace {

volatile sig_atomic_t signalsSeen = 0;
volatile sig_atomic_t requestPending = 0;
bool (*requestHandler)() = nullptr;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A box shown from a forked child: the child's pid and whether a request
// came, in a page both processes share, so either side sees the other's
// note whichever comes first.
struct BoxChild {
    std::atomic<pid_t> pid{0};
    std::atomic<int> requested{0};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
BoxChild* boxChild = nullptr;
volatile sig_atomic_t boxOpen = 0;
volatile sig_atomic_t inBoxChild = 0;

void endBoxChild() {
    const pid_t child = boxChild->pid.load();
    if (child > 0) kill(child, SIGKILL);
}

void onSignal(int number) {
    if (inBoxChild) _exit(1);
    if (signalsSeen != 0) _exit(128 + number);
    signalsSeen = 1;
    requestPending = 1;
    if (boxOpen && boxChild) {
        boxChild->requested.store(1);
        endBoxChild();
    }
}

// In every forked child: one made while a box opens is that box.
void afterForkInChild() {
    if (!boxOpen || !boxChild) return;
    inBoxChild = 1;
    boxChild->pid.store(getpid());
    if (boxChild->requested.load()) _exit(1);
}

}  // namespace

void catchTerminationSignals(bool (*onRequest)()) {
    requestHandler = onRequest;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocking wait returns early
    for (int s : kSignals) sigaction(s, &sa, nullptr);
}

void releaseTerminationSignals() {
    for (int s : kSignals) signal(s, SIG_DFL);
    requestHandler = nullptr;
    signalsSeen = 0;
    requestPending = 0;
}

void serveTerminationRequest() {
    if (requestPending == 0 || !requestHandler) return;
    if (requestHandler()) requestPending = 0;
}

bool terminationRequested() { return requestPending != 0; }

void ignoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

bool openingChildBox() {
    if (!boxChild) {
        void* page = mmap(nullptr, sizeof(BoxChild), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return requestPending == 0;
        boxChild = new (page) BoxChild;
        pthread_atfork(nullptr, nullptr, afterForkInChild);
    }
    boxChild->pid.store(0);
    boxChild->requested.store(0);
    boxOpen = 1;
    if (requestPending != 0) {
        boxOpen = 0;
        return false;
    }
    return true;
}

bool childBoxClosed() {
    boxOpen = 0;
    if (boxChild) boxChild->pid.store(0);
    return requestPending != 0;
}

}  // namespace platform
