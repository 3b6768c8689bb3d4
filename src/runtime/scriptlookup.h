// Script lookup: script names to streams. First the "ScIx" index of
// "Scripts.grp" and the "MPS " resource it names (found through the resource
// registry), then a file through the search path.
//
// The index is a text of lines "number name" or "name number"; it ends at
// the first line with fewer than two tokens. Names are kept lower-cased
// and the first matching entry wins.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlist.h"

class QXIStream;

struct ScriptSpec {
    std::string name;  // lower case
    int32_t id = 0;
};

class ScriptFactory {
public:
    static constexpr size_t kTokenSize = 128;      // index tokens: 127 characters
    static constexpr size_t kMaxQueryLength = 255;  // queries are cut here

    // A stream on the script's "MPS " resource, or null. Makes the lookup
    // on first use.
    static QXIStream* getScript(const char* name);
    // The lower-case name of the first entry with that number, or null.
    static const char* getScriptName(int32_t id);
    static void enableGroupFile();
    static void disableGroupFile();
    // Deletes the lookup and closes "Scripts.grp".
    static void destroy();

    // The lookup, made when there is none.
    static ScriptFactory* instance();
    static ScriptFactory* existing() { return theFactory; }

    // Reads index text into entries (appended).
    void readIndex(const char* text, int64_t length);

    QXList<ScriptSpec> entries;  // owns its entries, in index order
    int32_t enabled = 1;

    ~ScriptFactory();

private:
    ScriptFactory();
    static ScriptFactory* theFactory;
};

// The script provider of the script thread: the index first, then the file
// through the search path. Always returns a stream (one that reads nothing
// when the script exists nowhere).
QXIStream* openScriptFile(const char* name);

// Called by openScriptFile with the bare lower-case file name of every
// script except "signin.mps", "map.mps" and "ws401.mps". The player database
// sets it to record the current script (it skips practice mode and writes
// the current record). Null: nothing is recorded.
extern void (*recordCurrentScriptHook)(const char* bareName);
