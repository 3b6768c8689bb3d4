/*
 * Measures nested pieces of work by keeping a clock mark and a running total per entry. A start
 * banks the time of the lower-priority entries in the running lists and deepens their pause; the
 * matching end undoes one level and restarts their clocks when none is left. addEntry comes before
 * timing, since it sets the priority that picks the lists. report() prints totals that take in a
 * stretch of time once it is paused or ended.
 */
#include "runtime/profiler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/qxutil.h"
#include "platform/files.h"
#include "runtime/alerts.h"
#include "runtime/settings.h"

namespace {

constexpr size_t kLineBuffer = 260;

}  // namespace

Profiler::~Profiler() {
    // The running lists point into the entries array, which is part of the profiler itself, so
    // they are emptied without deleting; the labels came from new in addLabel.
    for (auto& list : running) list.clear(false);
    labels.clear(true);
}

void Profiler::error(const char* message, const char* name) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %s", message, name ? name : "");
    reportScriptError("%s", text);
}

bool Profiler::validId(int id) {
    if (id >= 0 && id < kEntries) return true;
    reportScriptError("Profiler entry number out of range: %d", id);
    return false;
}

void Profiler::addEntry(int id, const char* name, int priority) {
    if (!validId(id)) return;
    ProfilerData& e = entries[id];
    if (e.priority != -1) error("Profiler entry already exists for: ", name);
    // An entry redefined while it is being timed leaves the running lists before its fields are
    // reset, so a later pause cannot reach it through its old priority.
    if (e.startTime != 0)
        for (auto& list : running) list.remove(&e);
    std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    e.priority = priority;
    e.startTime = e.totalTime = 0;
    e.pauseDepth = e.callers = e.hits = e.nesting = 0;
}

int32_t Profiler::pauseList(int priority) {
    const uint32_t now = milliseconds();
    QXList<ProfilerData>& list = running[priority - 1];
    list.forEach([now](ProfilerData* e) {
        // Time is banked at the outermost pause. Started at 1000, paused at 1400, resumed at 1700
        // and ended at 2000, an entry totals 400 + 300 = 700. Deeper pauses just raise the count,
        // and as many resumes must follow before the clock restarts.
        if (e->pauseDepth == 0) e->totalTime += now - e->startTime;
        ++e->pauseDepth;
    });
    return list.count;
}

void Profiler::resumeList(int priority) {
    const uint32_t now = milliseconds();
    running[priority - 1].forEach([now](ProfilerData* e) {
        if (--e->pauseDepth == 0) e->startTime = now;
    });
}

void Profiler::startTiming(int id) {
    if (!validId(id)) return;
    ProfilerData& e = entries[id];
    ++e.nesting;
    // A start within a start is counted in nesting and changes nothing else, so two starts and two
    // ends give one hit and one stretch of time.
    if (e.startTime != 0) return;
    e.startTime = milliseconds();
    e.pauseDepth = 0;
    ++e.hits;
    int32_t paused = 0;
    if (e.priority >= 1 && e.priority <= 5) {
        // Priority 5 has no list, which is why nothing can pause it. Priority 3 joins list index 2
        // and pauses priorities 1 and 2; entries of equal priority run on together.
        if (e.priority <= 4) running[e.priority - 1].append(&e);
        for (int p = 1; p < e.priority && p <= 4; ++p) paused += pauseList(p);
    } else {
        reportScriptError("%s", "Invalid profiling priority!");
    }
    if (paused > e.callers) e.callers = paused;
}

void Profiler::endTiming(int id) {
    if (!validId(id)) return;
    ProfilerData& e = entries[id];
    if (e.startTime == 0) error("endTiming called before startTiming for:  ", e.name);
    if (--e.nesting != 0) return;
    e.totalTime += milliseconds() - e.startTime;
    e.startTime = 0;
    if (e.priority >= 1 && e.priority <= 5) {
        if (e.priority <= 4) running[e.priority - 1].remove(&e);
        for (int p = 1; p < e.priority && p <= 4; ++p) resumeList(p);
    } else {
        reportScriptError("%s", "Invalid profiling priority!");
    }
}

void Profiler::addLabel(const char* text, int id) {
    auto* label = new LabelEntry;
    label->id = id;
    // 126 characters, the line end and the zero fill the 128 bytes exactly.
    std::snprintf(label->text, sizeof label->text, "%.126s\n", text ? text : "");
    labels.append(label);
}

LabelEntry* Profiler::findLabel(int id) {
    return labels.findFirst([id](LabelEntry* l) { return l->id == id; });
}

void Profiler::report(const char* title) {
    const std::string path = std::string(Path1) + "lprofile.log";
    platform::FileHandle f = platform::kInvalidFile;
    if (platform::fileExists(path)) {
        f = platform::openReadWrite(path);
        // If the end cannot be reached, the file is given up, so that earlier reports are not
        // overwritten.
        if (f != platform::kInvalidFile && !platform::seekFile(f, platform::fileSize(f))) {
            platform::closeFile(f);
            f = platform::kInvalidFile;
        }
    } else {
        f = platform::openWrite(path);
    }
    if (f == platform::kInvalidFile) return;
    char line[kLineBuffer];
    auto put = [&](int n) {
        if (n < 0) return;
        // snprintf returns the uncut length, so the length written is taken from the buffer. A
        // title of up to 238 characters fits with its 19-character prefix and two line ends.
        platform::writeFile(f, line, std::strlen(line));
    };
    if (title) put(std::snprintf(line, sizeof line, "Profiling Report:  %s\n\n", title));
    else put(std::snprintf(line, sizeof line, "Profiling Report.\n\n"));
    put(std::snprintf(line, sizeof line, "ID -- FuncName -- Execution Time -- Priority -- Callers -- NumHits\n"));
    for (int i = 0; i < kEntries; ++i) {
        const ProfilerData& e = entries[i];
        if (e.priority < 0) continue;
        if (const LabelEntry* l = findLabel(i)) put(std::snprintf(line, sizeof line, "%s", l->text));
        put(std::snprintf(line, sizeof line, "%d -- %s -- %ld -- %d -- %d -- %d\n", i, e.name, long(e.totalTime),
                          e.priority, e.callers, e.hits));
    }
    put(std::snprintf(line, sizeof line, "EndReport\n\n\n"));
    platform::closeFile(f);
}
