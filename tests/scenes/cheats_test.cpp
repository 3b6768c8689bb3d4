// Typed cheats: the key-sequence watcher on the after-message link and the
// eight words of the cheat manager, with their effects and the scene link.
#include "scenes/cheats.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixgen/group_writer.h"
#include "framework/media/qxcursor.h"
#include "objects/objects_fixture.h"
#include "objects/rambient.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/scriptlookup.h"
#include "scenes/mapscene.h"
#include "scenes/typing.h"

namespace {

using objtest::Counter;

constexpr char kEnter = scenetest::kTypedEnter;

fixgen::Bytes text(const std::string& t) { return fixgen::Bytes(t.begin(), t.end()); }

// Characters typed here go through the app's after-message link to the key-sequence hook, which
// compares them with its table and calls the matching cheat. The manager, the table, the debug
// values and the scene name are shared by the whole program, so each test has to begin and end
// with them reset.
class CheatTest : public objtest::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        platform::dialog::reset();
        resetDbgParms();
        clearAmbientAnimSwitches();
        gMapSceneName[0] = 0;
    }
    void TearDown() override {
        // The manager goes first. The separate hook removal is for tests that install the hook
        // without a manager, and all of it happens before the base fixture is torn down.
        CheatManager::destroy();
        removeKeySequenceHook();
        ScriptFactory::destroy();
        resetDbgParms();
        clearAmbientAnimSwitches();
        // The flash cheat writes this field; the window may already be gone here.
        if (gameWindow) gameWindow->flashTicks = 0;
        platform::dialog::reset();
        ObjectFixture::TearDown();
    }

    static void type(const std::string& chars) { scenetest::typeChars(chars); }
    void sceneLink(Counter& c) {
        // This link ends with the function, yet the tests use it later, so the manager has to keep
        // its own copy.
        const auto link = c.link();
        CheatManager::instance()->setSceneLink(&link);
    }
    // The group has an index but no scripts, which is enough because a jump needs just the name
    // for a number. 2147483647 is there for numbers too large for 32 bits, which are cut down to
    // that value.
    void saveScripts() {
        write("Scripts.grp", fixgen::groupImage({{"ScIx", 0,
                                                  text("401 ws401.mps\r\n12 AVeryLongSceneName.mps\r\n"
                                                       "zero.mps 0\r\n2147483647 last.mps\r\n")}}));
    }
};

// A player signed in, with the player file in a scratch folder.
class ScratchPlayer {
public:
    ScratchPlayer() {
        char tmpl[] = "/tmp/qxcheatXXXXXX";
        // mkdtemp writes the final folder name into the array it is given, so the array must be
        // writable.
        home = mkdtemp(tmpl) ? tmpl : "";
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld = old != nullptr;
        if (old) saved = old;
        // Set before the PlayerDb is made, so that the player file goes to the scratch folder and
        // not to the user's own.
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        new PlayerDb;
        playerDB->SetPlayer("Ana");
    }
    ~ScratchPlayer() {
        // The database is deleted while its folder and the environment setting still exist; both
        // are put back only afterwards.
        delete playerDB;
        if (hadOld) setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(home);
    }
    // A copy would delete the same database and folder a second time.
    ScratchPlayer(const ScratchPlayer&) = delete;
    ScratchPlayer& operator=(const ScratchPlayer&) = delete;
    // A copy of the old value, since the pointer from getenv may not survive the setenv. hadOld
    // tells an empty value from one that was not set at all.
    std::string home, saved;
    bool hadOld = false;
};

TEST_F(CheatTest, TheManagerRegistersTheEightWordsOnTheAfterMessageLink) {
    // Making the instance is what installs the hook and fills the table. The order of registration
    // matters to these tests, which name a waiting word by its position: 1 is "jarb" and 2 is
    // "fendo".
    CheatManager::instance();
    ASSERT_NE(app->afterMessageLink(), nullptr);
    EXPECT_EQ(keySequenceUsedCount(), 8);
    const struct {
        const char* sequence;
        // 1 for a word that waits for a number and Enter, 0 for one that acts at its last letter.
        int wantsNumber;
    } want[] = {{"plumek", 0}, {"jarb", 1},    {"fendo", 1}, {"quonwerbs", 0},
                {"tolvrix", 0}, {"kestu", 0}, {"zuq", 0},   {"brelkanifop", 1}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(keySequenceTable[i].sequence, want[i].sequence);
        EXPECT_EQ(keySequenceTable[i].wantsNumber, want[i].wantsNumber) << want[i].sequence;
        EXPECT_NE(keySequenceTable[i].callback, nullptr);
    }
    EXPECT_EQ(CheatManager::instance(), CheatManager::existing());
}

TEST_F(CheatTest, ZuqAmongOtherTypingMarksThePlayerWonAgainAndAgain) {
    ScratchPlayer player;
    ASSERT_NE(playerDB, nullptr);
    // Scripts and stored files reach this field by its position, so a change to the record that
    // moves it must fail here.
    EXPECT_EQ(offsetof(PlayerRecord, playerWon), size_t(2896));
    CheatManager::instance();
    type("ZUQ zu q");
    EXPECT_EQ(playerDB->current.playerWon, 0) << "upper case and split letters do not match";
    // The match comes at the "q", with letters before it allowed. The buffer is emptied at that
    // moment, so only "def" is left.
    type("abczuqdef");
    EXPECT_EQ(playerDB->current.playerWon, 1);
    EXPECT_STREQ(keySequenceBuffer(), "def") << "the buffer is cleared at the match";
    // Reset by hand, so that the second typing has something to change.
    playerDB->current.playerWon = 0;
    type("zuq");
    EXPECT_EQ(playerDB->current.playerWon, 1);
}

// Typing the word makes its entry wait, the digits collect, and Enter looks the number up in the
// script index. A known number sets gMapSceneName and calls the scene link; an unknown one does
// neither.
TEST_F(CheatTest, JumpWordTakesTheNumberAfterItAndLeavesThroughTheSceneLink) {
    saveScripts();
    Counter left;
    sceneLink(left);
    type("jarb12");
    EXPECT_EQ(left.calls, 0) << "waits for Enter";
    EXPECT_EQ(keySequencePendingEntry(), 1);
    type(std::string(1, kEnter));
    // Names from the index are in lower case, and "averylongscenename.mps" keeps its first 13
    // characters, so the extension is lost.
    EXPECT_STREQ(gMapSceneName, "averylongscen") << "cut to 13 characters";
    EXPECT_EQ(left.calls, 1);
    EXPECT_EQ(keySequencePendingEntry(), -1);

    type(std::string("jarb") + kEnter);
    EXPECT_STREQ(gMapSceneName, "zero.mps") << "Enter without digits jumps with 0";
    EXPECT_EQ(left.calls, 2);

    // The name and the call count stay as the previous jump left them.
    type(std::string("jarb77") + kEnter);  // no script 77
    EXPECT_STREQ(gMapSceneName, "zero.mps");
    EXPECT_EQ(left.calls, 2);

    type(std::string("jarb99999999999999") + kEnter);  // read within 32 bits
    EXPECT_STREQ(gMapSceneName, "last.mps");
    EXPECT_EQ(left.calls, 3);
}

TEST_F(CheatTest, WithoutASceneTheJumpOnlySetsTheName) {
    saveScripts();
    CheatManager::instance();
    type(std::string("jarb401") + kEnter);
    EXPECT_STREQ(gMapSceneName, "ws401.mps");
    Counter left;
    sceneLink(left);
    // Passing null takes the link away, so a scene can detach itself; the jump still sets the name
    // but calls nothing.
    CheatManager::instance()->setSceneLink(nullptr);
    type(std::string("jarb12") + kEnter);
    EXPECT_STREQ(gMapSceneName, "averylongscen");
    EXPECT_EQ(left.calls, 0);
}

TEST_F(CheatTest, NumberWordsAndTheirLimits) {
    CheatManager::instance();
    // The rows build on each other, because each word changes one value and the other keeps what
    // an earlier row gave it: visit stays 3 through the flash rows. Reading stops at the first
    // character that is no digit, so "-7x5" is -7 and "x12" is 0.
    const struct {
        const char* typed;
        // Limited to the 32-bit range alone. The lowest value is written as a subtraction because
        // 2147483648 does not fit in an int.
        int32_t visit;
        // Held between 0 and 100, so 250 gives 100 and -4 gives 0.
        int32_t flash;
    } cases[] = {
        {"fendo3", 3, 0},
        {"brelkanifop20", 3, 20},
        {"brelkanifop250", 3, 100},
        {"brelkanifop-4", 3, 0},
        {"brelkanifop99999999999", 3, 100},
        {"brelkanifop-99999999999", 3, 0},
        {"fendo-7x5", -7, 0},
        {"fendo99999999999", 2147483647, 0},
        {"fendo-99999999999", -2147483647 - 1, 0},
        {"fendox12", 0, 0},
    };
    for (const auto& c : cases) {
        type(std::string(c.typed) + kEnter);
        EXPECT_EQ(dbgTvrVisit(), c.visit) << c.typed;
        EXPECT_EQ(gameWindow->flashTicks, c.flash) << c.typed;
    }
}

TEST_F(CheatTest, DataSetDisplayTogglesAndAmbientWordsSwitchTheAnimations) {
    ScratchPlayer player;
    resourcesInMemory({{"ASEQ", 100, objtest::anim({{objtest::pic(0), objtest::pic(1), objtest::pic(2),
                                                     objtest::kLoop, objtest::kEnd}})}});
    auto* amb = new RAmbientAnim(100, 0, 0, 1, 0, 0);
    QXScriptableObject::setClass(amb, "RAmbientAnim");
    amb->start();
    // Some loop turns are needed before the animation is running, and the halt below would prove
    // nothing on one that had not started.
    turns(5);
    EXPECT_EQ(amb->state, kAnimRunning);
    CheatManager::instance();
    type("quonwerbs");
    EXPECT_EQ(dbgDisplayDataSets(), 1);
    type("quonwerbs");
    EXPECT_EQ(dbgDisplayDataSets(), 0);

    // Pins the place of the switch in the stored player record.
    EXPECT_EQ(offsetof(PlayerRecord, ambientOff), size_t(104));
    type("tolvrix");
    EXPECT_EQ(playerDB->current.ambientOff, 1);
    EXPECT_EQ(RAmbientAnim::frozen, 1);
    EXPECT_EQ(amb->state, kAnimHalted);
    // The halted animation must stay on the entry it had reached, not just change its state;
    // twenty more turns would show a step.
    const auto standing = amb->entryIndex;
    turns(20);
    EXPECT_EQ(amb->entryIndex, standing);
    // Undoes all three effects: the player's setting, the shared freeze and, after some turns, the
    // state of the animation itself.
    type("kestu");
    EXPECT_EQ(playerDB->current.ambientOff, 0);
    EXPECT_EQ(RAmbientAnim::frozen, 0);
    turns(20);
    EXPECT_EQ(amb->state, kAnimRunning);
    delete amb;
}

TEST_F(CheatTest, APlainWordClearsAWaitingNumberWord) {
    ScratchPlayer player;
    CheatManager::instance();
    const int32_t visit = dbgTvrVisit();
    // No Enter follows, so the number word is still waiting when the next word begins.
    type("fendo4");
    EXPECT_EQ(keySequencePendingEntry(), 2);
    type("zuq");
    EXPECT_EQ(keySequencePendingEntry(), -1);
    // Without a waiting word the digit and Enter are ordinary typing.
    type(std::string("4") + kEnter);
    EXPECT_EQ(dbgTvrVisit(), visit) << "the number word no longer acts";
    // One number word can wait at a time, and the later one wins.
    type("fendo1jarb");
    EXPECT_EQ(keySequencePendingEntry(), 1) << "another number word replaces it";
}

TEST_F(CheatTest, TableHoldsThirtyAndFreeEntriesAreTakenAgain) {
    // Installed without the manager, so that none of the thirty places is taken by its eight
    // words.
    installKeySequenceHook();
    Counter hits[31];
    for (int i = 0; i < 31; ++i) {
        const auto link = hits[i].link();
        // The closing "x" keeps the words apart: with plain "w3" and "w30", typing the second
        // would already match the first.
        addKeySequence(&link, ("w" + std::to_string(i) + "x").c_str(), nullptr, i);
    }
    EXPECT_EQ(keySequenceUsedCount(), 30);
    type("w30x");
    EXPECT_EQ(hits[30].calls, 0) << "the 31st registration was ignored";
    type("w29x");
    EXPECT_EQ(hits[29].calls, 1);

    removeKeySequence("w3x");
    // The count stays at 30 with a free place in the middle, so it is not the number of live
    // entries; a loop over the table has to expect entries without a callback.
    EXPECT_EQ(keySequenceUsedCount(), 30);
    type("w3x");
    EXPECT_EQ(hits[3].calls, 0);
    Counter again;
    const auto link = again.link();
    addKeySequence(&link, "longer-than-fifteen", "d", 0);
    // The new word lands in the place that was freed, cut to 15 characters, and typing those 15 is
    // enough to match.
    EXPECT_STREQ(keySequenceTable[3].sequence, "longer-than-fif");
    type("longer-than-fif");
    EXPECT_EQ(again.calls, 1);
    // Null links and texts register nothing.
    removeKeySequence("w4x");
    addKeySequence(nullptr, "nolink", nullptr, 0);
    addKeySequence(&link, nullptr, nullptr, 0);
    // Place 4 was free, and a refused registration must not leave a half-filled entry in it.
    EXPECT_EQ(keySequenceTable[4].callback, nullptr);
}

TEST_F(CheatTest, TheBufferKeepsTheLast65Characters) {
    installKeySequenceHook();
    Counter hit;
    const auto link = hit.link();
    addKeySequence(&link, "abc", nullptr, 0);
    // 66 characters are typed and 65 are kept: 63 dots and "ab".
    type(std::string(64, '.') + "ab");  // the first dot drops out
    EXPECT_EQ(std::string(keySequenceBuffer()).size(), size_t(65));
    EXPECT_EQ(std::string(keySequenceBuffer()).substr(63), "ab");
    type("c");
    // A full buffer still matches, because the comparison looks at the characters typed last.
    EXPECT_EQ(hit.calls, 1);
    EXPECT_EQ(keySequenceBuffer()[0], 0);

    // Other messages do not count as typing.
    platform::Message m;
    // A key-down message with the code of a letter must not add to the buffer, or a key press
    // could be counted twice.
    m.message = platform::kMsgKeyDown;
    m.wParam = 'z';
    setCurrentEvent(m);
    app->afterMessage();
    EXPECT_EQ(keySequenceBuffer()[0], 0);
}

TEST_F(CheatTest, TheHookIsGoneAfterDestroy) {
    ScratchPlayer player;
    CheatManager::instance();
    Counter left;
    sceneLink(left);
    CheatManager::destroy();
    EXPECT_EQ(CheatManager::existing(), nullptr);
    EXPECT_EQ(app->afterMessageLink(), nullptr);
    for (const KeySequenceEntry& e : keySequenceTable) EXPECT_EQ(e.callback, nullptr);
    type("zuq");
    // Called directly, past the removed link, the hook must still find nothing to do in the
    // emptied table.
    keySequenceHook(0);
    EXPECT_EQ(playerDB->current.playerWon, 0);
}

TEST_F(CheatTest, PlumekChoosesAScriptAndKeepsTheCurrentFolder) {
    // The files have to exist, since a chosen path that names nothing is treated as a cancel.
    write("scripts/AVeryLongSceneName.mps", text("wait"));
    write("scripts/b.mps", text("wait"));
    ASSERT_TRUE(platform::setCurrentFolder("D:\\scripts"));
    const std::string before = platform::currentFolder();
    Counter left;
    sceneLink(left);
    platform::dialog::queueFileAnswer(platform::hostPath("D:\\scripts\\AVeryLongSceneName.mps"));
    type("plumek");
    // The jump uses the last part of the path. It is cut to 13 characters like an index name but
    // keeps its letter case.
    EXPECT_STREQ(gMapSceneName, "AVeryLongScen");
    EXPECT_EQ(left.calls, 1);
    // Choosing a file must not move the current folder, because relative names are looked up from
    // there.
    EXPECT_EQ(platform::currentFolder(), before);

    // No answer left: cancelled, nothing changes.
    type("plumek");
    EXPECT_STREQ(gMapSceneName, "AVeryLongScen");
    EXPECT_EQ(left.calls, 1);
    // A folder, or a path that names nothing, is cancelled too.
    platform::dialog::queueFileAnswer(platform::hostPath("D:\\scripts"));
    platform::dialog::queueFileAnswer(platform::hostPath("D:\\scripts") + "/missing.mps");
    // Typed twice to use up both queued answers, the folder and the missing file; neither may
    // reach the scene link.
    type("plumekplumek");
    EXPECT_EQ(left.calls, 1);
    platform::dialog::queueFileAnswer(platform::hostPath("D:\\scripts\\b.mps"));
    type("plumek");
    EXPECT_STREQ(gMapSceneName, "b.mps");
    EXPECT_EQ(left.calls, 2);
}

TEST_F(CheatTest, ChosenPathsAreDriveTablePathsAndLogged) {
    write("a/Hub.mps", text("wait"));
    // Static, so that the lambda can use it without a capture; it therefore keeps its contents
    // between runs and is cleared first.
    static std::vector<std::string> logged;
    logged.clear();
    platform::dialog::setFileLogHook([](const std::string& chosen) { logged.push_back(chosen); });
    platform::dialog::queueFileAnswer(platform::hostPath("D:\\a\\Hub.mps"));
    // The answer goes in as a path of the host system and comes back as a path on the D: drive.
    EXPECT_EQ(chooseScriptFile(), "D:\\a\\Hub.mps");
    // With no answer queued the choice is cancelled, which returns an empty string and is logged
    // as one.
    EXPECT_EQ(chooseScriptFile(), "");
    EXPECT_EQ(logged, (std::vector<std::string>{"D:\\a\\Hub.mps", ""}));
}

// The pattern has to cover the whole name, so "hub.mpsx" fails and "mps" fails for want of the
// dot. "*" may stand for nothing, as in ".mps", while "?" needs exactly one character.
TEST(FilePattern, MatchesWildcardsInAnyCase) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Hub.mps", "*.mps", true},  {"HUB.MPS", "*.mps", true}, {"hub.mpsx", "*.mps", false},
        {"mps", "*.mps", false},     {".mps", "*.mps", true},    {"a.b.mps", "*.mps", true},
        {"ab.mps", "?b.mps", true},  {"b.mps", "?b.mps", false}, {"anything", "*", true},
        {"", "*", true},             {"x", "", false},           {"abc", "a*c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::dialog::matchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

}  // namespace
