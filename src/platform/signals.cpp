// Termination signals turned into a request for the main thread.
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

volatile sig_atomic_t signalsSeen = 0;
volatile sig_atomic_t requestPending = 0;
bool (*requestHandler)() = nullptr;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number) {
    if (signalsSeen != 0) _exit(128 + number);
    signalsSeen = 1;
    requestPending = 1;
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

}  // namespace platform
