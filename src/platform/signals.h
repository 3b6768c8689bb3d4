// Termination signals (SIGTERM, SIGINT, SIGHUP) as a request that the main
// thread serves: `kill`, Ctrl+C, `timeout` and the end of a session end the
// program through its normal shut-down.
#pragma once

namespace platform {

// Installs handlers for the three signals. After a signal, `onRequest` runs
// on the main thread at the next look at the message queue (peekMessage,
// also inside a blocking getMessage); it returns true once it acted on the
// request, else it is asked again at the next look. A second signal ends
// the process at once with 128 + the signal's number.
void catchTerminationSignals(bool (*onRequest)());
// Puts the default handling back and forgets any request (tests).
void releaseTerminationSignals();
// Serves a pending request (the message queue calls this).
void serveTerminationRequest();
// A request is waiting to be served.
bool terminationRequested();

// A system box that runs in a child process of its own (the SDL message box
// forks one): a request while it is open ends that child, so the box closes
// unanswered and the request is served as usual afterwards. Call
// openingChildBox right before showing the box: false means a request is
// already waiting, so the box is not shown. childBoxClosed afterwards tells
// whether a request came (the box then counts as cancelled).
bool openingChildBox();
bool childBoxClosed();

// Ignores SIGXFSZ: a write past the file-size limit (ulimit -f) then fails
// with EFBIG, as on a full disk, instead of ending the program.
void ignoreFileSizeSignal();

}  // namespace platform
