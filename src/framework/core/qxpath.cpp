/*
 * Keeps one program-wide, ordered list of folders and turns a file name into the name to open.
 * Folders enter through add, whose constructor call guarantees the trailing backslash, so findFile
 * can join folder and name by plain concatenation. The list is emptied by the registered shut-down
 * step or, failing that, by a static owner at exit.
 */
#include "framework/core/qxpath.h"

#include <cstring>

#include "framework/core/qxstartup.h"
#include "platform/files.h"

constinit QXList<QXPathDirectory> searchPath;

namespace {

QXAppInitTerm gInitTerm{nullptr, QXPathDirectory::removeAll, kStartupSearchPath};
const bool gRegistered = registerInitTerm(&gInitTerm);

// Frees the folders at exit also when the shut-down step never ran.
struct PathOwner {
    ~PathOwner() { searchPath.clear(true); }
} gPathOwner;

char* copyText(const std::string& s) {
    char* out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

}  // namespace

QXPathDirectory::QXPathDirectory(const char* folder) : name(folder ? folder : "") {
    if (name.empty() || name.back() != '\\') name += '\\';
}

void QXPathDirectory::add(const char* folder) {
    if (!folder || !*folder) return;
    searchPath.add(new QXPathDirectory(folder));
}

char* QXPathDirectory::findFile(const char* fileName) {
    if (!fileName || !*fileName) return nullptr;
    // A one-character name is fine here: index 1 is then its terminator.
    if (fileName[0] == '\\' || fileName[1] == ':') return copyText(fileName);
    if (searchPath.count == 0) return copyText(fileName);
    // Every folder but the last is tested; the last one is the answer anyway.
    for (const QXListElement<QXPathDirectory>* e = searchPath.head; e != searchPath.tail; e = e->next) {
        std::string candidate = e->item->name + fileName;
        if (platform::fileStatus(candidate.c_str())) return copyText(candidate);
    }
    // Not tested for existence, so a missing file shows up only when the caller opens the result.
    return copyText(searchPath.tail->item->name + fileName);
}

void QXPathDirectory::removeAll() { searchPath.clear(true); }
