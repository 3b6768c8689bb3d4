/*
 * Copies data files into a cache file or into page memory. A request function builds an object,
 * and init then copies on the spot or starts a worker thread. For a worker, step is the main
 * thread's half: it takes the done signal, picks the next state and signals go, and workerStep
 * does the file work for that state. The pump task or waitUntilDone calls step until endWorker
 * joins the thread and fires the done link. The list of cached files, the pump list and the pump
 * task are shared globals without a lock, so requests and steps belong on the main thread.
 */
#include "framework/core/qxcache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/core/qxapp.h"
#include "framework/core/qxres.h"
#include "framework/core/qxstartup.h"
#include "framework/core/qxtask.h"
#include "platform/backend.h"

namespace {

// Gives 1 for equal priorities too: 3 against 5 and 5 against 5 yield 1, while 5 against 3 yields
// 0.
int compareCachedFilePriority(QXCachedFile* a, QXCachedFile* b) { return a->priority <= b->priority ? 1 : 0; }

QXList<QXCachedFile> gAll;
QXList<QXCachedFile> gPump{compareCachedFilePriority};
QXTask* gPumpTask = nullptr;
// Read when a copy opens its files, so a change leaves copies that are already open at their old
// chunk size.
int32_t gMinChunk = QXCachedFile::kDefaultMinChunkSize;
// Serialises the workers' opening steps; made at start-up or by the first
// worker, whichever comes first (both on the main thread).
platform::Lock* gOpenLock = nullptr;

platform::Lock& openLock() {
    if (!gOpenLock) gOpenLock = new platform::Lock;
    return *gOpenLock;
}

void pumpLink(std::intptr_t) { QXCachedFile::pump(); }

void initCachedFiles() { openLock(); }

void termCachedFiles() {
    // Copies nobody released: stop their workers and remove their files.
    // One a stream still reads is left alone.
    QXCachedFile* f;
    while ((f = gAll.firstThat([](QXCachedFile* c) { return c->streamLocks <= 0; })) != nullptr) delete f;
    delete gOpenLock;
    gOpenLock = nullptr;
}

QXAppInitTerm gInitTerm{initCachedFiles, termCachedFiles, kStartupCachedFiles};
const bool gRegistered = registerInitTerm(&gInitTerm);

// Whether the source found on the path is the cache file itself (a copy left
// in a cache folder that is also on the search path, or a cache name that
// names the data file): opening the cache for writing would truncate it.
bool isCacheItself(const std::string& source, const std::string& cache) {
    const std::string hs = platform::hostPath(source);
    // An empty host path for the source counts as no match, so two empty results are not taken for
    // the same file.
    return !hs.empty() && hs == platform::hostPath(cache);
}

// A file size the copy can hold, or -1.
int32_t sizeOf(platform::FileHandle f) {
    const int64_t n = platform::fileSize(f);
    // Sizes and remaining bytes are kept in int32_t, so a file of 3,000,000,000 bytes gives -1 and
    // the copy fails.
    return n < 0 || n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}

}  // namespace

// ---- module operations -------------------------------------------------------

QXList<QXCachedFile>& QXCachedFile::all() { return gAll; }
QXList<QXCachedFile>& QXCachedFile::pumpList() { return gPump; }
QXTask* QXCachedFile::pumpTask() { return gPumpTask; }

QXCachedFile* QXCachedFile::find(const char* name) {
    if (!name) return nullptr;
    return gAll.firstThat([name](QXCachedFile* c) { return c->sourceName == name; });
}

bool QXCachedFile::isCached(const char* name) { return name && *name && find(name) != nullptr; }

void QXCachedFile::destroyIfUnused(QXCachedFile* file) {
    if (file && file->streamLocks <= 0) delete file;
}

// A null cache name asks for a memory load. A source that is already cached keeps the form it has,
// whether memory or file, and the cache name passed here is then ignored.
void QXCachedFile::requestSync(const char* source, const char* cache) {
    if (QXCachedFile* f = find(source)) {
        // An asynchronous copy starts with 0 references, so this call raises it to 1. A release in
        // its done link can bring it back to 0 and delete it during the wait.
        ++f->references;
        f->waitUntilDone();
        // The done link may have deleted it meanwhile.
        if (gAll.contains(f) && f->failed) destroyIfUnused(f);
        return;
    }
    QXCachedFile* f = cache ? new QXCachedFile(source, cache, nullptr, 0, false, false)
                            : new QXCachedFile(source, nullptr, 0, false, false);
    // The synchronous constructor returns with the copy finished or failed. A failed one was not
    // entered in gAll, but deleting it still removes a cache file it had begun.
    if (f->failed)
        delete f;
    else
        f->references = 1;
}

void QXCachedFile::cacheToFile(const char* source, const char* cache) {
    if (!source || !*source || !cache || !*cache) return;
    requestSync(source, cache);
}

void QXCachedFile::cacheInMemory(const char* source) {
    if (!source || !*source) return;
    requestSync(source, nullptr);
}

void QXCachedFile::cacheToFileAsync(const char* source, const char* cache, const QXLink* link, uint32_t prio,
                                    bool wait) {
    if (!source || !*source || !cache || !*cache || isCached(source)) return;
    auto* f = new QXCachedFile(source, cache, link, prio, true, wait);
    // At this point a failure means that the thread did not start. A worker that cannot open its
    // files, even with wait set, leaves kFailed in state, and a later step turns that into the
    // failed flag.
    if (f->failed) delete f;
}

void QXCachedFile::cacheInMemoryAsync(const char* source, const QXLink* link, uint32_t prio, bool wait) {
    if (!source || !*source || isCached(source)) return;
    auto* f = new QXCachedFile(source, link, prio, true, wait);
    if (f->failed) delete f;
}

void QXCachedFile::release(const char* source) {
    QXCachedFile* f = find(source);
    if (!f) return;
    if (f->references > 0) --f->references;
    // An asynchronous copy that no synchronous request has joined has 0 references, so one release
    // deletes it, even in mid-copy; the destructor then stops its worker.
    if (f->references == 0) destroyIfUnused(f);
}

void QXCachedFile::setMinChunkSize(int32_t bytes) { gMinChunk = bytes; }
int32_t QXCachedFile::minChunkSize() { return gMinChunk; }

void QXCachedFile::pausePump() {
    if (gPumpTask) gPumpTask->suspended = 1;
}

void QXCachedFile::resumePump() {
    if (gPumpTask) gPumpTask->suspended = 0;
}

void QXCachedFile::setPriority(QXCachedFile* file, uint32_t prio) {
    if (!file) return;
    file->priority = prio;
    // Taken out and added again so that the list can place it by the new value. A file outside the
    // pump list just stores the number.
    if (gPump.contains(file)) {
        gPump.remove(file);
        gPump.add(file);
    }
}

void QXCachedFile::setDoneLink(QXCachedFile* file, const QXLink* link) {
    if (file) QXLink::store(file->doneLink, link);
}

void QXCachedFile::deferAll() {
    // The counts nest: two calls need two undeferAll calls before the pump takes the file again. A
    // copy requested afterwards starts at 0 and is not held back.
    gAll.forEach([](QXCachedFile* f) { ++f->deferCount; });
}

void QXCachedFile::undeferAll() {
    gAll.forEach([](QXCachedFile* f) {
        // Stops at 0, so an extra call gives no credit against a later deferAll.
        if (f->deferCount > 0) --f->deferCount;
    });
}

void QXCachedFile::pump() {
    // The same file is picked turn after turn until it leaves the list, is deferred or is
    // overtaken by priority. While its worker is busy the step returns at once and the files
    // behind it get no turn.
    QXCachedFile* f = gPump.firstThat([](QXCachedFile* c) { return c->deferCount <= 0; });
    if (!f) return;
    platform::noteWork();  // a copy is in progress: the loop must not sleep
    f->step(false);
    // The done link may have deleted it already.
    if (gAll.contains(f) && f->failed) destroyIfUnused(f);
}

int32_t QXCachedFile::sectorSize(const char* path) {
    const std::string full = platform::fullPath(path);
    // Needs a full path such as C:\x, whose first three characters name the drive root; other
    // forms give 0.
    if (full.size() < 3 || full[1] != ':') return 0;
    return static_cast<int32_t>(platform::sectorSize(full.substr(0, 3).c_str()));
}

void QXCachedFile::registerPump(QXCachedFile* file) {
    // Removing first keeps a file from standing in the list twice.
    gPump.remove(file);
    gPump.add(file);
    if (!gPumpTask) {
        const QXLinkToFct link(pumpLink);
        gPumpTask = new QXTask(&link, 0);
        if (theApp) theApp->addTask(gPumpTask);
    }
}

void QXCachedFile::unregisterPump(QXCachedFile* file) {
    // Returns for a file that is not listed, so the destructor may call this again after endWorker
    // has done so.
    if (!gPump.remove(file)) return;
    if (gPump.count == 0 && gPumpTask) {
        delete gPumpTask;  // leaves the task list
        gPumpTask = nullptr;
    }
}

platform::FileHandle QXCachedFile::openFile(const std::string& path, bool forWriting) {
    // Only drive-letter paths can be cached.
    const std::string full = platform::fullPath(path);
    if (full.size() < 2 || full[1] != ':') return platform::kInvalidFile;
    if (forWriting) return platform::openWrite(full);
    const platform::FileHandle f = platform::openRead(full, true);
    if (f == platform::kInvalidFile) return f;
    // Prime the read-ahead with one sector, then go back to the start.
    const uint32_t sector = platform::sectorSize(full.substr(0, 3).c_str());
    // The result of this read is ignored: its purpose is to start the disk reading, and a real
    // error shows up in the copy itself. The seek below is needed because the read moved the file
    // position.
    if (void* buf = sector ? platform::allocPages(sector) : nullptr) {
        platform::readFile(f, buf, sector);
        platform::freePages(buf);
    }
    platform::seekFile(f, 0);
    return f;
}

// ---- objects ---------------------------------------------------------------

QXCachedFile::QXCachedFile(const char* source, const QXLink* link, uint32_t prio, bool async, bool wait) {
    init(source, nullptr, link, prio, async, wait);
}

QXCachedFile::QXCachedFile(const char* source, const char* cache, const QXLink* link, uint32_t prio, bool async,
                           bool wait) {
    // init tells a null name (memory load) from an empty one (error), so a null passed here
    // becomes empty and is refused instead of turning into a memory load.
    init(source, cache ? cache : "", link, prio, async, wait);
}

void QXCachedFile::init(const char* source, const char* cache, const QXLink* link, uint32_t prio, bool async,
                        bool wait) {
    (void)gRegistered;
    sourceName = source ? source : "";
    if (cache) cacheName = cache;
    QXLink::store(doneLink, link);
    priority = prio;
    state = kFailed;
    if (cache && cacheName.empty()) {
        finish(false);  // a file copy needs a cache name
        return;
    }
    if (async)
        startWorker(wait);
    else if (cache)
        copySync();
    else
        loadSync();
    // Entered after the copying functions return. A synchronous copy's done link therefore fires
    // before find can see the file, while an asynchronous copy is listed while it still runs.
    if (!failed) gAll.add(this);
}

QXCachedFile::~QXCachedFile() {
    // The worker must be gone before anything else is released, since it uses the handles and
    // buffers freed below. The files are closed before the cache file is deleted.
    stopWorker();
    closeFiles();
    platform::freePages(chunkBuffer);
    chunkBuffer = nullptr;
    platform::freePages(memory);
    memory = nullptr;
    writePtr = nullptr;
    // Only a cache file this copy created is removed, never a file it did not
    // write (such as the source itself).
    if (ownsCacheFile_ && platform::fileExists(cacheName)) platform::deleteFile(cacheName);
    gAll.remove(this);
    unregisterPump(this);
    delete doneLink;
    doneLink = nullptr;
}

platform::FileHandle QXCachedFile::openCacheFile() {
    const platform::FileHandle f = openFile(cacheName, true);
    // Noted as soon as the file is open, so that a copy which breaks off halfway also has its
    // cache file removed.
    if (f != platform::kInvalidFile) ownsCacheFile_ = true;
    return f;
}

void QXCachedFile::closeFiles() {
    platform::closeFile(sourceFile);
    // Resetting the handles allows repeated calls, such as the destructor's after a finished copy,
    // without closing a handle twice.
    sourceFile = platform::kInvalidFile;
    platform::closeFile(cacheFile);
    cacheFile = platform::kInvalidFile;
}

// The flags are set before the link fires, so ready() already gives the right answer inside it.
// The link may delete a pumped copy, which is why endWorker calls this last.
void QXCachedFile::finish(bool ok) {
    done = ok ? 1 : 0;
    failed = ok ? 0 : 1;
    QXLink::fire(doneLink);
}

void QXCachedFile::copySync() {
    const std::string resolved = findFileOnPath(sourceName.c_str());
    if (isCacheItself(resolved, cacheName)) {
        finish(false);
        return;
    }
    cacheFile = openCacheFile();
    sourceFile = openFile(resolved, false);
    bool ok = cacheFile != platform::kInvalidFile && sourceFile != platform::kInvalidFile;
    if (ok) {
        size = sizeOf(sourceFile);
        bytesLeft = size;
        ok = size >= 0;
        chunkBuffer = ok ? static_cast<uint8_t*>(platform::allocPages(kSyncChunkSize)) : nullptr;
        ok = ok && chunkBuffer;
        // Exactly the bytes read are written; running dry early is a failure.
        while (ok && bytesLeft > 0) {
            // A source of 150000 bytes is read as 65536, 65536 and 18928 bytes. An empty source
            // skips the loop and still counts as a success if the cache file has size 0.
            const int64_t n = platform::readFile(sourceFile, chunkBuffer,
                                                 static_cast<size_t>(std::min(bytesLeft, kSyncChunkSize)));
            if (n <= 0 || platform::writeFile(cacheFile, chunkBuffer, static_cast<size_t>(n)) != n) {
                ok = false;
                break;
            }
            bytesLeft -= static_cast<int32_t>(n);
        }
        platform::freePages(chunkBuffer);
        chunkBuffer = nullptr;
    }
    closeFiles();
    if (ok) {
        platform::FileStatus st;
        // Measured after closeFiles, when the cache file has been closed. An unreadable status
        // gives -1, which cannot equal size because size is at least 0 here.
        copiedSize = platform::fileStatus(cacheName, &st) ? static_cast<int32_t>(std::min<int64_t>(st.size, INT32_MAX)) : -1;
        ok = copiedSize == size;
    }
    finish(ok);
}

void QXCachedFile::loadSync() {
    const std::string resolved = findFileOnPath(sourceName.c_str());
    sourceFile = openFile(resolved, false);
    bool ok = sourceFile != platform::kInvalidFile;
    if (ok) {
        size = sizeOf(sourceFile);
        ok = size >= 0;
        if (ok) memory = static_cast<uint8_t*>(platform::allocPages(static_cast<size_t>(size), &memorySize));
        ok = ok && memory;
        if (ok) {
            // One read of the whole allocated region; done only with every byte.
            const int64_t n = platform::readFile(sourceFile, memory, memorySize);
            // The read asks for whole pages but the file may end sooner. With 4096-byte pages a
            // 5000-byte file gets 8192 bytes of memory, and a result of 5000 is enough.
            ok = n >= size;
            bytesLeft = ok ? 0 : size;
        }
    }
    closeFiles();
    finish(ok);
}

// ---- asynchronous copies ---------------------------------------------------

void QXCachedFile::startWorker(bool wait) {
    registerPump(this);
    state = kOpen;
    // The done event starts signalled and the go event does not, so the first step passes its wait
    // while the new thread sleeps until that step wakes it.
    doneEvent = new platform::Event(true);
    goEvent = new platform::Event(false);
    // Makes the lock on this thread before the worker exists, so two workers cannot both create
    // it.
    openLock();
    worker = new platform::Thread;
    if (!worker->start([this] { workerLoop(); })) {
        // No thread is running, so the events are freed without the wait and join that joinWorker
        // does.
        releaseWorker();
        unregisterPump(this);
        state = kFailed;
        finish(false);
        return;
    }
    if (wait) {
        step(true);          // hands the opening step to the worker
        doneEvent->wait();   // waits for it ...
        doneEvent->set();    // ... and leaves its signal for the next step
    }
}

// The worker may touch state between a go and the done that answers it. The end states get one
// last done signal, which joinWorker waits for.
void QXCachedFile::workerLoop() {
    for (;;) {
        goEvent->wait();
        if (state == kFailed || state == kEnd) {
            doneEvent->set();
            return;
        }
        workerStep();
        doneEvent->set();
    }
}

// Runs on the worker under the opening lock. On false, workerStep closes what was opened, and
// buffers stay for the destructor to free.
bool QXCachedFile::openForCopy() {
    const std::string resolved = findFileOnPath(sourceName.c_str());
    if (!isMemoryLoad()) {
        if (isCacheItself(resolved, cacheName)) return false;
        cacheFile = openCacheFile();
        if (cacheFile == platform::kInvalidFile) return false;
    }
    sourceFile = openFile(resolved, false);
    if (sourceFile == platform::kInvalidFile) return false;
    size = sizeOf(sourceFile);
    if (size < 0) return false;
    bytesLeft = size;
    sourceSectorSize = sectorSize(resolved.c_str());
    // With the default minimum of 2048, a sector size of 512 gives chunks of 2048 and a sector
    // size of 4096 gives chunks of 4096.
    chunkSize = std::max(sourceSectorSize, gMinChunk);
    if (chunkSize <= 0) return false;
    if (!isMemoryLoad()) {
        chunkBuffer = static_cast<uint8_t*>(platform::allocPages(static_cast<size_t>(chunkSize)));
        return chunkBuffer != nullptr;
    }
    memory = static_cast<uint8_t*>(platform::allocPages(static_cast<size_t>(size), &memorySize));
    writePtr = memory;
    return memory != nullptr;
}

void QXCachedFile::workerStep() {
    bool ok = true;
    switch (state) {
    case kOpen: {
        platform::LockGuard guard(openLock());
        ok = openForCopy();
        break;
    }
    case kRead: {
        int64_t want = chunkSize;
        if (isMemoryLoad()) {
            // With 5000 bytes, chunks of 2048 and sectors of 512, the reads are 2048, 2048, 512
            // and 392 bytes.
            if (bytesLeft < chunkSize) want = sourceSectorSize > 0 ? sourceSectorSize : chunkSize;
            // Never past the stated size, so never past the memory.
            want = std::min<int64_t>(want, bytesLeft);
        }
        uint8_t* into = isMemoryLoad() ? writePtr : chunkBuffer;
        const int64_t n = platform::readFile(sourceFile, into, static_cast<size_t>(want));
        // No bytes while bytes are left means the source is shorter than it said.
        ok = n >= 0 && !(n == 0 && bytesLeft > 0);
        if (ok) {
            chunkCount = static_cast<int32_t>(n);
            if (isMemoryLoad()) {
                writePtr += n;
                // A memory load counts its bytes here; a file copy counts them after writing, so
                // that bytesLeft stands for bytes not yet stored.
                bytesLeft -= chunkCount;
            }
        }
        break;
    }
    case kWrite: {
        // A file copy reads full chunks, so a source that grew since opening can deliver more than
        // is left; the surplus is not written.
        const int32_t n = std::min(bytesLeft, chunkCount);
        ok = platform::writeFile(cacheFile, chunkBuffer, static_cast<size_t>(n)) == n;
        if (ok) bytesLeft -= n;
        break;
    }
    case kFinish:
        if (isMemoryLoad()) {
            closeFiles();
            ok = bytesLeft == 0;
        } else {
            platform::freePages(chunkBuffer);
            chunkBuffer = nullptr;
            closeFiles();
            platform::FileStatus st;
            copiedSize = platform::fileStatus(cacheName, &st) ? static_cast<int32_t>(std::min<int64_t>(st.size, INT32_MAX)) : -1;
            ok = copiedSize == size;
        }
        break;
    default:
        return;
    }
    if (!ok) {
        closeFiles();
        state = kFailed;
    } else {
        // Turns a request into its report, such as kRead (3) into kChunkRead (4), so the order of
        // the enum values matters.
        state += 1;
    }
}

void QXCachedFile::step(bool block) {
    if (!doneEvent || !worker) return;
    // Taking the done signal hands state to the main thread until go is set. With a timeout of 0
    // this is a mere poll.
    if (!doneEvent->wait(block ? platform::Event::kInfinite : 0)) return;  // worker busy
    // A state not listed is passed on unchanged: kOpen starts the worker's first step, and kFailed
    // makes the worker leave its loop.
    switch (state) {
    case kOpened: state = kRead; break;
    case kChunkRead: state = !isMemoryLoad() ? kWrite : (bytesLeft <= 0 ? kFinish : kRead); break;
    case kChunkWritten: state = bytesLeft <= 0 ? kFinish : kRead; break;
    case kFinished: state = kEnd; break;
    default: break;
    }
    // Once go is signalled the state belongs to the worker again.
    const int32_t handedOver = state;
    goEvent->set();
    if (handedOver == kFailed || handedOver == kEnd) endWorker();
}

void QXCachedFile::joinWorker() {
    // Needs go to have been signalled with kFailed or kEnd in state, otherwise the worker never
    // leaves its loop and the join blocks.
    doneEvent->wait();  // the worker's last signal
    worker->join();
    releaseWorker();
}

void QXCachedFile::releaseWorker() {
    delete worker;
    worker = nullptr;
    delete goEvent;
    goEvent = nullptr;
    delete doneEvent;
    doneEvent = nullptr;
}

void QXCachedFile::endWorker() {
    unregisterPump(this);
    joinWorker();
    // Must stay last: the done link may delete this object.
    finish(state == kEnd);
}

// Breaks off a copy without calling finish, so the done link does not fire. The wait lets the
// current step end before state is overwritten.
void QXCachedFile::stopWorker() {
    if (!worker) return;
    unregisterPump(this);
    doneEvent->wait();  // the current step
    state = kEnd;
    goEvent->set();
    joinWorker();
}

// Steps the copy directly, so it goes on even while the pump is suspended or the file is deferred.
void QXCachedFile::waitUntilDone() {
    while (!done && !failed && worker) {
        step(true);
        if (!gAll.contains(this)) return;  // its done link deleted it
    }
}
