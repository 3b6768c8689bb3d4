// The disk reader thread: serves ReadFileTickets one after another, first in
// first out. There is at most one; the first ticket starts it and it ends as
// soon as its queue is empty. A global lock guards its start and end, a lock
// of its own its queue, always taken in that order.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/qxlist.h"
#include "platform/thread.h"

class ReadFileTicket;

class ReaderThread {
public:
    // Hands a ticket over, starting a thread when none runs. When no thread
    // can be started the ticket is served at once on the calling thread.
    static void enqueue(ReadFileTicket* ticket);
    // One read: opens the ticket's file again by name, seeks, reads, then
    // marks the ticket done (and wakes waitForTicket).
    static void serve(ReadFileTicket* ticket);

    // Whether a reader thread exists at this moment.
    static bool isRunning();
    // Threads started since the program began.
    static uint64_t threadsStarted();

    // Test seams: called on the reader thread before each ticket is served;
    // and a switch that makes the next start fail.
    using ServeHook = void (*)(ReadFileTicket* ticket);
    static std::atomic<ServeHook> beforeServe;
    static bool failNextStart;

    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

private:
    explicit ReaderThread(ReadFileTicket* first);
    ~ReaderThread();
    void run();

    QXList<ReadFileTicket> queue;
    platform::Lock queueLock;
};
