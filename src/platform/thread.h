// Threads, locks and auto-reset events of the platform layer.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A joinable worker thread. The default stack size of the host is used.
class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body) { start(std::move(body)); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { join(); }

    // Starts the body on a new thread; false when one is already running or
    // the thread could not be created.
    bool start(std::function<void()> body);
    // Waits for the thread to end; nothing when none runs.
    void join();
    bool running() const { return worker_.joinable(); }

private:
    std::thread worker_;
};

// A mutual-exclusion lock (recursive locking is not allowed).
class Lock {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool tryLock() { return m_.try_lock(); }

private:
    std::mutex m_;
};

class LockGuard {
public:
    explicit LockGuard(Lock& l) : l_(l) { l_.lock(); }
    ~LockGuard() { l_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& l_;
};

// An auto-reset event: `set` signals it; a wait that sees it signalled
// consumes the signal (the event becomes unsignalled again) and returns true.
// Signalling an already signalled event changes nothing.
class Event {
public:
    static constexpr int kInfinite = -1;

    explicit Event(bool signalled = false) : signalled_(signalled) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Waits up to `timeoutMs` milliseconds (0 polls, kInfinite waits without
    // limit); true when the signal was consumed, false on timeout.
    bool wait(int timeoutMs = kInfinite);

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool signalled_;
};

}  // namespace platform
