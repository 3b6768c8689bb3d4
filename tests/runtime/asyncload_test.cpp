// Background loading of group resources: start, join, cancel, claim, the
// poll task's completions and closing a file while a read runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "framework/core/qxtask.h"
#include "platform/headless.h"
#include "runtime/asyncload.h"
#include "runtime/resgroup_fixture.h"

using namespace grouptest;

namespace {

// Shared by the requesters, this records the order in which completions ran. SetUp empties it.
std::vector<std::string> order;

// A party waiting for a resource: it counts its completions and, with claim set, takes the bytes
// from inside the completion. With claim off, the loaded bytes stay pending for someone else. The
// link points at the object itself, so a requester must stay in place while its request is open.
struct Requester {
    explicit Requester(std::string n) : name(std::move(n)) {}
    std::string name;
    bool claim = true;
    std::string got;
    int calls = 0;
    void done() {
        ++calls;
        order.push_back(name);
        if (claim) got = take(ResourceRegistry::getResource(number, type.c_str()));
    }
    QXLinkToObj<Requester> link() { return QXLinkToObj<Requester>(this, &Requester::done); }
    // Type and number serve the claim alone and must match what the test requests, so requests for
    // TEXT 2 set the number first.
    std::string type = "TEXT";
    int number = 1;
};

}  // namespace

class AsyncLoadTest : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        makeApp();
        order.clear();
        // TEXT 1 exists twice: "original" inside group 12 and "first" in the file itself. The text
        // read back tells which of the two a lookup found.
        const Bytes group = fixgen::groupImage({{"TEXT", 1, text("original")}});
        fixgen::GroupLayout layout;
        image = fixgen::groupImage(
            {{"RGrp", 12, group}, {"TEXT", 1, text("first")}, {"TEXT", 2, text("second")}}, {}, &layout);
        save("a.grp", image);
        ResourceRegistry::openGroupFile("a.grp");
        file = ResourceRegistry::openFile("a.grp");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->count(), 3u);
    }
    LoadingRecord* record(const char* type, int n) { return file->pendingLoads()->find(type, n); }
    void waitRead(const char* type, int n) {
        // Waits for the read alone and runs no turn, so the completion has not been called when
        // this returns.
        LoadingRecord* r = record(type, n);
        ASSERT_NE(r, nullptr);
        waitForTicket(r->ticket.get());
    }
    // Replaces every occurrence of `from` in the file on disk by `to` (same size).
    void rewrite(const std::string& from, const std::string& to) {
        // Starts from the image in memory, not from the disk, so each call undoes what an earlier
        // one changed. The replacement needs the same length, or the places of the resources in
        // the file would shift.
        std::string bytes(image.begin(), image.end());
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
            bytes.replace(at, from.size(), to);
        std::ofstream(host("a.grp"), std::ios::binary | std::ios::trunc) << bytes;
    }
    void turnUntil(const std::function<bool()>& done) {
        // Gives up after 2000 turns, at least 0.4 seconds of sleep, so a completion that never
        // comes fails the test instead of hanging it. The ASSERT leaves this helper but not the
        // calling test.
        for (int i = 0; i < 2000 && !done(); ++i) {
            app->turn();
            if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(done());
    }

    Bytes image;
    ResourceGroupFile* file = nullptr;
};

// "StartLoadingResourceGroup 12" then "LoadResourceGroup 12": the group is
// built from the one background read; nothing is read again.
TEST_F(AsyncLoadTest, PrefetchedGroupIsBuiltFromTheBackgroundRead) {
    // The gate holds background reads back until release and counts those that reach it. It has to
    // be installed before the request that it is meant to hold.
    ReadGate::instance().install();
    ResourceRegistry::startLoadingGroup(12, nullptr);
    ReadGate::instance().release();
    // The bytes must be in memory before the file changes, or the one read could itself pick up
    // "modified".
    waitRead("RGrp", 12);
    rewrite("original", "modified");  // a second read would see this
    ResourceRegistry::loadGroup(12);
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "original");
    EXPECT_EQ(ReadGate::instance().entered(), 1);
    EXPECT_EQ(file->pendingLoads()->size(), 0);
    EXPECT_EQ(file->pendingLoads()->pollTask(), nullptr) << "no completion, no poll task";
}

// The load comes before the read ends: it waits for that read.
TEST_F(AsyncLoadTest, LoadWaitsForARunningRead) {
    ReadGate::instance().install();
    ResourceRegistry::startLoadingGroup(12, nullptr);
    // Makes sure that the read is under way. The release has to come from a second thread, since
    // loadGroup blocks this one.
    ReadGate::instance().waitEntered(1);
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ReadGate::instance().release();
    });
    ResourceRegistry::loadGroup(12);
    opener.join();
    EXPECT_EQ(take(ResourceRegistry::getResource(1, "TEXT")), "original");
    EXPECT_EQ(ReadGate::instance().entered(), 1);
}

TEST_F(AsyncLoadTest, CompletionRunsOnceFromThePollAndClaimsTheBytes) {
    Requester r("r");
    r.number = 2;
    const auto link = r.link();
    ResourceRegistry::loadResource(2, "TEXT", &link);
    EXPECT_EQ(r.calls, 0) << "never inside the request when a read is needed";
    turnUntil([&] { return r.calls > 0; });
    // Further turns after the first call, in which a completion left in the list would run again.
    turns(20);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.got, "second");
    EXPECT_EQ(file->pendingLoads()->size(), 0);
}

TEST_F(AsyncLoadTest, RequestCancelRequestGivesOneCompletion) {
    ReadGate::instance().install();
    Requester a("a"), b("b");
    const auto la = a.link(), lb = b.link();
    ResourceRegistry::loadResource(1, "TEXT", &la);
    // The cancel takes away a's completion but not the running read. The next request picks that
    // read up, which is why the gate counts one.
    ResourceRegistry::cancelLoadResource(1, "TEXT");
    ResourceRegistry::loadResource(1, "TEXT", &lb);
    turns(5);
    ReadGate::instance().release();
    turnUntil([&] { return b.calls > 0; });
    turns(10);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.got, "first");
    EXPECT_EQ(ReadGate::instance().entered(), 1);
}

TEST_F(AsyncLoadTest, SecondRequesterJoinsTheRead) {
    ReadGate::instance().install();
    Requester a("a"), b("b");
    // Neither of them claims: if a took the bytes in its completion, the record would be gone
    // before c asks for it.
    b.claim = false;
    a.claim = false;
    const auto la = a.link(), lb = b.link();
    ResourceRegistry::loadResource(1, "TEXT", &la);
    ResourceRegistry::loadResource(1, "TEXT", &lb);
    ReadGate::instance().release();
    turnUntil([&] { return a.calls > 0; });
    turns(5);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    // The read is done and unclaimed: a third request completes at once.
    Requester c("c");
    const auto lc = c.link();
    ResourceRegistry::loadResource(1, "TEXT", &lc);
    // Here the completion runs inside the request, as there is no read left to wait for.
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.got, "first");
    EXPECT_EQ(ReadGate::instance().entered(), 1);
}

TEST_F(AsyncLoadTest, TwoRequestsCompleteInRequestOrder) {
    ReadGate::instance().install();
    Requester one("one"), two("two");
    two.number = 2;
    const auto l1 = one.link(), l2 = two.link();
    ResourceRegistry::loadResource(1, "TEXT", &l1);
    ResourceRegistry::loadResource(2, "TEXT", &l2);
    ReadGate::instance().release();
    // Both reads are finished before the one turn, so a single poll has two completions ready and
    // must run them by request, not by which read ended first.
    waitRead("TEXT", 1);
    waitRead("TEXT", 2);
    app->turn();
    EXPECT_EQ(order, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(one.got, "first");
    EXPECT_EQ(two.got, "second");
}

TEST_F(AsyncLoadTest, PrefetchThenRequestCompletesAfterTheRead) {
    ReadGate::instance().install();
    // Without a link this is a mere prefetch. The request that follows must attach its completion
    // to the running read and not take the existing record as a finished one.
    ResourceRegistry::loadResource(2, "TEXT", nullptr);
    Requester r("r");
    r.number = 2;
    const auto link = r.link();
    ResourceRegistry::loadResource(2, "TEXT", &link);
    turns(3);
    EXPECT_EQ(r.calls, 0);
    ReadGate::instance().release();
    turnUntil([&] { return r.calls > 0; });
    EXPECT_EQ(r.got, "second");
}

// A cancel after the read but before the claim: the bytes are dropped at
// the next poll and a later request reads the file.
TEST_F(AsyncLoadTest, CancelledBytesAreDiscardedByThePoll) {
    // A prefetch without a completion makes no poll task, and then nothing would discard the
    // cancelled bytes. This request is there to bring the task into being, and it leaves the bytes
    // unclaimed.
    Requester keepAlive("k");
    keepAlive.claim = false;
    const auto lk = keepAlive.link();
    ResourceRegistry::loadResource(1, "TEXT", &lk);  // makes the poll task
    turnUntil([&] { return keepAlive.calls > 0; });
    ResourceRegistry::cancelLoadResource(1, "TEXT");
    // The cancel leaves the record in the list, and it is the poll in the next turn that removes
    // it.
    EXPECT_EQ(file->pendingLoads()->size(), 1);
    app->turn();
    EXPECT_EQ(file->pendingLoads()->size(), 0);
    QXIStream* s = ResourceRegistry::getResource(1, "TEXT");
    // The kind of stream shows that the bytes come from the group file and not from the background
    // read.
    EXPECT_STREQ(s->kindTag(), "ResGroupIStream");
    EXPECT_EQ(take(s), "first");
}

// Closing the file while its read runs waits for the read and calls no
// completion.
TEST_F(AsyncLoadTest, ClosingDuringAReadWaitsAndCompletesNothing) {
    ReadGate::instance().install();
    Requester r("r");
    const auto link = r.link();
    ResourceRegistry::loadResource(1, "TEXT", &link);
    ReadGate::instance().waitEntered(1);
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        ReadGate::instance().release();
    });
    const auto t0 = std::chrono::steady_clock::now();
    ResourceRegistry::closeGroupFile("a.grp");
    const auto waited = std::chrono::steady_clock::now() - t0;
    opener.join();
    // The gate opens after 40 milliseconds. The limit is 30 because the clock starts a little
    // after the other thread does.
    EXPECT_GE(waited, std::chrono::milliseconds(30));
    turns(10);
    EXPECT_EQ(r.calls, 0);
}

TEST_F(AsyncLoadTest, TheLoopKeepsTurningDuringARead) {
    ReadGate::instance().install();
    struct Counter : QXTask {
        int runs = 0;
        void run() override { ++runs; }
    } counter;
    // The counter is a plain task beside the load. While the gate is shut it must still get one
    // run per turn, so 50 turns give 50.
    app->addTask(&counter);
    Requester r("r");
    const auto link = r.link();
    ResourceRegistry::loadResource(1, "TEXT", &link);
    turns(50);
    EXPECT_EQ(counter.runs, 50);
    EXPECT_EQ(r.calls, 0);
    ReadGate::instance().release();
    turnUntil([&] { return r.calls > 0; });
    EXPECT_EQ(r.got, "first");
}

// A scripted headless run (a fixed virtual step per turn): the read takes no
// virtual time, so its completion comes on the first turn after the request
// however slow the read is.
TEST_F(AsyncLoadTest, OnAFixedVirtualStepAReadCompletesOnTheNextTurn) {
    platform::headless::setTurnStep(10);
    ReadGate::instance().install();
    // The turn itself waits for the read here, so the gate must be opened from another thread;
    // releasing it after the turn would never be reached.
    std::thread opener([] {
        ReadGate::instance().waitEntered(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ReadGate::instance().release();
    });
    Requester r("r");
    const auto link = r.link();
    ResourceRegistry::loadResource(1, "TEXT", &link);
    EXPECT_EQ(r.calls, 0);
    app->turn();
    opener.join();
    // The step is a global setting and is put back before the checks.
    platform::headless::setTurnStep(0);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.got, "first");
}

// A failed background read still completes; the claim drops it and the
// resource is read from the file again.
TEST_F(AsyncLoadTest, FailedReadCompletesAndFallsBackToTheFile) {
    ReadGate::instance().install();
    Requester r("r");
    r.number = 2;
    const auto link = r.link();
    ResourceRegistry::loadResource(2, "TEXT", &link);
    ReadGate::instance().waitEntered(1);
    // The gate still holds the read, so the changed and shortened file is what the read meets when
    // it is let go.
    rewrite("second", "SECOND");
    std::filesystem::resize_file(host("a.grp"), image.size() - 3);
    ReadGate::instance().release();
    turnUntil([&] { return r.calls > 0; });
    EXPECT_TRUE(diagnosed("background read"));
    EXPECT_EQ(r.got, "") << "the file itself is cut short too";
    // With the whole file back, a new lookup finds "second", so the failed read has left nothing
    // behind that would be used again.
    std::ofstream(host("a.grp"), std::ios::binary | std::ios::trunc)
        << std::string(image.begin(), image.end());
    EXPECT_EQ(take(ResourceRegistry::getResource(2, "TEXT")), "second");
}

// A completion that closes its own file from inside the poll.
TEST_F(AsyncLoadTest, CompletionMayCloseItsFile) {
    struct Closer {
        int calls = 0;
        void done() {
            ++calls;
            // Closing the file also ends its list of pending loads while the poll is going through
            // it. The poll must not go back to that list after a completion returns.
            ResourceRegistry::closeGroupFile("a.grp");
        }
    } a, b;
    const QXLinkToObj<Closer> la(&a, &Closer::done), lb(&b, &Closer::done);
    ResourceRegistry::loadResource(1, "TEXT", &la);
    ResourceRegistry::loadResource(2, "TEXT", &lb);
    turnUntil([&] { return a.calls > 0; });
    turns(5);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(ResourceRegistry::files.count, 0);
}

TEST_F(AsyncLoadTest, MissingOrUnreadableRequestsCompleteAtOnce) {
    Requester r("r");
    r.claim = false;
    const auto link = r.link();
    file->startLoading("TEXT", 9, &link);  // not in the index
    EXPECT_EQ(r.calls, 1);
    ResourceGroupFile broken("D:\\none.grp");
    // This file object has no such file to read from, yet the caller still gets its completion, or
    // it would wait forever. The cancel after it finds nothing pending.
    broken.startLoading("TEXT", 1, &link);
    EXPECT_EQ(r.calls, 2);
    broken.cancelLoading("TEXT", 1);
}
