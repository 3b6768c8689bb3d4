/*
 * Finds scripts by name through an index resource and opens them as streams. The single factory is
 * built on first use: it opens the scripts group file and reads name and number pairs from its
 * index. A lookup lower-cases the name, finds its number and asks the registry for that resource;
 * openScriptFile falls back to a plain file when this gives nothing.
 */
#include "runtime/scriptlookup.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/core/qxstream.h"
#include "runtime/registry.h"
#include "runtime/textscanner.h"

ScriptFactory* ScriptFactory::theFactory = nullptr;
void (*recordCurrentScriptHook)(const char*) = nullptr;

namespace {

const char kScriptsGroupFile[] = "Scripts.grp";

// atoi without its overflow: the value is clamped to 32 bits.
int32_t decimalValue(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

ScriptFactory::ScriptFactory() {
    ResourceRegistry::openGroupFile(kScriptsGroupFile);
    QXIStream* s = ResourceRegistry::getResource(0, "ScIx");
    if (!s) return;
    s->seek(0);
    const int32_t n = s->fill();
    // The text is copied out, so the stream can be deleted once the index is read.
    if (n > 0 && s->readPtr) {
        // The first block of a whole-resource stream is the whole index.
        std::vector<char> text(s->readPtr, s->readPtr + n);
        readIndex(text.data(), static_cast<int64_t>(text.size()));
    }
    delete s;
}

ScriptFactory::~ScriptFactory() { entries.clear(true); }

void ScriptFactory::readIndex(const char* text, int64_t length) {
    TextScanner scanner(text, length);
    char first[kTokenSize];
    char second[kTokenSize];
    for (;;) {
        scanner.nextLine();
        scanner.nextToken(first, sizeof first);
        scanner.nextToken(second, sizeof second);
        // A line with fewer than two tokens, such as a blank one, ends the index; lines after it
        // are not read.
        if (!first[0] || !second[0]) return;
        auto* entry = new ScriptSpec;
        const int32_t lead = decimalValue(first);
        // The columns may come in either order. "12 intro.mps" has lead 12; in "intro.mps 12" the
        // lead parses to 0, so the second token is taken as the number.
        if (lead != 0) {
            entry->id = lead;
            entry->name = lowerAsciiCopy(second, kTokenSize - 1);
        } else {
            entry->id = decimalValue(second);
            entry->name = lowerAsciiCopy(first, kTokenSize - 1);
        }
        entries.add(entry);
    }
}

ScriptFactory* ScriptFactory::instance() {
    if (!theFactory) theFactory = new ScriptFactory;
    return theFactory;
}

QXIStream* ScriptFactory::getScript(const char* name) {
    ScriptFactory* f = instance();
    if (!f->enabled) return nullptr;
    const std::string query = lowerAsciiCopy(name, kMaxQueryLength);
    ScriptSpec* e = f->entries.firstThat([&](ScriptSpec* s) { return s->name == query; });
    if (!e) return nullptr;
    // The registry searches loaded groups before open files, so a loaded group with the same
    // number takes precedence. Ids narrow to 16 bits: 65537 asks for 1.
    return ResourceRegistry::getResource(static_cast<int16_t>(e->id), "MPS ");
}

const char* ScriptFactory::getScriptName(int32_t id) {
    ScriptSpec* e = instance()->entries.firstThat([&](ScriptSpec* s) { return s->id == id; });
    // The text belongs to the entry and is valid until destroy().
    return e ? e->name.c_str() : nullptr;
}

void ScriptFactory::enableGroupFile() { instance()->enabled = 1; }
void ScriptFactory::disableGroupFile() { instance()->enabled = 0; }

void ScriptFactory::destroy() {
    if (!theFactory) return;
    delete theFactory;
    // Cleared so that the next instance() call builds a new factory and opens the group file
    // again.
    theFactory = nullptr;
    ResourceRegistry::closeGroupFile(kScriptsGroupFile);
}

QXIStream* openScriptFile(const char* name) {
    const char* given = name ? name : "";
    const std::string lowered = lowerAsciiCopy(given, ScriptFactory::kMaxQueryLength);
    const size_t slash = lowered.rfind('\\');
    // Drops the folder part for the hook: "data\Intro.mps" becomes "intro.mps".
    const std::string bare = slash == std::string::npos ? lowered : lowered.substr(slash + 1);
    if (bare != "signin.mps" && bare != "map.mps" && bare != "ws401.mps" && recordCurrentScriptHook)
        recordCurrentScriptHook(bare.c_str());
    // The lookup gets the name as given, folder included, so it matches only an index entry
    // spelled the same way apart from letter case.
    if (QXIStream* s = ScriptFactory::getScript(given)) return s;
    return new QXIStreamFile(given, QXIStream::kWhole);
}
