/*
 * Runs scripts under test in a temporary folder, with a clock moved by hand and with alert, exit
 * and quit calls recorded instead of carried out. The constructor saves the static YThread hooks,
 * installs its own and resets the shared state; the destructor puts the hooks back, so only one
 * driver should exist at a time. A script is written to the folder, loaded by start() and advanced
 * by turn(), which runs all threads and then moves the clock. What it said is read back from
 * debug.say. Scripts can also come from memory through memoryProvider().
 */
#include "engine/support/script_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "engine/qxscriptable.h"
#include "engine/rvar.h"
#include "framework/core/qxstream.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/win.h"

namespace scripttest {

// The hooks are plain functions without an object, so their records are static. The constructor
// empties them, and they can still be read after a driver is gone.
std::vector<std::string> ScriptDriver::alerts;
std::vector<int> ScriptDriver::exitCodes;
int ScriptDriver::quitRequests = 0;
std::vector<int> ScriptDriver::alertAnswers;
std::vector<std::string> providerRequests;

namespace {

// The map is built on first use, so it does not depend on the order in which static objects are
// set up.
std::map<std::string, std::string>& providerScripts() {
    static std::map<std::string, std::string> scripts;
    return scripts;
}

// Memory streams keep a pointer to caller memory: the stream owns a copy.
class OwningMemStream : public QXIStreamMem {
public:
    // Takes ownership of the string. The base class gets a pointer into its buffer, so the string
    // must not be changed while the stream is in use.
    explicit OwningMemStream(std::string* bytes)
        : QXIStreamMem(static_cast<int32_t>(bytes->size()), bytes->data()), bytes_(bytes) {}
    ~OwningMemStream() override { delete bytes_; }

private:
    std::string* bytes_;
};

// Wraps of the headless clock seen so far, and its last reading.
uint64_t clockWraps = 0;
uint32_t lastReading = 0;

uint32_t driverClock() { return ScriptDriver::ticks(); }

// Answers are used up from the front, one per alert; once none are left the answer is 1. The text
// is recorded in either case.
int driverAlert(const char* text) {
    ScriptDriver::alerts.emplace_back(text ? text : "");
    if (ScriptDriver::alertAnswers.empty()) return 1;
    int answer = ScriptDriver::alertAnswers.front();
    ScriptDriver::alertAnswers.erase(ScriptDriver::alertAnswers.begin());
    return answer;
}

void driverExit(int code) { ScriptDriver::exitCodes.push_back(code); }

void driverQuit() { ++ScriptDriver::quitRequests; }

std::string hostFile(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace

// Each newline gets a carriage return in front, so the input should use bare newlines: an existing
// pair would come out with two carriage returns.
std::string crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

void providerAdd(const std::string& name, const std::string& bytes) { providerScripts()[name] = bytes; }

void providerClear() {
    providerScripts().clear();
    providerRequests.clear();
}

// The request is noted even when the name is unknown and null is returned. Each stream gets its
// own copy of the script, so later changes to the map do not reach a stream already handed out.
QXIStream* memoryProvider(const char* name) {
    providerRequests.emplace_back(name ? name : "");
    auto it = providerScripts().find(name ? name : "");
    if (it == providerScripts().end()) return nullptr;
    return new OwningMemStream(new std::string(it->second));
}

ScriptDriver::ScriptDriver() {
    // mkdtemp() writes the folder's name over the six X characters, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/rthread-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    folder_ = made ? made : "/tmp";
    previousFolder_ = platform::currentFolder();
    platform::setCurrentFolder(platform::windowsPath(folder_).c_str());

    platform::headless::setTurnStep(0);
    setNowMs(100000);
    alerts.clear();
    exitCodes.clear();
    alertAnswers.clear();
    quitRequests = 0;
    providerClear();
    savedClock_ = YThread::clock;
    savedAlert_ = YThread::alert;
    savedExit_ = YThread::exitProgram;
    savedQuit_ = YThread::quitApplication;
    YThread::clock = driverClock;
    YThread::alert = driverAlert;
    YThread::exitProgram = driverExit;
    YThread::quitApplication = driverQuit;
    // These values are static and outlive a driver, so a pause or a pending thread from an earlier
    // test would otherwise affect this one.
    YThread::synchronousEvents = 0;
    YThread::pauseSet = false;
    YThread::pauseDeadline = 0;
    YThread::haveSecondMark = false;
    YThread::lastSecondMark = 0;
    YThread::secondTick = 0;
    YThread::pendingThread = nullptr;
    YThread::pendingName = nullptr;
    YThread::pendingVariable = 0;
    YThread::scriptStack.clear(true);
    YThread::clearFunctions();
    YThread::moduleInit();
}

// The thread goes first, while the table and the driver's hooks are still in place.
ScriptDriver::~ScriptDriver() {
    delete thread_;
    thread_ = nullptr;
    YThread::scriptStack.clear(true);
    YThread::events.clear(true);
    YThread::clearFunctions();
    YThread::pendingThread = nullptr;
    YThread::pendingName = nullptr;
    YThread::pendingVariable = 0;
    YThread::synchronousEvents = 0;
    YThread::pauseSet = false;
    theHeap.clear();
    QXScriptableObject::clearArgs();
    providerClear();
    YThread::clock = savedClock_;
    YThread::alert = savedAlert_;
    YThread::exitProgram = savedExit_;
    YThread::quitApplication = savedQuit_;
    // The process leaves the temporary folder before it is removed.
    platform::setCurrentFolder(previousFolder_.c_str());
    std::string command = "rm -rf '" + folder_ + "'";
    // If mkdtemp() failed, folder_ is /tmp itself, and this prefix test keeps it from being
    // deleted.
    if (folder_.rfind("/tmp/rthread-test-", 0) == 0) {
        int rc = std::system(command.c_str());
        (void)rc;
    }
}

// Widens the 32-bit clock to 64 bits by counting a wrap whenever a reading is lower than the last.
// After 4294967290 a reading of 4 gives 4294967300. Two wraps between calls would count as one.
uint64_t ScriptDriver::nowMs() {
    uint32_t ms = platform::milliseconds();
    if (ms < lastReading) ++clockWraps;
    lastReading = ms;
    return (clockWraps << 32) | ms;
}

// Sets the wrap count and last reading directly, so a jump backwards is not taken for a wrap.
// 4294967300 splits into one wrap and a reading of 4.
void ScriptDriver::setNowMs(uint64_t ms) {
    clockWraps = ms >> 32;
    lastReading = static_cast<uint32_t>(ms);
    platform::headless::setTime(lastReading);
}

void ScriptDriver::advanceMs(uint32_t ms) {
    nowMs();  // notes a wrap before the clock moves on
    platform::headless::advanceTime(ms);
    nowMs();
}

void ScriptDriver::writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(hostFile(folder_, name), std::ios::binary);
    out << bytes;
}

void ScriptDriver::writeScript(const std::string& name, const std::string& text) { writeFile(name, crlf(text)); }

std::string ScriptDriver::readFile(const std::string& name) const {
    std::ifstream in(hostFile(folder_, name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool ScriptDriver::fileExists(const std::string& name) const {
    std::ifstream in(hostFile(folder_, name), std::ios::binary);
    return in.good();
}

// The driver owns the returned thread and deletes it at the next start(). A thread that failed to
// load is returned too, but is not set running.
YThread* ScriptDriver::start(const std::string& name, YScriptProvider provider) {
    delete thread_;
    thread_ = new YThread(name.c_str(), provider);
    if (thread_->loaded) thread_->running = 1;
    return thread_;
}

YThread* ScriptDriver::run(const std::string& text) {
    writeScript("main.mps", text);
    return start("main.mps");
}

// The added first line moves the script's own lines down by one.
YThread* ScriptDriver::run(const std::string& text, bool runOn) {
    return run(std::string(runOn ? "yield fast\n" : "yield 00\n") + text);
}

void ScriptDriver::turn() {
    YThread::runAll();
    advanceMs(stepMs_);
}

void ScriptDriver::turns(int n) {
    for (int i = 0; i < n; ++i) turn();
}

// Returns the number of turns taken; a result equal to limit can mean the script was still busy.
int ScriptDriver::runToEnd(int limit) {
    int n = 0;
    while (n < limit) {
        YThread* t = thread_;
        if (!t || !t->running || !t->cells) break;
        // Reaching the last cell is not the end while an event, a wait or a block is still open.
        if (t->pc >= t->cellCount && !t->inEvent && !t->waiting && !t->blocked) break;
        turn();
        ++n;
    }
    return n;
}

// A missing file reads as empty and gives no lines. A last line without a newline is kept.
std::vector<std::string> ScriptDriver::sayLines() const {
    std::vector<std::string> lines;
    std::string all = readFile("debug.say");
    std::string line;
    for (char c : all) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Lines a, empty and b give a||b, but an empty line at the very start leaves no bar, since the bar
// depends on joined having text.
std::string ScriptDriver::sayText() const {
    std::string joined;
    for (const std::string& l : sayLines()) {
        if (!joined.empty()) joined += "|";
        joined += l;
    }
    return joined;
}

void ScriptDriver::clearSay() { std::remove(hostFile(folder_, "debug.say").c_str()); }

std::string sayTextOf(const std::string& script, bool runOn, int turnLimit) {
    ScriptDriver d;
    YThread* t = d.run(script, runOn);
    EXPECT_TRUE(t && t->loaded) << script;
    if (!t || !t->loaded) return "";
    d.runToEnd(turnLimit);
    return d.sayText();
}

// The number is given as its bit pattern, so two states differ even when only the last bit or the
// sign of zero does.
std::string variableState(const char* name) {
    YVariable* v = theHeap.at(theHeap.find(name, static_cast<int32_t>(std::strlen(name))));
    if (!v) return "-";
    int32_t n = 0;
    const char* t = v->text(&n);
    double d = v->number();
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return std::string(t, static_cast<size_t>(n)) + "/" + std::to_string(v->valueType()) + "/" +
           std::to_string(v->size()) + "/" + std::to_string(v->length()) + "/" + std::to_string(bits);
}

// Looks the name up without creating it. An unknown name gives the empty string.
std::string ScriptDriver::var(const std::string& name) const {
    int32_t i = theHeap.find(name.c_str(), static_cast<int32_t>(name.size()));
    YVariable* v = theHeap.at(i);
    if (!v) return "";
    return v->text();
}

}  // namespace scripttest
