/*
 * Runs a function on a joinable thread, and signals through a mutex-guarded flag, so a set before
 * the wait still counts.
 */
#include "platform/thread.h"

#include <chrono>
#include <system_error>

namespace platform {

bool Thread::start(std::function<void()> body) {
    // A finished body stays joinable, so a restart fails until join().
    if (worker_.joinable() || !body) return false;
    try {
        worker_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::join() {
    if (worker_.joinable()) worker_.join();
}

void Event::set() {
    {
        std::lock_guard<std::mutex> g(m_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> g(m_);
    signalled_ = false;
}

bool Event::wait(int timeoutMs) {
    std::unique_lock<std::mutex> g(m_);
    // Any negative timeout waits without limit.
    if (timeoutMs < 0) {
        cv_.wait(g, [this] { return signalled_; });
    } else if (!cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; })) {
        return false;
    }
    // Still under the lock, so one set releases one waiter.
    signalled_ = false;
    return true;
}

}  // namespace platform
