/*
 * Checks a doubly linked list of object pointers: ordered insertion, searches, walks that keep
 * going while their action changes the list, cursors and assignment. Most tests run on a fixture
 * with eight objects and a list that only borrows them, and they state results as sequences of
 * ids, read along the next links and again along the prev links. Two parameterised suites push
 * tables of keys and of changes made during a walk through one body each. The borrowed objects sit
 * in vectors or on the stack, so lists holding them are emptied with clear(false), which leaves
 * the objects alone.
 */
#include "framework/core/qxlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Element type that records calls rather than doing work. Its record and its destruction counter
// are static, because an action made from a member function or a captureless lambda has no other
// way to reach the running test.
struct Item {
    int key = 0;
    int id = 0;
    // Not owned. While it is null, visit and visitWith record nothing.
    static inline std::vector<int>* visits = nullptr;
    // Counts every destruction, including copies dropped when a vector of items grows, so a test
    // must zero it right before the step it measures.
    static inline int deleted = 0;

    Item(int k = 0, int i = 0) : key(k), id(i) {}
    ~Item() { ++deleted; }
    void visit() {
        if (visits) visits->push_back(id);
    }
    // Mixes the bound value into the record to show that both arrived: id 2 with value 7 gives
    // 207.
    void visitWith(std::intptr_t v) {
        if (visits) visits->push_back(id * 100 + static_cast<int>(v));
    }
    // Searches take an int answer, where nonzero means a match.
    int isOdd() { return id & 1; }
    int idIs(std::intptr_t v) { return id == v; }
};

// The element already in the list comes first, the newcomer second. Nonzero places the newcomer
// behind that element, so with equal keys (5 <= 5) arrival order is kept.
int lessOrEqual(Item* element, Item* newItem) { return element->key <= newItem->key; }
// With equal keys 5 < 5 gives 0, so the newcomer lands in front of its equals.
int lessThan(Item* element, Item* newItem) { return element->key < newItem->key; }

// Module-level list: must be constant-initialised.
constinit QXList<Item> gModuleList(lessOrEqual);

// Follows only the next links; damage to a prev link does not show here, which is why idsBackwards
// exists.
std::vector<int> ids(const QXList<Item>& list) {
    std::vector<int> out;
    for (auto* e = list.head; e; e = e->next) out.push_back(e->item->id);
    return out;
}

std::vector<int> idsBackwards(const QXList<Item>& list) {
    std::vector<int> out;
    for (auto* e = list.tail; e; e = e->prev) out.push_back(e->item->id);
    return out;
}

// The list keeps the addresses of elements of the items vector, so items must not grow once
// something was added: a reallocation would leave the list pointing at freed memory.
class ListTest : public ::testing::Test {
protected:
    std::vector<Item> items;
    std::vector<int> visits;
    QXList<Item> list;

    void SetUp() override {
        for (int i = 0; i < 8; ++i) items.emplace_back(0, i);
        // Must be set before any action runs, since visit and visitWith reach the vector only
        // through this pointer.
        Item::visits = &visits;
    }
    void TearDown() override {
        // The objects are part of the vector; passing true would delete memory that was never
        // allocated on its own.
        list.clear(false);
        // The vector dies with this fixture object, while the static pointer would live on into
        // the next test.
        Item::visits = nullptr;
    }
    // The fixture's list has no comparator, so add appends and the order becomes 0 to n-1. n may
    // be at most 8, the size of items.
    void fill(int n) {
        for (int i = 0; i < n; ++i) list.add(&items[i]);
    }
    // Compares the whole structure with the expected ids: both link directions, the count, the two
    // end pointers and the list's own check. An empty vector stands for an empty list, where head
    // and tail must both be null.
    void expectLinks(const std::vector<int>& expected) {
        EXPECT_EQ(ids(list), expected);
        std::vector<int> back(expected.rbegin(), expected.rend());
        EXPECT_EQ(idsBackwards(list), back);
        EXPECT_EQ(list.count, static_cast<int>(expected.size()));
        EXPECT_EQ(list.head == nullptr, expected.empty());
        EXPECT_EQ(list.tail == nullptr, expected.empty());
        EXPECT_TRUE(list.isConsistent());
    }
};

TEST_F(ListTest, ModuleListIsConstantInitialisedAndUsable) {
    EXPECT_EQ(gModuleList.count, 0);
    // walkDepth is -1 while no walk runs, 0 inside the first one.
    EXPECT_EQ(gModuleList.walkDepth, -1);
    EXPECT_EQ(gModuleList.compare, &lessOrEqual);
    gModuleList.add(&items[0]);
    EXPECT_EQ(gModuleList.count, 1);
    // This list outlives the fixture, so it must not keep a pointer to items[0].
    gModuleList.clear(false);
}

TEST_F(ListTest, NewListIsEmptyAndConsistent) {
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.walkDepth, -1);
    EXPECT_EQ(list.compare, nullptr);
    EXPECT_TRUE(list.isConsistent());
    // On an empty list both search directions answer null.
    EXPECT_EQ(list.firstThat(QXListTest<Item>(&Item::isOdd)), nullptr);
    EXPECT_EQ(list.lastThat(QXListTest<Item>(&Item::isOdd)), nullptr);
}

// Ordered insertion tie rules, for both orderings and both directions.
struct TieCase {
    const char* name;
    // Null means an unordered list: add then appends and addFromHead prepends.
    QXList<Item>::Compare compare;
    bool fromHead;
    std::vector<int> keys;      // key of item i, inserted in order of i
    std::vector<int> expected;  // resulting order of ids
};

class ListTieTest : public ::testing::TestWithParam<TieCase> {};

TEST_P(ListTieTest, OrderedInsertion) {
    const TieCase& c = GetParam();
    std::vector<Item> items;
    // All items are built before the first address is taken, as growth of the vector would move
    // them.
    for (size_t i = 0; i < c.keys.size(); ++i) items.emplace_back(c.keys[i], static_cast<int>(i));
    QXList<Item> list(c.compare);
    for (auto& it : items) {
        if (c.fromHead) list.addFromHead(&it);
        else list.add(&it);
    }
    EXPECT_EQ(ids(list), c.expected);
    EXPECT_TRUE(list.isConsistent());
    list.clear(false);
}

// LeMixed step by step, with keys 3, 1, 3, 2, 1 for ids 0 to 4: 0, then 1 0, then 1 0 2, then 1 3
// 0 2, and at last 1 4 3 0 2, where id 4 settles behind its equal id 1. With lessThan the last
// step puts id 4 in front of id 1 instead, giving 4 1 3 2 0.
INSTANTIATE_TEST_SUITE_P(
    Orderings, ListTieTest,
    ::testing::Values(
        // <=: equal keys keep the order they were added in
        TieCase{"LeEqualKeysKeepOrder", lessOrEqual, false, {5, 5, 5}, {0, 1, 2}},
        // a lower key added later goes first
        TieCase{"LeLowerKeyFirst", lessOrEqual, false, {5, 5, 5, 1}, {3, 0, 1, 2}},
        TieCase{"LeMixed", lessOrEqual, false, {3, 1, 3, 2, 1}, {1, 4, 3, 0, 2}},
        // <: a new item lands before its equals
        TieCase{"LtEqualKeysReverse", lessThan, false, {5, 5, 5}, {2, 1, 0}},
        TieCase{"LtMixed", lessThan, false, {3, 1, 3, 2, 1}, {4, 1, 3, 2, 0}},
        TieCase{"NoCompareAppends", nullptr, false, {3, 1, 2}, {0, 1, 2}},
        // mirrored insertion: before the first element the comparator rejects
        TieCase{"FromHeadLe", lessOrEqual, true, {3, 1, 3, 2, 1}, {1, 4, 3, 0, 2}},
        TieCase{"FromHeadLt", lessThan, true, {3, 1, 3, 2, 1}, {4, 1, 3, 2, 0}},
        TieCase{"FromHeadNoComparePrepends", nullptr, true, {3, 1, 2}, {2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, NullObjectsAreRefused) {
    list.add(nullptr);
    list.addFromHead(nullptr);
    EXPECT_EQ(list.count, 0);
    fill(1);
    // A new locator stands on the head, so both refused inserts below have a valid position and
    // fail only because of the null object.
    QXListLocator<Item> loc(&list);
    loc.insertBefore(nullptr);
    loc.insertAfter(nullptr);
    expectLinks({0});
}

// The list does not reject duplicates. From 1 0 1 the removal unlinks the first 1 and leaves 0 1;
// removing an object that is not there returns null and changes nothing.
TEST_F(ListTest, SameObjectTwiceRemoveTakesTheOneNearerTheHead) {
    list.add(&items[1]);
    list.add(&items[0]);
    list.add(&items[1]);
    EXPECT_EQ(list.remove(&items[1]), &items[1]);
    expectLinks({0, 1});
    EXPECT_TRUE(list.contains(&items[1]));
    EXPECT_EQ(list.remove(&items[5]), nullptr);
    EXPECT_FALSE(list.contains(&items[5]));
    expectLinks({0, 1});
}

// The ids are chosen to hit each unlinking case: 0 is the head, 2 is in the middle, 4 is the tail,
// and the final 3 is head and tail at once.
TEST_F(ListTest, RemoveHeadMiddleTailKeepsLinks) {
    fill(5);
    list.remove(&items[0]);
    list.remove(&items[2]);
    list.remove(&items[4]);
    expectLinks({1, 3});
    list.remove(&items[1]);
    list.remove(&items[3]);
    expectLinks({});
}

// firstThat searches from the head and lastThat from the tail. Each is tried with a plain member,
// a member with a bound value, a function with a bound value and a lambda.
TEST_F(ListTest, FirstThatAndLastThatForms) {
    fill(6);
    auto idAbove = [](Item* it, std::intptr_t v) { return it->id > v ? 1 : 0; };
    EXPECT_EQ(list.firstThat(QXListTest<Item>(&Item::isOdd)), &items[1]);
    EXPECT_EQ(list.lastThat(QXListTest<Item>(&Item::isOdd)), &items[5]);
    EXPECT_EQ(list.firstThat(QXListTest<Item>(&Item::idIs, 4)), &items[4]);
    EXPECT_EQ(list.lastThat(QXListTest<Item>(&Item::idIs, 7)), nullptr);
    // The unary plus turns the captureless lambda into a plain function pointer. Ids above 2 are
    // 3, 4 and 5, so the forward search gives 3 and the backward one 5.
    EXPECT_EQ(list.firstThat(QXListTest<Item>(+idAbove, 2)), &items[3]);
    EXPECT_EQ(list.lastThat(QXListTest<Item>(+idAbove, 2)), &items[5]);
    EXPECT_EQ(list.firstThat([](Item* it) { return it->id >= 2; }), &items[2]);
    EXPECT_EQ(list.lastThat([](Item* it) { return it->id < 2; }), &items[1]);
}

TEST_F(ListTest, ForEachActionForms) {
    fill(3);
    list.forEach(QXListAction<Item>(&Item::visit));
    list.forEach(QXListAction<Item>(&Item::visitWith, 7));
    list.forEach(QXListAction<Item>([](Item* it) { Item::visits->push_back(-it->id); }));
    list.forEach(QXListAction<Item>(
        [](Item* it, std::intptr_t v) { Item::visits->push_back(1000 * static_cast<int>(v) + it->id); }, 2));
    // Three entries for each of the four walks, in order: plain ids, id * 100 + 7, negated ids,
    // and 1000 * 2 + id.
    EXPECT_EQ(visits, (std::vector<int>{0, 1, 2, 7, 107, 207, 0, -1, -2, 2000, 2001, 2002}));
    EXPECT_EQ(list.walkDepth, -1);
}

TEST_F(ListTest, ForEachOnEmptyListNeverCalls) {
    int calls = 0;
    list.forEach([&](Item*) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(list.walkDepth, -1);
}

// Walk repair: an action changing the list while it is being walked.
struct WalkCase {
    const char* name;
    int actOn;     // id of the item whose visit changes the list
    int change;    // 0 remove self, 1 remove next, 2 remove previous, 3 add new,
                   // 4 insert before current's successor, 5 prepend
    std::vector<int> visited;
    std::vector<int> after;
};

class ListWalkTest : public ::testing::TestWithParam<WalkCase> {};

// Four of the six items are linked. Item 5 is the spare that the changes bring in, so seeing 5
// among the visited ids shows that the walk noticed the insertion.
TEST_P(ListWalkTest, WalkRepairsItself) {
    const WalkCase& c = GetParam();
    std::vector<Item> items;
    for (int i = 0; i < 6; ++i) items.emplace_back(0, i);
    QXList<Item> list;
    for (int i = 0; i < 4; ++i) list.add(&items[i]);
    std::vector<int> visited;
    list.forEach([&](Item* it) {
        visited.push_back(it->id);
        if (it->id != c.actOn) return;
        switch (c.change) {
        case 0: list.remove(it); break;
        case 1: list.remove(&items[it->id + 1]); break;
        case 2: list.remove(&items[it->id - 1]); break;
        case 3: list.add(&items[5]); break;
        case 4: {
            // Inserting through a cursor has to repair the running walk just as the list's own
            // methods do.
            QXListLocator<Item> loc(&list);
            loc.find(&items[it->id + 1]);
            loc.insertBefore(&items[5]);
            break;
        }
        case 5: list.prepend(&items[5]); break;
        }
    });
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(ids(list), c.after);
    EXPECT_EQ(list.walkDepth, -1);
    EXPECT_TRUE(list.isConsistent());
    list.clear(false);
}

// The rule behind the table: an element still ahead of the walk is visited, a removed one is not.
// With RemoveNext the walk stands on 1 while 2 goes away, so it must continue at 3. With
// AppendAtLast it stands on the tail, yet the new 5 still gets its turn. A successor pointer saved
// before the action and never updated would break both cases.
INSTANTIATE_TEST_SUITE_P(
    Changes, ListWalkTest,
    ::testing::Values(
        WalkCase{"RemoveSelf", 1, 0, {0, 1, 2, 3}, {0, 2, 3}},
        WalkCase{"RemoveLastSelf", 3, 0, {0, 1, 2, 3}, {0, 1, 2}},
        WalkCase{"RemoveNext", 1, 1, {0, 1, 3}, {0, 1, 3}},
        WalkCase{"RemoveNextAtEnd", 2, 1, {0, 1, 2}, {0, 1, 2}},
        WalkCase{"RemovePrevious", 2, 2, {0, 1, 2, 3}, {0, 2, 3}},
        WalkCase{"AppendAtLast", 3, 3, {0, 1, 2, 3, 5}, {0, 1, 2, 3, 5}},
        WalkCase{"AppendInMiddle", 1, 3, {0, 1, 2, 3, 5}, {0, 1, 2, 3, 5}},
        WalkCase{"InsertAhead", 1, 4, {0, 1, 5, 2, 3}, {0, 1, 5, 2, 3}},
        WalkCase{"PrependNotVisited", 2, 5, {0, 1, 2, 3}, {5, 0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The outer walk is still on 0 while the inner one runs to its end. Inside it 2 is removed and 6
// appended, so both walks must read 0 1 3 6, though the outer one has yet to move when the changes
// happen.
TEST_F(ListTest, NestedWalksAreRepairedAtEveryLevel) {
    fill(4);
    std::vector<int> outer, inner;
    bool done = false;
    list.forEach([&](Item* it) {
        outer.push_back(it->id);
        if (it->id == 0 && !done) {
            done = true;
            list.forEach([&](Item* in) {
                inner.push_back(in->id);
                EXPECT_EQ(list.walkDepth, 1);
                if (in->id == 1) list.remove(&items[2]);  // ahead of both walks
                if (in->id == 3) list.add(&items[6]);     // appended: both walks see it
            });
        }
    });
    EXPECT_EQ(inner, (std::vector<int>{0, 1, 3, 6}));
    EXPECT_EQ(outer, (std::vector<int>{0, 1, 3, 6}));
    EXPECT_EQ(list.walkDepth, -1);
}

// Depth counts from 0, so three nested walks reach 2. A fourth must not call its action and must
// leave the depth intact, or the outer walks could not unwind back to -1.
TEST_F(ListTest, ThreeNestedWalksRunAndAFourthIsRefused) {
    fill(2);
    int deepest = 0;
    int fourthCalls = 0;
    list.forEach([&](Item*) {
        list.forEach([&](Item*) {
            list.forEach([&](Item*) {
                deepest = std::max(deepest, static_cast<int>(list.walkDepth));
#ifdef NDEBUG
                list.forEach([&](Item*) { ++fourthCalls; });
#else
                // EXPECT_DEATH runs its statement in a child process, so the walks in this process
                // carry on undisturbed.
                EXPECT_DEATH(list.forEach([&](Item*) { ++fourthCalls; }), "three deep");
#endif
            });
        });
    });
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(fourthCalls, 0);
    EXPECT_EQ(list.walkDepth, -1);
}

TEST_F(ListTest, ClearOrAssignDuringAWalkIsRefused) {
    fill(3);
    QXList<Item> other;
    // Holds an item the main list lacks, so an assignment that went through would show up as 7.
    other.add(&items[7]);
    std::vector<int> seen;
    list.forEach([&](Item* it) {
        seen.push_back(it->id);
        if (it->id != 0) return;
#ifdef NDEBUG
        // With NDEBUG both calls return without effect, and the walk goes on to visit 1 and 2.
        list.clear(false);
        list = other;
#else
        EXPECT_DEATH(list.clear(false), "cleared during");
        EXPECT_DEATH(list = other, "assigned during");
#endif
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    expectLinks({0, 1, 2});
    other.clear(false);
}

TEST_F(ListTest, AssignmentCopiesOrderAndComparatorWithoutResorting) {
    QXList<Item> src(lessThan);
    items[0].key = 1;
    items[1].key = 2;
    items[2].key = 3;
    // Out of order for the comparator, through the building steps.
    src.addToEmpty(&items[2]);
    src.append(&items[0]);
    src.append(&items[1]);
    // Gives the target old content that the assignment has to replace.
    fill(1);
    list = src;
    expectLinks({2, 0, 1});
    EXPECT_EQ(list.compare, &lessThan);
    EXPECT_EQ(list.walkDepth, -1);
    EXPECT_EQ(ids(src), (std::vector<int>{2, 0, 1}));

    list = list;  // self-assignment changes nothing
    expectLinks({2, 0, 1});

    QXList<Item> copy(list);
    EXPECT_EQ(ids(copy), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(copy.compare, &lessThan);
    // Three lists now refer to the same items, so none of them may delete what it holds.
    copy.clear(false);
    src.clear(false);
}

TEST_F(ListTest, ClearKeepsOrDeletesObjectsAndListIsReusable) {
    fill(3);
    // Building the fixture's vector already destroyed copies, so the counter starts again here.
    Item::deleted = 0;
    list.clear(false);
    EXPECT_EQ(Item::deleted, 0);
    expectLinks({});

    // Allocated one by one, because clear(true) deletes each object.
    list.add(new Item(0, 10));
    list.add(new Item(0, 11));
    list.clear(true);
    EXPECT_EQ(Item::deleted, 2);
    expectLinks({});
    fill(2);
    expectLinks({0, 1});
}

// Only one prev link is changed: the tail, id 2, points back to 0 instead of 1. Count and next
// links stay right, so just a comparison of the two directions can notice it.
TEST_F(ListTest, IsConsistentDetectsBrokenBackLink) {
    fill(3);
    EXPECT_TRUE(list.isConsistent());
    auto* saved = list.tail->prev;
    list.tail->prev = list.head;  // skip the middle going back
    EXPECT_FALSE(list.isConsistent());
    // Restored before TearDown empties the list.
    list.tail->prev = saved;
    EXPECT_TRUE(list.isConsistent());
}

TEST_F(ListTest, LocatorSteps) {
    fill(4);
    QXListLocator<Item> loc(&list);
    EXPECT_EQ(loc.current(), &items[0]);
    QXListLocator<Item> was = loc++;
    EXPECT_EQ(was.current(), &items[0]);
    EXPECT_EQ(loc.current(), &items[1]);
    // + and - return a moved copy; loc itself stays on item 1, as checked below.
    EXPECT_EQ((loc + 2).current(), &items[3]);
    EXPECT_EQ((loc + 3).current(), nullptr);
    EXPECT_EQ((loc - 1).current(), &items[0]);
    EXPECT_EQ(loc.current(), &items[1]);
    // Zero and negative step counts are ignored, so += -3 is not a way to go back.
    loc += 0;
    loc += -3;
    EXPECT_EQ(loc.current(), &items[1]);
    // Five steps back from item 1 run past the head. From then on stepping has no effect in either
    // direction, and only toHead, toTail or a successful find brings the cursor back.
    loc -= 5;
    EXPECT_EQ(loc.current(), nullptr);
    loc += 1;  // stays off the list
    loc--;
    EXPECT_EQ(loc.current(), nullptr);
    loc.toTail();
    EXPECT_EQ(loc.current(), &items[3]);
    loc--;
    EXPECT_EQ(loc.current(), &items[2]);
    loc.find(&items[1]);
    EXPECT_EQ(loc.current(), &items[1]);
    loc.find(&items[7]);
    EXPECT_EQ(loc.current(), nullptr);
    loc.toHead();
    EXPECT_EQ(loc.current(), &items[0]);

    QXList<Item> empty;
    QXListLocator<Item> off(&empty);
    EXPECT_EQ(off.current(), nullptr);
    off.toTail();
    EXPECT_EQ(off.current(), nullptr);
    EXPECT_EQ(off.removeCurrent(), nullptr);
    // Off the list there is no position to insert at, so the object is not added, even though the
    // list is empty.
    off.insertAfter(&items[0]);
    EXPECT_EQ(empty.count, 0);
}

// After each insertion the cursor stands on the new item. The order grows from 0 1 to 4 0 1, 4 0 1
// 5, 4 0 6 1 5 and 4 0 7 6 1 5.
TEST_F(ListTest, LocatorInsertAndRemove) {
    fill(2);  // 0 1
    QXListLocator<Item> loc(&list);
    loc.insertBefore(&items[4]);  // at head: prepend
    EXPECT_EQ(loc.current(), &items[4]);
    loc.toTail();
    loc.insertAfter(&items[5]);   // at tail: append
    EXPECT_EQ(loc.current(), &items[5]);
    loc.find(&items[0]);
    loc.insertAfter(&items[6]);   // middle
    EXPECT_EQ(loc.current(), &items[6]);
    loc.insertBefore(&items[7]);  // middle
    EXPECT_EQ(loc.current(), &items[7]);
    expectLinks({4, 0, 7, 6, 1, 5});
    loc.toHead();
    loc.linkAfter(&items[3]);
    EXPECT_EQ(loc.current(), &items[3]);
    expectLinks({4, 3, 0, 7, 6, 1, 5});

    // removeCurrent returns the object and moves to its successor: from 6 to 1. Removing the tail
    // leaves the cursor off the list.
    loc.find(&items[6]);
    EXPECT_EQ(loc.removeCurrent(), &items[6]);
    EXPECT_EQ(loc.current(), &items[1]);
    loc.toTail();
    EXPECT_EQ(loc.removeCurrent(), &items[5]);
    EXPECT_EQ(loc.current(), nullptr);
    loc.toHead();
    EXPECT_EQ(loc.removeCurrent(), &items[4]);
    EXPECT_EQ(loc.current(), &items[3]);
    expectLinks({3, 0, 7, 1});
}

TEST_F(ListTest, RemoveCurrentDuringWalkRepairsIt) {
    fill(4);
    std::vector<int> seen;
    list.forEach([&](Item* it) {
        seen.push_back(it->id);
        if (it->id == 0) {
            QXListLocator<Item> loc(&list);
            loc.find(&items[1]);
            loc.removeCurrent();
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 3}));
}

// Members of a second base, called through the element type's member pointers.
struct Pad {
    // Data in the first base pushes the Item part away from the start of Both, so calling an Item
    // member on a Both pointer needs an address adjustment.
    long pad[2] = {7, 8};
    virtual ~Pad() = default;
};
struct Both : Pad, Item {
    using Item::Item;
};

TEST_F(ListTest, MemberFormsOnASecondBase) {
    Both b1(0, 1), b2(0, 2);
    QXList<Both> both;
    both.add(&b1);
    both.add(&b2);
    // An unadjusted call would read the id from the wrong place and not record 1 and 2.
    both.forEach(QXListAction<Both>(&Item::visit));
    EXPECT_EQ(visits, (std::vector<int>{1, 2}));
    EXPECT_EQ(both.firstThat(QXListTest<Both>(&Item::idIs, 2)), &b2);
    both.clear(false);
}

// Derived cursor classes add no behaviour.
struct ItemCursor : QXListLocator<Item> {
    using QXListLocator<Item>::QXListLocator;
};

TEST_F(ListTest, DerivedLocatorWorks) {
    fill(3);
    ItemCursor c(&list);
    c += 2;
    EXPECT_EQ(c.current(), &items[2]);
}

}  // namespace
