// The sample disc's game in one headless run, as a new player plays it:
// from the disc's first script with a seed, no cheat, no tester key and no
// prepared player file. The events come from the layouts and solutions the
// disc's headers document: the sign-in, the meadow's puzzle whose prize is
// stage 1's tool, the five equation stages with the far bank's tools
// between them, the figure-parts puzzle won (its key half, tool 15), the
// hub's star sign to the shape-stones puzzle won (the other half, tool 16),
// the hub's padlock sign to the lock scene: both halves placed, the key
// joined and dropped on the lock, the opening movie on to the word bridge.
//
// The data sets a player gets hang on the visits the game draws on the way;
// a run up to each draw reads it from the player file, and the whole run,
// the same up to there, follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/title_picture.h"
#include "fixgen/aseq_writer.h"
#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2play.h"
#include "games/beetles/tvr2shared.h"
#include "make-sample-disc/disc_actions.h"
#include "make-sample-disc/disc_beetles.h"
#include "make-sample-disc/disc_equation_scene.h"
#include "make-sample-disc/disc_equations.h"
#include "make-sample-disc/disc_figure_parts.h"
#include "make-sample-disc/disc_lock.h"
#include "make-sample-disc/disc_shape_stones.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_toolkit.h"
#include "make-sample-disc/sample_disc.h"
#include "runtime/playerdb.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"

namespace {

namespace eq = sampledisc::equations;
namespace es = sampledisc::equationscene;
namespace fp = sampledisc::figureparts;
namespace lk = sampledisc::lock;
namespace ss = sampledisc::shapestones;
namespace bt = sampledisc::beetles;

constexpr uint32_t kSeed = 11;

// The pieces a clue data set's answer names, as indices into `keywords`, in
// answer order.
std::vector<int> clueAnswer(const std::string& text, const std::vector<std::string>& keywords) {
    std::istringstream in(text);
    std::vector<int> out;
    int part = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == ".") {
            if (++part == 2) break;
            continue;
        }
        if (part != 1) continue;
        for (size_t i = 0; i < keywords.size(); ++i)
            if (line == keywords[i]) out.push_back(int(i));
    }
    return out;
}

std::string click(uint32_t t, int32_t x, int32_t y) {
    return std::to_string(t) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The events of a whole run, built scene by scene; `t` is the time the
// next scene's first event may come, `shots` the screenshots' times.
struct SceneShot {
    uint32_t t;
    std::string scene;
    std::vector<uint32_t> art;  // the picture the generator drew, as RGB
};
struct Plan {
    std::string events;
    std::vector<SceneShot> shots;
    uint32_t t = 0;
    std::vector<uint32_t> times() const {
        std::vector<uint32_t> out;
        for (const SceneShot& s : shots) out.push_back(s.t);
        return out;
    }
};

// A full-screen cel of the games' palette as the screen shows it.
std::vector<uint32_t> artRgb(const fixgen::Bytes& cel) {
    fixgen::CelImage image;
    if (!fixgen::decodeCelSimple(cel, image)) return {};
    std::vector<uint8_t> px;
    for (int v : image.pixels) px.push_back(uint8_t(v < 0 ? 0 : v));
    return e2e::expectedSceneRgb(eq::palette(), px);
}

// Stage s (1 to 5) entered at plan.t: its tool (tool s - 1) dragged from the
// toolkit the empty branch opens onto the meadow, each answer, the standing
// bridge; stages 1 to 4 lead to the far bank, where stage s + 1's tool is
// stored and "SEGUIR" leads on.
void playStage(Plan& plan, int stage, int variant) {
    const fixgen::ToolkitArt kit = sampledisc::discToolkitArt();
    const struct {
        int32_t x, y;
    } slots[5] = {{58, 36}, {150, 36}, {104, 76}, {58, 116}, {150, 116}};
    const int32_t slotX = kit.x + slots[stage - 1].x + 12, slotY = kit.y + slots[stage - 1].y + 10;
    uint32_t t = plan.t + (stage == 1 ? 26000 : 20000);
    plan.shots.push_back({plan.t + 4000, "stage " + std::to_string(stage), {}});
    plan.events += e2e::drag(t, slotX, slotY, 300, 400);
    t += 6000;
    for (const e2e::Problem& p : e2e::problemsOf(eq::dataSetText(stage, 1, variant))) {
        plan.events += e2e::clickOnTableNumber(t, stage, p.c);
        t += 8500;
    }
    t += 7000;
    plan.events += click(t, 200, 200);
    t += 9000;
    if (stage < 5) {
        plan.shots.push_back({t - 500, "far bank", e2e::expectedSceneRgb(eq::palette(), es::bankPixels())});
        plan.events += e2e::drag(t, es::kBankToolX + 5, es::kBankToolY + 5, es::kBankKitX + 38, es::kBankKitY + 28);
        t += 3000;
        plan.events += click(t, (es::kBankOnSign.left + es::kBankOnSign.right) / 2, es::kBankOnSign.bottom - 10);
        t += 5000;
    }
    plan.t = t;
}

// The figure-parts puzzle entered at plan.t: the answer of data set `visit`,
// then its treasure (tool 15) dragged onto the toolkit character; the movie
// leads to the hub.
void playFigureParts(Plan& plan, int visit) {
    uint32_t t = plan.t + 6000;
    plan.shots.push_back({t - 500, "figure parts", artRgb(fp::backgroundCel())});
    const std::vector<std::string> parts{"eye", "chin", "spear", "knee", "foot", "nose", "ear"};
    for (int part : clueAnswer(fp::kDataSets[size_t(visit - 1)], parts)) {
        const fp::PartPlace& p = fp::kParts[part];
        plan.events += click(t, p.x + p.w / 2, p.y + p.h / 2);
        t += 1500;
    }
    t += 5000;
    plan.events += e2e::drag(t, fp::kTreasureX + fp::kTreasureW / 2, fp::kTreasureY + fp::kTreasureH / 2,
                            fp::kToolkitX + 20, 380);
    plan.t = t + 9000;
}

// Beetle area `area` (0 to 4) entered at plan.t (the hub's beetle sign, or
// the stairs of the area before): its tool (tool area + 5, which the hub
// gave) out of the toolkit the tool offer opens; the beetles dealt.
void dealBeetles(Plan& plan, int area) {
    const fixgen::ToolkitArt kit = sampledisc::discToolkitArt();
    const struct {
        int32_t x, y;
    } slots[5] = {{58, 34}, {166, 34}, {112, 65}, {58, 96}, {166, 96}};
    uint32_t t = plan.t + 13000;
    plan.events += e2e::drag(t, kit.x + slots[area].x + fixgen::kToolArtW / 2, kit.y + slots[area].y + fixgen::kToolArtH / 2,
                             575, 250);
    plan.t = t + 9000;
}

// The beetles of a dealt area at plan.t: beetle k (at waiting place
// places[k]) onto the bottom of flower k's path and up it a cell a click;
// the stairs come down and the top strip climbs out.
void walkBeetles(Plan& plan, int area, const std::vector<int>& places) {
    const TVR2Geometry& g = tvr2Geometry(area);
    auto middle = [&](std::pair<int, int> cell) {
        return std::pair<int32_t, int32_t>{g.left + tvr2::kPitchX * cell.first + tvr2::kTileW / 2,
                                           g.top + tvr2::kPitchY * cell.second + tvr2::kTileH / 2};
    };
    uint32_t t = plan.t;
    for (int f = 0; f < bt::kFlowerCount[area]; ++f) {
        const std::vector<std::pair<int, int>> path = bt::flowerPath(area, bt::kFlowerColumns[area][f]);
        const auto [bx, by] = middle(path[0]);
        const int32_t wx = tvr2play::waitingRowX(int32_t(places.size()), places[size_t(f)]) + bt::kBeetleW / 2;
        plan.events += e2e::drag(t, wx, bt::kWaitingTop + bt::kBeetleH / 2, bx, by);
        t += 3000;
        for (size_t k = 1; k < path.size(); ++k, t += 1500) {
            const auto [x, y] = middle(path[k]);
            plan.events += click(t, x, y);
        }
        t += 5000;
    }
    t += 7000;
    plan.shots.push_back({t - 500, "beetle area " + std::to_string(area + 1) + ", stairs down", {}});
    plan.events += click(t, 150, 55);
    plan.t = t + 3000;
}

// The shape-stones puzzle at plan.t, up the stairs of beetle area 5: the
// stones in the answer of data set `visit`, the treasure (tool 16) from the
// drained pool onto the toolkit character; the movie leads to the hub.
void playShapeStones(Plan& plan, int visit) {
    uint32_t t = plan.t + 8000;
    plan.shots.push_back({t - 200, "shape stones", artRgb(ss::backgroundCel())});
    const std::vector<std::string> stones{"star", "triangle", "square", "trapezoid", "octagon"};
    for (int stone : clueAnswer(ss::kDataSets[size_t(visit - 1)], stones)) {
        const ss::StonePlace& p = ss::kStones[stone];
        plan.events += click(t, p.x + ss::kStoneSide / 2, p.y + ss::kStoneSide / 2);
        t += 1500;
    }
    t += 4500;
    plan.events += e2e::drag(t, ss::kTreasureX + ss::kTreasureW / 2, ss::kTreasureY + ss::kTreasureH / 2,
                             ss::kToolkitX + 20, 380);
    plan.t = t + 10000;
}

// The lock scene from the hub at plan.t: the padlock sign, the toolkit, each
// half the player holds dragged into the scene; with both, the joined key
// onto the lock, whose movie leads to the word bridge.
void openLock(Plan& plan, const std::vector<int>& tools) {
    const fixgen::ToolkitArt kit = sampledisc::discToolkitArt();
    uint32_t t = plan.t;
    plan.events += click(t, sampledisc::kLockSignX + sampledisc::kLockSignW / 2, sampledisc::kLockSignY + 10);
    t += 4500;
    plan.shots.push_back({t - 200, "lock", artRgb(lk::backgroundCel())});
    plan.events += click(t, 250, 455);
    t += 2500;
    for (int tool : tools) {
        // Tool 16 lies over the right part of tool 15.
        const int32_t x = kit.x + (tool == 15 ? 120 + 5 : 136 + 20), y = kit.y + 64 + 10;
        plan.events += e2e::drag(t, x, y, 150, 320);
        t += 6500;
    }
    if (tools.size() == 2) {
        plan.shots.push_back({t - 500, "lock, the key joined", artRgb(lk::backgroundCel())});
        plan.events += e2e::drag(t, lk::kKeyGripX, lk::kKeyGripY, lk::kKeyGripX + 230, lk::kKeyGripY);
        t += 6000;
    }
    plan.t = t;
}

class WholeGameRunTest : public e2e::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        if (!HasFatalFailure()) makeDiscFrom();
    }
    int run(const Plan& r, uint32_t until) {
        const int code = runEvents(r.events, until, r.times(), kSeed, 900000);
        log = runLog();
        return code;
    }
    PlayerRecord record() const { return e2e::firstPlayerRecord(playerFile()); }

    std::string log;
};

TEST_F(WholeGameRunTest, ANewPlayerPlaysTheDiscThrough) {
    // Up to stage 1 and back: the visit the equation game drew.
    Plan look;
    look.events = e2e::newPlayerToStageOne() + "30000 click 585 450\n";
    ASSERT_EQ(run(look, 34000), 3) << output;
    const PlayerRecord drawn = record();
    ASSERT_STREQ(drawn.name, "Ana");
    ASSERT_GE(int(drawn.tvr1Visit), 1);
    ASSERT_LE(int(drawn.tvr1Visit), 5);
    const int visit = drawn.tvr1Visit;

    // Through the equation stages and the figure-parts puzzle to the hub.
    Plan game;
    game.events = e2e::newPlayerToStageOne();
    game.shots.push_back({23500, "hub", e2e::expectedDuskRgb()});
    game.t = 24500;
    for (int stage = 1; stage <= 5; ++stage) playStage(game, stage, (visit - 1) % 5 + 1);
    playFigureParts(game, visit);

    // The hub's beetle sign, the five areas: after each deal a run up to
    // there reads the visit the beetle game drew and where the deal put each
    // beetle; area 5's stairs lead to the shape-stones puzzle, paired with
    // the beetle game's visit.
    game.events += click(game.t, sampledisc::kBeetleSignX + 24, sampledisc::kBeetleSignY + 12);
    int beetleVisit = 0;
    for (int area = 0; area < 5; ++area) {
        dealBeetles(game, area);
        std::filesystem::remove_all(root / "data");
        ASSERT_EQ(run(game, game.t), 3) << output;
        const PlayerRecord dealt = record();
        if (area == 0) beetleVisit = dealt.tvr2Visit;
        ASSERT_GE(beetleVisit, 1) << log;
        ASSERT_LE(beetleVisit, 5);
        std::vector<int> places;
        for (int k = 0; k < bt::beetlesDealt(area, beetleVisit); ++k) places.push_back(dealt.beetleAreas[area].order[k]);
        walkBeetles(game, area, places);
    }
    std::filesystem::remove_all(root / "data");
    playShapeStones(game, beetleVisit);
    openLock(game, {15, 16});
    ASSERT_EQ(run(game, game.t + 4000), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    for (const char* movie : {"MVInt01.smk", "MVInt02.smk", "MVInt03.smk", "MVInt04.smk", "MVKY1.smk", "MVKY2.smk",
                              "MVKY3x.smk", "MV501a.smk", "MVInt05.smk", "MVInt06.smk", "MVInt07.smk",
                              "MVInt08.smk"})
        EXPECT_NE(log.find(std::string("movie ") + movie + "\n"), std::string::npos) << movie << "\n" << log;

    // Each scene as the generator drew it: most of the screen is its
    // picture (characters, ambient life and the clue box stand over some);
    // a stage shows its table in the stage's tint.
    for (const SceneShot& shot : game.shots) {
        const std::vector<uint32_t> px = shotPixels(shot.t);
        ASSERT_EQ(px.size(), 640u * 480u) << shot.scene << " at " << shot.t;
        if (shot.scene.rfind("beetle area ", 0) == 0) {
            // The lowered stairs: the ladder's rails reach down below the top.
            const int area = shot.scene[12] - '1';
            const uint32_t rail = e2e::expectedSceneRgb(bt::palette(area), {bt::kWoodDark})[0];
            EXPECT_EQ(px[size_t((52 + 30) * 640 + bt::kStairsX + 3)], rail) << shot.scene << " at " << shot.t;
            continue;
        }
        if (shot.art.empty()) {
            const int stage = shot.scene.back() - '0';
            const uint32_t tint = e2e::expectedSceneRgb(eq::palette(), {eq::kStageTint[stage - 1]})[0];
            int n = 0;
            for (int32_t y = eq::kTableY; y < eq::kTableY + eq::kTableSide; ++y)
                for (int32_t x = eq::kTableX; x < eq::kTableX + eq::kTableSide; ++x) n += px[size_t(y) * 640 + size_t(x)] == tint;
            EXPECT_GT(n, 10000) << shot.scene << " at " << shot.t;
            continue;
        }
        size_t same = 0;
        for (size_t i = 0; i < px.size(); ++i) same += px[i] == shot.art[i];
        EXPECT_GT(same, px.size() * 8 / 10) << shot.scene << " at " << shot.t;
    }

    const PlayerRecord after = record();
    // The played areas' blocks: every stage and beetle area solved once, their
    // progress cleared by the clue puzzles' wins; the tools: each stage's and
    // area's used, the beetle tools handed out again by the hub once the
    // shape-stones win had the beetle areas played anew.
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(int(after.stages[s].everSolved), 1) << "stage " << s + 1;
        EXPECT_EQ(int(after.stages[s].bridgeUp), 0) << "stage " << s + 1;
        EXPECT_EQ(int(after.numTools[s]), 0) << "tool " << s;
        EXPECT_EQ(after.beetleAreas[s].armsDown, 0) << "beetle area " << s + 1;
        EXPECT_EQ(int(after.numTools[s + 5]), 1) << "tool " << s + 5;
    }
    EXPECT_EQ(int(after.ky1Wins), 1);
    EXPECT_EQ(int(after.ky2Wins), 1);
    for (int area = 0; area < 5; ++area) EXPECT_EQ(after.beetleAreas[area].everSolved, 1) << "beetle area " << area + 1;
    EXPECT_EQ(int(after.tvr1Visit), 0) << "drawn anew after the figure-parts win";
    EXPECT_EQ(int(after.tvr2Visit), 0) << "drawn anew after the shape-stones win";
    EXPECT_EQ(int(after.numTools[15]), 0) << "the halves placed";
    EXPECT_EQ(int(after.numTools[16]), 0);
    EXPECT_EQ(after.ky3KeysPlaced, 1);
    EXPECT_EQ(after.ky3KeyHalf[0], 1);
    EXPECT_EQ(after.ky3KeyHalf[1], 1);
    EXPECT_EQ(int(after.scriptInts[102]), 1) << "the figure parts visited";
    EXPECT_EQ(int(after.scriptInts[105]), 1) << "the lock visited";

    // The same seed and events again: the same player file.
    const std::string file = e2e::readFile(playerFile());
    ASSERT_FALSE(file.empty());
    std::filesystem::remove_all(root / "data");
    ASSERT_EQ(run(game, game.t + 4000), 3) << output;
    EXPECT_TRUE(e2e::readFile(playerFile()) == file) << "a second run with the same seed";
}

}  // namespace

TEST_F(WholeGameRunTest, TheTestersWayReachesTheSameEnding) {
    // Signed in, the Gizmark's map with the testers' "o", the lock's icon;
    // from the lock scene the typed jump to the ending's script.
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(28, x, y);
    ASSERT_STREQ(MapLocationTable[28].script, "KY3.mps");
    const int slot = sampledisc::menuSlot(kGizmarkMap);
    const std::string ending =
        std::to_string(sampledisc::discScriptNumbers(e2e::sampleScripts().string()).at("Ending.mps"));
    Plan testers;
    testers.events = "9500 text ana\n10000 key 13\n" +
                     click(14000, sampledisc::kGizmarkCharX + 20, sampledisc::kGizmarkCharY + 20) +
                     click(14600, 190 + (slot % 3) * 90 + 35, 130 + (slot / 3) * 55 + 18) + "15100 key 79\n" +
                     click(15400, x + 18, y + 14) + "22000 text jarb" + ending + "\n22200 key 13\n";
    testers.shots.push_back({21500, "lock", artRgb(lk::backgroundCel())});
    ASSERT_EQ(run(testers, 40000), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // The lock scene's first introduction, then the ending's tune.
    const std::vector<int> heard = e2e::loggedSoundIds(log);
    const std::vector<int> introduction{17510, 17511, 17512};
    const auto intro = std::search(heard.begin(), heard.end(), introduction.begin(), introduction.end());
    ASSERT_NE(intro, heard.end()) << log;
    EXPECT_TRUE(std::any_of(intro, heard.end(), [](int id) { return id >= 14100 && id <= 14102; })) << log;
    const std::vector<uint32_t> px = shotPixels(21500);
    ASSERT_EQ(px.size(), 640u * 480u);
    size_t same = 0;
    for (size_t i = 0; i < px.size(); ++i) same += px[i] == testers.shots[0].art[i];
    EXPECT_GT(same, px.size() * 8 / 10) << "the lock scene";
    // The lock scene saved its visit on the way out.
    EXPECT_EQ(record().ky3KeysPlaced, 1);
}
