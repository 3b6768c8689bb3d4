// The file cache on a scratch disc: the per-user folder and its checks,
// flat names, suspend counting, background copies abandoned on open, and
// the natives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/rthread.h"
#include "fixgen/group_writer.h"
#include "framework/core/qxcache.h"
#include "framework/core/qxpath.h"
#include "framework/core/qxtask.h"
#include "player_fixture.h"
#include "runtime/debugopts.h"
#include "runtime/filecache.h"
#include "runtime/registry.h"
#include "runtime/resgroup.h"

namespace {

namespace fs = std::filesystem;

// Runs a registered native with the words already pushed.
bool callNative(const char* name) {
    // Fails for a name that is not registered or has no link, so a test can tell that from a
    // native that ran.
    YKeyword* k = YThread::findFunction(name);
    if (!k || !k->link) return false;
    // The words were pushed before this call, so reading has to start again at the first of them.
    QXScriptableObject::rewindArgs();
    k->link->call();
    return true;
}

// Sets up a scratch disc as drive D: and a cache folder beneath the same root. FileCache is a
// single shared instance made on first use, so destroying it in TearDown is what gives the next
// test a new one.
class FileCacheTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        fs::create_directories(root_ + "/disc/Assets");
        platform::setDriveRoot('D', root_ + "/disc");
        QXPathDirectory::removeAll();
        // Small chunks make a copy take several turns, so tests can catch it half done.
        QXCachedFile::setMinChunkSize(4096);
    }
    void TearDown() override {
        FileCache::destroy();
        QXPathDirectory::removeAll();
        QXCachedFile::setMinChunkSize(QXCachedFile::kDefaultMinChunkSize);
        PlayerFixture::TearDown();
    }
    std::string cacheFolder() const { return root_ + "/cache/brumelos/Mirevalk"; }
    void writeDisc(const std::string& name, size_t size) const {
        // The size is that of the one resource's data; the group file around it is somewhat
        // larger.
        fixgen::GroupResource r{"DATA", 1, Bytes(size, 0x5A)};
        fixgen::saveGroupFile(root_ + "/disc/Assets/" + name, fixgen::groupImage({r}));
    }
    // The search path of the game: the cache folder, then the disc.
    void usePath(FileCache* cache) {
        // The order matters: the cache folder comes first, so a copy there is found before the
        // disc's file. Without a folder only the disc is searched.
        if (cache->folder()) QXPathDirectory::add(cache->folder());
        QXPathDirectory::add("D:\\Assets\\");
    }
    static void turns(int n) {
        for (int i = 0; i < n; ++i) {
            // There is a pump task only while something is to be copied. The short sleep gives
            // background reading time to deliver before the next turn.
            if (QXTask* t = QXCachedFile::pumpTask()) runTask(t);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Gives true only for a copy that finished. A name that is not there, or that vanishes because
    // its copy failed, gives false, and so does running past ten seconds.
    static bool pumpUntilDone(const char* name) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Looked up anew each round, since a failed copy is removed during a turn and a kept
            // pointer would then be stale.
            QXCachedFile* f = QXCachedFile::find(name);
            if (!f || f->done) return f != nullptr;
            if (std::chrono::steady_clock::now() > end) return false;
            turns(1);
        }
    }
};

// Whatever an earlier run or anyone left in the folder goes, without
// following links: a folder, pipe or link named like a group file would
// otherwise hide the disc's file.
TEST_F(FileCacheTest, FolderIsMadePrivateAndEmptiedOfAnEarlierRun) {
    writeDisc("wscommon.grp", 5000);
    // A folder with the name of a group file, and not empty, so removing it takes more than
    // deleting a file.
    fs::create_directories(cacheFolder() + "/wscommon.grp/inner");
    std::ofstream(cacheFolder() + "/wscommon.grp/inner/f") << "x";
    // The base folder has to be open to its owner alone, or the cache would refuse it and the test
    // would never reach the emptying.
    fs::permissions(root_ + "/cache/brumelos", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(cacheFolder(), fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(cacheFolder() + "/old.grp") << "stale";
    std::ofstream(root_ + "/outside.txt") << "not ours";
    fs::create_directories(root_ + "/outdir");
    std::ofstream(root_ + "/outdir/kept") << "not ours";
    // Three kinds of link: to a file, to a folder and to nothing. The links must go while their
    // targets stay as they are.
    fs::create_symlink(root_ + "/outside.txt", cacheFolder() + "/link.grp");
    fs::create_symlink(root_ + "/outdir", cacheFolder() + "/help.grp");
    fs::create_symlink(root_ + "/nowhere", cacheFolder() + "/dangling.grp");
    ASSERT_EQ(mkfifo((cacheFolder() + "/pipe.grp").c_str(), 0600), 0);
    // The first instance() call does the checking and emptying, so all the leftovers have to be in
    // place before it.
    FileCache* c = FileCache::instance();
    ASSERT_NE(c->folder(), nullptr);
    EXPECT_EQ(platform::hostPath(c->folder()), cacheFolder() + "/");
    EXPECT_TRUE(fs::is_empty(cacheFolder()));
    // The linked file still holds its text, so the link was removed and not written through.
    EXPECT_EQ(readHost(root_ + "/outside.txt"), Bytes({'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}));
    EXPECT_TRUE(fs::exists(root_ + "/outdir/kept"));
    EXPECT_FALSE(fs::exists(root_ + "/nowhere"));
    // The group file is copied and read from the copy.
    usePath(c);
    c->cacheFileNow("wscommon.grp");
    EXPECT_TRUE(fs::is_regular_file(cacheFolder() + "/wscommon.grp"));
    EXPECT_EQ(readHost(cacheFolder() + "/wscommon.grp"), readHost(root_ + "/disc/Assets/wscommon.grp"));
    FileCache::destroy();
    // Destroying the cache removes the folder itself, not just the copies in it.
    EXPECT_FALSE(fs::exists(cacheFolder()));
    EXPECT_TRUE(fs::exists(root_ + "/outside.txt"));
}

// A link put in the folder while the game runs is not followed by a copy.
TEST_F(FileCacheTest, ACopyIsNotMadeThroughALink) {
    writeDisc("a.grp", 5000);
    FileCache* c = FileCache::instance();
    ASSERT_NE(c->folder(), nullptr);
    usePath(c);
    // The link has the name the copy is about to use and points to a file that does not exist, so
    // following it would create elsewhere.grp.
    fs::create_symlink(root_ + "/elsewhere.grp", cacheFolder() + "/a.grp");
    c->cacheFileNow("a.grp");
    EXPECT_FALSE(fs::exists(root_ + "/elsewhere.grp"));
    EXPECT_FALSE(fs::is_symlink(cacheFolder() + "/a.grp"));
}

TEST_F(FileCacheTest, NewBaseFolderIsMadeWithMode0700) {
    FileCache* c = FileCache::instance();
    ASSERT_NE(c->folder(), nullptr);
    // The mask leaves just the permission bits; all three for the owner and none for others is
    // 0700.
    EXPECT_EQ(fs::status(root_ + "/cache/brumelos").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FileCacheTest, BaseThatIsNotPrivateGivesNoFolder) {
    // Builds a base folder that must be refused: kind 0 is a link to a folder elsewhere, kind 1 a
    // real folder that the group can read and enter, mode 0750.
    const auto make = [this](int kind) {
        fs::remove_all(root_ + "/cache");
        fs::create_directories(root_ + "/cache");
        if (kind == 0) {
            fs::create_directories(root_ + "/elsewhere");
            // The link's target is private itself, so the link alone is the reason for the
            // refusal.
            fs::permissions(root_ + "/elsewhere", fs::perms::owner_all, fs::perm_options::replace);
            fs::create_directory_symlink(root_ + "/elsewhere", root_ + "/cache/brumelos");
        } else {
            fs::create_directories(root_ + "/cache/brumelos");
            fs::permissions(root_ + "/cache/brumelos", fs::perms::owner_all | fs::perms::group_read |
                                                           fs::perms::group_exec, fs::perm_options::replace);
        }
    };
    for (int kind = 0; kind < 2; ++kind) {
        make(kind);
        FileCache* c = FileCache::instance();
        EXPECT_EQ(c->folder(), nullptr) << kind;
        writeDisc("a.grp", 100);
        // Without a folder both ways of copying do nothing: no name is listed, and nothing is made
        // behind the link.
        c->cacheFileNow("a.grp");
        c->cacheFile("a.grp");
        EXPECT_EQ(c->files().count, 0) << kind;
        EXPECT_FALSE(fs::exists(root_ + "/elsewhere/Mirevalk")) << kind;
        // Suspend and resume still count.
        c->suspend();
        EXPECT_EQ(c->suspendCount(), 1);
        c->resume();
        // The folder is checked when the instance is made, so the second kind needs a new one.
        FileCache::destroy();
    }
}

TEST_F(FileCacheTest, OnlyFlatNamesAreAccepted) {
    const struct {
        const char* name;
        const char* flat;
    } cases[] = {{"WSCommon.GRP", "wscommon.grp"},
                 {"a..b", ""},
                 {"..", ""},
                 {"x\\y.grp", ""},
                 {"x/y.grp", ""},
                 {"d:y.grp", ""},
                 {"", ""}};
    // Letter case is folded to lower; separators, a drive colon, two dots in a row and an empty
    // name all give the empty string, which means refused.
    for (const auto& c : cases) EXPECT_EQ(FileCache::flatName(c.name), c.flat) << c.name;
    EXPECT_EQ(FileCache::flatName(nullptr), "");
    // The longest name accepted has 63 characters; one more and it is refused, not cut.
    EXPECT_EQ(FileCache::flatName(std::string(63, 'n').c_str()), std::string(63, 'n'));
    EXPECT_EQ(FileCache::flatName(std::string(64, 'n').c_str()), "");

    const std::string log = root_ + "/run.log";
    ASSERT_TRUE(openGameLog(log));
    FileCache* c = FileCache::instance();
    c->cacheFile("..\\..\\etc\\passwd");
    c->cacheFileNow("../x");
    closeGameLog();
    EXPECT_EQ(c->files().count, 0);
    std::ifstream in(log);
    std::string first;
    std::getline(in, first);
    // The refusal goes to the game log and puts up no message box, so the player is not
    // interrupted.
    EXPECT_NE(first.find("refused"), std::string::npos) << first;
    EXPECT_TRUE(boxes().empty());
}

TEST_F(FileCacheTest, SuspendsAreCounted) {
    writeDisc("a.grp", 60000);
    FileCache* c = FileCache::instance();
    usePath(c);
    c->cacheFile("a.grp");
    QXTask* task = QXCachedFile::pumpTask();
    ASSERT_NE(task, nullptr);
    c->suspend();
    c->suspend();
    c->resume();
    // Two suspends and one resume leave a count of 1, so the task stays paused until the second
    // resume brings it to 0.
    EXPECT_EQ(task->suspended, 1);
    c->resume();
    EXPECT_EQ(task->suspended, 0);

    // A resume without a suspend: the next suspend does not pause.
    c->resume();
    EXPECT_EQ(c->suspendCount(), -1);
    // The count goes from -1 to 0 and only a count above 0 pauses, so the copy goes on and can
    // finish below.
    c->suspend();
    EXPECT_EQ(c->suspendCount(), 0);
    EXPECT_EQ(task->suspended, 0);
    ASSERT_TRUE(pumpUntilDone("a.grp"));
}

TEST_F(FileCacheTest, CopyStartedWhileSuspendedWaitsForTheLastResume) {
    writeDisc("a.grp", 60000);
    FileCache* c = FileCache::instance();
    usePath(c);
    // Suspended before any copy exists, so the task made by the next call has to start out paused.
    c->suspend();
    c->cacheFile("a.grp");
    c->cacheFile("A.GRP");  // one copy for both spellings
    EXPECT_EQ(c->files().count, 1);
    EXPECT_EQ(QXCachedFile::all().count, 1);
    // Thirty turns with the pump paused must not complete the copy.
    turns(30);
    QXCachedFile* f = QXCachedFile::find("a.grp");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->done);
    c->resume();
    ASSERT_TRUE(pumpUntilDone("a.grp"));
    EXPECT_EQ(fs::file_size(cacheFolder() + "/a.grp"), fs::file_size(root_ + "/disc/Assets/a.grp"));
}

TEST_F(FileCacheTest, OpeningAGroupFileAbandonsAnUnfinishedCopy) {
    installPlayerServices();
    writeDisc("big.grp", 200000);
    FileCache* c = FileCache::instance();
    usePath(c);
    c->cacheFile("big.grp");
    QXCachedFile* f = QXCachedFile::find("big.grp");
    ASSERT_NE(f, nullptr);
    while (f->bytesLeft == 0 || f->bytesLeft == f->size) turns(1);  // some chunks in
    // Pausing holds the copy in its unfinished state, so it cannot complete between here and the
    // open.
    c->suspend();
    ASSERT_FALSE(f->done);
    // Spelled differently from the cached name on purpose: the match must not depend on letter
    // case.
    ResourceRegistry::openGroupFile("BIG.grp");
    EXPECT_EQ(QXCachedFile::find("big.grp"), nullptr);
    EXPECT_FALSE(c->isListed("big.grp"));
    // The partial file has to go as well; it stands first on the search path and would be read in
    // place of the whole one.
    EXPECT_FALSE(fs::exists(cacheFolder() + "/big.grp"));
    ResourceGroupFile* opened = ResourceRegistry::openFile("big.grp");
    // With the partial copy gone the search falls through to the disc.
    EXPECT_EQ(platform::hostPath(opened->path()), root_ + "/disc/Assets/big.grp");
    ResourceRegistry::closeGroupFile("big.grp");
    c->resume();

    // A finished copy is left alone and read.
    c->cacheFile("big.grp");
    EXPECT_TRUE(c->isListed("big.grp"));
    ASSERT_TRUE(pumpUntilDone("big.grp"));
    ResourceRegistry::openGroupFile("big.grp");
    EXPECT_TRUE(c->isListed("big.grp"));
    opened = ResourceRegistry::openFile("big.grp");
    // This time the copy was complete before the open, so it stays listed and is found ahead of
    // the disc's file.
    EXPECT_EQ(platform::hostPath(opened->path()), cacheFolder() + "/big.grp");
    ResourceRegistry::closeGroupFile("big.grp");
}

TEST_F(FileCacheTest, FailedCopyIsNotListedAndIsTriedAgain) {
    FileCache* c = FileCache::instance();
    usePath(c);
    // The name is on neither folder of the path, so the copy fails at once and must not leave a
    // listing that would block a later try.
    c->cacheFileNow("missing.grp");
    EXPECT_FALSE(c->isListed("missing.grp"));
    c->cacheFile("missing.grp");
    // The background copy fails too; these turns give it time to be dropped.
    turns(20);
    EXPECT_EQ(QXCachedFile::find("missing.grp"), nullptr);
    // Now the file exists, and the same name can be cached after two failures.
    writeDisc("missing.grp", 5000);
    c->cacheFile("missing.grp");
    ASSERT_TRUE(pumpUntilDone("missing.grp"));
    EXPECT_TRUE(c->isListed("missing.grp"));
    EXPECT_TRUE(fs::exists(cacheFolder() + "/missing.grp"));
}

TEST_F(FileCacheTest, CopyNowUncacheAndTheEnd) {
    writeDisc("wscommon.grp", 9000);
    FileCache* c = FileCache::instance();
    usePath(c);
    c->cacheFileNow("WSCommon.grp");
    EXPECT_TRUE(c->isListed("wscommon.grp"));
    EXPECT_TRUE(fs::exists(cacheFolder() + "/wscommon.grp"));
    // Uncaching undoes all three: the listing, the cached file object and the file in the folder.
    c->uncacheFile("wscommon.grp");
    EXPECT_FALSE(c->isListed("wscommon.grp"));
    EXPECT_EQ(QXCachedFile::find("wscommon.grp"), nullptr);
    EXPECT_FALSE(fs::exists(cacheFolder() + "/wscommon.grp"));
    c->uncacheFile("wscommon.grp");  // not listed: nothing
    // Leaves one finished copy in place, so destroy() has something to clear away.
    c->cacheFileNow("wscommon.grp");
    FileCache::destroy();
    EXPECT_EQ(QXCachedFile::all().count, 0);
    EXPECT_FALSE(fs::exists(cacheFolder()));
}

TEST_F(FileCacheTest, NativesReachTheInstance) {
    writeDisc("a.grp", 7000);
    registerFileCacheNatives();
    FileCache* c = FileCache::instance();
    usePath(c);
    const struct {
        const char* native;
        const char* word;
    } calls[] = {{"SuspendFileCaching", nullptr}, {"CacheFile", "A.grp"}};
    for (const auto& call : calls) {
        // The argument list is shared by all natives, so it is emptied before each call and no
        // word is left over from the last one.
        QXScriptableObject::clearArgs();
        if (call.word) QXScriptableObject::pushArg(call.word);
        ASSERT_TRUE(callNative(call.native)) << call.native;
    }
    EXPECT_EQ(c->suspendCount(), 1);
    // Caching while suspended still lists the name at once; only the copying waits for
    // ResumeFileCaching.
    EXPECT_TRUE(c->isListed("a.grp"));
    QXScriptableObject::clearArgs();
    callNative("ResumeFileCaching");
    EXPECT_EQ(c->suspendCount(), 0);
    ASSERT_TRUE(pumpUntilDone("a.grp"));
    QXScriptableObject::clearArgs();
    // Another spelling than the "A.grp" that was cached, and still the same entry.
    QXScriptableObject::pushArg("a.GRP");
    callNative("UncacheFile");
    EXPECT_FALSE(c->isListed("a.grp"));
    // The natives sit in a table shared by all threads, so they are taken out for the tests that
    // follow.
    YThread::clearFunctions();
}

TEST_F(FileCacheTest, NoCachingOptionSuspendsOnce) {
    installPlayerServices();
    const char text[] = "nocaching\n";
    // The size less one leaves out the closing zero, which is no part of the option text.
    applyDbgParms(text, sizeof text - 1);
    // The test itself never calls instance(), so a cache found here was made by the code it runs.
    ASSERT_NE(FileCache::existing(), nullptr);
    EXPECT_EQ(FileCache::existing()->suspendCount(), 1);
    EXPECT_EQ(dbgCachingEnabled(), 0);
    resetDbgParms();
}

}  // namespace
