// The word-bridge game played on the sample disc, headless. Every random
// draw answers 0 (--rand), so the visit is 1, the radio character looks at
// every carried tile and each spit gives the hidden tile of the lowest id:
// the test follows the game with that rule and computes its events from
// disc_bridge.h (places, solutions, the pictures' stored places).
//
// The first run signs a new player in, walks from the hub into area 1,
// hears the first-time introduction, takes the area's tool out of the
// toolkit, lays the documented solution (one tile stored in the tray on the
// way, one dropped where it does not fit), hears the completion and leaves
// by the left strip to area 2. The second run goes on with the same player:
// area 5, whose bridge finishes the game with "MV600.smk" and the ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/aseq_writer.h"
#include "make-sample-disc/disc_bridge.h"
#include "make-sample-disc/disc_toolkit.h"
#include "make-sample-disc/sample_disc.h"
#include "runtime/playerdb.h"

namespace {

namespace fs = std::filesystem;
namespace br = sampledisc::bridge;

constexpr const char* kSignIn = "9500 text ana\n10000 key 13\n";
constexpr int32_t kCell = 54;
// Points of the scene's strips that no piece covers.
constexpr int32_t kLeftStripX = 135, kLeftStripY = 185;

std::string at(uint32_t t, const std::string& what) { return std::to_string(t) + " " + what + "\n"; }

// A drag from (x0, y0) to (x1, y1): down, four moves 50 ms apart, up.
std::string drag(uint32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::string out = at(t, "down " + std::to_string(x0) + " " + std::to_string(y0));
    for (int k = 1; k <= 4; ++k)
        out += at(t + 50 * k, "move " + std::to_string(x0 + (x1 - x0) * k / 4) + " " + std::to_string(y0 + (y1 - y0) * k / 4));
    return out + at(t + 250, "up " + std::to_string(x1) + " " + std::to_string(y1));
}

// The game as the test follows it: tiles by id (text order), which are
// hidden, the spit container, the tray, the placed tiles.
struct Game {
    int area = 0;
    std::vector<br::SetTile> tiles;
    br::DataSet set;
    std::set<int> hidden;
    std::optional<int> spat;
    std::map<std::pair<int32_t, int32_t>, std::string> words;  // filled cells and their words
    std::set<int> laid;
    int picks = 0;
    std::string events;
    uint32_t t = 0;

    explicit Game(int areaIndex) : area(areaIndex) {
        tiles = br::tilesInTextOrder(area + 1, 1, 1);
        set = br::dataSet(area + 1, 1, 1);
        for (int i = 0; i < int(tiles.size()); ++i) hidden.insert(i);
        const br::Layout& l = br::layout(area);
        fill({0, l.startRow, false}, set.start);
        fill({l.columns() - 2, l.finishRow, false}, set.finish);
    }
    const br::Layout& layout() const { return br::layout(area); }
    static std::pair<int32_t, int32_t> second(const br::Place& p) {
        return p.vertical ? std::make_pair(p.column, p.row + 1) : std::make_pair(p.column + 1, p.row);
    }
    void fill(const br::Place& p, const br::SetTile& tile) {
        words[{p.column, p.row}] = tile.word1;
        words[second(p)] = tile.word2;
    }
    // The Vuk spits the hidden tile of the lowest id when the container is empty.
    void spit() {
        if (spat || hidden.empty()) return;
        spat = *hidden.begin();
        hidden.erase(hidden.begin());
    }
    bool match(const std::string& a, const std::string& b) const {
        for (const auto& c : set.categories)
            if (std::count(c.begin(), c.end(), a) && std::count(c.begin(), c.end(), b)) return true;
        return false;
    }
    // Whether a tile laid on the place would touch a word it does not match.
    bool clashes(const br::SetTile& tile, const br::Place& p) const {
        const std::pair<int32_t, int32_t> cells[2] = {{p.column, p.row}, second(p)};
        const std::string mine[2] = {tile.word1, tile.word2};
        for (int k = 0; k < 2; ++k)
            for (const auto& d : {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1), std::make_pair(0, -1)}) {
                const std::pair<int32_t, int32_t> n{cells[k].first + d.first, cells[k].second + d.second};
                if (n == cells[1 - k]) continue;
                const auto w = words.find(n);
                if (w != words.end() && !match(mine[k], w->second)) return true;
            }
        return false;
    }
    bool isFree(const br::Place& p) const { return !words.count({p.column, p.row}) && !words.count(second(p)); }
    // Screen points: a tile's centre in the spit spot, on a place (its first
    // cell's centre), in the tray's first lying or standing place.
    static std::pair<int32_t, int32_t> spitCentre(bool vertical) {
        return vertical ? std::make_pair(39 + br::kTileH / 2, 95 + br::kTileW / 2)
                        : std::make_pair(12 + br::kTileW / 2, 122 + br::kTileH / 2);
    }
    std::pair<int32_t, int32_t> placeCentre(const br::Place& p) const {
        return {layout().originX + kCell * p.column + kCell / 2, layout().originY + kCell * p.row + kCell / 2};
    }
    static std::pair<int32_t, int32_t> trayCentre(bool vertical) {
        return vertical ? std::make_pair(14 + br::kTileH / 2, 207 + 3 * kCell + br::kTileW / 2)
                        : std::make_pair(14 + br::kTileW / 2, 207 + br::kTileH / 2);
    }
    void move(std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to, uint32_t wait = 5000) {
        events += drag(t, from.first, from.second, to.first, to.second);
        ++picks;
        t += wait;
    }
    int toLay() const {
        int n = 0;
        for (const br::SetTile& s : tiles) n += !s.spare;
        return n;
    }
};

class BridgeGameRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscFrom();
    }
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        std::string zeros = "0";
        for (int k = 1; k < 6000; ++k) zeros += ",0";
        args.insert(args.end(), {"--until", std::to_string(until), "--seed", "5", "--rand", zeros, "--answer", "146=1",
                                 "--answer", "alert=2", "--events", eventsFile()});
        addScreenshots(args, times);
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()}, 240000);
        log = runLog();
        return code;
    }
    PlayerRecord record() const { return e2e::firstPlayerRecord(root / "data" / "brumelos" / "kolvex.dat"); }
    std::vector<uint32_t> pixels(uint32_t t) const {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px = e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
        if (w != 640 || h != 480) px.clear();
        return px;
    }
    static uint32_t rgb(int area, uint8_t index) { return e2e::expectedSceneRgb(br::palette(area), {index})[0]; }
    // The cel's opaque pixels, with its top left at (x, y), that the
    // screenshot shows in another colour ("bad/opaque", the first one
    // named); entries 0 to 9 and 246 to 255 are the display's fixed colours
    // and not compared.
    std::string diff(const std::vector<uint32_t>& px, int area, const fixgen::Bytes& cel, int32_t x, int32_t y) const {
        fixgen::CelImage image;
        if (px.empty() || !fixgen::decodeCelSimple(cel, image)) return "no picture";
        int bad = 0, opaque = 0;
        std::string first;
        for (int32_t r = 0; r < image.height; ++r)
            for (int32_t c = 0; c < image.width; ++c) {
                const int v = image.pixels[size_t(r) * size_t(image.width) + size_t(c)];
                if (v < 10 || v > 245 || x + c < 0 || y + r < 0 || x + c >= 640 || y + r >= 480) continue;
                ++opaque;
                const uint32_t got = px[size_t(y + r) * 640 + size_t(x + c)];
                if (got == rgb(area, uint8_t(v))) continue;
                if (!bad++) {
                    char b[96];
                    std::snprintf(b, sizeof b, ", first at %d,%d: %06x for index %d", c, r, got, v);
                    first = b;
                }
            }
        return opaque ? std::to_string(bad) + "/" + std::to_string(opaque) + first : "no pixel";
    }
    bool shows(const std::vector<uint32_t>& px, int area, const fixgen::Bytes& cel, int32_t x, int32_t y) const {
        return diff(px, area, cel, x, y).rfind("0/", 0) == 0;
    }
    int heard(int n) const { return e2e::timesHeard(log, n); }

    // Lays the area's solution from time t on: the first spat tile goes into
    // the tray (and back out when it belongs to the bridge), spares go into
    // the tray, one tile is dropped once where it does not fit, every other
    // tile on its place. Returns the time the last tile went down.
    static uint32_t laySolution(Game& g, bool& mismatched) {
        g.spit();  // the pending explanations' spit
        bool trayed = false;
        uint32_t last = g.t;
        for (int guard = 0; guard < 40 && int(g.laid.size()) < g.toLay(); ++guard) {
            if (!g.spat) return 0;
            const int id = *g.spat;
            const br::SetTile& tile = g.tiles[size_t(id)];
            const auto from = Game::spitCentre(tile.vertical);
            if (!trayed || tile.spare) {
                g.move(from, Game::trayCentre(tile.vertical));
                g.spat.reset();
                g.spit();  // the tray's spit
                if (!trayed && !tile.spare) {
                    g.move(Game::trayCentre(tile.vertical), g.placeCentre(tile.place));
                    g.fill(tile.place, tile);
                    g.laid.insert(id);
                    last = g.t - 5000;
                }
                trayed = true;
                continue;
            }
            if (!mismatched) {
                for (const br::Place& p : br::places(g.layout()))
                    if (p.vertical == tile.vertical && g.isFree(p) && g.clashes(tile, p) &&
                        !(p.column == tile.place.column && p.row == tile.place.row)) {
                        g.move(from, g.placeCentre(p));
                        g.spat.reset();
                        g.hidden.insert(id);
                        g.spit();  // the mismatch's spit
                        mismatched = true;
                        break;
                    }
                if (mismatched) continue;
            }
            last = g.t;
            g.move(from, g.placeCentre(tile.place));
            g.fill(tile.place, tile);
            g.laid.insert(id);
            g.spat.reset();
            if (int(g.laid.size()) < g.toLay()) g.spit();  // the placement's spit
        }
        return int(g.laid.size()) == g.toLay() ? last : 0;
    }

    std::string log;
};

TEST_F(BridgeGameRunTest, ANewPlayerBuildsTheFirstBridgeAndTheLastOneFinishesTheGame) {
    // ---- area 1 ----------------------------------------------------------------------
    const std::string sign = "click " + std::to_string(br::kSignX + br::kSignW / 2) + " " +
                             std::to_string(br::kSignY + br::kSignH / 2);
    Game g(0);
    g.events = kSignIn + at(14000, sign);
    // The toolkit stands open after the introduction: tool 10 in the first
    // slot of the word tools' pouch, dragged onto the gap.
    const fixgen::ToolkitArt kit = sampledisc::discToolkitArt();
    const uint32_t toolDrop = 27000;
    g.events += drag(toolDrop - 250, kit.x + 58 + 10, kit.y + 38 + 10, 360, 300);
    g.t = 38000;
    bool mismatched = false;
    const uint32_t lastDrop = laySolution(g, mismatched);
    ASSERT_GT(lastDrop, 0u) << "the solution could not be followed";
    ASSERT_TRUE(mismatched);
    ASSERT_LE(g.picks, 14) << "one supply";
    // A carried tile: the radio character turns its head after it (the
    // drag's third move, 150 ms after the down).
    const uint32_t carried = 38000 + 175;
    // A click on the Vuk while the completion plays cuts nothing.
    const uint32_t sealing = lastDrop + 250 + 1200;
    g.events += at(sealing, "click " + std::to_string(br::kVukX + br::kVukW / 2) + " " + std::to_string(br::kVukY + 90));
    const uint32_t leave = lastDrop + 14000;
    g.events += at(leave, "click " + std::to_string(kLeftStripX) + " " + std::to_string(kLeftStripY));
    std::vector<uint32_t> times{toolDrop - 400, carried, leave - 500, leave + 3000};
    for (uint32_t s = toolDrop + 200; s < toolDrop + 4000; s += 100) times.push_back(s);
    ASSERT_EQ(run(g.events, leave + 3500, times), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;

    // The first-time introduction, the tool block with the tool at hand.
    EXPECT_TRUE(e2e::heardInOrder(log, {15118, 15151, 15119, 15152, 15066, 15067, 15068, 15069, 15153, 15154, 15120,
                                        15121})) << log;
    EXPECT_EQ(heard(14978), 1) << "the greeting's fanfare";
    // The tool taken, the supply full (its first picture), then the
    // explanations with the first spit.
    EXPECT_TRUE(e2e::heardInOrder(log, {14980, 15125, 15070, 15072, 15073, 15074, 15075, 15076, 15158, 15126, 15052,
                                        15077})) << log;
    // The supply: hidden while empty, then its first picture (14 tiles, the
    // top one in the area's stone colour).
    {
        const int32_t x = br::kSupplyX + 20, y = br::kSupplyY + 11;
        const std::vector<uint32_t> before = pixels(toolDrop - 400), after = pixels(toolDrop + 3900);
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        EXPECT_NE(before[size_t(y) * 640 + size_t(x)], rgb(0, br::kEndStone));
        EXPECT_EQ(after[size_t(y) * 640 + size_t(x)], rgb(0, br::kEndStone));
    }
    // The Vuk spitting: one of the screenshots shows a tile on its flight.
    bool spitting = false;
    for (uint32_t s = toolDrop + 200; s < toolDrop + 4000 && !spitting; s += 100) {
        const std::vector<uint32_t> px = pixels(s);
        for (int k = 0; k < 4 && !spitting; ++k) {
            const bool vertical = g.tiles[0].vertical;
            const int32_t w = vertical ? br::kTileH : br::kTileW, h = vertical ? br::kTileW : br::kTileH;
            const int32_t toX = vertical ? 39 : 12, toY = vertical ? 95 : 122;
            const int32_t fromX = br::kVukX + br::kMouthX - w / 4, fromY = br::kVukY + br::kMouthY;
            const int32_t cw = std::max(8, w * (k + 1) / 5), ch = std::max(8, h * (k + 1) / 5);
            spitting = shows(px, 0, br::tileFace(cw, ch, br::kTileFace, vertical), fromX + (toX - fromX) * k / 4,
                             fromY + (toY - fromY) * k / 4);
        }
    }
    EXPECT_TRUE(spitting) << "no screenshot shows the spat tile in flight";
    // A carried tile with the radio character's head turned after it.
    {
        const br::SetTile& first = g.tiles[0];
        const auto from = Game::spitCentre(first.vertical);
        const auto to = Game::trayCentre(first.vertical);
        const int32_t cx = from.first + (to.first - from.first) * 3 / 4, cy = from.second + (to.second - from.second) * 3 / 4;
        const int32_t eyeX = br::kRadioChar.x + 23, eyeY = br::kRadioChar.y + 21;
        const int32_t angle = int32_t(std::atan2(double(eyeY - cy), double(cx - eyeX)) * 180.0 / M_PI);
        int32_t best = 0;
        for (int32_t k = 0; k < 7; ++k)
            if (std::abs(std::clamp(angle, 0, 90) - 15 * k) < std::abs(std::clamp(angle, 0, 90) - 15 * best)) best = k;
        br::CompanionPose pose;
        pose.look = best * 15;
        const std::vector<uint32_t> px = pixels(carried);
        EXPECT_TRUE(shows(px, 0, br::companionCel(br::kRadioChar, pose), br::kRadioChar.x, br::kRadioChar.y))
            << "angle " << angle << ": " << diff(px, 0, br::companionCel(br::kRadioChar, pose), br::kRadioChar.x, br::kRadioChar.y);
        br::CompanionPose level;
        level.look = best == 0 ? 90 : 0;
        EXPECT_FALSE(shows(px, 0, br::companionCel(br::kRadioChar, level), br::kRadioChar.x, br::kRadioChar.y));
    }
    // The first three fitting tiles of the program run get their speeches,
    // the later ones only the spit.
    EXPECT_TRUE(e2e::heardInOrder(log, {15113, 15253, 15254, 15114, 15255, 15256, 15257})) << log;
    EXPECT_EQ(heard(15113), 1);
    EXPECT_EQ(heard(15257), 1);
    // One tile stored in the tray, one that did not fit.
    EXPECT_GE(heard(14984), 1) << "stored in the tray";
    EXPECT_GE(heard(15084), 1) << "the mismatch";
    // The completion: the fitting sound, the speech, the seal with its
    // sound, the pair, the after-seal line, the animation's sound and the
    // farewell.
    EXPECT_TRUE(e2e::heardInOrder(log, {14983, 15200, 14985, 15202, 15203, 14991, 15207})) << log;
    EXPECT_EQ(heard(15107), 0) << "the click during the completion is not answered";
    // The sealed bridge: planks on every slot cell below the sparks.
    {
        const std::vector<uint32_t> px = pixels(leave - 500);
        ASSERT_FALSE(px.empty());
        const br::Layout& l = br::layout(0);
        int checked = 0;
        for (int32_t r = 0; r < int32_t(l.rows.size()); ++r)
            for (int32_t c = 0; c < l.columns(); ++c) {
                const int32_t x = l.originX + kCell * c + 10, y = l.originY + kCell * r + 6;
                if (l.at(c, r) == '.' || y < 170) continue;
                EXPECT_EQ(px[size_t(y) * 640 + size_t(x)], rgb(0, br::kPlank)) << c << " " << r;
                ++checked;
            }
        EXPECT_GT(checked, 4);
    }
    // The left strip goes forward: area 2's sky.
    {
        const std::vector<uint32_t> px = pixels(leave + 3000);
        ASSERT_FALSE(px.empty());
        EXPECT_EQ(px[5 * 640 + 320], rgb(1, br::kSkyFirst));
    }
    // The saved block: in progress, sealed, solved, only the end mark, the
    // supply left and the tool given.
    const PlayerRecord r = record();
    EXPECT_EQ(int32_t(r.tvr3Visited), 1);
    EXPECT_EQ(int32_t(r.tvr3Visit), 1);
    const BridgeAreaBlock& b = r.bridgeAreas[0];
    EXPECT_EQ(int32_t(b.TVR3BridgeInProgress), 1);
    EXPECT_EQ(int32_t(b.TVR3BridgeSealed), 1);
    EXPECT_EQ(int32_t(b.everSolved), 1);
    EXPECT_EQ(int32_t(b.started), 1);
    EXPECT_EQ(int32_t(b.bridge[0].column), -1);
    EXPECT_EQ(int32_t(b.bridge[0].row), -1);
    EXPECT_EQ(int32_t(b.tileSupply), 14 - g.picks);
    EXPECT_EQ(int32_t(r.playerWon), 0);
    EXPECT_EQ(int(r.numTools[10]), 0) << "tool 10 used up";

    // ---- area 5, with the same player ---------------------------------------------------
    const auto numbers = sampledisc::discScriptNumbers(e2e::sampleScripts().string());
    ASSERT_TRUE(numbers.count("TVR3-5.mps"));
    Game last(4);
    last.events = std::string(kSignIn) + at(16000, "text jarb" + std::to_string(numbers.at("TVR3-5.mps"))) +
                  at(16500, "key 13");
    // The new area's introduction ends with the toolkit open: tool 14 in
    // the pouch's fifth slot.
    last.events += drag(34000, kit.x + 194 + 10, kit.y + 38 + 10, 360, 300);
    last.t = 44000;
    bool lastMismatched = true;  // no mismatch needed here
    const uint32_t lastAreaDrop = laySolution(last, lastMismatched);
    ASSERT_GT(lastAreaDrop, 0u);
    ASSERT_LE(last.picks, 14);
    ASSERT_EQ(run(last.events, lastAreaDrop + 25000, {lastAreaDrop + 24000}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_TRUE(e2e::heardInOrder(log, {15159, 15051, 15059, 15128, 15060, 15061, 15087})) << log;
    EXPECT_TRUE(e2e::heardInOrder(log, {14983, 15146, 14989, 15202})) << log;
    const size_t movie = log.find("movie MV600.smk");
    ASSERT_NE(movie, std::string::npos) << log;
    EXPECT_NE(log.find("sound 14100", movie), std::string::npos) << "the ending's tune after the movie\n" << log;
    const PlayerRecord won = record();
    EXPECT_EQ(int32_t(won.playerWon), 1);
    EXPECT_EQ(int32_t(won.bridgeAreas[4].TVR3BridgeSealed), 1);
}

}  // namespace
