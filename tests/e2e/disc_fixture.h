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
// Headless events that drag from (x0, y0) to (x1, y1) in five steps,
// starting at t.
std::string drag(uint32_t t, int x0, int y0, int x1, int y1);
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

    std::filesystem::path root;
    std::string output;
};

}  // namespace e2e
