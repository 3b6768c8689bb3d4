/*
 * Builds a sample disc in a scratch folder, runs the game binary against it as a separate process
 * and reads back what the run left there. The free functions make event text, command lines and
 * script copies, and parse logs, data sets and player files; the fixture ties them together around
 * one root folder. A test first makes the disc, then writes the events, builds the arguments and
 * runs the game, and only then reads the log, screenshots or player record. Each of these steps
 * finds the others' files by fixed names below the root.
 */
#include "e2e/disc_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "e2e/process.h"
#include "e2e/stored_png.h"
#include "make-sample-disc/sample_disc.h"
#include "platform/backend.h"

#ifndef BRUMELOS_BIN
#error "BRUMELOS_BIN must name the game binary"
#endif

namespace e2e {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Each kept line gets a newline, even a last line that had none, so results compare with text that
// ends in one.
std::string withoutSoundLines(const std::string& log) {
    std::istringstream in(log);
    std::string out;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("sound ", 0) != 0) out += l + "\n";
    return out;
}

std::string boardDrag(int32_t at, int32_t piece, int32_t basket) {
    // Pieces and baskets count from 1 and stand 140 pixels apart: piece 2 to basket 3 goes from x
    // 370 to 515, by way of 442. The release comes 300 ms after the press, so drags need a wider
    // spacing than that.
    const int32_t fromX = 230 + 140 * (piece - 1), toX = 235 + 140 * (basket - 1);
    std::ostringstream out;
    out << at << " down " << fromX << " 390\n"
        << at + 100 << " move " << (fromX + toX) / 2 << " 300\n"
        << at + 200 << " move " << toX << " 190\n"
        << at + 300 << " up " << toX << " 190\n";
    return out.str();
}

std::string drag(uint32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::string out = std::to_string(t) + " down " + std::to_string(x0) + " " + std::to_string(y0) + "\n";
    // Multiplying before dividing keeps the integer steps even, and step 4 lands exactly on the
    // target, 50 ms before the release there.
    for (int k = 1; k <= 4; ++k)
        out += std::to_string(t + 50 * uint32_t(k)) + " move " + std::to_string(x0 + (x1 - x0) * k / 4) + " " +
               std::to_string(y0 + (y1 - y0) * k / 4) + "\n";
    return out + std::to_string(t + 250) + " up " + std::to_string(x1) + " " + std::to_string(y1) + "\n";
}

std::string newPlayerToStageOne() {
    std::string events = "9500 text ana\n10000 key 13\n12000 click 48 330\n";
    // The first round puts boards 1, 2, 3 into baskets 2, 3, 1, the second into 3, 1, 2. Starts
    // 500 ms apart leave each 300 ms drag finished before the next begins, and the first round
    // ends at 15300, before the second starts at 15600.
    for (int32_t k = 0; k < 3; ++k) events += boardDrag(14000 + 500 * uint32_t(k), k + 1, (k + 1) % 3 + 1);
    for (int32_t k = 0; k < 3; ++k) events += boardDrag(15600 + 500 * uint32_t(k), k + 1, (k + 2) % 3 + 1);
    events += drag(17500, sampledisc::kKeyX + 5, sampledisc::kKeyY + 5, sampledisc::kKitX + 38, sampledisc::kKitY + 28);
    events += "21000 click 90 320\n";
    events += "24000 click " + std::to_string(sampledisc::kNumberSignX + 20) + " " +
              std::to_string(sampledisc::kNumberSignY + 10) + "\n";
    return events;
}

std::string clickOnTableNumber(uint32_t t, int stage, int n) {
    // Zero-based place in a table of ten columns. Number 125 of stage 2 gives 24, so column 4, row
    // 2, and a click at the cell's middle, (195, 145).
    const int k = n - (stage - 1) * 100 - 1;
    return std::to_string(t) + " click " + std::to_string(105 + k % 10 * 20 + 10) + " " +
           std::to_string(95 + k / 10 * 20 + 10) + "\n";
}

// Lines holding a single dot divide the text into parts, and the problems are the third. Carriage
// returns go first, or a dot line with a CRLF end would not match.
std::vector<Problem> problemsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<Problem> out;
    int part = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line == ".") {
            ++part;
            continue;
        }
        if (part != 2) continue;
        std::istringstream words(line);
        Problem p{};
        words >> p.a >> p.b >> p.c;
        out.push_back(p);
    }
    return out;
}

fs::path sampleScripts() {
    return fs::path(BRUMELOS_SOURCE_DIR) / "tools" / "make-sample-disc" / "data";
}

fs::path makeScratchRoot() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qxdiscXXXXXX";
    return mkdtemp(tmpl) ? fs::path(tmpl) : fs::path();
}

// copy_file throws when the target exists, so `to` must not already hold these scripts; a second
// copy in one test needs another folder.
fs::path copyScripts(const fs::path& to, const std::vector<std::string>& names) {
    const fs::path own = sampleScripts();
    fs::create_directories(to);
    if (names.empty()) {
        for (const auto& e : fs::directory_iterator(own)) fs::copy_file(e.path(), to / e.path().filename());
    } else {
        for (const std::string& name : names) fs::copy_file(own / name, to / name);
    }
    return to;
}

void writeFirstScript(const fs::path& dir, const std::string& text) {
    std::ofstream(dir / "WS401.mps", std::ios::trunc | std::ios::binary) << text;
}

bool writeDisc(const fs::path& root, const fs::path& scripts, std::string* error) {
    return sampledisc::writeSampleDisc((root / "disc").string(), scripts.string(), error);
}

std::vector<std::string> discArgs(const fs::path& root, const std::string& settings) {
    return {"--settings", settings.empty() ? (root / "disc" / "zebapps.ini").string() : settings,
            "--drive",    "D=" + (root / "disc" / "cd").string(),
            "--drive",    "E=" + (root / "disc" / "install").string()};
}

std::vector<std::string> runArgs(const fs::path& root, std::vector<std::string> lead, const std::string& settings) {
    // The list from discArgs is a temporary that lives until the loop ends, so its strings can be
    // moved out.
    for (std::string& a : discArgs(root, settings)) lead.push_back(std::move(a));
    lead.push_back("--log");
    lead.push_back((root / "run.log").string());
    return lead;
}

void DiscTest::SetUp() {
    root = makeScratchRoot();
    // A failed assertion leaves only this function. A derived SetUp must check HasFatalFailure
    // before it goes on to make a disc.
    ASSERT_FALSE(root.empty());
    platform::startBackend(platform::BackendKind::Headless);
}

void DiscTest::TearDown() {
    platform::stopBackend();
    if (!root.empty()) fs::remove_all(root);
}

PlayerRecord firstPlayerRecord(const fs::path& playerFile) {
    const std::string file = readFile(playerFile);
    PlayerRecord r{};
    if (file.size() >= size_t(kPlayerHeaderSize + kPlayerRecordSize))
        std::memcpy(&r, file.data() + kPlayerHeaderSize, sizeof r);
    return r;
}

// Reads the whole file and replaces only the first record's bytes, so the header and whatever
// follows the record are written back unchanged.
bool writeFirstPlayerRecord(const fs::path& playerFile, const PlayerRecord& r) {
    std::string file = readFile(playerFile);
    if (file.size() < size_t(kPlayerHeaderSize + kPlayerRecordSize)) return false;
    std::memcpy(file.data() + kPlayerHeaderSize, &r, sizeof r);
    std::ofstream(playerFile, std::ios::binary | std::ios::trunc) << file;
    return true;
}

std::vector<int> loggedSoundIds(const std::string& log) {
    std::vector<int> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("sound ", 0) == 0) out.push_back(std::atoi(line.c_str() + 6));
    return out;
}

bool heardInOrder(const std::string& log, const std::vector<int>& ids) {
    const std::vector<int> all = loggedSoundIds(log);
    auto at = all.begin();
    for (int id : ids) {
        at = std::find(at, all.end(), id);
        if (at == all.end()) return false;
        // Stepping past the match makes a repeated id need its own entry: a log of 5, 7, 5
        // satisfies {5, 5} but not {7, 7}. An empty list is satisfied by any log.
        ++at;
    }
    return true;
}

int timesHeard(const std::string& log, int id) {
    const std::vector<int> all = loggedSoundIds(log);
    return int(std::count(all.begin(), all.end(), id));
}

void DiscTest::makeDiscFrom(const fs::path& scripts) {
    std::string error;
    ASSERT_TRUE(writeDisc(root, scripts, &error)) << error;
}

void DiscTest::makeDiscWithFirst(const std::string& first, const fs::path& dir) {
    // The copy comes first, since it would fail on a first script already there; the new text then
    // replaces the copied one.
    writeFirstScript(copyScripts(dir), first);
    makeDiscFrom(dir);
}

// The temporary stream closes at the end of the statement, so the events are on disk before a game
// can start. Each call replaces the earlier events.
void DiscTest::writeEvents(const std::string& text) const { std::ofstream(root / "events.txt") << text; }

std::vector<std::string> DiscTest::headlessArgs(const std::string& settings) const {
    return runArgs(root, {"--headless"}, settings);
}

void DiscTest::addScreenshots(std::vector<std::string>& args, const std::vector<uint32_t>& times) const {
    for (uint32_t t : times) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(t) + ":" + shot(t));
    }
}

int DiscTest::runGame(const std::vector<std::string>& args, const std::vector<std::string>& env, int waitMs) {
    Process p;
    // Non-fatal checks, because gtest's fatal ones work only in functions that return void. The
    // code starts at -1 so that a run that never delivers one does not look like a normal exit.
    EXPECT_TRUE(p.start(BRUMELOS_BIN, args, env));
    int code = -1;
    EXPECT_TRUE(p.wait(waitMs, &code)) << p.output();
    output = p.output();
    return code;
}

std::vector<uint32_t> DiscTest::shotPixels(uint32_t t) const { return readStoredPngPixels(readFile(shot(t))); }

int DiscTest::runEvents(const std::string& events, uint32_t until, const std::vector<uint32_t>& times, uint32_t seed,
                        int waitMs) {
    writeEvents(events);
    std::vector<std::string> args = headlessArgs();
    args.insert(args.end(),
                {"--until", std::to_string(until), "--seed", std::to_string(seed), "--events", eventsFile()});
    addScreenshots(args, times);
    // The data folder below the root keeps the player file where playerFile() looks. It is not
    // cleared here, so a second run in the same test starts with the players the first one saved.
    return runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()}, waitMs);
}

}  // namespace e2e
