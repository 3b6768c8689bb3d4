// Disk files: creating, writing lines, read-write opens, reads past the end
// and failed opens.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/diskfile.h"
#include "runtime/resgroup_fixture.h"

using namespace grouptest;

// Drives DiskFile against files on a scratch drive and checks the bytes that really end up there.
// Tests prepare a file with save(), work on it through its D: path and read it back with
// contents(), which goes round DiskFile and opens the host file in binary mode, so line ends show
// as written.
class DiskFileTest : public GroupFixture {
protected:
    std::string contents(const std::string& name) {
        std::ifstream in(host(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(DiskFileTest, CreatingAnewKeepsOnlyTheLastLine) {
    for (const char* line : {"DS111", "DS232"}) {
        DiskFile f("D:\\trace.txt", true, true);
        ASSERT_TRUE(f.isOpen());
        EXPECT_TRUE(f.writeLine(line));
        EXPECT_EQ(f.error(), 0u);
    }
    // The second open with the create flag empties the file, so DS111 is gone; writeLine adds the
    // \r\n itself.
    EXPECT_EQ(contents("trace.txt"), "DS232\r\n");
}

TEST_F(DiskFileTest, ReadWriteOpenChangesAnExistingFile) {
    save("rw.bin", text("abcdef"));
    {
        DiskFile f("D:\\RW.BIN", true, false);  // letter case left to the file system
        ASSERT_TRUE(f.isOpen());
        EXPECT_TRUE(f.seek(2));
        // Two bytes written at offset 2 replace "cd" and leave the length at 6.
        EXPECT_TRUE(f.write("XY", 2));
        EXPECT_TRUE(f.seek(0));
        char buf[6];
        EXPECT_EQ(f.read(buf, 6), 6);
        EXPECT_EQ(std::string(buf, 6), "abXYef");
        EXPECT_EQ(f.size(), 6);
    }
    DiskFile ro("D:\\rw.bin");
    EXPECT_FALSE(ro.write("Z", 1));
    EXPECT_NE(ro.error(), 0u);
    // Whatever seek returns here, the failed write's error must not be cleared by it.
    EXPECT_FALSE(ro.seek(0) && ro.error() == 0) << "the error stays set";
    EXPECT_EQ(contents("rw.bin"), "abXYef");
}

TEST_F(DiskFileTest, ReadingPastTheEndReportsTheCount) {
    save("short.bin", text("12345"));
    DiskFile f("D:\\short.bin");
    char buf[8] = "-------";
    EXPECT_TRUE(f.seek(3));
    // From offset 3 of 5 bytes only "45" is left: 7 are asked for, 2 come back, and the rest of
    // the buffer keeps its dashes.
    EXPECT_EQ(f.read(buf, 7), 2);
    EXPECT_EQ(f.lastReadCount, 2);
    EXPECT_EQ(std::string(buf, 7), "45-----");
    EXPECT_EQ(f.error(), 0u) << "the end of the file is no error";
}

TEST_F(DiskFileTest, FailedOpenLeavesAnInertObject) {
    // Taken before the opens, so the comparison below counts only threads started by this test.
    const uint64_t started = ReaderThread::threadsStarted();
    for (const char* name : {"D:\\missing.bin", "", "Q:\\unmapped.bin"}) {
        DiskFile f(name);
        EXPECT_FALSE(f.isOpen()) << name;
        EXPECT_NE(f.error(), 0u) << name;
        char c = 0;
        EXPECT_EQ(f.read(&c, 1), 0);
        EXPECT_FALSE(f.write("x", 1));
        EXPECT_FALSE(f.seek(0));
        // A null result means no request was made, so there is nothing to wait for.
        EXPECT_EQ(f.readAsync(&c, 0, 1), nullptr);
    }
    DiskFile none(nullptr);
    EXPECT_FALSE(none.isOpen());
    EXPECT_EQ(ReaderThread::threadsStarted(), started) << "no reader for files that did not open";
    DiskFile noFolder("D:\\no\\such\\folder\\x.txt", true, true);
    EXPECT_FALSE(noFolder.isOpen());
}
