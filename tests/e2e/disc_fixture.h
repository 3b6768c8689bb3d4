// The sample disc in a scratch folder of its own for the end-to-end tests:
// the folder, the disc written from the project's scripts (or from a copy
// with another first script), the command line that points the game at it,
// and the files a run leaves there. DiscTest is the same as a fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/playerdb.h"

namespace e2e {

// All bytes of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& p);
// The project's own scripts of the sample disc.
std::filesystem::path sampleScripts();
// A new empty folder below /tmp; empty when none could be made.
std::filesystem::path makeScratchRoot();
// Copies the project's scripts (only `names`, when given) into `to`, made as
// needed; returns `to`.
std::filesystem::path copyScripts(const std::filesystem::path& to, const std::vector<std::string>& names = {});
// The lines of `text`, without their ends.
std::vector<std::string> splitLines(const std::string& text);
// The lines of a run log that are not "sound N" lines.
std::string withoutSoundLines(const std::string& log);
// Headless events that drag a word board of the meadow's puzzle from its
// home to a basket, starting at `at`.
std::string boardDrag(int32_t at, int32_t piece, int32_t basket);
// Headless events that drag from (x0, y0) to (x1, y1): a press at t, four
// moves 50 ms apart, the release.
std::string drag(uint32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A new player's way to stage 1: the sign-in as "ana", the hub's signpost,
// the meadow's puzzle solved (the two orders of its data sets), its prize
// dragged onto the satchel, back to the hub, the number game's sign; stage 1
// from about 24500 on.
std::string newPlayerToStageOne();

// A click at t on number n of stage s's table (cells of 20 from (105, 95),
// the stage's hundred counted from (s - 1) x 100 + 1).
std::string clickOnTableNumber(uint32_t t, int stage, int n);

// One problem of an "M1DS" data set: a op b = c.
struct Problem {
    int a, b, c;
};
// The problems of a data set's text, in order.
std::vector<Problem> problemsOf(const std::string& text);

// Writes `text` as the first script ("WS401.mps") of the scripts in `dir`.
void writeFirstScript(const std::filesystem::path& dir, const std::string& text);
// Writes the sample disc below root/"disc" with the scripts of `scripts`.
bool writeDisc(const std::filesystem::path& root, const std::filesystem::path& scripts, std::string* error);
// The options that point the game at that disc: its settings file (or
// `settings`) and its CD and install drives.
std::vector<std::string> discArgs(const std::filesystem::path& root, const std::string& settings = "");
// `lead`, the disc's options and the run log root/"run.log".
std::vector<std::string> runArgs(const std::filesystem::path& root, std::vector<std::string> lead,
                                 const std::string& settings = "");

// The player record of the first player in a player file (zeros when the
// file is too short), and the same written back into the file; false when
// the file holds no such record.
PlayerRecord firstPlayerRecord(const std::filesystem::path& playerFile);
bool writeFirstPlayerRecord(const std::filesystem::path& playerFile, const PlayerRecord& r);
// The numbers of a run log's "sound N" lines in order, and whether `ids`
// are among them in this order (others between them).
std::vector<int> loggedSoundIds(const std::string& log);
bool heardInOrder(const std::string& log, const std::vector<int>& ids);
// How often the run log has "sound N".
int timesHeard(const std::string& log, int id);

// A first script that loads the dusk scene's group and goes to the sign-in
// at once (the title's background load takes its own time).
inline constexpr const char* kFirstToSignIn =
    "UseResourceGroupFile wscommon.grp\r\nLoadResourceGroup 402\r\nrelay signin.mps\r\n";

class DiscTest : public ::testing::Test {
protected:
    // A scratch root and the headless backend the disc writer draws with.
    void SetUp() override;
    void TearDown() override;

    // The disc from `scripts`, the project's own by default.
    void makeDiscFrom(const std::filesystem::path& scripts = sampleScripts());
    // The disc from a copy of the project's scripts in `dir` with `first` as
    // the first script.
    void makeDiscWithFirst(const std::string& first, const std::filesystem::path& dir);
    void writeEvents(const std::string& text) const;
    std::string eventsFile() const { return (root / "events.txt").string(); }
    std::string runLog() const { return readFile(root / "run.log"); }
    std::string shot(uint32_t t) const { return (root / ("at" + std::to_string(t) + ".png")).string(); }

    // "--headless", the disc's options and the run log in the root.
    std::vector<std::string> headlessArgs(const std::string& settings = "") const;
    // A "--screenshot" at each of `times` into shot(t).
    void addScreenshots(std::vector<std::string>& args, const std::vector<uint32_t>& times) const;
    // Runs the game binary with `args` and `env` until it ends (up to
    // `waitMs`); keeps what it printed in `output`, returns its exit code.
    int runGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, int waitMs = 180000);
    // A headless run of these events until `until` with that seed and a
    // screenshot at each of `times`; the player file lies in playerFile().
    int runEvents(const std::string& events, uint32_t until, const std::vector<uint32_t>& times, uint32_t seed = 7,
                  int waitMs = 180000);
    // The screenshot taken at t as 0xRRGGBB pixels (empty when unreadable).
    std::vector<uint32_t> shotPixels(uint32_t t) const;
    std::filesystem::path playerFile() const { return root / "data" / "brumelos" / "kolvex.dat"; }

    std::filesystem::path root;
    std::string output;
};

}  // namespace e2e
