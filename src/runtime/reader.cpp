#include "runtime/reader.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "runtime/diskfile.h"

namespace {

// Module state, made on first use and kept until the program ends (never
// destroyed, so a reader still running at exit finds it intact).
struct ReaderGlobals {
    platform::Lock lock;  // guards starting and ending the reader
    ReaderThread* reader = nullptr;
    platform::Thread worker;  // the current or the last ended thread
    std::mutex doneMutex;     // with doneCv: wakes waiters of tickets
    std::condition_variable doneCv;
    uint64_t served = 0;  // under doneMutex
    std::atomic<uint64_t> started{0};
};

ReaderGlobals& globals() {
    static ReaderGlobals* g = new ReaderGlobals;
    return *g;
}

}  // namespace

std::atomic<ReaderThread::ServeHook> ReaderThread::beforeServe{nullptr};
bool ReaderThread::failNextStart = false;

ReaderThread::ReaderThread(ReadFileTicket* first) { queue.add(first); }

ReaderThread::~ReaderThread() { queue.clear(false); }

void ReaderThread::enqueue(ReadFileTicket* ticket) {
    if (!ticket) return;
    ReaderGlobals& g = globals();
    platform::LockGuard guard(g.lock);
    if (g.reader) {
        platform::LockGuard q(g.reader->queueLock);
        g.reader->queue.add(ticket);
        return;
    }
    // A thread that ended has cleared the reader under the lock and only
    // returns afterwards; joining it takes no time to speak of.
    g.worker.join();
    auto* r = new ReaderThread(ticket);
    g.reader = r;
    const bool refuse = failNextStart;
    failNextStart = false;
    if (!refuse && g.worker.start([r] { r->run(); })) {
        g.started.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // No thread: the read is done here, so that its waiter is not left
    // waiting for ever.
    g.reader = nullptr;
    delete r;
    serve(ticket);
}

void ReaderThread::run() {
    ReaderGlobals& g = globals();
    for (;;) {
        ReadFileTicket* ticket = nullptr;
        {
            platform::LockGuard q(queueLock);
            QXListLocator<ReadFileTicket> head(&queue);
            ticket = head.removeCurrent();
        }
        if (ticket) {
            serve(ticket);
            continue;
        }
        g.lock.lock();
        queueLock.lock();
        if (queue.count > 0) {
            queueLock.unlock();
            g.lock.unlock();
            continue;
        }
        queueLock.unlock();
        g.reader = nullptr;
        delete this;
        g.lock.unlock();
        return;
    }
}

void ReaderThread::serve(ReadFileTicket* ticket) {
    if (ServeHook hook = beforeServe.load()) hook(ticket);
    uint32_t error = 0;
    uint32_t got = 0;
    {
        DiskFile file(ticket->path.c_str());
        error = file.error();
        if (error == 0 && !file.seek(ticket->offset)) error = file.error();
        if (error == 0 && ticket->length > 0) {
            got = static_cast<uint32_t>(file.read(ticket->buffer, ticket->length));
            if (file.error() != 0) error = file.error();
            else if (got < ticket->length) error = kDiskErrorShortRead;
        }
    }
    ReaderGlobals& g = globals();
    {
        std::lock_guard<std::mutex> lock(g.doneMutex);
        ticket->err = error;
        ticket->got = got;
        ticket->servedOrder = ++g.served;
        ticket->done.store(1, std::memory_order_release);
    }
    // The ticket may be gone from here on; only the shared condition is used.
    g.doneCv.notify_all();
}

bool ReaderThread::isRunning() {
    ReaderGlobals& g = globals();
    platform::LockGuard guard(g.lock);
    return g.reader != nullptr;
}

uint64_t ReaderThread::threadsStarted() { return globals().started.load(std::memory_order_relaxed); }

void waitForTicket(const ReadFileTicket* ticket) {
    if (!ticket || ticket->isDone()) return;
    ReaderGlobals& g = globals();
    std::unique_lock<std::mutex> lock(g.doneMutex);
    g.doneCv.wait(lock, [ticket] { return ticket->isDone(); });
}
