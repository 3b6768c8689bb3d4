/*
 * Checks the layer that gives Windows-style paths, with drive letters, backslashes and code page
 * 1252 names, a meaning on a POSIX host. Most tests create files directly on the host, act on them
 * through D: paths and then look at the host again, so the mapping is tested from both sides.
 * Drive roots, current folder, sector sizes and the temp folder are process-wide state, which the
 * fixture resets around each test. Later tests cover what saving files relies on: flush and
 * rename, injected failures, links that must not be followed, and private folders.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A host folder mapped as drive D: for the length of one test.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxfilesXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Reset comes first, so settings left by earlier code are gone before D: is mapped.
        resetFileSystemDefaults();
        ASSERT_TRUE(setDriveRoot('D', root_));
    }
    void TearDown() override {
        resetFileSystemDefaults();
        fs::remove_all(root_);
    }
    // Writes through the standard library and not through the layer under test. The name is
    // relative to the root, uses forward slashes and keeps its exact case; missing parent folders
    // are made.
    void hostFile(const std::string& rel, const std::string& content) {
        const fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // Host path without a trailing slash, so tests add "/name" to it.
    std::string root_;
};

// Path resolution works on the text alone: E: has no root here and still resolves. With D:\sub as
// current folder, a bare name goes below it, a leading backslash goes to the drive root, and so
// does "D:name". ".." stops at the root, and a trailing backslash is kept.
TEST_F(FilesTest, FullPathForms) {
    ASSERT_TRUE(setCurrentFolder("D:\\"));
    ASSERT_TRUE(makeFolder("D:\\sub"));
    ASSERT_TRUE(setCurrentFolder("D:\\sub"));
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"D:\\Assets\\x.grp", "D:\\Assets\\x.grp"},
        {"d:/a/./b/../c", "D:\\a\\c"},
        {"D:name", "D:\\name"},
        {"x.txt", "D:\\sub\\x.txt"},
        {"..\\y.txt", "D:\\y.txt"},
        {"\\top\\z", "D:\\top\\z"},
        {"C:\\tmp\\Cache\\", "C:\\tmp\\Cache\\"},
        {"D:\\..\\..\\q", "D:\\q"},
        {"D:\\", "D:\\"},
        {"E:\\a\\\\b", "E:\\a\\b"},
        {"\\\\srv\\share\\..\\x", "\\\\srv\\x"},  // network paths keep their form
    };
    for (const Case& c : cases) EXPECT_EQ(fullPath(c.in), c.out) << c.in;
    // Null and empty input both give an empty string, not the current folder.
    EXPECT_EQ(fullPath(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(fullPath(""), "");
    EXPECT_EQ(currentFolder(), "D:\\sub");
    EXPECT_EQ(hostPath("\\\\srv\\share\\x"), "");  // and are never mapped
    EXPECT_FALSE(fileExists("//srv/share"));
}

TEST_F(FilesTest, ComponentsMatchCaseInsensitivelyWhenNotExact) {
    hostFile("Assets/WSCommon.GRP", "abc");
    FileStatus st;
    ASSERT_TRUE(fileStatus("D:\\assets\\wscommon.grp", &st));
    EXPECT_FALSE(st.isFolder);
    EXPECT_EQ(st.size, 3);
    // The result has the names as they are on disk, not as the caller typed them.
    EXPECT_EQ(hostPath("D:\\ASSETS\\wscommon.grp"), root_ + "/Assets/WSCommon.GRP");
    // A missing component stays as written, and so does everything below it.
    EXPECT_EQ(hostPath("D:\\assets\\New\\File.x"), root_ + "/Assets/New/File.x");
    // An exact match wins over a case-insensitive one.
    hostFile("a.txt", "lower");
    // Needs a host file system that tells case apart; otherwise this would overwrite a.txt.
    hostFile("A.txt", "upper");
    EXPECT_EQ(hostPath("D:\\A.txt"), root_ + "/A.txt");
    EXPECT_EQ(hostPath("D:\\a.txt"), root_ + "/a.txt");
    // Neither name matches exactly, so both are candidates, and 'A' (0x41) sorts before 'a'
    // (0x61).
    EXPECT_EQ(hostPath("D:\\a.TXT"), root_ + "/A.txt");  // smallest name of the matches
}

TEST_F(FilesTest, Cp1252NamesMapToUtf8OnTheHost) {
    // The literal is split because a hex escape takes every hex digit after it: "\x87ao" would
    // read the 'a' as part of the number.
    hostFile("S\xC3\xA9rie/\xC3\x87" "ao.txt", "x");  // "Série/Çao.txt" in UTF-8
    EXPECT_TRUE(fileExists("D:\\S\xE9rie\\\xC7" "ao.txt"));
    // Case folding covers accented letters too: 0xC9 finds 0xE9, and 0xE7 finds 0xC7.
    EXPECT_TRUE(fileExists("D:\\S\xC9RIE\\\xE7" "AO.TXT"));
    std::vector<FolderEntry> entries;
    // A null pattern lists everything.
    ASSERT_TRUE(listFolder("D:\\s\xE9rie", nullptr, &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "\xC7" "ao.txt");
    EXPECT_EQ(windowsPath(root_ + "/S\xC3\xA9rie"), "D:\\S\xE9rie");
}

TEST_F(FilesTest, Cp1252RoundTripsEveryByte) {
    std::string all;
    // Includes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, to which the code page gives no character. They
    // must still convert to something that leads back to the same byte, or a file with such a name
    // could not be reached.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(utf8ToCp1252(cp1252ToUtf8(all), &back));
    EXPECT_EQ(back, all);
    // 0x80 is the euro sign, U+20AC, and not the control character U+0080 that a plain Latin-1
    // conversion would give.
    EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_FALSE(utf8ToCp1252("\xE4\xB8\xAD", &back));  // a character outside the code page
    EXPECT_FALSE(utf8ToCp1252("\xC3", &back));          // cut sequence
}

TEST_F(FilesTest, UnmappedDriveFailsEverywhere) {
    EXPECT_EQ(hostPath("Q:\\x"), "");
    EXPECT_FALSE(fileExists("Q:\\x"));
    EXPECT_EQ(openRead("Q:\\x"), kInvalidFile);
    EXPECT_EQ(openWrite("Q:\\x"), kInvalidFile);
    EXPECT_EQ(sectorSize("Q:\\"), 0u);
    // Only letters name drives, so this fails although the folder exists.
    EXPECT_FALSE(setDriveRoot('1', "/"));
}

TEST_F(FilesTest, WriteReadSeekSizeDelete) {
    const std::string data = "0123456789";
    FileHandle w = openWrite("D:\\f.bin");
    ASSERT_NE(w, kInvalidFile);
    EXPECT_EQ(writeFile(w, data.data(), data.size()), 10);
    closeFile(w);

    FileHandle r = openRead("D:\\F.BIN", true);
    ASSERT_NE(r, kInvalidFile);
    EXPECT_EQ(fileSize(r), 10);
    char buf[16] = {};
    EXPECT_TRUE(seekFile(r, 6));
    // A short read is not an error: from position 6, 4 of the 16 bytes asked for remain. The next
    // read returns 0 for the end of the file, while -1 is kept for errors such as an invalid
    // handle.
    EXPECT_EQ(readFile(r, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(readFile(r, buf, sizeof buf), 0);
    EXPECT_FALSE(seekFile(r, -1));
    closeFile(r);

    // Opening for write replaces the old content.
    w = openWrite("D:\\f.bin");
    ASSERT_NE(w, kInvalidFile);
    EXPECT_EQ(writeFile(w, "ab", 2), 2);
    closeFile(w);
    FileStatus st;
    ASSERT_TRUE(fileStatus("D:\\f.bin", &st));
    // 2 and not 10: the old bytes beyond the new ones are gone as well.
    EXPECT_EQ(st.size, 2);

    EXPECT_TRUE(deleteFile("D:\\f.bin"));
    EXPECT_FALSE(fileExists("D:\\f.bin"));
    EXPECT_FALSE(deleteFile("D:\\f.bin"));
    EXPECT_EQ(readFile(kInvalidFile, buf, 1), -1);
    EXPECT_EQ(fileSize(kInvalidFile), -1);
}

// Read-write files share one position: what is written is read back after a
// seek, and an existing file keeps its bytes unless created anew.
TEST_F(FilesTest, ReadWriteOpenKeepsOrReplacesContent) {
    hostFile("Data/Old.bin", "0123456789");
    FileHandle f = openReadWrite("D:\\data\\old.bin");
    ASSERT_NE(f, kInvalidFile);
    EXPECT_EQ(fileSize(f), 10);
    ASSERT_TRUE(seekFile(f, 4));
    EXPECT_EQ(writeFile(f, "ab", 2), 2);
    char buf[16] = {};
    // No seek comes before this read. The write at 4 moved the shared position to 6, so "67"
    // follows.
    EXPECT_EQ(readFile(f, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "67");
    ASSERT_TRUE(seekFile(f, 12));  // writing past the end extends the file
    EXPECT_EQ(writeFile(f, "Z", 1), 1);
    EXPECT_EQ(fileSize(f), 13);
    ASSERT_TRUE(seekFile(f, 0));
    EXPECT_EQ(readFile(f, buf, sizeof buf), 13);
    // The gap between the old end at 10 and the write at 12 reads as two zero bytes. The explicit
    // length is needed because the literal would otherwise end at the first of them.
    EXPECT_EQ(std::string(buf, 13), std::string("0123ab6789\0\0Z", 13));
    closeFile(f);

    f = openReadWrite("D:\\Data\\old.bin", true);
    ASSERT_NE(f, kInvalidFile);
    EXPECT_EQ(fileSize(f), 0);
    EXPECT_EQ(writeFile(f, "xy", 2), 2);
    ASSERT_TRUE(seekFile(f, 0));
    EXPECT_EQ(readFile(f, buf, sizeof buf), 2);
    closeFile(f);

    const struct {
        const char* path;
        bool create;
        // Callers can tell the reasons apart by errno: a missing file, folder or drive gives
        // ENOENT, a folder in place of a file gives EISDIR, even when creation is asked for.
        int err;
    } failures[] = {
        {"D:\\data\\missing.bin", false, ENOENT},
        {"D:\\nofolder\\new.bin", true, ENOENT},
        {"D:\\data", false, EISDIR},
        {"D:\\data\\", true, EISDIR},
        {"Q:\\unmapped.bin", true, ENOENT},
        {"", true, ENOENT},
    };
    for (const auto& c : failures) {
        // Cleared first so that a value left by an earlier case cannot pass the check.
        errno = 0;
        EXPECT_EQ(openReadWrite(c.path, c.create), kInvalidFile) << c.path;
        EXPECT_EQ(errno, c.err) << c.path;
    }
    EXPECT_FALSE(fileExists("D:\\data\\missing.bin"));
}

TEST_F(FilesTest, FoldersAreNotFiles) {
    ASSERT_TRUE(makeFolder("D:\\dir\\"));
    EXPECT_TRUE(makeFolder("D:\\dir"));  // exists already
    FileStatus st;
    // A trailing backslash and different case both still find the folder.
    ASSERT_TRUE(fileStatus("D:\\DIR\\", &st));
    EXPECT_TRUE(st.isFolder);
    EXPECT_EQ(openRead("D:\\dir"), kInvalidFile);
    EXPECT_FALSE(deleteFile("D:\\dir"));
    hostFile("dir/inner.txt", "i");
    // Removal is not recursive: the folder must be emptied first.
    EXPECT_FALSE(removeFolder("D:\\dir"));  // not empty
    EXPECT_TRUE(deleteFile("D:\\dir\\inner.txt"));
    EXPECT_TRUE(removeFolder("D:\\Dir"));
    EXPECT_FALSE(fileExists("D:\\dir"));
    EXPECT_FALSE(setCurrentFolder("D:\\dir"));
}

TEST_F(FilesTest, PipesAndDevicesAreNotFiles) {
    // A named pipe without a writer would hold a blocking open for good; a
    // device would read without end. Both are refused at once, named.
    const std::string pipe = root_ + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Maps a second drive onto the host's device folder, so that devices can be named by a drive
    // path.
    ASSERT_TRUE(setDriveRoot('F', "/dev"));
    for (const char* path : {"D:\\pipe", "F:\\zero", "F:\\null"}) {
        SCOPED_TRACE(path);
        // Both opens run under the capture, since a refusal also prints a message that must say
        // why.
        testing::internal::CaptureStderr();
        EXPECT_EQ(openRead(path), kInvalidFile);
        errno = 0;
        EXPECT_EQ(openReadWrite(path), kInvalidFile);
        EXPECT_EQ(errno, EINVAL);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("is not a regular file"), std::string::npos) << said;
    }
    std::string text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readWholeHostFile(pipe, 100, text), ReadWhole::NotRegular);
    EXPECT_EQ(readWholeHostFile("/dev/zero", 100, text), ReadWhole::NotRegular);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readWholeHostFile(root_ + "/none", 100, text), ReadWhole::Missing);
    hostFile("ten.txt", "0123456789");
    // The limit is inclusive: 10 bytes fit a limit of 10, and a limit of 9 is too small.
    EXPECT_EQ(readWholeHostFile(root_ + "/ten.txt", 10, text), ReadWhole::Ok);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(readWholeHostFile(root_ + "/ten.txt", 9, text), ReadWhole::TooLarge);
    // A failed read also clears the text, so the content of the earlier successful read does not
    // linger.
    EXPECT_TRUE(text.empty());
    // A regular file still opens both ways.
    FileHandle f = openReadWrite("D:\\ten.txt");
    ASSERT_NE(f, kInvalidFile);
    closeFile(f);
}

TEST_F(FilesTest, ListFolderMatchesPatterns) {
    hostFile("b.GRP", "12");
    hostFile("a.grp", "1");
    hostFile("c.fot", "");
    hostFile("noext", "");
    // A folder whose name matches is listed along with the files.
    fs::create_directories(fs::path(root_) / "sub.grp");
    struct Case {
        // Patterns ignore case, and "*.*" also matches names without a dot, as on Windows.
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.grp", {"a.grp", "b.GRP", "sub.grp"}},
        {"*.*", {"a.grp", "b.GRP", "c.fot", "noext", "sub.grp"}},
        {"?.FOT", {"c.fot"}},
        {"n*t", {"noext"}},
        {"zz*", {}},
    };
    for (const Case& c : cases) {
        std::vector<FolderEntry> entries;
        // No match is still success with an empty list; false is for a folder that cannot be
        // listed, as the last check shows.
        ASSERT_TRUE(listFolder("D:\\", c.pattern, &entries)) << c.pattern;
        std::vector<std::string> names;
        for (const FolderEntry& e : entries) names.push_back(e.name);
        // Sorted here so the test does not depend on the order in which the host returns the
        // names.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(names, c.names) << c.pattern;
    }
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(listFolder("D:\\", "b.grp", &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 2);
    EXPECT_FALSE(listFolder("D:\\missing", "*", &entries));
}

TEST_F(FilesTest, SectorSizesPerDrive) {
    EXPECT_EQ(sectorSize("C:\\"), kDefaultSectorSize);
    // Only the drive letter counts, in either case; the rest of the path need not exist.
    EXPECT_EQ(sectorSize("d:\\anything"), kDefaultSectorSize);
    setSectorSize('D', 4096);
    EXPECT_EQ(sectorSize("D:\\"), 4096u);
    EXPECT_EQ(sectorSize("C:\\"), kDefaultSectorSize);
    // Drive 0 sets every drive and replaces the 4096 set for D: alone.
    setSectorSize(0, 2048);
    EXPECT_EQ(sectorSize("C:\\"), 2048u);
    EXPECT_EQ(sectorSize("D:\\"), 2048u);
}

TEST_F(FilesTest, PageMemoryIsAlignedZeroedAndRounded) {
    const size_t page = pageSize();
    ASSERT_GT(page, 0u);
    struct Case {
        // Requests round up to whole pages, and 0 still gets one. With 4096-byte pages, 4097
        // becomes 8192 and 12287 becomes 12288.
        size_t ask, want;
    } cases[] = {{0, page}, {1, page}, {page, page}, {page + 1, 2 * page}, {3 * page - 1, 3 * page}};
    for (const Case& c : cases) {
        size_t got = 0;
        auto* p = static_cast<unsigned char*>(allocPages(c.ask, &got));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(got, c.want) << c.ask;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % page, 0u);
        // Runs to got and not to ask, so the rounded-up tail must be zero too.
        for (size_t i = 0; i < got; ++i) ASSERT_EQ(p[i], 0) << i;
        freePages(p);
    }
    // Rounding up would overflow here, so 0 reports it instead of a small wrapped size.
    EXPECT_EQ(roundToPages(SIZE_MAX), 0u);
}

TEST_F(FilesTest, TempFolderAndWindowsPaths) {
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", root_.c_str(), 1);
    EXPECT_EQ(tempFolder(), "D:\\");  // D: is the longest root that holds it
    // Unset and empty are different states, so the variable is removed if it was not there before.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    setTempFolder("C:\\scratch");
    // The folder comes back with a trailing backslash even when it was set without one, so callers
    // can append a name directly.
    EXPECT_EQ(tempFolder(), "C:\\scratch\\");
    EXPECT_EQ(windowsPath("/usr/share"), "C:\\usr\\share");
    EXPECT_EQ(windowsPath(root_ + "/x/y"), "D:\\x\\y");
    // A sibling whose name only starts like the root is not below it.
    std::string sibling = "C:" + root_ + "x";
    for (char& c : sibling)
        if (c == '/') c = '\\';
    // The path falls back to C:, whose root is the host's "/". Comparing the text alone would
    // wrongly give a path on D:.
    EXPECT_EQ(windowsPath(root_ + "x"), sibling);
}

// ---- atomic replacement and private folders --------------------------------

std::string hostText(const std::string& path) {
    // A missing file reads as empty text, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FilesTest, RenameReplacesTheTargetAndFlushesSucceed) {
    hostFile("f/new.tmp", "new");
    hostFile("f/data.dat", "old");
    const FileHandle f = openReadWrite("D:\\f\\new.tmp");
    ASSERT_NE(f, kInvalidFile);
    // The order used for a lasting replacement: flush the new content, rename it over the old
    // file, then flush the folder that holds the names.
    EXPECT_TRUE(flushFile(f));
    closeFile(f);
    EXPECT_TRUE(renameFile("D:\\f\\new.tmp", "D:\\f\\data.dat"));
    EXPECT_TRUE(flushFolder("D:\\f\\"));
    EXPECT_EQ(hostText(root_ + "/f/data.dat"), "new");
    EXPECT_FALSE(fs::exists(root_ + "/f/new.tmp"));
    // The first rename moved the source away, so there is nothing left to rename.
    EXPECT_FALSE(renameFile("D:\\f\\new.tmp", "D:\\f\\data.dat"));
    EXPECT_FALSE(flushFile(kInvalidFile));
    EXPECT_FALSE(flushFolder("D:\\nothing\\"));
}

TEST_F(FilesTest, FaultSwitchFailsTheNthChangeOnly) {
    hostFile("a.dat", "");
    for (int n = 1; n <= 4; ++n) {
        // Arms the switch and starts the count again. With n = 3 the write and the file flush
        // succeed, the folder flush fails and the rename works again.
        failNthFileChange(n);
        const FileHandle f = openReadWrite("D:\\a.dat");
        // A braced list is evaluated from left to right, so the calls are counted in the order
        // written. Renaming the file onto itself leaves it in place for the next round.
        const bool results[] = {writeFile(f, "x", 1) == 1, flushFile(f), flushFolder("D:\\"),
                                renameFile("D:\\a.dat", "D:\\a.dat")};
        closeFile(f);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], i + 1 != n) << "n " << n << " call " << i + 1;
        // The failed call is counted like the others, while opening and closing are not.
        EXPECT_EQ(fileChangesCounted(), 4);
    }
    // 0 turns the switch off; without this the setting would reach later writes.
    failNthFileChange(0);
    const FileHandle f = openReadWrite("D:\\a.dat");
    EXPECT_EQ(writeFile(f, "y", 1), 1);
    closeFile(f);
}

TEST_F(FilesTest, DeleteRegularFileLeavesLinksAndFolders) {
    hostFile("t/real", "r");
    hostFile("target", "t");
    fs::create_symlink(root_ + "/target", root_ + "/t/link");
    fs::create_directories(root_ + "/t/sub");
    // Refused although the link leads to a regular file: the entry itself is judged, not its
    // target.
    EXPECT_FALSE(deleteRegularFile("D:\\t\\link"));
    EXPECT_FALSE(deleteRegularFile("D:\\t\\sub"));
    EXPECT_TRUE(deleteRegularFile("D:\\t\\real"));
    EXPECT_TRUE(fs::is_symlink(root_ + "/t/link"));
    EXPECT_TRUE(fs::exists(root_ + "/target"));
    EXPECT_FALSE(fs::exists(root_ + "/t/real"));
}

// A new file takes the place of a link (dangling or not) instead of being
// made where the link points; deleting removes a link itself.
TEST_F(FilesTest, NewFilesAreNeverMadeThroughALink) {
    hostFile("target", "kept");
    using Create = FileHandle (*)(const char*);
    const struct {
        const char* what;
        Create create;
    } ways[] = {
        {"openWrite", [](const char* p) { return openWrite(p); }},
        {"openReadWrite", [](const char* p) { return openReadWrite(p, true); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        fs::create_symlink(root_ + "/nowhere", root_ + "/dangling");
        fs::create_symlink(root_ + "/target", root_ + "/link");
        for (const char* path : {"D:\\dangling", "D:\\link"}) {
            const FileHandle f = w.create(path);
            ASSERT_NE(f, kInvalidFile) << path;
            EXPECT_EQ(writeFile(f, "new", 3), 3);
            closeFile(f);
        }
        // Had the open followed the dangling link, the new file would have appeared here.
        EXPECT_FALSE(fs::exists(root_ + "/nowhere"));
        EXPECT_EQ(hostText(root_ + "/target"), "kept");
        EXPECT_FALSE(fs::is_symlink(root_ + "/dangling"));
        EXPECT_EQ(hostText(root_ + "/link"), "new");
        // Both names are cleared so the next way of creating can set up its links again;
        // create_symlink fails if the name is taken.
        fs::remove(root_ + "/dangling");
        fs::remove(root_ + "/link");
    }
    fs::create_symlink(root_ + "/nowhere", root_ + "/stale.tmp");
    EXPECT_TRUE(deleteFile("D:\\stale.tmp"));
    // Looks at the link itself. fs::exists would follow it and report false for a dangling link
    // whether or not it was deleted.
    EXPECT_FALSE(fs::is_symlink(root_ + "/stale.tmp"));
    // A folder in the way stays and fails the creation.
    fs::create_directories(root_ + "/dir");
    EXPECT_EQ(openWrite("D:\\dir"), kInvalidFile);
    EXPECT_TRUE(fs::is_directory(root_ + "/dir"));
}

TEST_F(FilesTest, EmptyingAFolderRemovesEverythingInItAndNothingElse) {
    hostFile("box/a.grp", "a");
    hostFile("box/sub/deep/b", "b");
    hostFile("outside/c", "c");
    fs::create_symlink(root_ + "/outside", root_ + "/box/dirlink");
    fs::create_symlink(root_ + "/outside/c", root_ + "/box/filelink");
    fs::create_symlink(root_ + "/nowhere", root_ + "/box/dangling");
    // Emptying must remove a pipe without opening it, since an open could wait for a writer.
    ASSERT_EQ(mkfifo((root_ + "/box/pipe").c_str(), 0600), 0);
    EXPECT_TRUE(emptyFolder("D:\\box\\"));
    // The folder itself stays; only its contents go.
    EXPECT_TRUE(fs::is_directory(root_ + "/box"));
    EXPECT_TRUE(fs::is_empty(root_ + "/box"));
    // Links are removed as entries and not followed, so the file outside keeps its content.
    EXPECT_EQ(hostText(root_ + "/outside/c"), "c");
    EXPECT_FALSE(emptyFolder("D:\\missing"));
}

TEST_F(FilesTest, PrivateFoldersAreMadeAndChecked) {
    ASSERT_TRUE(makeFolderPath("D:\\p\\q\\r", 0700));
    // The final folder has exactly mode 0700; the mode of the folders above it is not checked
    // here.
    EXPECT_EQ(fs::status(root_ + "/p/q/r").permissions() & fs::perms::all, fs::perms::owner_all);
    // An empty string means no problem; otherwise the text describes what is wrong.
    EXPECT_EQ(privateFolderProblem("D:\\p\\q\\r\\"), "");
    EXPECT_TRUE(makeFolderPath("D:\\p\\q\\r", 0700));  // exists already

    fs::create_directories(root_ + "/open");
    // Mode 0704: one read bit for others is enough for the folder not to count as private.
    fs::permissions(root_ + "/open", fs::perms::owner_all | fs::perms::others_read, fs::perm_options::replace);
    fs::create_directory_symlink(root_ + "/p", root_ + "/linked");
    hostFile("plain", "x");
    EXPECT_NE(privateFolderProblem("D:\\open"), "");
    // A link is refused even though it leads to a folder.
    EXPECT_NE(privateFolderProblem("D:\\linked"), "");
    EXPECT_NE(privateFolderProblem("D:\\plain"), "");
    EXPECT_NE(privateFolderProblem("D:\\missing"), "");
    hostFile("blocker", "x");
    // A plain file in the middle of the path cannot be entered, and it is not replaced by a
    // folder.
    EXPECT_FALSE(makeFolderPath("D:\\blocker\\inside", 0700));
}

}  // namespace
