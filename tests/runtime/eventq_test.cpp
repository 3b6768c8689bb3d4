// The deferred event queue: posting order across kinds, posts made while
// draining, cancelling script events only, stored values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "framework/core/qxlink.h"
#include "runtime/eventq.h"

namespace {

// Records in one list what the queue runs, so that order and number of calls can be compared as a
// whole. Plain links write "link" or "poster" with their value, and Target objects write "event"
// with their name when their bound handler fires. Posting only stores; nothing is recorded until
// drain(). The queue and this list are shared by all the tests, so SetUp empties both.
std::vector<std::string> calls;

void record(std::intptr_t v) { calls.push_back("link " + std::to_string(v)); }
void postMore(std::intptr_t v) {
    calls.push_back("poster " + std::to_string(v));
    // This link is gone when the function returns, before the queue gets to it, so post has to
    // take what it needs during the call.
    const QXLinkToFct l(record, 99);
    EventQ::post(&l, 0);
}

// An object whose bound "paused" handler records its name.
class Target : public QXScriptableObject {
public:
    explicit Target(std::string n) : name(std::move(n)) {
        addEventProperty("paused");
        const QXLinkToObj<Target> h(this, &Target::fired);
        bindEvent("paused", &h, nullptr);
    }
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void fired() { calls.push_back("event " + name); }
    std::string name;
};

class EventQTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        EventQ::clear();
    }
    void TearDown() override { EventQ::clear(); }
};

TEST_F(EventQTest, EventsRunInPostingOrderWhateverTheirKind) {
    Target b("B");
    const QXLinkToFct a(record, 1), c(record, 3);
    EventQ::post(&a, 0);
    EventQ::postEvent(&b, "paused");
    EventQ::post(&c, 0);
    EventQ::drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"link 1", "event B", "link 3"}));
    EXPECT_EQ(EventQ::count(), 0);
}

TEST_F(EventQTest, PostsMadeWhileDrainingRunInTheSameDrainAfterTheWaitingOnes) {
    const QXLinkToFct p(postMore, 1), w(record, 2);
    EventQ::post(&p, 0);
    EventQ::post(&w, 0);
    EventQ::drain();
    // The drain goes on until the queue is empty: 99 is posted while 1 runs and lands behind the
    // waiting 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"poster 1", "link 2", "link 99"}));
}

TEST_F(EventQTest, CancelForRemovesOnlyThatTargetsScriptEvents) {
    Target t("T"), u("U");
    const QXLinkToFct l(record, 5);
    EventQ::postEvent(&t, "paused");
    EventQ::post(&l, 0);
    EventQ::postEvent(&u, "paused");
    EventQ::postEvent(&t, "paused");
    EventQ::cancelFor(&t);
    // Four posts less the two for T leave two; the plain link stays because it belongs to no
    // target.
    EXPECT_EQ(EventQ::count(), 2);
    EventQ::drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"link 5", "event U"}));
}

TEST_F(EventQTest, AZeroValueKeepsTheLinksOwnAndNullsAreIgnored) {
    const QXLinkToFct l(record, 7);
    EventQ::post(&l, 0);
    // A value other than 0 replaces the link's own for this one post: 7 runs as 42, while the link
    // itself keeps 7.
    EventQ::post(&l, 42);
    EventQ::post(nullptr, 3);
    EventQ::postEvent(nullptr, "paused");
    Target t("T");
    EventQ::postEvent(&t, nullptr);
    // An event name the object does not have must not disturb the drain; no handler runs for it.
    EventQ::postEvent(&t, "noSuchEvent");
    EventQ::drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"link 7", "link 42"}));
    EXPECT_EQ(l.value, 7);
    EventQ::drain();  // empty: nothing
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
