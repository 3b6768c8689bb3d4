// The player database on real files: creation, sign-in, deletion, saving,
// the name enumeration, versions, corrupt files, refused names, failing
// steps of a save, and "PData".
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/qxscriptable.h"
#include "framework/core/qxstream.h"
#include "fixgen/player_writer.h"
#include "platform/signals.h"
#include "player_fixture.h"
#include "runtime/playerdb.h"
#include "runtime/scriptlookup.h"

namespace {

using fixgen::PlayerRecordBytes;
using fixgen::playerFile;

class PlayerDbTest : public PlayerFixture {};

fixgen::PlayerFileOptions options(uint32_t version, std::optional<int32_t> count, std::optional<size_t> cutTo) {
    fixgen::PlayerFileOptions o;
    o.version = version;
    o.count = count;
    o.cutTo = cutTo;
    return o;
}

std::string entry() {
    char out[kPlayerNameSize];
    playerDB->nextEntry(out);
    return out;
}

std::string current() {
    char out[kPlayerNameSize];
    playerDB->curPlayerName(out);
    return out;
}

TEST_F(PlayerDbTest, NoFileMakesTheEightByteHeader) {
    new PlayerDb;
    EXPECT_EQ(stored(), (Bytes{0x1E, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(playerDB->numPlayers, 0);
    EXPECT_EQ(entry(), "");
    EXPECT_EQ(current(), "");
    EXPECT_EQ(playerDB->WriteCurPData(), 1);
    EXPECT_TRUE(exits().empty());
    const auto mode = std::filesystem::status(folder()).permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(PlayerDbTest, NewPlayerIsStoredAtOnceWithItsDefaults) {
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    const Bytes file = stored();
    ASSERT_EQ(file.size(), 2910u);
    EXPECT_EQ(fixgen::readI32(file, 4), 1);
    EXPECT_EQ(slot(file, 0), PlayerRecordBytes("Ana").bytes());
    EXPECT_EQ(currentBytes(), PlayerRecordBytes("Ana").bytes());
    EXPECT_EQ(playerDB->numPlayers, 1);
    EXPECT_EQ(current(), "Ana");
}

TEST_F(PlayerDbTest, StoredPlayerIsLoadedNotRenewed) {
    PlayerRecordBytes ana("Ana");
    ana.scriptName("Talk.mps").puzzleLevel(0, 3).practicePuzzleLevel(2, 4).characterChoice(2).playerWon(1);
    const Bytes before = playerFile({PlayerRecordBytes("Bia"), ana});
    writePlayerFile(before);
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    EXPECT_EQ(currentBytes(), ana.bytes());
    EXPECT_EQ(playerDB->numPlayers, 2);
    EXPECT_EQ(stored(), before);
}

TEST_F(PlayerDbTest, SavingWritesTheWholeRecordIntoItsSlot) {
    writePlayerFile(playerFile({PlayerRecordBytes("Bia"), PlayerRecordBytes("Ana")}));
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    playerDB->current.numTools[3] = 7;
    playerDB->current.scriptInts[249] = -2;
    EXPECT_EQ(playerDB->WriteCurPData(), 0);
    PlayerRecordBytes want("Ana");
    want.numTools(3, 7).scriptInt(249, -2);
    const Bytes file = stored();
    EXPECT_EQ(slot(file, 1), want.bytes());
    EXPECT_EQ(slot(file, 0), PlayerRecordBytes("Bia").bytes());
}

TEST_F(PlayerDbTest, DeletingClearsTheSlotAndLeavesNobodyCurrent) {
    writePlayerFile(playerFile({PlayerRecordBytes("Ana"), PlayerRecordBytes("Bia")}));
    new PlayerDb;
    playerDB->SetPlayer("Bia");
    playerDB->DeletePlayer("Ana");
    Bytes file = stored();
    EXPECT_EQ(fixgen::readI32(file, 4), 1);
    EXPECT_EQ(slot(file, 0), fixgen::deletedSlot().bytes());
    EXPECT_EQ(slot(file, 1), PlayerRecordBytes("Bia").bytes());
    EXPECT_EQ(playerDB->numPlayers, 1);
    EXPECT_EQ(current(), "0123456789");
    EXPECT_EQ(playerDB->WriteCurPData(), 1);
    EXPECT_EQ(stored(), file);

    // Unknown names and the marker change nothing.
    playerDB->SetPlayer("Bia");
    const Bytes record = currentBytes();
    for (const char* name : {"Carla", "bia", "0123456789", ""}) {
        playerDB->DeletePlayer(name);
        EXPECT_EQ(stored(), file) << name;
        EXPECT_EQ(currentBytes(), record) << name;
        EXPECT_EQ(playerDB->numPlayers, 1) << name;
    }
}

TEST_F(PlayerDbTest, DeletedSlotsBeforeTheLastLiveOneAreListedAndReused) {
    // [A, deleted, B, deleted] with count 2: the last slot is not listed.
    writePlayerFile(playerFile({PlayerRecordBytes("A"), fixgen::deletedSlot(), PlayerRecordBytes("B"),
                                fixgen::deletedSlot()}));
    new PlayerDb;
    EXPECT_EQ(playerDB->trackers.count, 3);
    playerDB->SetPlayer("C");
    const Bytes file = stored();
    ASSERT_EQ(file.size(), 8u + 4 * 2902);
    EXPECT_EQ(slot(file, 1), PlayerRecordBytes("C").bytes());
    EXPECT_EQ(slot(file, 3), fixgen::deletedSlot().bytes());
    EXPECT_EQ(fixgen::readI32(file, 4), 3);
    // With no deleted slot listed the next one is appended.
    playerDB->SetPlayer("D");
    EXPECT_EQ(stored().size(), 8u + 5 * 2902);
    EXPECT_EQ(slot(stored(), 4), PlayerRecordBytes("D").bytes());
}

TEST_F(PlayerDbTest, NamesDifferingInCaseAreTwoPlayers) {
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    playerDB->SetPlayer("ana");
    EXPECT_EQ(playerDB->numPlayers, 2);
    EXPECT_EQ(stored().size(), 8u + 2 * 2902);
}

TEST_F(PlayerDbTest, EnumerationGivesEveryLiveNameOnceFromAnyStart) {
    writePlayerFile(playerFile({PlayerRecordBytes("Rui"), fixgen::deletedSlot(), PlayerRecordBytes("Ana"),
                                PlayerRecordBytes("Lia")}));
    new PlayerDb;
    for (int start = 0; start < 4; ++start) {
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) names.push_back(entry());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Ana", "Lia", "Rui"})) << start;
        entry();  // move the start on
    }
}

TEST_F(PlayerDbTest, OnePlayerIsGivenEveryTime) {
    writePlayerFile(playerFile({PlayerRecordBytes("Ana")}));
    new PlayerDb;
    EXPECT_EQ(entry(), "Ana");
    EXPECT_EQ(entry(), "Ana");
}

TEST_F(PlayerDbTest, OtherVersionIsMovedAsideAndReplaced) {
    const Bytes old = playerFile({PlayerRecordBytes("Ana")}, options(29, {}, {}));
    writePlayerFile(old);
    std::ofstream(file() + ".bak") << "earlier";
    new PlayerDb;
    EXPECT_TRUE(exits().empty());
    EXPECT_EQ(stored(), (Bytes{0x1E, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(readHost(file() + ".bak.1"), old);
    EXPECT_EQ(readHost(file() + ".bak").size(), 7u);
    EXPECT_EQ(dialogsRequested(), std::vector<int>{137});
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find(file() + ".bak.1"), std::string::npos) << boxes()[0].text;
    playerDB->SetPlayer("Bia");
    EXPECT_EQ(stored().size(), 2910u);
}

TEST_F(PlayerDbTest, CorruptFilesEndTheRunAndStayUntouched) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"negative count", playerFile({PlayerRecordBytes("Ana")}, options(30, -1, {}))},
        {"count above the live slots", playerFile({PlayerRecordBytes("Ana"), fixgen::deletedSlot()}, options(30, 2, {}))},
        {"live slot cut short", playerFile({PlayerRecordBytes("Ana")}, options(30, {}, 8 + 2000))},
        {"name cut short", playerFile({PlayerRecordBytes("Ana")}, options(30, 2, 2910 + 10))},
        {"no version", Bytes{0x1E, 0}},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases) {
        writePlayerFile(c.bytes);
        exits().clear();
        platform::headless::clearMessageBoxLog();
        new PlayerDb;
        EXPECT_EQ(exits(), std::vector<int>{-1}) << c.what;
        EXPECT_EQ(stored(), c.bytes) << c.what;
        ASSERT_FALSE(boxes().empty()) << c.what;
        EXPECT_NE(boxes().back().text.find(file()), std::string::npos) << c.what << ": " << boxes().back().text;
        // Nothing is written afterwards either.
        playerDB->SetPlayer("Bia");
        delete playerDB;
        EXPECT_EQ(stored(), c.bytes) << c.what;
    }
}

TEST_F(PlayerDbTest, CutPieceAfterTheLastWholeSlotIsDroppedByTheNextNewSlot) {
    Bytes bytes = playerFile({PlayerRecordBytes("Ana")});
    bytes.resize(bytes.size() + 100, 0xAB);
    writePlayerFile(bytes);
    new PlayerDb;
    EXPECT_TRUE(exits().empty());
    playerDB->SetPlayer("Bia");
    const Bytes file = stored();
    ASSERT_EQ(file.size(), 8u + 2 * 2902);
    EXPECT_EQ(slot(file, 1), PlayerRecordBytes("Bia").bytes());
}

TEST_F(PlayerDbTest, RefusedNamesWriteNothing) {
    writePlayerFile(playerFile({PlayerRecordBytes("Ana")}));
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    const Bytes file = stored();
    for (const std::string& name : {std::string(), std::string(20, 'x'), std::string("0123456789")}) {
        platform::headless::clearMessageBoxLog();
        playerDB->SetPlayer(name.c_str());
        EXPECT_EQ(stored(), file) << name;
        EXPECT_EQ(current(), "Ana") << name;
        EXPECT_EQ(boxes().size(), 1u) << name;
    }
    playerDB->SetPlayer(std::string(19, 'y').c_str());
    EXPECT_EQ(playerDB->numPlayers, 2);
    EXPECT_EQ(fixgen::readText(stored(), 8 + 2902), std::string(19, 'y'));
}

TEST_F(PlayerDbTest, PracticeUsesThePracticeLevelsAndRecordsNoScript) {
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    playerDB->practice = 1;
    playerDB->setLevel(4, 2);
    EXPECT_EQ(playerDB->getLevel(2), 4);
    EXPECT_EQ(playerDB->current.practicePuzzleLevel[2], 4);
    EXPECT_EQ(playerDB->current.puzzleLevel[2], 1);
    playerDB->setCurScriptName("talk.mps");
    EXPECT_STREQ(playerDB->current.scriptName, "Hub.mps");
    playerDB->practice = 0;
    EXPECT_EQ(playerDB->getLevel(2), 1);
    playerDB->setCurScriptName("talk.mps");
    EXPECT_STREQ(playerDB->current.scriptName, "talk.mps");
    playerDB->setCurScriptName(std::string(20, 'n').c_str());
    EXPECT_STREQ(playerDB->current.scriptName, "talk.mps");
}

TEST_F(PlayerDbTest, IndicesOutOfRangeReadZeroAndChangeNothing) {
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    const Bytes before = currentBytes();
    for (int game : {-1, 5, 1000}) {
        EXPECT_EQ(playerDB->getLevel(game), 0) << game;
        playerDB->setLevel(9, game);
    }
    for (int i : {-1, 250, 100000}) {
        platform::headless::clearMessageBoxLog();
        EXPECT_EQ(playerDB->scriptInt(i), 0) << i;
        playerDB->setScriptInt(i, 5);
        EXPECT_EQ(boxes().size(), i < 0 ? 0u : 1u) << i;
    }
    EXPECT_EQ(currentBytes(), before);
    EXPECT_TRUE(exits().empty());
}

TEST_F(PlayerDbTest, StaleTemporaryFileIsDeletedNotRead) {
    const Bytes file = playerFile({PlayerRecordBytes("Ana")});
    writePlayerFile(file);
    std::ofstream(this->file() + ".tmp") << "half a save";
    new PlayerDb;
    EXPECT_FALSE(std::filesystem::exists(this->file() + ".tmp"));
    EXPECT_EQ(playerDB->numPlayers, 1);
    EXPECT_EQ(stored(), file);
}

TEST_F(PlayerDbTest, ShutDownSavesTheRecord) {
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    playerDB->current.playerWon = 1;
    delete playerDB;
    EXPECT_EQ(playerDB, nullptr);
    EXPECT_EQ(fixgen::readI32(stored(), 8 + 2896), 1);
}

TEST_F(PlayerDbTest, PlayerPathOfTheSettingsFileNamesTheFolder) {
    platform::setDriveRoot('E', root_ + "/alt");
    std::filesystem::create_directories(root_ + "/alt");
    std::ofstream(root_ + "/zebapps.ini") << "[Zirandola]\nPlayerPath=E:\\saves\n";
    EXPECT_EQ(PlayerDb::playerFilePath("kolvex.dat"), "E:\\saves\\kolvex.dat");
    new PlayerDb;
    EXPECT_EQ(readHost(root_ + "/alt/saves/kolvex.dat").size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(PlayerDbTest, SignInCallsTheWatchdogHookEveryTime) {
    static int calls = 0;
    calls = 0;
    playerSignInHook = [] { ++calls; };
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    playerDB->SetPlayer("Ana");
    playerDB->SetPlayer("");
    playerSignInHook = nullptr;
    EXPECT_EQ(calls, 2);
}

// Each change of the file counts its write, flush, rename and folder flush;
// a failure at each of the first three keeps the old file whole and ends the
// run, one at the folder flush leaves the new file.
TEST_F(PlayerDbTest, FailureAtEachStepOfASaveKeepsTheOldFile) {
    struct Op {
        const char* what;
        void (*run)();
    };
    const Op ops[] = {
        {"new player", [] { playerDB->SetPlayer("Novo"); }},
        {"deletion", [] { playerDB->DeletePlayer("Bia"); }},
        {"record save", [] {
             playerDB->current.numTools[0] = 9;
             playerDB->WriteCurPData();
         }},
    };
    const Bytes start = playerFile({PlayerRecordBytes("Ana"), PlayerRecordBytes("Bia")});
    for (const Op& op : ops) {
        for (int step = 1; step <= 4; ++step) {
            writePlayerFile(start);
            exits().clear();
            platform::dialog::reset();
            new PlayerDb;
            playerDB->SetPlayer("Ana");
            platform::failNthFileChange(step);
            op.run();
            const int64_t counted = platform::fileChangesCounted();
            platform::failNthFileChange(0);
            EXPECT_EQ(counted, step) << op.what << " step " << step;
            if (step < 4) {
                EXPECT_EQ(stored(), start) << op.what << " step " << step;
                EXPECT_EQ(exits(), std::vector<int>{-1}) << op.what << " step " << step;
                EXPECT_EQ(dialogsRequested(), std::vector<int>{139}) << op.what << " step " << step;
            } else {
                EXPECT_NE(stored(), start) << op.what;
                EXPECT_TRUE(exits().empty()) << op.what;
            }
            EXPECT_FALSE(std::filesystem::exists(file() + ".tmp")) << op.what << " step " << step;
            delete playerDB;
        }
    }
}

// A file-size limit below the next file fails the write (as the game runs,
// with SIGXFSZ ignored) and takes the failed-save path: the old file stays.
TEST_F(PlayerDbTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    platform::ignoreFileSizeSignal();
    const Bytes start = playerFile({PlayerRecordBytes("Ana")});
    writePlayerFile(start);
    new PlayerDb;
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    playerDB->SetPlayer("Bia");
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(exits(), std::vector<int>{-1});
    EXPECT_EQ(dialogsRequested(), std::vector<int>{139});
    EXPECT_EQ(stored(), start);
    EXPECT_FALSE(std::filesystem::exists(file() + ".tmp"));
    delete playerDB;
}

TEST_F(PlayerDbTest, FailedCreationEndsTheRun) {
    for (int step = 1; step <= 3; ++step) {
        std::filesystem::remove_all(folder());
        exits().clear();
        platform::dialog::reset();
        platform::failNthFileChange(step);
        new PlayerDb;
        platform::failNthFileChange(0);
        EXPECT_EQ(exits(), std::vector<int>{-1}) << step;
        EXPECT_EQ(dialogsRequested(), std::vector<int>{135}) << step;
        EXPECT_FALSE(std::filesystem::exists(file())) << step;
        delete playerDB;
    }
}

TEST_F(PlayerDbTest, AFolderWhereTheFileShouldBeCannotBeOpenedNorMade) {
    std::filesystem::create_directories(file());
    new PlayerDb;
    EXPECT_EQ(exits(), std::vector<int>{-1});
    EXPECT_EQ(dialogsRequested(), std::vector<int>{135});
    ASSERT_FALSE(boxes().empty());
    EXPECT_NE(boxes().back().text.find("pasta"), std::string::npos) << boxes().back().text;
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    delete playerDB;
}

// ---------------------------------------------------------------------------
// "PData"

class PDataTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        writePlayerFile(playerFile({PlayerRecordBytes("Ana"), PlayerRecordBytes("Bia")}));
        new PlayerDb;
        pdata = QXScriptableObject::create("PData", QXArgEnd);
        ASSERT_NE(pdata, nullptr);
    }
    void TearDown() override {
        delete pdata;
        PlayerFixture::TearDown();
    }
    std::string get(const char* name) { return pdata->getProperty(name); }
    QXScriptableObject* pdata = nullptr;
};

TEST_F(PDataTest, ListsSignsInAndDeletes) {
    EXPECT_EQ(get("numPlayers"), "2");
    EXPECT_EQ(get("curPlayerName"), "");
    const std::string first = get("nextEntry");
    EXPECT_NE(get("nextEntry"), first);
    pdata->invokeMethod("SetPlayer", "Bia", QXArgEnd);
    EXPECT_EQ(get("curPlayerName"), "Bia");
    EXPECT_EQ(get("curScriptName"), "Hub.mps");
    pdata->invokeMethod("DeletePlayer", "Ana", QXArgEnd);
    EXPECT_EQ(get("numPlayers"), "1");
    EXPECT_EQ(get("curPlayerName"), "0123456789");
    pdata->invokeMethod("WriteCurPData", QXArgEnd);
    EXPECT_EQ(fixgen::readI32(stored(), 4), 1);
}

TEST_F(PDataTest, ReadOnlyPropertiesIgnoreWrites) {
    pdata->invokeMethod("SetPlayer", "Ana", QXArgEnd);
    for (const char* name : {"numPlayers", "curPlayerName", "curScriptName", "nextEntry"}) {
        pdata->setProperty(name, "7");
        EXPECT_NE(get(name), "7") << name;
    }
    EXPECT_EQ(playerDB->numPlayers, 2);
    EXPECT_STREQ(playerDB->current.scriptName, "Hub.mps");
}

TEST_F(PDataTest, SetPlayerWithoutAWordIsRefused) {
    QXScriptableObject::clearArgs();
    pdata->invokeMethod("SetPlayer", QXArgEnd);
    EXPECT_EQ(playerDB->numPlayers, 2);
    EXPECT_EQ(get("curPlayerName"), "");
    EXPECT_EQ(boxes().size(), 1u);
}

// ---------------------------------------------------------------------------
// The script provider records the scene scripts.

TEST_F(PlayerDbTest, ProviderRecordsSceneScriptsAndSavesAtOnce) {
    installPlayerServices();
    new PlayerDb;
    playerDB->SetPlayer("Ana");
    const Bytes signedIn = stored();
    for (const char* skipped : {"WS401.mps", "map.mps", "SignIn.mps"}) {
        delete openScriptFile(skipped);
        EXPECT_EQ(stored(), signedIn) << skipped;
    }
    delete openScriptFile("Talk.mps");
    EXPECT_EQ(fixgen::readText(stored(), 8 + 20), "talk.mps");
    delete openScriptFile("Scripts\\Hub.mps");
    EXPECT_EQ(fixgen::readText(stored(), 8 + 20), "hub.mps");
    playerDB->practice = 1;
    delete openScriptFile("Talk.mps");
    EXPECT_EQ(fixgen::readText(stored(), 8 + 20), "hub.mps");
    // Names too long for the record are not recorded.
    playerDB->practice = 0;
    delete openScriptFile((std::string(20, 'x') + ".mps").c_str());
    EXPECT_EQ(fixgen::readText(stored(), 8 + 20), "hub.mps");
    recordCurrentScriptHook = nullptr;
}

}  // namespace
