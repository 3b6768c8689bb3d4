/*
 * Checks QXCachedFile, which copies a source into a cache file or into memory, and the
 * QXIStreamFile streams that read such copies. Synchronous requests finish inside the call and add
 * a reference; asynchronous ones add none and advance as the tests pump them, with done links
 * recording the outcome in gDone. The cache is static, so the fixture resets what it can before a
 * test and afterwards reports and deletes whatever is still cached. A test therefore releases what
 * it requested once its streams are gone, because a stream's lock keeps a copy alive.
 */
#include "framework/core/qxcache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "drive_fixture.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxstream.h"
#include "framework/core/qxtask.h"
#include "platform/headless.h"

namespace {

struct DoneRecord {
    intptr_t id;
    int32_t done, failed;
};
// Links append in the order the copies end, so positions here show that order. There is no lock,
// so links have to run on the thread that pumps.
std::vector<DoneRecord> gDone;

// The id is an index into names, so 1 reports on b.bin. The flags are taken here because the pump
// deletes a failed copy after its link has run; -1 means that the file was already gone, which
// differs from 0, not done.
void onDone(intptr_t id) {
    QXCachedFile* f = nullptr;
    const char* names[] = {"a.bin", "b.bin", "c.bin", "d.bin"};
    if (id >= 0 && id < 4) f = QXCachedFile::find(names[id]);
    gDone.push_back({id, f ? f->done : -1, f ? f->failed : -1});
}

class CacheTest : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        gDone.clear();
        ASSERT_TRUE(platform::makeFolder("D:\\cache"));
        QXCachedFile::setMinChunkSize(QXCachedFile::kDefaultMinChunkSize);
    }
    void TearDown() override {
        // Nothing may be left behind by a test.
        while (QXCachedFile* f = QXCachedFile::all().head ? QXCachedFile::all().head->item : nullptr) {
            // A left-over fails the test and is then deleted, so that it cannot upset the next
            // one. The loop ends only because deleting a file takes it off the list.
            ADD_FAILURE() << "left cached: " << f->sourceName;
            f->streamLocks = 0;
            delete f;
        }
        EXPECT_EQ(QXCachedFile::pumpTask(), nullptr);
        DriveFixture::TearDown();
    }
    // Pumps until the predicate holds (the workers run on their own).
    template <class P>
    bool pumpUntil(P done, int limitMs = 5000) {
        // The predicate is tested first, so a condition that already holds returns true without a
        // pump. A timeout only gives false, which is why callers wrap the call in ASSERT_TRUE.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QXCachedFile::pump();
            std::this_thread::yield();
        }
        return true;
    }
    std::vector<uint8_t> hostBytes(const std::string& rel) {
        std::ifstream in(host(rel), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Follows one file by its reference count: 1 after the first request, 2 after the second, 1 after
// the first release, and at 0 the entry goes together with its cache file on disk.
TEST_F(CacheTest, SyncCopyToFileAndRelease) {
    const auto data = pattern(200000);
    write("a.bin", data);
    QXCachedFile::cacheToFile("a.bin", "D:\\cache\\a.bin");
    QXCachedFile* f = QXCachedFile::find("a.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->ready());
    EXPECT_EQ(f->references, 1);
    EXPECT_EQ(f->copiedSize, 200000);
    EXPECT_EQ(hostBytes("cache/a.bin"), data);
    EXPECT_FALSE(QXCachedFile::isCached("A.BIN"));  // names compare byte for byte
    EXPECT_FALSE(QXCachedFile::isCached(""));

    // A second synchronous request adds a reference; two releases delete it.
    QXCachedFile::cacheToFile("a.bin", "D:\\cache\\other.bin");
    EXPECT_EQ(f->references, 2);
    QXCachedFile::release("a.bin");
    ASSERT_EQ(QXCachedFile::find("a.bin"), f);
    QXCachedFile::release("a.bin");
    EXPECT_EQ(QXCachedFile::find("a.bin"), nullptr);
    EXPECT_FALSE(platform::fileExists("D:\\cache\\a.bin"));
}

// The buffer starts on a page boundary and fills whole pages: with 4096-byte pages, 5000 bytes
// need at least 8192. Only the 5000 source bytes are compared.
TEST_F(CacheTest, SyncMemoryLoad) {
    const auto data = pattern(5000);
    write("a.bin", data);
    QXCachedFile::cacheInMemory("a.bin");
    QXCachedFile* f = QXCachedFile::find("a.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->ready());
    EXPECT_TRUE(f->isMemoryLoad());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f->memory) % platform::pageSize(), 0u);
    EXPECT_EQ(f->memorySize % platform::pageSize(), 0u);
    EXPECT_EQ(std::memcmp(f->memory, data.data(), data.size()), 0);
    QXCachedFile::release("a.bin");
    EXPECT_FALSE(QXCachedFile::isCached("a.bin"));
}

// A failed request must leave neither an entry nor a file. The folder is listed at the end to
// catch partial copies under other names too.
TEST_F(CacheTest, SyncFailuresLeaveNothing) {
    write("a.bin", pattern(10));
    struct Case {
        const char* what;
        const char* source;
        const char* cache;
    } cases[] = {
        {"missing source", "missing.bin", "D:\\cache\\m.bin"},
        {"cache folder missing", "a.bin", "D:\\nofolder\\a.bin"},
        {"network path", "\\\\server\\share\\a.bin", "D:\\cache\\n.bin"},
        {"empty cache name", "a.bin", ""},
    };
    for (const Case& c : cases) {
        QXCachedFile::cacheToFile(c.source, c.cache);
        EXPECT_FALSE(QXCachedFile::isCached(c.source)) << c.what;
    }
    QXCachedFile::cacheInMemory("missing.bin");
    EXPECT_FALSE(QXCachedFile::isCached("missing.bin"));
    EXPECT_FALSE(platform::fileExists("D:\\cache\\m.bin"));
    std::vector<platform::FolderEntry> left;
    ASSERT_TRUE(platform::listFolder("D:\\cache", "*", &left));
    EXPECT_TRUE(left.empty());
}

// A source shorter than its stated size (a kernel file states 4096 bytes and
// holds a few) makes the synchronous copy and load fail instead of looping or
// keeping unread bytes.
TEST_F(CacheTest, SyncShortSourceFails) {
    const char* host = "/sys/devices/system/cpu/online";
    platform::FileStatus st;
    const std::string name = platform::windowsPath(host);
    // The test needs a stated size larger than the content, so it is skipped on systems that have
    // no such file.
    if (!platform::fileStatus(name, &st) || st.size != 4096) GTEST_SKIP() << "no kernel file of stated size";
    QXCachedFile::cacheToFile(name.c_str(), "D:\\cache\\online");
    EXPECT_FALSE(QXCachedFile::isCached(name.c_str()));
    EXPECT_FALSE(platform::fileExists("D:\\cache\\online"));
    QXCachedFile::cacheInMemory(name.c_str());
    EXPECT_FALSE(QXCachedFile::isCached(name.c_str()));
}

// Lower numbers go first and equal ones keep the order of the requests: priorities 5, 2, 2 for a,
// b, c finish as b, c, a. Each file has its own pattern, so bytes that land in the wrong copy are
// noticed.
TEST_F(CacheTest, AsyncCopiesRunInPriorityOrder) {
    const char* names[] = {"a.bin", "b.bin", "c.bin"};
    const uint32_t prios[] = {5, 2, 2};
    for (int i = 0; i < 3; ++i) write(names[i], pattern(30000, static_cast<unsigned>(i)));
    for (int i = 0; i < 3; ++i) {
        // The link lives for one pass of the loop while its copy ends later, so the cache must not
        // need this object after the call.
        const QXLinkToFct link(onDone, i);
        QXCachedFile::cacheToFileAsync(names[i], (std::string("D:\\cache\\") + names[i]).c_str(), &link, prios[i],
                                       false);
    }
    ASSERT_NE(QXCachedFile::pumpTask(), nullptr);
    EXPECT_EQ(QXCachedFile::find("a.bin")->references, 0);
    // A request for a file already cached does nothing.
    QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\x.bin", nullptr, 0, false);
    EXPECT_EQ(QXCachedFile::all().count, 3);

    // While the first file is copied, the others have not been opened.
    ASSERT_TRUE(pumpUntil([] { return gDone.size() == 1; }));
    EXPECT_EQ(QXCachedFile::find("a.bin")->state, QXCachedFile::kOpen);
    EXPECT_EQ(QXCachedFile::find("c.bin")->state, QXCachedFile::kOpen);
    ASSERT_TRUE(pumpUntil([] { return gDone.size() == 3; }));
    ASSERT_EQ(gDone.size(), 3u);
    EXPECT_EQ(gDone[0].id, 1);
    EXPECT_EQ(gDone[1].id, 2);
    EXPECT_EQ(gDone[2].id, 0);
    for (const DoneRecord& d : gDone) EXPECT_EQ(d.done, 1);
    EXPECT_EQ(QXCachedFile::pumpTask(), nullptr);  // the pump ends with the list
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hostBytes(std::string("cache/") + names[i]), pattern(30000, static_cast<unsigned>(i)));
        QXCachedFile::release(names[i]);
    }
}

// Runs the task by hand instead of through pump(), because the pause shows in the task's suspended
// count. The copy is stopped midway, seen to stand still, then allowed to finish.
TEST_F(CacheTest, PausedPumpMakesNoProgress) {
    write("a.bin", pattern(50000));
    // Small chunks leave a wide middle to pause in: at 4096 bytes each, 50000 bytes take 13 of
    // them.
    QXCachedFile::setMinChunkSize(4096);
    QXCachedFile::cacheInMemoryAsync("a.bin", nullptr, 0, false);
    QXTask* task = QXCachedFile::pumpTask();
    ASSERT_NE(task, nullptr);
    QXCachedFile* f = QXCachedFile::find("a.bin");
    auto turn = [task] {
        runTask(task);
        // The sleep gives the worker time to finish its step, so turns without progress mean a
        // paused pump and not a slow worker.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    while (f->bytesLeft == 0 || f->bytesLeft == 50000) turn();  // some chunks in
    // Here bytesLeft is neither 0, its value before copying starts, nor the full 50000, so the
    // pause falls in the middle of the data.
    QXCachedFile::pausePump();
    EXPECT_EQ(task->suspended, 1);
    for (int i = 0; i < 5; ++i) turn();  // a step already handed over may finish
    const int32_t left = f->bytesLeft;
    const int32_t st = f->state;
    for (int i = 0; i < 20; ++i) turn();
    EXPECT_EQ(f->bytesLeft, left);
    EXPECT_EQ(f->state, st);
    QXCachedFile::resumePump();
    // pumpUntil would go through pump() and not through this task. The loop tests done before each
    // turn because the pump task ends with the last copy, and the pointer must not be used after
    // that.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!f->done && std::chrono::steady_clock::now() < end) turn();
    EXPECT_TRUE(f->ready());
    EXPECT_EQ(std::memcmp(f->memory, pattern(50000).data(), 50000), 0);
    QXCachedFile::release("a.bin");
}

// The chunk is the larger of the drive's sector size and the minimum: 8192 and 4096 give 8192, 512
// and 2048 give 2048.
TEST_F(CacheTest, ChunkSizeIsSectorOrMinimum) {
    write("a.bin", pattern(100));
    const struct {
        uint32_t sector;
        int32_t minChunk, expect;
    } cases[] = {{512, 4096, 4096}, {8192, 4096, 8192}, {512, 2048, 2048}, {2048, 2048, 2048}};
    for (const auto& c : cases) {
        platform::setSectorSize('D', c.sector);
        QXCachedFile::setMinChunkSize(c.minChunk);
        QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\a.bin", nullptr, 0, true);
        QXCachedFile* f = QXCachedFile::find("a.bin");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->state, QXCachedFile::kOpened);  // the wait did the opening step
        EXPECT_EQ(f->chunkSize, c.expect) << c.sector << " " << c.minChunk;
        EXPECT_EQ(f->sourceSectorSize, static_cast<int32_t>(c.sector));
        QXCachedFile::release("a.bin");  // deleting it ends its worker
        EXPECT_EQ(QXCachedFile::find("a.bin"), nullptr);
    }
}

// A source that turns out shorter than its size fails instead of writing
// stale bytes, and the partial copy goes away.
TEST_F(CacheTest, ShortSourceFailsAndRemovesPartialCopy) {
    for (bool memory : {false, true}) {
        gDone.clear();
        write("a.bin", pattern(40000));
        QXCachedFile::setMinChunkSize(4096);
        const QXLinkToFct link(onDone, 0);
        if (memory)
            QXCachedFile::cacheInMemoryAsync("a.bin", &link, 0, true);
        else
            QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\a.bin", &link, 0, true);
        QXCachedFile* f = QXCachedFile::find("a.bin");
        ASSERT_NE(f, nullptr);
        // The wait flag made the opening step run, so 40000 is fixed before the file is cut.
        // Cutting it earlier would give a valid copy of 10000 bytes.
        ASSERT_EQ(f->size, 40000);
        truncateTo("a.bin", 10000);
        ASSERT_TRUE(pumpUntil([] { return !gDone.empty(); }));
        ASSERT_EQ(gDone.size(), 1u);
        EXPECT_EQ(gDone[0].failed, 1) << memory;
        EXPECT_EQ(gDone[0].done, 0);
        // The link still found the entry, as failed was 1 and not -1, so the deletion comes after
        // the link but before pump() returns.
        EXPECT_EQ(QXCachedFile::find("a.bin"), nullptr) << "the pump deletes a failed copy";
        EXPECT_FALSE(platform::fileExists("D:\\cache\\a.bin"));
    }
}

// The wait flag puts the removal in the middle of the copy. The source stays complete, so only the
// check of the finished cache file can make this fail.
TEST_F(CacheTest, WrongFinalSizeFails) {
    write("a.bin", pattern(20000));
    const QXLinkToFct link(onDone, 0);
    QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\a.bin", &link, 0, true);
    // The cache file disappears under the copy: its final size is wrong.
    std::filesystem::remove(host("cache/a.bin"));
    ASSERT_TRUE(pumpUntil([] { return !gDone.empty(); }));
    EXPECT_EQ(gDone[0].failed, 1);
    EXPECT_FALSE(QXCachedFile::isCached("a.bin"));
}

// deferAll marks the files cached at the time of the call. b.bin comes later and so overtakes
// a.bin, although both have priority 0 and a.bin was requested first.
TEST_F(CacheTest, DeferredFilesAreSkipped) {
    write("a.bin", pattern(3000));
    write("b.bin", pattern(3000));
    const QXLinkToFct la(onDone, 0), lb(onDone, 1);
    QXCachedFile::cacheInMemoryAsync("a.bin", &la, 0, false);
    QXCachedFile::deferAll();
    QXCachedFile::cacheInMemoryAsync("b.bin", &lb, 0, false);  // not deferred
    ASSERT_TRUE(pumpUntil([] { return !gDone.empty(); }));
    EXPECT_EQ(gDone[0].id, 1);
    EXPECT_EQ(QXCachedFile::find("a.bin")->state, QXCachedFile::kOpen);
    QXCachedFile::undeferAll();
    QXCachedFile::undeferAll();  // never below 0
    // The first call took a.bin from 1 to 0 and the second left it there. At -1, a later deferAll
    // would only reach 0 and defer nothing.
    EXPECT_EQ(QXCachedFile::find("a.bin")->deferCount, 0);
    ASSERT_TRUE(pumpUntil([] { return gDone.size() == 2; }));
    QXCachedFile::release("a.bin");
    QXCachedFile::release("b.bin");
}

TEST_F(CacheTest, PriorityAndDoneLinkCanChange) {
    write("a.bin", pattern(3000));
    write("b.bin", pattern(3000));
    QXCachedFile::cacheInMemoryAsync("a.bin", nullptr, 1, false);
    QXCachedFile::cacheInMemoryAsync("b.bin", nullptr, 2, false);
    QXCachedFile* b = QXCachedFile::find("b.bin");
    QXCachedFile::setPriority(b, 0);
    EXPECT_EQ(QXCachedFile::pumpList().head->item, b);
    const QXLinkToFct link(onDone, 1);
    QXCachedFile::setDoneLink(b, &link);
    ASSERT_TRUE(pumpUntil([] { return !gDone.empty(); }));
    EXPECT_EQ(gDone[0].id, 1);
    QXCachedFile::setDoneLink(b, nullptr);
    EXPECT_EQ(b->doneLink, nullptr);
    // a.bin has no link, so its end shows only in the pump list running empty. Done files leave
    // that list but stay cached, which keeps b valid.
    ASSERT_TRUE(pumpUntil([] { return QXCachedFile::pumpList().count == 0; }));
    QXCachedFile::release("a.bin");
    QXCachedFile::release("b.bin");
}

// An empty source is a complete copy of nothing, in every kind of request.
TEST_F(CacheTest, EmptySourcesCopyAsEmpty) {
    write("a.bin", {});
    // The kinds are 0 file, 1 memory, 2 asynchronous file and 3 asynchronous memory.
    for (int kind = 0; kind < 4; ++kind) {
        const bool async = kind >= 2, memory = kind % 2 == 1;
        if (memory && async)
            QXCachedFile::cacheInMemoryAsync("a.bin", nullptr, 0, false);
        else if (memory)
            QXCachedFile::cacheInMemory("a.bin");
        else if (async)
            QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\a.bin", nullptr, 0, false);
        else
            QXCachedFile::cacheToFile("a.bin", "D:\\cache\\a.bin");
        QXCachedFile* f = QXCachedFile::find("a.bin");
        ASSERT_NE(f, nullptr) << kind;
        ASSERT_TRUE(pumpUntil([f] { return f->done || f->failed; })) << kind;
        EXPECT_TRUE(f->ready()) << kind;
        EXPECT_EQ(f->size, 0) << kind;
        {
            // The inner block ends the stream before the release below, because its lock would
            // keep the copy cached.
            QXIStreamFile s("a.bin", QXIStream::kWhole);
            EXPECT_EQ(s.cachedFile, f) << kind;
            EXPECT_EQ(s.length, 0) << kind;
            EXPECT_EQ(s.fill(), 0) << kind;
        }
        QXCachedFile::release("a.bin");
        EXPECT_FALSE(QXCachedFile::isCached("a.bin")) << kind;
    }
}

// A synchronous request for a copy in progress steps it to the end.
TEST_F(CacheTest, SyncRequestFinishesAsyncCopy) {
    write("a.bin", pattern(70000));
    QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\a.bin", nullptr, 0, false);
    // The first request decides the destination, so the bytes end up in cache\a.bin. This call
    // adds the only reference, and one release is enough to delete the file.
    QXCachedFile::cacheToFile("a.bin", "D:\\cache\\ignored.bin");
    QXCachedFile* f = QXCachedFile::find("a.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->ready());
    EXPECT_EQ(f->references, 1);
    EXPECT_EQ(QXCachedFile::pumpTask(), nullptr);
    EXPECT_EQ(hostBytes("cache/a.bin"), pattern(70000));
    QXCachedFile::release("a.bin");
}

// A cache name that is the source itself (directly, or a copy left in a
// cache folder searched before the data) is never opened for writing: the
// copy fails and the file keeps its bytes.
TEST_F(CacheTest, CacheFileThatIsTheSourceIsLeftAlone) {
    const struct {
        const char* what;
        const char* source;
        const char* cache;
        const char* hostFile;  // the file both names reach
    } cases[] = {
        {"cache name is the data file", "a.bin", "D:\\a.bin", "a.bin"},
        {"same file in other case", "D:\\A.BIN", "D:\\a.bin", "a.bin"},
        {"left-over copy found first", "b.bin", "D:\\cache\\b.bin", "cache/b.bin"},
    };
    QXPathDirectory::add("D:\\cache");
    QXPathDirectory::add("D:\\");
    for (const auto& c : cases) {
        for (bool async : {false, true}) {
            gDone.clear();
            write(c.hostFile, pattern(5000));
            if (async) {
                // A lambda with captures does not convert to a function pointer, so the name
                // travels in a static. onDone cannot serve, as it knows four bare names and not
                // D:\A.BIN.
                static const char* watched;
                watched = c.source;
                const QXLinkToFct link([](intptr_t) {
                    const QXCachedFile* f = QXCachedFile::find(watched);
                    gDone.push_back({0, f ? f->done : -1, f ? f->failed : -1});
                });
                QXCachedFile::cacheToFileAsync(c.source, c.cache, &link, 0, false);
                ASSERT_TRUE(pumpUntil([] { return !gDone.empty(); })) << c.what;
                EXPECT_EQ(gDone[0].failed, 1) << c.what;
            } else {
                QXCachedFile::cacheToFile(c.source, c.cache);
            }
            EXPECT_FALSE(QXCachedFile::isCached(c.source)) << c.what << " async " << async;
            // Clean-up after a failed copy removes the cache file, but here that name is the
            // source, so the bytes must survive the failure as well.
            EXPECT_EQ(hostBytes(c.hostFile), pattern(5000)) << c.what << " async " << async;
        }
    }
}

// A done link may release the file it reports on, also while a synchronous
// request steps the copy to its end.
TEST_F(CacheTest, DoneLinkMayDeleteTheFileDuringASyncRequest) {
    write("a.bin", pattern(20000));
    static int calls;
    calls = 0;
    const QXLinkToFct link([](intptr_t) {
        ++calls;
        QXCachedFile::release("a.bin");
    });
    QXCachedFile::cacheInMemoryAsync("a.bin", &link, 0, false);
    // The copy ends within this call and the link deletes the entry while cacheInMemory is still
    // running, so it must not use the file once the link has run.
    QXCachedFile::cacheInMemory("a.bin");  // one reference, dropped by the link
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QXCachedFile::isCached("a.bin"));
    EXPECT_EQ(QXCachedFile::pumpTask(), nullptr);
}

TEST_F(CacheTest, DeletingWhileTheWorkerRuns) {
    write("a.bin", pattern(400000));
    QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\a.bin", nullptr, 0, true);
    // How far these pumps get does not matter: the entry and the partial cache file must be gone
    // when release() returns, whatever the worker is doing.
    for (int i = 0; i < 7; ++i) QXCachedFile::pump();
    QXCachedFile::release("a.bin");  // no references: deleted now
    EXPECT_FALSE(QXCachedFile::isCached("a.bin"));
    EXPECT_FALSE(platform::fileExists("D:\\cache\\a.bin"));
}

// The pump is an idle task of the application while copies run.
TEST_F(CacheTest, PumpRunsInTheAppLoop) {
    platform::headless::reset();
    const QXRect rect{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    // The application is made before the request, because the pump task is expected in the task
    // list of an existing application.
    auto* app = new QXApp(2, &rect, &black);
    write("a.bin", pattern(30000));
    QXCachedFile::cacheToFileAsync("a.bin", "D:\\cache\\a.bin", nullptr, 0, false);
    QXTask* task = QXCachedFile::pumpTask();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(app->tasks.contains(task));
    QXCachedFile* f = QXCachedFile::find("a.bin");
    for (int i = 0; i < 100000 && !f->done; ++i) app->turn();
    EXPECT_TRUE(f->ready());
    EXPECT_EQ(QXCachedFile::pumpTask(), nullptr);
    EXPECT_EQ(app->tasks.count, 0);
    QXCachedFile::release("a.bin");
    delete app;
    platform::headless::reset();
}

// ---- streams over cached copies ----------------------------------------------

TEST_F(CacheTest, MemoryCopyIsReadInPlaceWithStreamLocks) {
    const auto data = pattern(10000);
    write("a.bin", data);
    QXCachedFile::cacheInMemory("a.bin");
    QXCachedFile* f = QXCachedFile::find("a.bin");
    ASSERT_NE(f, nullptr);
    truncateTo("a.bin", 0);  // proves the data comes from memory
    {
        QXIStreamFile s("a.bin", 0);
        // Block size 0 was asked for, yet the stream is whole: the data is already in memory, so
        // one block covers all 10000 bytes without a copy.
        EXPECT_EQ(s.inMemory, 1);
        EXPECT_EQ(s.whole, 1);
        EXPECT_EQ(s.open, 1);
        EXPECT_EQ(s.buffer, f->memory);
        EXPECT_EQ(s.position, 10000);  // the first block is filled at once
        EXPECT_EQ(s.readPtr, f->memory);
        // Every stream on the copy holds one lock: s makes 1, its clone 2, and b below 3.
        EXPECT_EQ(f->streamLocks, 1);
        std::unique_ptr<QXIStream> c(s.clone());
        EXPECT_EQ(f->streamLocks, 2);
        EXPECT_EQ(c->readPtr, f->memory);
        s.seek(9000);
        EXPECT_EQ(s.fill(), 1000);
        s.close();
        // Closing a stream on memory leaves it open and rewinds it, so the next fill gives all
        // 10000 bytes again.
        EXPECT_EQ(s.open, 1);
        EXPECT_EQ(s.fill(), 10000);
        // With a caller buffer the memory is copied instead.
        uint8_t mine[4000];
        QXIStreamFile b("a.bin", 4000, mine);
        EXPECT_EQ(b.inMemory, 0);
        EXPECT_EQ(b.length, 10000);
        ASSERT_EQ(b.fill(), 4000);
        EXPECT_EQ(b.readPtr, mine);
        EXPECT_EQ(std::memcmp(mine, data.data(), 4000), 0);
        // Only 4000 of the 10000 bytes are in mine, and later blocks still come from the copy, so
        // this stream locks it too.
        EXPECT_EQ(f->streamLocks, 3);

        // Releasing while streams read keeps the copy.
        QXCachedFile::release("a.bin");
        EXPECT_EQ(QXCachedFile::find("a.bin"), f);
        EXPECT_EQ(f->references, 0);
    }
    EXPECT_EQ(f->streamLocks, 0);
    // The end of the last lock does not delete the copy; this second release, already at 0
    // references, does.
    QXCachedFile::release("a.bin");
    EXPECT_FALSE(QXCachedFile::isCached("a.bin"));
}

// With the source removed, size and bytes can only come from the cache file, although streams
// still ask for a.bin.
TEST_F(CacheTest, FileStreamReadsTheCacheFile) {
    write("a.bin", pattern(9000));
    QXCachedFile::cacheToFile("a.bin", "D:\\cache\\a.bin");
    std::filesystem::remove(host("a.bin"));  // only the copy is left
    EXPECT_EQ(QXIStreamFile::statFile("a.bin").size, 9000);
    {
        QXIStreamFile s("a.bin", 0);
        EXPECT_EQ(s.length, 9000);
        EXPECT_EQ(s.fill(), 4096);
        EXPECT_EQ(s.readPtr[4095], pattern(9000)[4095]);
        EXPECT_EQ(QXCachedFile::find("a.bin")->streamLocks, 1);
    }
    QXCachedFile::release("a.bin");
}

// A copy that is not done yet is not used: the stream reads the source.
TEST_F(CacheTest, StreamIgnoresUnfinishedCopy) {
    write("a.bin", pattern(8000));
    // The wait flag returns after the opening step with the data still to come, so the entry
    // exists but is not done.
    QXCachedFile::cacheInMemoryAsync("a.bin", nullptr, 0, true);
    QXCachedFile* f = QXCachedFile::find("a.bin");
    ASSERT_FALSE(f->done);
    {
        QXIStreamFile s("a.bin", QXIStream::kWhole);
        EXPECT_EQ(s.cachedFile, nullptr);
        EXPECT_EQ(f->streamLocks, 0);
        EXPECT_EQ(s.fill(), 8000);
    }
    ASSERT_TRUE(pumpUntil([f] { return f->done != 0; }));
    QXCachedFile::release("a.bin");
}

}  // namespace
