// Test driver for script threads: writes scripts into a scratch folder made
// the current folder, starts one thread, steps it turn by turn on a virtual
// clock, records alert texts, exit codes and quit requests, and reads the
// lines that "say" wrote to "debug.say".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/rthread.h"

class QXIStream;

namespace scripttest {

// Turns "\n" into "\r\n" (script lines end with CR; the LF is a blank).
std::string crlf(const std::string& text);

class ScriptDriver {
public:
    ScriptDriver();
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // Writes a file in the scratch folder (bytes as given).
    void writeFile(const std::string& name, const std::string& bytes);
    // Writes a script, converting "\n" line ends to CR LF.
    void writeScript(const std::string& name, const std::string& text);
    std::string readFile(const std::string& name) const;
    bool fileExists(const std::string& name) const;
    std::string folder() const { return folder_; }

    // Makes the thread on a script (written before) and starts it when it
    // loaded. Returns the thread (owned by the driver).
    YThread* start(const std::string& name, YScriptProvider provider = nullptr);
    // Writes the script (CR LF line ends) as "main.mps" and starts it.
    YThread* run(const std::string& text);
    // run, in run-on mode ("yield fast" first) or stepping ("yield 00" first).
    YThread* run(const std::string& text, bool runOn);
    YThread* thread() const { return thread_; }

    // One run-loop turn: the scheduler runs once, then the clock moves by
    // the per-turn step.
    void turn();
    void turns(int n);
    // Turns until the thread stands at the end of its program, is not
    // running, or the limit is reached. Returns the turns taken.
    int runToEnd(int limit = 100000);

    // The headless backend's millisecond clock, counted on across its 32-bit
    // wrap so that tests can also stand just before the tick count wraps
    // (ticks are floor(ms * 3 / 50), kept to 32 bits like the real ones).
    static uint64_t nowMs();
    static void setNowMs(uint64_t ms);
    static uint32_t ticks() { return static_cast<uint32_t>(nowMs() * 3u / 50u); }
    void setTurnStepMs(uint32_t ms) { stepMs_ = ms; }
    static void advanceMs(uint32_t ms);

    // Lines "say" wrote since the driver started (or since clearSay).
    std::vector<std::string> sayLines() const;
    std::string sayText() const;  // lines joined with "|"
    void clearSay();

    // Alert texts shown, exit codes requested, quit requests.
    static std::vector<std::string> alerts;
    static std::vector<int> exitCodes;
    static int quitRequests;
    // Answers for the next alerts (1 OK, 2 Cancel); OK when empty.
    static std::vector<int> alertAnswers;

    // Text of a script variable, "" when the table has no such name.
    std::string var(const std::string& name) const;

private:
    uint32_t (*savedClock_)() = nullptr;
    int (*savedAlert_)(const char*) = nullptr;
    void (*savedExit_)(int) = nullptr;
    void (*savedQuit_)() = nullptr;
    std::string folder_;
    std::string previousFolder_;
    YThread* thread_ = nullptr;
    uint32_t stepMs_ = 17;
};

// What a script says when run to its end in run-on mode ("yield fast"
// first) or stepping ("yield 00" first), "say" lines joined with "|"; a
// failure is recorded when it does not load.
std::string sayTextOf(const std::string& script, bool runOn, int turnLimit = 50000);

// Everything a later statement can read of the variable of that name, for
// comparing runs: text, value type, size, length and number bits; "-" when
// there is none.
std::string variableState(const char* name);

// Memory-backed provider: scripts registered here are served as memory
// streams when no loose file of that name exists.
void providerAdd(const std::string& name, const std::string& bytes);
void providerClear();
QXIStream* memoryProvider(const char* name);
// Names the provider was asked for.
extern std::vector<std::string> providerRequests;

}  // namespace scripttest
