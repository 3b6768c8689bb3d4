// The file cache: group files copied into the per-user cache folder
// "Mirevalk" ($XDG_CACHE_HOME/brumelos/, ~/.cache/brumelos/), which stands
// in the search path ahead of the disc, so that a finished copy is read
// instead of the disc file. Copies run on QXCachedFile, at once or in the
// background; background copies pause while the cache is suspended.
//
// Names are flat file names, kept lower-cased: a name with "\", "/", ":" or
// "..", an empty one or one over 63 characters is refused (logged).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlist.h"

struct CachedFile {
    std::string name;  // lower-cased
};

class CachedFileList : public QXList<CachedFile> {
public:
    CachedFile* find(const std::string& name) const;
};

class FileCache {
public:
    static constexpr size_t kMaxNameLength = 63;

    // The one cache, made on first use.
    static FileCache* instance();
    // The cache when it exists, else null.
    static FileCache* existing();
    // Deletes the cache: releases every copy, empties and removes the folder.
    static void destroy();

    // Starts a background copy and lists the name.
    void cacheFile(const char* name);
    // Copies now, waiting until done, and lists the name.
    void cacheFileNow(const char* name);
    // Abandons an unfinished background copy (before the file is opened).
    void forgetIfCopying(const char* name);
    // Unlists the name and releases its copy.
    void uncacheFile(const char* name);
    // The folder, Windows-style with a trailing backslash, or null.
    const char* folder() const { return folder_.empty() ? nullptr : folder_.c_str(); }
    // Pauses background copying (counted); resume undoes one suspend.
    void suspend();
    void resume();

    int32_t suspendCount() const { return suspendCount_; }
    bool isListed(const char* name) const;
    const CachedFileList& files() const { return files_; }

    // The base folder of the cache folder, Windows-style with a trailing
    // backslash: $XDG_CACHE_HOME/brumelos/ or ~/.cache/brumelos/.
    static std::string baseFolder();
    // The lower-cased name, or "" when the name is refused.
    static std::string flatName(const char* name);

    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

private:
    FileCache();
    ~FileCache();
    void empty();

    std::string folder_;
    CachedFileList files_;
    int32_t suspendCount_ = 0;
};

// Registers "CacheFile", "UncacheFile", "SuspendFileCaching" and
// "ResumeFileCaching".
void registerFileCacheNatives();
