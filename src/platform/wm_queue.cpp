// Message queues: post, send, peek, get, translate, dispatch.
#include <map>

#include "platform/input.h"
#include "platform/signals.h"
#include "platform/wm_internal.h"

namespace platform {

namespace {

// Guards the map in queues(), that is, which thread has which queue. The messages inside a queue
// have that queue's own lock.
std::mutex& queuesLock() {
    static auto* m = new std::mutex;  // lives until the process ends
    return *m;
}

// The queues are held by pointer, so a queue keeps its address while other threads add entries.
// currentQueue() relies on this when it caches one.
std::map<std::thread::id, std::unique_ptr<MessageQueue>>& queues() {
    static auto* q = new std::map<std::thread::id, std::unique_ptr<MessageQueue>>;  // lives until the process ends
    return *q;
}

// Both ends are inclusive. The pair 0, 0 means no filter, so it cannot be used to ask for message
// number 0 alone.
bool inRange(uint32_t message, uint32_t first, uint32_t last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

// Time, pointer position and modifiers are taken now, when the message is made, so a reader that
// gets to it late still sees the state at posting time.
Message makeMessage(Window window, uint32_t message, WParam wParam, LParam lParam) {
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = milliseconds();
    Point p = input::pointer();
    m.x = p.x;
    m.y = p.y;
    m.modifiers = input::modifiers();
    return m;
}

// A window of the calling thread that needs painting (parent before its
// children, children from the bottom up), or null.
WindowObj* findPaint(const std::vector<WindowObj*>& list, Window filter, std::thread::id self) {
    // The lists run from the topmost window to the bottom one, so a reverse walk starts at the
    // bottom.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        WindowObj* w = *it;
        // An invisible window is skipped together with its children.
        if (!(w->style & kStyleVisible) || w->remote) continue;
        // The filter is matched against the window itself, but the search still goes down into
        // windows that fail it, so a filtered child is found under its parent.
        if (w->thread == self && (!w->update.empty() || w->internalPaint || w->ncDirty) && (!filter || filter == w))
            return w;
        if (WindowObj* c = findPaint(w->children, filter, self)) return c;
    }
    return nullptr;
}

}  // namespace

// Makes the queue on first request. The reference is used after the map lock is released, which
// works because clearAllQueues() empties queues but leaves the map entries in place.
MessageQueue& queueFor(std::thread::id thread) {
    std::lock_guard<std::mutex> g(queuesLock());
    auto& slot = queues()[thread];
    if (!slot) slot = std::make_unique<MessageQueue>();
    return *slot;
}

// The thread-local pointer spares later calls the map lock.
MessageQueue& currentQueue() {
    thread_local MessageQueue* mine = nullptr;
    if (!mine) mine = &queueFor(std::this_thread::get_id());
    return *mine;
}

// destroyWindow() calls this before it frees the window. A message left behind would name an
// address that a later window may be given.
void dropQueuedFor(WindowObj* w) {
    MessageQueue& q = queueFor(w->thread);
    std::lock_guard<std::mutex> g(q.lock);
    for (std::deque<Message>* d : {&q.posted, &q.input}) {
        for (auto it = d->begin(); it != d->end();) {
            if (it->window == w)
                it = d->erase(it);
            else
                ++it;
        }
    }
}

// Takes the map lock first and then the queue locks. queueFor() has released the map lock before
// its callers lock a queue, so the two are not taken in the opposite order.
void clearAllQueues() {
    std::lock_guard<std::mutex> g(queuesLock());
    for (auto& [id, q] : queues()) {
        std::lock_guard<std::mutex> g2(q->lock);
        q->posted.clear();
        q->input.clear();
    }
}

namespace {

// A message for a window goes to the queue of the thread that created it; one without a window
// goes to the caller's own queue. Fails for a dead or remote window. With like given, the new
// message takes over its modifiers.
bool enqueue(Window window, uint32_t message, WParam wParam, LParam lParam, bool fromInput,
             const Message* like = nullptr) {
    MessageQueue* q;
    if (window) {
        WindowObj* w = liveWindow(window);
        if (!w || w->remote) return false;
        q = &queueFor(w->thread);
    } else {
        q = &currentQueue();
    }
    // Built before the queue is locked, so the clock and input calls do not run under the lock.
    Message m = makeMessage(window, message, wParam, lParam);
    if (like) m.modifiers = like->modifiers;
    std::lock_guard<std::mutex> g(q->lock);
    (fromInput ? q->input : q->posted).push_back(m);
    return true;
}

}  // namespace

bool postMessage(Window window, uint32_t message, WParam wParam, LParam lParam) {
    return enqueue(window, message, wParam, lParam, false);
}

bool postInputMessage(Window window, uint32_t message, WParam wParam, LParam lParam) {
    return enqueue(window, message, wParam, lParam, true);
}

void postQuitMessage(int exitCode) {
    // The cast through uint32_t stops sign extension: exit code -1 travels as 0xFFFFFFFF.
    postMessage(nullptr, kMsgQuit, static_cast<WParam>(static_cast<uint32_t>(exitCode)), 0);
}

// Calls the window procedure directly on the calling thread, past the queues. The procedure may
// destroy the window, so callers must ask liveWindow() again before they touch it. A remote window
// has no procedure here; just a restore command is passed on to its instance.
LResult sendMessage(Window window, uint32_t message, WParam wParam, LParam lParam) {
    WindowObj* w = liveWindow(window);
    if (!w) return 0;
    if (w->remote) {
        if (message == kMsgSysCommand && sysCommand(wParam) == kScRestore) instance::request(w->remoteClass, "restore");
        return 0;
    }
    WindowProc proc = w->proc ? w->proc : defWindowProc;
    return proc(window, message, wParam, lParam);
}

// Looks in the posted messages, then in input, and makes a paint message if neither has a match.
// Without kPeekRemove a queued message stays where it is.
bool peekMessage(Message& out, Window window, uint32_t first, uint32_t last, uint32_t flags) {
    // These three run before the queue is locked, so what they post to this thread can be found by
    // the same call.
    serveTerminationRequest();
    backend().pump();
    instance::poll();
    MessageQueue& q = currentQueue();
    {
        std::lock_guard<std::mutex> g(q.lock);
        for (std::deque<Message>* d : {&q.posted, &q.input}) {
            for (auto it = d->begin(); it != d->end(); ++it) {
                // A window filter also passes over messages posted without a window, kMsgQuit
                // among them.
                if (window && it->window != window) continue;
                if (!inRange(it->message, first, last)) continue;
                out = *it;
                if (flags & kPeekRemove) {
                    d->erase(it);
                    // The key state moves on as messages are taken out, not as keys are pressed,
                    // which is what translateMessage() reads.
                    input::syncKeyState(out);
                }
                return true;
            }
        }
    }
    if (inRange(kMsgPaint, first, last)) {
        // Frames that need drawing are drawn on the way; each window's frame
        // once, so this ends.
        for (size_t guard = wm().windows.size() + 1; guard > 0; --guard) {
            WindowObj* w = findPaint(wm().topLevel, window, std::this_thread::get_id());
            if (!w) break;
            // The mark is cleared before the message is sent; otherwise findPaint() would return
            // the same window for the same frame again.
            if (w->ncDirty) {
                w->ncDirty = false;
                sendMessage(w, kMsgNcPaint, 1, 0);
                if (!liveWindow(w)) continue;
            }
            // Just the frame was due, so look for the next window.
            if (w->update.empty() && !w->internalPaint) continue;
            out = makeMessage(w, kMsgPaint, 0, 0);
            // A paint message is not queued: it stays due until the window
            // is validated (or the internal-paint mark is taken here).
            if (flags & kPeekRemove) w->internalPaint = false;
            return true;
        }
    }
    return false;
}

bool getMessage(Message& out, Window window, uint32_t first, uint32_t last) {
    for (;;) {
        // kMsgQuit is still written to out, so the caller can read the exit code from wParam after
        // the false.
        if (peekMessage(out, window, first, last, kPeekRemove)) return out.message != kMsgQuit;
        backend().waitForInput();
    }
}

int discardMessages(uint32_t first, uint32_t last) {
    MessageQueue& q = currentQueue();
    std::lock_guard<std::mutex> g(q.lock);
    int n = 0;
    for (std::deque<Message>* d : {&q.posted, &q.input}) {
        for (auto it = d->begin(); it != d->end();) {
            if (inRange(it->message, first, last)) {
                // A discarded key message still counts for the key state, as if it had been read.
                input::syncKeyState(*it);
                it = d->erase(it);
                ++n;
            } else {
                ++it;
            }
        }
    }
    return n;
}

// Returns true when a character message was queued, and false for other messages, for keys without
// a character and for a window that is gone.
bool translateMessage(const Message& message) {
    if (message.message != kMsgKeyDown && message.message != kMsgSysKeyDown) return false;
    const int vk = static_cast<int>(message.wParam & 0xFF);
    // The modifier state as of this message, not of the device now.
    const bool shift = (keyState(kVkShift) & 0x8000) != 0;
    const bool control = (keyState(kVkControl) & 0x8000) != 0;
    const bool caps = (keyState(kVkCapsLock) & 1) != 0;
    uint8_t ch = keyCharacter(vk, shift, control, caps, isKeyToggled(kVkNumLock));
    if (ch == 0) return false;
    // Printable characters come from text input when the backend has it.
    if (ch >= 0x20 && ch != 0x7F && backend().textFromTextInput()) return false;
    const uint32_t charMsg = message.message == kMsgKeyDown ? kMsgChar : kMsgSysChar;
    // Goes to the posted list, which peekMessage() searches before input, so the character is
    // found ahead of input still waiting. The key's modifiers are kept.
    return enqueue(message.window, charMsg, ch, message.lParam, false, &message);
}

LResult dispatchMessage(const Message& message) {
    if (!message.window) return 0;
    WindowObj* w = liveWindow(message.window);
    if (!w) return 0;
    return sendMessage(message.window, message.message, message.wParam, message.lParam);
}

}  // namespace platform
