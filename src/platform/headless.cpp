// The headless backend: virtual clock, injected input, scripted answers.
#include "platform/headless.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

#include "platform/input.h"
#include "platform/png.h"
#include "platform/recent.h"
#include "platform/wm_internal.h"

namespace platform {

namespace {

struct PendingEvent {
    uint32_t at = 0;  // virtual time, relative order kept by sequence
    uint64_t seq = 0;
    std::function<void()> run;
};

// The backend class has no fields of its own, so scripted input, answers and logs reach it through
// this one shared instance. The clock is atomic; the other fields have no lock and belong to the
// main thread.
struct HeadlessState {
    std::atomic<uint32_t> clock{0};  // also read by worker threads
    uint32_t step = 0;
    uint32_t passStep = 0;
    uint64_t seq = 0;
    std::deque<PendingEvent> events;  // sorted by (at, seq)
    bool textInput = false;
    std::deque<int> boxAnswers;
    std::vector<headless::MessageBoxRecord> boxLog;
    std::deque<int> popupAnswers;
    std::vector<std::vector<std::string>> popupLog;
};

HeadlessState& hs() {
    static auto* s = new HeadlessState;  // lives until the process ends
    return *s;
}

// Time difference in the wrapping clock: events at or before now are due.
bool isDue(uint32_t at, uint32_t now) { return static_cast<int32_t>(at - now) <= 0; }

// Queues run for later; nothing is delivered until pump or waitForInput. The place is searched
// from the back, so events added in time order need one comparison. With events at 100, 200 and
// 200 queued, a new one for 200 goes last and one for 150 goes right behind the 100.
void schedule(uint32_t at, std::function<void()> run) {
    HeadlessState& s = hs();
    backend();
    PendingEvent e;
    const uint32_t now = s.clock;
    // Times already past become the current time. The 0 needs its own test: once the clock has
    // passed 2^31, say 0x90000000, the difference 0 - now is 0x70000000, which is positive and
    // would read as the future.
    e.at = (at == 0 || isDue(at, now)) ? now : at;
    e.seq = s.seq++;
    e.run = std::move(run);
    auto pos = s.events.end();
    while (pos != s.events.begin()) {
        auto prev = pos - 1;
        // Stopping at an equal time keeps events of one time in the order they were added. The
        // signed difference also sorts across the wrap: 0xFFFFFFF0 against 0x10 gives -32, so it
        // counts as earlier.
        if (static_cast<int32_t>(prev->at - e.at) <= 0) break;
        pos = prev;
    }
    s.events.insert(pos, std::move(e));
}

void deliverDue() {
    HeadlessState& s = hs();
    while (!s.events.empty() && isDue(s.events.front().at, s.clock)) {
        // The event leaves the queue before it runs, because it reaches window code that may
        // schedule more events or call reset, and both change the deque. The front and the clock
        // are looked at anew each time round, so an event added for the current time is delivered
        // in the same call.
        PendingEvent e = std::move(s.events.front());
        s.events.pop_front();
        e.run();
    }
}

class HeadlessBackend : public Backend {
public:
    BackendKind kind() const override { return BackendKind::Headless; }
    void pump() override { deliverDue(); }
    // Moves the virtual clock instead of sleeping, does one step and returns: either the alarm
    // runs, or the events due at the next event time are delivered.
    void waitForInput() override {
        HeadlessState& s = hs();
        uint32_t alarm = 0;
        const bool haveAlarm = alarmTime(alarm);
        // The alarm comes first when it is due before the next event (or
        // no event is left): the clock moves to it and it runs.
        if (haveAlarm && (s.events.empty() || static_cast<int32_t>(alarm - s.events.front().at) < 0)) {
            // An overdue alarm runs at the present time, since setting the clock to it would turn
            // time back. On a tie, such as alarm and event both at 300, the difference is 0 and
            // the event goes first.
            if (!isDue(alarm, s.clock)) s.clock = alarm;
            runAlarmIfDue();
            return;
        }
        if (s.events.empty()) {
            std::fprintf(stderr,
                         "headless backend: getMessage would wait forever: no input is queued and no event is "
                         "scheduled (inject input or schedule events before the program waits)\n");
            std::fflush(stderr);
            std::abort();
        }
        if (!isDue(s.events.front().at, s.clock)) s.clock = s.events.front().at;
        deliverDue();
    }
    // Does not wait: the work note and the deadline are taken and dropped, and the turn costs
    // exactly the configured step of virtual time.
    void endTurn(uint32_t) override {
        takeWorkNote();
        uint32_t ignored = 0;
        takeDeadline(ignored);
        hs().clock += hs().step;
        forgetScreenDirty();
    }
    void present() override { forgetScreenDirty(); }
    uint32_t now() override { return hs().clock; }
    bool textFromTextInput() const override { return hs().textInput; }
    // A queued answer is used as it stands, without checking that flags offers such a button. The
    // log records the answer given, queued or default.
    int messageBox(const std::string& text, const std::string& title, uint32_t flags) override {
        HeadlessState& s = hs();
        int answer = defaultBoxButton(flags);
        if (!s.boxAnswers.empty()) {
            answer = s.boxAnswers.front();
            s.boxAnswers.pop_front();
        }
        keepRecent(s.boxLog, headless::MessageBoxRecord{text, title, flags, answer});
        return answer;
    }
    int trackPopup(const std::vector<PopupItem>& items) override {
        HeadlessState& s = hs();
        std::vector<std::string> texts;
        for (const PopupItem& it : items) texts.push_back(it.text);
        // Logged before the answer is looked up, so a cancelled popup shows in the log as well.
        keepRecent(s.popupLog, std::move(texts));
        if (s.popupAnswers.empty()) return -1;
        int a = s.popupAnswers.front();
        s.popupAnswers.pop_front();
        return a;
    }
    void showCursor(Cursor) override {}
    void forgetCursor(Cursor) override {}
    void topLevelChanged(Window) override {}
    void raise(Window) override {}
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

namespace headless {

// The state here is cleared after the window manager is reset, so events or log entries caused by
// that teardown do not reach the next test.
void reset() {
    backend();
    clearAllQueues();
    resetWindowManager();
    HeadlessState& s = hs();
    s.clock = 0;
    s.step = 0;
    s.passStep = 0;
    s.seq = 0;
    s.events.clear();
    s.textInput = false;
    s.boxAnswers.clear();
    s.boxLog.clear();
    s.popupAnswers.clear();
    s.popupLog.clear();
    forgetScreenDirty();
    takeWorkNote();
}

void setTime(uint32_t ms) {
    backend();
    hs().clock = ms;
}

void advanceTime(uint32_t ms) {
    backend();
    hs().clock += ms;
}

void setTurnStep(uint32_t ms) { hs().step = ms; }
uint32_t turnStep() { return hs().step; }

void setPassStep(uint32_t ms) { hs().passStep = ms; }
uint32_t passStep() { return hs().passStep; }

void injectMouseMove(int32_t x, int32_t y, uint32_t at) {
    schedule(at, [x, y] { input::mouseMove(Point{x, y}); });
}

void injectMouseButton(Button button, bool down, int32_t x, int32_t y, int clicks, uint32_t at) {
    const int b = button == Button::Left ? 0 : button == Button::Right ? 1 : 2;
    schedule(at, [b, down, x, y, clicks] { input::mouseButton(b, down, Point{x, y}, clicks); });
}

// Both halves get the same time and rely on schedule keeping the order of equal times, so the
// press is delivered first.
void injectClick(Button button, int32_t x, int32_t y, uint32_t at) {
    injectMouseButton(button, true, x, y, 1, at);
    injectMouseButton(button, false, x, y, 1, at);
}

void injectKey(int virtualKey, bool down, uint32_t at) {
    const input::KeyInfo* k = input::keyByVirtualKey(virtualKey);
    input::KeyInfo made;
    if (!k) {
        made.virtualKey = static_cast<uint8_t>(virtualKey);
        k = &made;
    }
    // Copied because k may point at the local made, which is gone by the time the event runs.
    input::KeyInfo key = *k;
    schedule(at, [key, down] { input::key(key, down); });
}

void injectKeyPress(int virtualKey, uint32_t at) {
    injectKey(virtualKey, true, at);
    injectKey(virtualKey, false, at);
}

void injectChar(uint8_t ch, uint32_t at) {
    schedule(at, [ch] { input::character(ch); });
}

// Converts at once and queues the whole text as one event, so no other queued event comes between
// its characters and pendingInputCount counts it as 1.
void injectText(const std::string& utf8, uint32_t at) {
    const std::string text = input::utf8ToCp1252(utf8);
    schedule(at, [text] {
        for (unsigned char c : text) input::character(c);
    });
}

void setTextInputMode(bool fromTextInput) { hs().textInput = fromTextInput; }

void injectFocus(bool focused, uint32_t at) {
    schedule(at, [focused] { input::focus(focused); });
}

// The window is chosen when the event runs, not when it is injected.
void injectClose(uint32_t at) {
    schedule(at, [] { input::closeRequest(); });
}

void injectMinimize(uint32_t at) {
    schedule(at, [] { input::systemCommand(kScMinimize); });
}

void injectRestore(uint32_t at) {
    schedule(at, [] { input::systemCommand(kScRestore); });
}

// Takes effect at once, ahead of key events still in the queue.
void setKeyToggled(int virtualKey, bool on) { input::setToggled(virtualKey, on); }

size_t pendingInputCount() { return hs().events.size(); }

void queueMessageBoxAnswer(int buttonId) { hs().boxAnswers.push_back(buttonId); }
const std::vector<MessageBoxRecord>& messageBoxLog() { return hs().boxLog; }
void clearMessageBoxLog() { hs().boxLog.clear(); }

void queuePopupAnswer(int commandId) { hs().popupAnswers.push_back(commandId); }
const std::vector<std::vector<std::string>>& popupLog() { return hs().popupLog; }

void seedInstance(const std::string& className) { instance::seed(className); }
const std::vector<std::string>& instanceRequests() { return instance::requests(); }

int currentCursorNumber() { return cursorNumber(currentCursor()); }

std::vector<uint8_t> screenshotPng() {
    ScreenBuffer sb = screenBuffer();
    return encodePng8(sb.pixels, sb.width, sb.height, sb.pitch, displayPalette());
}

bool saveScreenshotPng(const std::string& path) { return writeFileBytes(path, screenshotPng()); }

bool saveScreenshotBmp(const std::string& path) {
    ScreenBuffer sb = screenBuffer();
    return writeFileBytes(path, encodeBmp8(sb.pixels, sb.width, sb.height, sb.pitch, displayPalette()));
}

}  // namespace headless

}  // namespace platform

namespace platform {

void updatePassElapsed() {
    // The virtual clock moves only while the headless backend is the current one.
    if (currentBackend() != BackendKind::Headless) return;
    const uint32_t step = hs().passStep;
    if (step) hs().clock += step;
}

}  // namespace platform
