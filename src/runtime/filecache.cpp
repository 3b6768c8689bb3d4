/*
 * Copies group files into a private per-user folder and tracks their flat names in files_, beside
 * the copy entries that QXCachedFile holds. The constructor sets folder_ only when both folder
 * levels pass their checks; while it is empty, the methods that copy or release files return at
 * once. Names enter the list through cacheFile and cacheFileNow, and leave it when a copy is
 * dropped or retried. The script natives at the end work on the same single cache, making it on
 * first use.
 */
#include "runtime/filecache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "framework/core/qxcache.h"
#include "framework/core/qxlink.h"
#include "platform/files.h"
#include "runtime/alerts.h"

namespace {

FileCache* theCache = nullptr;
const char kFolderName[] = "Mirevalk";

void diagnostic(const std::string& text) {
    std::fprintf(stderr, "brumelos: file cache: %s\n", text.c_str());
    gameLog("file cache: %s", text.c_str());
}

// Only absolute paths count: an unset or relative XDG_CACHE_HOME falls back to HOME, and a HOME of
// that kind to /tmp, giving /tmp/.cache.
std::string cacheHome() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.cache";
}

// The lower-cased name, "" when refused (logged).
std::string acceptedName(const char* name) {
    const std::string flat = FileCache::flatName(name);
    if (flat.empty()) diagnostic(std::string("refused the name \"") + (name ? name : "") + "\"");
    return flat;
}

}  // namespace

CachedFile* CachedFileList::find(const std::string& name) const {
    return firstThat([&](CachedFile* f) { return f->name == name; });
}

std::string FileCache::flatName(const char* name) {
    if (!name || !name[0]) return "";
    std::string out;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (c == '\\' || c == '/' || c == ':') return "";
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    // A name of 63 characters passes and one of 64 does not. Two dots are refused anywhere, so
    // "a..b" fails as well.
    if (out.size() > kMaxNameLength || out.find("..") != std::string::npos) return "";
    return out;
}

std::string FileCache::baseFolder() {
    std::string w = platform::windowsPath(cacheHome() + "/brumelos");
    if (!w.empty() && w.back() != '\\') w += '\\';
    return w;
}

FileCache* FileCache::instance() {
    if (!theCache) theCache = new FileCache;
    return theCache;
}

FileCache* FileCache::existing() { return theCache; }

void FileCache::destroy() {
    delete theCache;
    theCache = nullptr;
}

FileCache::FileCache() {
    const std::string base = baseFolder();
    if (base.empty()) {
        diagnostic("no cache folder: " + cacheHome() + " does not map to a folder");
        return;
    }
    // The mode matters only when the folder is made here; one that already exists has to pass the
    // same check as a new one.
    if (!platform::fileExists(base)) platform::makeFolderPath(base, 0700);
    std::string problem = platform::privateFolderProblem(base);
    const std::string folder = base + kFolderName;
    if (problem.empty()) {
        if (!platform::fileExists(folder)) platform::makeFolderPath(folder, 0700);
        problem = platform::privateFolderProblem(folder);
        if (!problem.empty()) problem = platform::hostPath(folder) + ": " + problem;
    } else {
        problem = platform::hostPath(base) + ": " + problem;
    }
    if (!problem.empty()) {
        diagnostic("no cache folder (" + problem + ")");
        return;
    }
    // Set only after both checks, because a non-empty folder_ is what switches the copying methods
    // on. empty() needs it to clear what an earlier run left.
    folder_ = folder + "\\";
    empty();
}

FileCache::~FileCache() {
    while (files_.head) {
        CachedFile* f = files_.head->item;
        files_.remove(f);
        // The entry is deleted last, as release still reads its name.
        QXCachedFile::release(f->name.c_str());
        delete f;
    }
    if (folder_.empty()) return;
    empty();
    platform::removeFolder(folder_.substr(0, folder_.size() - 1).c_str());
}

void FileCache::empty() {
    // Whatever stands there goes: a folder, pipe or link named like a group
    // file would hide the disc's file behind the cache folder.
    if (!platform::emptyFolder(folder_.c_str())) diagnostic("the cache folder could not be emptied");
}

// A refused name becomes "", which is never listed, so the answer is false and nothing is logged.
bool FileCache::isListed(const char* name) const { return files_.find(flatName(name)) != nullptr; }

void FileCache::cacheFile(const char* name) {
    if (folder_.empty()) return;
    const std::string flat = acceptedName(name);
    if (flat.empty()) return;
    if (CachedFile* listed = files_.find(flat)) {
        // A copy that failed since has no entry left: try again.
        if (QXCachedFile::find(flat.c_str())) return;
        files_.remove(listed);
        delete listed;
    }
    QXCachedFile::cacheToFileAsync(flat.c_str(), (folder_ + flat).c_str(), nullptr, 0, false);
    // With a suspend in force the pump is paused again after the new copy is queued, so that this
    // copy waits too.
    if (suspendCount_ > 0) QXCachedFile::pausePump();
    // Listed only when a copy entry exists, so a copy that could not start leaves no name behind.
    if (QXCachedFile::find(flat.c_str())) files_.add(new CachedFile{flat});
}

void FileCache::cacheFileNow(const char* name) {
    if (folder_.empty()) return;
    const std::string flat = acceptedName(name);
    if (flat.empty()) return;
    QXCachedFile::cacheToFile(flat.c_str(), (folder_ + flat).c_str());
    // This method does not return early for a listed name, so without the list check a second call
    // would list it twice.
    if (QXCachedFile::find(flat.c_str()) && !files_.find(flat)) files_.add(new CachedFile{flat});
}

void FileCache::forgetIfCopying(const char* name) {
    if (folder_.empty()) return;
    const std::string flat = flatName(name);
    if (flat.empty()) return;
    QXCachedFile* f = QXCachedFile::find(flat.c_str());
    // A finished copy stays, since it can be read in place of the disc's file; only one still
    // under way is dropped.
    if (!f || f->done) return;
    QXCachedFile::release(flat.c_str());
    if (CachedFile* listed = files_.find(flat)) {
        files_.remove(listed);
        delete listed;
    }
}

void FileCache::uncacheFile(const char* name) {
    if (folder_.empty()) return;
    const std::string flat = acceptedName(name);
    if (flat.empty()) return;
    CachedFile* listed = files_.find(flat);
    // Releases only names this cache has listed; other QXCachedFile entries are left alone.
    if (!listed) return;
    files_.remove(listed);
    delete listed;
    QXCachedFile::release(flat.c_str());
}

void FileCache::suspend() {
    // Only the step from 0 to 1 pauses the pump and only the step back to 0 restarts it. After two
    // suspends the count is 2; the first resume makes it 1 and copying stays paused, the second
    // makes it 0.
    if (suspendCount_ == 0) QXCachedFile::pausePump();
    ++suspendCount_;
}

void FileCache::resume() {
    --suspendCount_;
    if (suspendCount_ == 0) QXCachedFile::resumePump();
}

// ---------------------------------------------------------------------------
// Natives.

namespace {

void nativeCacheFile(std::intptr_t) {
    const std::string name = QXScriptableObject::nextArg();
    FileCache::instance()->cacheFile(name.c_str());
}

void nativeUncacheFile(std::intptr_t) {
    const std::string name = QXScriptableObject::nextArg();
    FileCache::instance()->uncacheFile(name.c_str());
}

void nativeSuspend(std::intptr_t) { FileCache::instance()->suspend(); }
void nativeResume(std::intptr_t) { FileCache::instance()->resume(); }

}  // namespace

void registerFileCacheNatives() {
    const QXLinkToFct cache(nativeCacheFile), uncache(nativeUncacheFile), suspend(nativeSuspend),
        resume(nativeResume);
    YThread::registerFunction("CacheFile", &cache);
    YThread::registerFunction("UncacheFile", &uncache);
    YThread::registerFunction("SuspendFileCaching", &suspend);
    YThread::registerFunction("ResumeFileCaching", &resume);
}
