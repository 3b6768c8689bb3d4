// Cached files: data files copied into a cache file on a local disk or into
// memory, so that later reads come from the fast copy.
//
// A copy runs synchronously (the caller waits) or asynchronously on a worker
// thread of its own. Asynchronous copies are stepped by one idle task, the
// pump: once per turn of the run loop the first file of the pump list (lowest
// priority value first, equal priorities in request order) gets one step, so
// the disc reads one file at a time. The worker and the main thread hand the
// copy's state back and forth with two auto-reset events; the main thread
// only polls them in the pump.
//
// File streams and library streams read a finished copy when there is one and
// hold a stream lock on it while they live; a cached file is never deleted
// while a stream holds a lock.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "platform/files.h"
#include "platform/thread.h"

class QXTask;

class QXCachedFile {
public:
    // States of an asynchronous copy: odd ones are requests for the worker,
    // even ones report a finished worker step.
    enum State : int32_t {
        kFailed = 0,
        kOpen = 1,
        kOpened = 2,
        kRead = 3,
        kChunkRead = 4,
        kWrite = 5,
        kChunkWritten = 6,
        kFinish = 7,
        kFinished = 8,
        kEnd = 9,
    };

    static constexpr int32_t kDefaultMinChunkSize = 2048;
    static constexpr int32_t kSyncChunkSize = 65536;

    // ---- requests ----------------------------------------------------------

    // Synchronous requests (both names non-empty, else nothing happens). A
    // file already cached gets one more reference and is stepped until it is
    // done (a failed one is deleted); otherwise a new copy is made at once,
    // kept with one reference when it succeeded and deleted when it failed.
    static void cacheToFile(const char* sourceName, const char* cacheName);
    static void cacheInMemory(const char* sourceName);
    // Asynchronous requests; nothing happens for an empty name or a source
    // that is cached already. With `wait`, the opening step is done before
    // the call returns.
    static void cacheToFileAsync(const char* sourceName, const char* cacheName, const QXLink* done,
                                 uint32_t priority, bool wait);
    static void cacheInMemoryAsync(const char* sourceName, const QXLink* done, uint32_t priority,
                                   bool wait);

    // The first cached file whose source name equals the name byte for byte.
    static QXCachedFile* find(const char* sourceName);
    static bool isCached(const char* sourceName);
    // Drops one reference; with none left and no stream lock the file is
    // deleted (its cache file removed, its memory freed).
    static void release(const char* sourceName);

    static void setMinChunkSize(int32_t bytes);
    static int32_t minChunkSize();
    // Suspend and resume the pump task (no counting).
    static void pausePump();
    static void resumePump();
    static void setPriority(QXCachedFile* file, uint32_t priority);
    static void setDoneLink(QXCachedFile* file, const QXLink* link);
    static void deferAll();
    static void undeferAll();

    // The pump task's body: one step of the first file of the pump list whose
    // deferCount is 0 or less; a file that failed is deleted.
    static void pump();
    // The pump task, null while no asynchronous copy runs.
    static QXTask* pumpTask();
    // Bytes per sector of the drive of a path's full form.
    static int32_t sectorSize(const char* path);
    // Every cached file in order of creation, and the pump list.
    static QXList<QXCachedFile>& all();
    static QXList<QXCachedFile>& pumpList();

    // ---- objects -----------------------------------------------------------

    // A memory load, and a copy into the cache file `cacheName`.
    QXCachedFile(const char* sourceName, const QXLink* done, uint32_t priority, bool async, bool wait);
    QXCachedFile(const char* sourceName, const char* cacheName, const QXLink* done, uint32_t priority,
                 bool async, bool wait);
    // Stops a running worker, closes the files, removes the cache file and
    // frees the memory.
    ~QXCachedFile();
    QXCachedFile(const QXCachedFile&) = delete;
    QXCachedFile& operator=(const QXCachedFile&) = delete;

    // Steps an unfinished copy on the calling (main) thread until it is done
    // or failed (or its done link deleted it).
    void waitUntilDone();
    // One main-thread step; with `block` it waits for the worker's current
    // step instead of returning while the worker is busy.
    void step(bool block = false);

    // Usable copy: done and not failed.
    bool ready() const { return done && !failed; }
    bool isMemoryLoad() const { return cacheName.empty(); }
    // Streams take and give back their locks through these.
    void addStreamLock() { ++streamLocks; }
    void releaseStreamLock() {
        if (streamLocks > 0) --streamLocks;
    }

    int32_t deferCount = 0;
    QXLink* doneLink = nullptr;
    uint32_t priority = 0;
    int32_t done = 0;
    int32_t failed = 0;
    int32_t bytesLeft = 0;
    std::string sourceName;
    platform::FileHandle sourceFile = platform::kInvalidFile;
    int32_t size = 0;
    int32_t references = 0;
    int32_t streamLocks = 0;
    uint8_t* memory = nullptr;      // page-aligned in-memory copy
    size_t memorySize = 0;          // its allocated size (whole pages)
    uint8_t* writePtr = nullptr;
    std::string cacheName;          // empty for memory loads
    platform::FileHandle cacheFile = platform::kInvalidFile;
    int32_t copiedSize = 0;
    uint8_t* chunkBuffer = nullptr; // page-aligned, one chunk
    int32_t chunkCount = 0;         // bytes the last chunk read delivered
    int32_t state = kFailed;
    int32_t chunkSize = 0;
    platform::Event* goEvent = nullptr;
    platform::Event* doneEvent = nullptr;
    platform::Thread* worker = nullptr;
    int32_t sourceSectorSize = 0;

private:
    void init(const char* source, const char* cache, const QXLink* link, uint32_t prio, bool async, bool wait);
    void copySync();
    void loadSync();
    void startWorker(bool wait);
    void stopWorker();
    void endWorker();
    void joinWorker();
    void releaseWorker();
    void workerLoop();
    void workerStep();
    void closeFiles();
    bool openForCopy();
    platform::FileHandle openCacheFile();
    void finish(bool ok);
    static void registerPump(QXCachedFile* file);
    static void unregisterPump(QXCachedFile* file);
    static void destroyIfUnused(QXCachedFile* file);
    static void requestSync(const char* source, const char* cache);
    static platform::FileHandle openFile(const std::string& path, bool forWriting);

    bool ownsCacheFile_ = false;  // this copy created the cache file
};
