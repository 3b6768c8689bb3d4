// The disk reader thread: order of service, its start on demand and end
// when idle, reads past the end, and a thread that cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "runtime/diskfile.h"
#include "runtime/resgroup_fixture.h"

using namespace grouptest;

class ReaderTest : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        std::string s;
        for (int i = 0; i < 4096; ++i) s.push_back(static_cast<char>('A' + i % 23));
        data = s;
        save("data.bin", text(s));
        file = std::make_unique<DiskFile>("D:\\data.bin");
        ASSERT_TRUE(file->isOpen());
    }
    std::string bytes(const ReadFileTicket& t) const {
        return std::string(static_cast<const char*>(t.buffer), t.bytesRead());
    }
    std::string data;
    std::unique_ptr<DiskFile> file;
};

TEST_F(ReaderTest, TicketsAreServedInOrderByOneThread) {
    ReadGate::instance().install();
    const uint64_t started = ReaderThread::threadsStarted();
    char a[10], b[10], c[10];
    std::unique_ptr<ReadFileTicket> ta(file->readAsync(a, 0, 10));
    ReadGate::instance().waitEntered(1);
    std::unique_ptr<ReadFileTicket> tb(file->readAsync(b, 100, 10));
    std::unique_ptr<ReadFileTicket> tc(file->readAsync(c, 200, 10));
    EXPECT_FALSE(ta->isDone());
    ReadGate::instance().release();
    waitForTicket(tc.get());
    waitForTicket(ta.get());
    waitForTicket(tb.get());
    EXPECT_EQ(ReaderThread::threadsStarted(), started + 1);
    EXPECT_EQ(tb->servedOrder, ta->servedOrder + 1);
    EXPECT_EQ(tc->servedOrder, tb->servedOrder + 1);
    EXPECT_EQ(bytes(*ta), data.substr(0, 10));
    EXPECT_EQ(bytes(*tb), data.substr(100, 10));
    EXPECT_EQ(bytes(*tc), data.substr(200, 10));
    EXPECT_EQ(ta->error() | tb->error() | tc->error(), 0u);
}

// The thread ends once idle; tickets handed over around that moment are
// still served, by that thread or a new one.
TEST_F(ReaderTest, TicketsAroundTheEndOfTheThreadAreServed) {
    std::mt19937 rng(7);
    std::vector<char> buf(64);
    for (int round = 0; round < 400; ++round) {
        const uint32_t off = rng() % 4000;
        std::unique_ptr<ReadFileTicket> t(file->readAsync(buf.data(), off, 64));
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60));
        waitForTicket(t.get());
        ASSERT_TRUE(t->isDone());
        ASSERT_EQ(t->error(), 0u);
        ASSERT_EQ(bytes(*t), data.substr(off, 64)) << round;
    }
    for (int i = 0; i < 1000 && ReaderThread::isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(ReaderThread::isRunning()) << "the thread ends when its queue is empty";
}

// A read beyond the end is a short read: done, with an error, and the
// buffer past the bytes read left as it was.
TEST_F(ReaderTest, ShortReadIsAnError) {
    char buf[16];
    std::memset(buf, '*', sizeof buf);
    std::unique_ptr<ReadFileTicket> t(file->readAsync(buf, 4090, 16));
    waitForTicket(t.get());
    EXPECT_EQ(t->error(), kDiskErrorShortRead);
    EXPECT_EQ(t->bytesRead(), 6u);
    EXPECT_EQ(std::string(buf, 16), data.substr(4090) + std::string(10, '*'));

    std::unique_ptr<ReadFileTicket> far(file->readAsync(buf, 90000, 4));
    waitForTicket(far.get());
    EXPECT_EQ(far->error(), kDiskErrorShortRead);
    EXPECT_EQ(far->bytesRead(), 0u);
}

// The ticket's read opens the file again by name: a file gone since gives
// a done ticket with the open's error.
TEST_F(ReaderTest, FileGoneBeforeTheReadGivesAnError) {
    ReadGate::instance().install();
    char buf[4];
    std::unique_ptr<ReadFileTicket> t(file->readAsync(buf, 0, 4));
    ReadGate::instance().waitEntered(1);
    std::filesystem::remove(host("data.bin"));
    ReadGate::instance().release();
    waitForTicket(t.get());
    EXPECT_NE(t->error(), 0u);
    EXPECT_NE(t->error(), kDiskErrorShortRead);
}

TEST_F(ReaderTest, NoThreadMeansTheReadIsDoneAtOnce) {
    ReaderThread::failNextStart = true;
    const uint64_t started = ReaderThread::threadsStarted();
    char buf[5];
    std::unique_ptr<ReadFileTicket> t(file->readAsync(buf, 10, 5));
    EXPECT_TRUE(t->isDone());
    EXPECT_EQ(t->error(), 0u);
    EXPECT_EQ(bytes(*t), data.substr(10, 5));
    EXPECT_EQ(ReaderThread::threadsStarted(), started);
    EXPECT_FALSE(ReaderThread::isRunning());
    // The next ticket starts a thread as usual.
    std::unique_ptr<ReadFileTicket> u(file->readAsync(buf, 0, 5));
    waitForTicket(u.get());
    EXPECT_EQ(bytes(*u), data.substr(0, 5));
    EXPECT_EQ(ReaderThread::threadsStarted(), started + 1);
}

// The wait sleeps until the reader signals.
TEST_F(ReaderTest, WaitReturnsWhenTheReadEnds) {
    ReadGate::instance().install();
    char buf[8];
    std::unique_ptr<ReadFileTicket> t(file->readAsync(buf, 0, 8));
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ReadGate::instance().release();
    });
    waitForTicket(t.get());
    EXPECT_TRUE(t->isDone());
    EXPECT_EQ(bytes(*t), data.substr(0, 8));
    opener.join();
    waitForTicket(nullptr);
}
