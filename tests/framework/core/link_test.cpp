/*
 * Checks the callback objects that connect framework events to handlers: one kind calls a plain
 * function, the other a member of a target object, each with a stored value or one given at the
 * call. The calls are recorded in a global list or in the target, and the tests compare those
 * lists. The later tests cover cloning and a receiver that owns its stored clone.
 */
#include "framework/core/qxlink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Global because a plain function has no object to record into; SetUp empties it for each test.
std::vector<std::intptr_t> gFctCalls;
void record(std::intptr_t v) { gFctCalls.push_back(v); }

struct Target {
    std::vector<std::intptr_t> calls;  // -1 for the argument-less member
    void plain() { calls.push_back(-1); }
    void withValue(std::intptr_t v) { calls.push_back(v); }
};

// A target class with two bases, to check the member call's adjustment.
struct OtherBase {
    // Gives the first base a size, so the Target part of Multi does not start at the object's own
    // address.
    int pad[3] = {1, 2, 3};
    virtual ~OtherBase() = default;
};
struct Multi : OtherBase, Target {};

// A receiver that stores its handler the conventional way.
struct Receiver {
    QXLink* handler = nullptr;
    ~Receiver() { delete handler; }
    void setHandler(const QXLink* l) { QXLink::store(handler, l); }
    QXLink* getHandler() const { return handler; }
    void fire() const { QXLink::fire(handler); }
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { gFctCalls.clear(); }
};

TEST_F(LinkTest, FunctionLinkCallsWithStoredOrGivenValue) {
    QXLinkToFct l(record, 7);
    l.call();
    l.callWithValue(9);
    EXPECT_EQ(gFctCalls, (std::vector<std::intptr_t>{7, 9}));
    EXPECT_EQ(l.target(), nullptr);
    // A function link has no target, so setting one is ignored and the getter still returns null.
    int dummy = 0;
    l.setTarget(&dummy);
    EXPECT_EQ(l.target(), nullptr);
}

TEST_F(LinkTest, NullCalleesDoNothing) {
    QXLinkToFct f(nullptr, 3);
    f.call();
    f.callWithValue(4);
    EXPECT_TRUE(gFctCalls.empty());

    Target t;
    QXLinkToObj<Target> noTarget(nullptr, &Target::plain, &Target::withValue, 5);
    noTarget.call();
    noTarget.callWithValue(6);
    QXLinkToObj<Target> noMember;
    noMember.setTarget(&t);
    noMember.call();
    noMember.callWithValue(1);
    EXPECT_TRUE(t.calls.empty());

    noTarget.setTarget(&t);
    EXPECT_EQ(noTarget.target(), &t);
    // With a target in place the argument-less member is preferred, so -1 is recorded and not the
    // stored 5.
    noTarget.call();
    EXPECT_EQ(t.calls, (std::vector<std::intptr_t>{-1}));
}

// Which member a link calls, and with what, for each combination.
struct ObjCase {
    bool member;
    bool withValue;
    std::vector<std::intptr_t> expected;  // after call() with value 5 and callWithValue(8)
};

class LinkObjTest : public ::testing::TestWithParam<ObjCase> {};

TEST_P(LinkObjTest, MemberChoice) {
    const ObjCase& c = GetParam();
    Target t;
    QXLinkToObj<Target> l(&t, c.member ? &Target::plain : nullptr,
                          c.withValue ? &Target::withValue : nullptr, 5);
    l.call();
    l.callWithValue(8);
    EXPECT_EQ(t.calls, c.expected);
}

// The argument-less member wins whenever it is set. Only without it do the values arrive: the
// stored 5 from call(), then the given 8.
INSTANTIATE_TEST_SUITE_P(Combinations, LinkObjTest,
                         ::testing::Values(ObjCase{true, true, {-1, -1}},   // value dropped
                                           ObjCase{true, false, {-1, -1}},
                                           ObjCase{false, true, {5, 8}},
                                           ObjCase{false, false, {}}));

TEST_F(LinkTest, MemberCallOnSecondBaseIsAdjusted) {
    Multi m;
    // The member belongs to the second base, so the call must shift the object pointer to reach
    // `calls`. target() still returns the address of the whole object.
    QXLinkToObj<Multi> l(&m, &Target::withValue, 11);
    l.call();
    EXPECT_EQ(m.calls, (std::vector<std::intptr_t>{11}));
    EXPECT_EQ(l.target(), static_cast<void*>(&m));
}

TEST_F(LinkTest, CloneIsIndependent) {
    Target t, u;
    auto* orig = new QXLinkToObj<Target>(&t, &Target::withValue, 3);
    std::unique_ptr<QXLink> copy(orig->clone());
    // Changed after cloning: the copy must keep value 3 and target `t`, and must survive the
    // deletion of the original.
    orig->value = 99;
    orig->setTarget(&u);
    delete static_cast<QXLink*>(orig);  // deleted through the base
    copy->call();
    EXPECT_EQ(t.calls, (std::vector<std::intptr_t>{3}));
    EXPECT_TRUE(u.calls.empty());

    QXLinkToFct f(record, 4);
    std::unique_ptr<QXLink> fcopy(f.clone());
    f.value = 5;
    fcopy->call();
    EXPECT_EQ(gFctCalls, (std::vector<std::intptr_t>{4}));
}

TEST_F(LinkTest, ReceiverStoresACloneOfATemporary) {
    Receiver r;
    {
        QXLinkToFct temp(record, 1);
        r.setHandler(&temp);
        EXPECT_NE(r.getHandler(), &temp);
        temp.value = 2;
    }
    // The temporary is gone by now, so this works only through the receiver's own clone, taken
    // while the value was still 1.
    r.fire();
    EXPECT_EQ(gFctCalls, (std::vector<std::intptr_t>{1}));
}

TEST_F(LinkTest, ReceiverReplaceWithOwnGetterAndNull) {
    Receiver r;
    QXLinkToFct temp(record, 6);
    r.setHandler(&temp);
    r.setHandler(r.getHandler());  // cloned before the old one goes
    ASSERT_NE(r.getHandler(), nullptr);
    r.fire();
    EXPECT_EQ(gFctCalls, (std::vector<std::intptr_t>{6}));

    r.setHandler(nullptr);
    EXPECT_EQ(r.getHandler(), nullptr);
    // Firing an empty handler does nothing, so the count stays at 1.
    r.fire();
    EXPECT_EQ(gFctCalls.size(), 1u);
}

TEST_F(LinkTest, FireWithValue) {
    QXLinkToFct temp(record, 6);
    // The given 42 replaces the stored 6 for this call, and a null link is skipped.
    QXLink::fire(&temp, 42);
    QXLink::fire(nullptr, 43);
    EXPECT_EQ(gFctCalls, (std::vector<std::intptr_t>{42}));
}

}  // namespace
