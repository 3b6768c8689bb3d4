// World memory and "RWorldPort": each property at its place in the record,
// indices out of range, flags, the highest area in progress and practice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "fixgen/player_writer.h"
#include "player_fixture.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"

namespace {

// Drives the port the way a script does: the index goes in as a pushed argument and values travel
// as text. The tests then compare the bytes of the player record in memory, or of the stored file,
// with what the port was told.
class WorldPortTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // The new objects put themselves into gWorldMem and playerDB, which is why the results are
        // not assigned here.
        new RWorldMem;
        new PlayerDb;
        playerDB->SetPlayer("Ana");
        port = QXScriptableObject::create("RWorldPort", QXArgEnd);
        ASSERT_NE(port, nullptr);
    }
    void TearDown() override {
        delete port;
        // The global is null if a test has already deleted the object, so this second delete does
        // nothing.
        delete gWorldMem;
        PlayerFixture::TearDown();
    }
    std::string get(const char* name, const char* index = nullptr) {
        // Cleared before every access, or the index of the previous call would still be there for
        // a property that takes none.
        QXScriptableObject::clearArgs();
        if (index) QXScriptableObject::pushArg(index);
        return port->getProperty(name);
    }
    void set(const char* name, const char* value, const char* index = nullptr) {
        QXScriptableObject::clearArgs();
        if (index) QXScriptableObject::pushArg(index);
        port->setProperty(name, value);
    }
    QXScriptableObject* port = nullptr;
};

// Shows the layout by its first and last elements. Tools and script integers count from 0, so
// numTools 21 is at 60 + 21 * 2 = 102. Bridges and arms count from 1: bridgeUp 1 is at 202 and 5
// is at 402, 50 bytes apart. puzzleRight and puzzleWrong alternate in steps of four bytes from 106
// and 108.
TEST_F(WorldPortTest, IndexedPropertiesReachTheirOffsets) {
    struct Case {
        const char* property;
        const char* index;
        // Counted from the start of the record, with the width in bytes, 2 or 4.
        size_t offset;
        int width;
    };
    const Case cases[] = {
        {"puzzleLevel", "3", 40 + 6, 2},          {"intVariable", "249", 2396 + 498, 2},
        {"bridgeUp", "1", 152 + 50, 4},           {"bridgeUp", "5", 152 + 250, 4},
        {"armsDown", "1", 464, 4},                {"armsDown", "4", 464 + 768, 4},
        {"TVR3BridgeSealed", "1", 1774, 4},       {"TVR3BridgeSealed", "5", 1774 + 488, 4},
        {"numTools", "21", 60 + 42, 2},           {"puzzleRight", "0", 106, 2},
        {"puzzleWrong", "21", 108 + 84, 2},       {"playerWon", nullptr, 2896, 4},
        {"characterChoice", nullptr, 2900, 2},
    };
    for (const Case& c : cases) {
        const Bytes before = currentBytes();
        set(c.property, "1", c.index);
        Bytes after = currentBytes();
        const int32_t v = c.width == 2 ? fixgen::readI16(after, c.offset) : fixgen::readI32(after, c.offset);
        EXPECT_EQ(v, 1) << c.property << " " << (c.index ? c.index : "");
        // Nothing else moved.
        for (int b = 0; b < c.width; ++b) after[c.offset + b] = before[c.offset + b];
        // The written bytes were put back from the first copy, so a remaining difference means
        // that the write spilled into a neighbouring field.
        EXPECT_EQ(after, before) << c.property;
        EXPECT_EQ(get(c.property, c.index), "1") << c.property;
        set(c.property, "0", c.index);
    }
}

// The cases sit just outside each range: 0 to 21 for tools and puzzle counts, 0 to 4 for levels, 1
// to 5 for bridges and arms, 0 to 249 for script integers.
TEST_F(WorldPortTest, IndicesOutOfRangeReadZeroAndChangeNothing) {
    const struct {
        const char* property;
        const char* index;
    } cases[] = {{"numTools", "22"},    {"numTools", "-1"},         {"puzzleLevel", "5"},
                 {"bridgeUp", "0"},     {"bridgeUp", "6"},          {"armsDown", "0"},
                 {"armsDown", "6"},     {"TVR3BridgeSealed", "0"},  {"TVR3BridgeSealed", "6"},
                 {"puzzleRight", "22"}, {"puzzleWrong", "-1"},      {"intVariable", "-1"},
                 {"intVariable", "250"}};
    const Bytes before = currentBytes();
    for (const auto& c : cases) {
        set(c.property, "5", c.index);
        EXPECT_EQ(get(c.property, c.index), "0") << c.property << " " << c.index;
    }
    EXPECT_EQ(currentBytes(), before);
    // Script integers at 250 or more report their index.
    EXPECT_EQ(boxes().size(), 1u);
    // The report is only a box; it does not lead to an exit.
    EXPECT_TRUE(exits().empty());
}

TEST_F(WorldPortTest, FlagsReadOneForAnyNonZeroValue) {
    set("bridgeUp", "7", "2");
    // Index 2 is stages[1], since scripts count from 1. The record keeps the 7, and only reading
    // turns it into 1.
    EXPECT_EQ(playerDB->current.stages[1].bridgeUp, 7);
    EXPECT_EQ(get("bridgeUp", "2"), "1");
    set("armsDown", "-3", "3");
    EXPECT_EQ(get("armsDown", "3"), "1");
}

TEST_F(WorldPortTest, HighestAreaInProgress) {
    EXPECT_EQ(get("wallInProgress"), "0");
    EXPECT_EQ(get("TVR3BridgeInProgress"), "0");
    playerDB->current.beetleAreas[1].wallInProgress = 1;
    playerDB->current.beetleAreas[3].wallInProgress = 1;
    playerDB->current.bridgeAreas[0].TVR3BridgeInProgress = 1;
    // Areas 2 and 4 are marked, and the answer is the number of the highest one, counted from 1; 0
    // means that none is in progress.
    EXPECT_EQ(get("wallInProgress"), "4");
    EXPECT_EQ(get("TVR3BridgeInProgress"), "1");
    // Both properties are worked out from the areas, so setting them must leave the record alone.
    const Bytes before = currentBytes();
    set("wallInProgress", "2");
    set("TVR3BridgeInProgress", "5");
    EXPECT_EQ(currentBytes(), before);
}

TEST_F(WorldPortTest, PuzzleLevelFollowsPractice) {
    set("inPracticeMode", "1");
    EXPECT_EQ(playerDB->practice, 1);
    set("puzzleLevel", "3", "2");
    // Practice has its own five levels at 50, right after the normal ones at 40. Index 2 is 4
    // bytes in, so the 3 goes to 54 and the 1 at 44 is untouched.
    EXPECT_EQ(fixgen::readI16(currentBytes(), 50 + 4), 3);
    EXPECT_EQ(fixgen::readI16(currentBytes(), 40 + 4), 1);
    set("inPracticeMode", "0");
    EXPECT_EQ(get("puzzleLevel", "2"), "1");
    EXPECT_EQ(get("inPracticeMode"), "0");
}

TEST_F(WorldPortTest, SixteenBitFieldsKeepTheLowBits) {
    set("characterChoice", "40000");
    // 40000 does not fit in 16 signed bits and comes back as 40000 - 65536 = -25536.
    EXPECT_EQ(get("characterChoice"), "-25536");
    set("characterChoice", "abc");
    EXPECT_EQ(get("characterChoice"), "0");
}

TEST_F(WorldPortTest, ScenesAndTheFixedVersion) {
    EXPECT_EQ(get("currentScene"), "0");
    set("priorScene", "401");
    set("currentScene", "402");
    // The scene numbers live in the world memory and not in the player record.
    EXPECT_EQ(gWorldMem->priorScene, 401);
    EXPECT_EQ(gWorldMem->currentScene, 402);
    EXPECT_EQ(get("osVersion"), "32");
    set("osVersion", "64");
    EXPECT_EQ(get("osVersion"), "32");
}

TEST_F(WorldPortTest, ValuesStayInMemoryUntilASave) {
    const Bytes file = stored();
    set("numTools", "4", "0");
    EXPECT_EQ(stored(), file);
    playerDB->WriteCurPData();
    // The record starts 8 bytes into the stored file, so the first tool count at 60 is found at
    // 68.
    EXPECT_EQ(fixgen::readI16(stored(), 8 + 60), 4);
}

TEST_F(WorldPortTest, WithoutObjectsEverythingReadsZero) {
    // Deleting the objects clears their globals. The port must then ignore writes and read "0"
    // instead of using them; osVersion needs neither object.
    delete playerDB;
    delete gWorldMem;
    EXPECT_EQ(gWorldMem, nullptr);
    EXPECT_EQ(playerDB, nullptr);
    set("numTools", "4", "0");
    set("currentScene", "9");
    EXPECT_EQ(get("numTools", "0"), "0");
    EXPECT_EQ(get("currentScene"), "0");
    EXPECT_EQ(get("osVersion"), "32");
}

}  // namespace
