// Keywords (case-insensitive; the value is the next token, as written):
//   cdpath F        the disc root becomes F
//   addpath F       F joins the search path now, ahead of the game's folders
//   disablescriptsgroupfile, nocaching, displaydatasets
//   outputtvr1dataset|outputtvr1visit F, outputtvr2dataset|outputtvr2visit F,
//   outputtvr3dataset|outputtvr3visit F, outputtvr2beetlescrambleorder F
//   tvrvisit N
// Blank lines and lines starting with '#', '/' or ';' are skipped; a token in
// double quotes is kept whole (\" gives a quote); unknown keywords are
// ignored.
#include "runtime/debugopts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/qxpath.h"
#include "platform/files.h"
#include "runtime/helpers.h"
#include "runtime/scriptlookup.h"
#include "runtime/settings.h"
#include "runtime/textscanner.h"

void (*dbgSuspendFileCacheHook)() = nullptr;

namespace {

// Tokens are kept in 256-byte buffers by the format: longer ones are cut.
constexpr size_t kTokenWidth = 255;

struct DbgValues {
    std::string beetleOrder, tvr1, tvr2, tvr3;
    bool hasBeetleOrder = false, hasTvr1 = false, hasTvr2 = false, hasTvr3 = false;
    int32_t visit = 0;
    int32_t display = 0;
    int32_t caching = 1;
};

DbgValues& values() {
    static DbgValues v;
    return v;
}

void setName(std::string& slot, bool& has, const std::string& value) {
    slot = value;
    has = true;
}

void apply(const std::string& keyword, const std::string& value) {
    DbgValues& v = values();
    if (keyword == "cdpath") {
        copyBounded(CDDrive, sizeof CDDrive, value.c_str());
    } else if (keyword == "addpath") {
        QXPathDirectory::add(value.c_str());
    } else if (keyword == "disablescriptsgroupfile") {
        ScriptFactory::disableGroupFile();
    } else if (keyword == "nocaching") {
        if (dbgSuspendFileCacheHook) dbgSuspendFileCacheHook();
        v.caching = 0;
    } else if (keyword == "outputtvr2beetlescrambleorder") {
        setName(v.beetleOrder, v.hasBeetleOrder, value);
    } else if (keyword == "outputtvr1dataset" || keyword == "outputtvr1visit") {
        setName(v.tvr1, v.hasTvr1, value);
    } else if (keyword == "outputtvr2dataset" || keyword == "outputtvr2visit") {
        setName(v.tvr2, v.hasTvr2, value);
    } else if (keyword == "outputtvr3dataset" || keyword == "outputtvr3visit") {
        setName(v.tvr3, v.hasTvr3, value);
    } else if (keyword == "tvrvisit") {
        v.visit = std::atoi(value.c_str());
    } else if (keyword == "displaydatasets") {
        v.display = 1;
    }
}

// As settings files: a few lines, at most 4 MB.
constexpr size_t kMaxDbgParmsBytes = 4u << 20;

}  // namespace

void applyDbgParms(const char* text, int64_t length) {
    if (!text || length <= 0) return;
    TextScanner scanner(text, length);
    char keyword[kTokenWidth + 1];
    char value[kTokenWidth + 1];
    for (;;) {
        scanner.nextLine();
        if (scanner.nextToken(keyword, sizeof keyword) == 0) return;
        lowerInPlace(keyword);
        scanner.nextToken(value, sizeof value);
        apply(keyword, value);
    }
}

void readDbgParms() {
    const std::string host = platform::hostPath("DbgParms.txt");
    if (host.empty()) return;
    std::string text;
    switch (platform::readWholeHostFile(host, kMaxDbgParmsBytes, text)) {
        case platform::ReadWhole::Ok: applyDbgParms(text.data(), static_cast<int64_t>(text.size())); break;
        case platform::ReadWhole::TooLarge:
            std::fprintf(stderr, "brumelos: %s is larger than %zu bytes; debug options not read\n", host.c_str(),
                         kMaxDbgParmsBytes);
            break;
        default: break;
    }
}

const char* dbgBeetleScrambleOrderFile() { return values().hasBeetleOrder ? values().beetleOrder.c_str() : nullptr; }
const char* dbgTvr1OutputFile() { return values().hasTvr1 ? values().tvr1.c_str() : nullptr; }
const char* dbgTvr2OutputFile() { return values().hasTvr2 ? values().tvr2.c_str() : nullptr; }
const char* dbgTvr3OutputFile() { return values().hasTvr3 ? values().tvr3.c_str() : nullptr; }
int32_t dbgTvrVisit() { return values().visit; }
void dbgSetTvrVisit(int32_t n) { values().visit = n; }
int32_t dbgDisplayDataSets() { return values().display; }
void dbgSetDisplayDataSets(int32_t flag) { values().display = flag; }
int32_t dbgCachingEnabled() { return values().caching; }

void resetDbgParms() { values() = DbgValues{}; }
