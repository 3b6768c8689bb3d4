// A developer's profiler: up to ten named timing entries (numbers 0..9) of
// priority 1..5, timed in milliseconds between startTiming and endTiming.
// Starting an entry pauses the running entries of lower priority (priority 5
// pauses all and is never paused), so each total leaves out what ran inside
// it at a higher priority. report() appends every entry, each after its
// label line when it has one, to "lprofile.log" in the install folder.
// Nothing in the game makes one; it is wired in by hand around code to be
// measured. Errors go to the script error alert and the call goes on.
#pragma once

#include <cstdint>

#include "framework/core/qxlist.h"

struct ProfilerData {
    char name[128] = {};
    int32_t priority = -1;  // -1: a free entry
    uint32_t startTime = 0; // 0 while not being timed
    uint32_t totalTime = 0;
    int32_t pauseDepth = 0;
    int32_t callers = 0;    // the most entries one start paused
    int32_t hits = 0;       // starts from idle
    int32_t nesting = 0;    // starts not yet ended
};

struct LabelEntry {
    int32_t id = 0;
    char text[128] = {};    // the label and a line end
};

class Profiler {
public:
    static constexpr int kEntries = 10;

    Profiler() = default;
    // Empties the lists; the labels it made are deleted.
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // An entry number outside 0..9 is refused with an error; a name is cut
    // at 127 characters. Redefining an entry in use is reported and done.
    void addEntry(int id, const char* name, int priority);
    void startTiming(int id);
    void endTiming(int id);
    // A label is cut at 126 characters before its line end.
    void addLabel(const char* text, int id);
    LabelEntry* findLabel(int id);
    // Appends the report; with a file that cannot be opened nothing is
    // written. `title` may be null.
    void report(const char* title);

    ProfilerData entries[kEntries];
    QXList<ProfilerData> running[4];  // priorities 1..4, in start order
    QXList<LabelEntry> labels;

private:
    int32_t pauseList(int priority);
    void resumeList(int priority);
    void error(const char* message, const char* name);
    bool validId(int id);
};
