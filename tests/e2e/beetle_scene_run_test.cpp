// The beetle-path scene on the sample disc, headless: a new player signs
// in, takes the hub's beetle sign to area 1, hears the introduction and the
// tool offer, drags the beetle tool out of the toolkit, drags a beetle onto
// the bottom of the flower's path and clicks it up to the flower; the
// stairs come down, the top strip climbs out through the first
// intermission movie to area 2, and the area's block is saved; from area 2
// the way back down leads to area 1 solved, where the characters return. While
// practising, the map's beetle icon and its stage menu lead to an area
// whose practice-map button leads back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/disc_fixture.h"
#include "e2e/stored_png.h"
#include "e2e/title_picture.h"
#include "fixgen/toolkit_writer.h"
#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2shared.h"
#include "make-sample-disc/disc_actions.h"
#include "make-sample-disc/disc_beetles.h"
#include "make-sample-disc/disc_gizmark.h"
#include "make-sample-disc/disc_practice.h"
#include "make-sample-disc/disc_toolkit.h"
#include "scenes/gizmark.h"
#include "scenes/map.h"

namespace {

namespace disc = sampledisc::beetles;
namespace fs = std::filesystem;

using e2e::drag;

std::string click(uint32_t t, int x, int y) {
    return std::to_string(t) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The middle of cell (c, r) of area 1.
std::pair<int, int> cellMiddle(int c, int r) {
    const TVR2Geometry& g = tvr2Geometry(0);
    return {g.left + tvr2::kPitchX * c + tvr2::kTileW / 2, g.top + tvr2::kPitchY * r + tvr2::kTileH / 2};
}

class BeetleSceneRunTest : public e2e::DiscTest {
protected:
    int run(const std::string& events, uint32_t until, const std::vector<uint32_t>& times) {
        writeEvents(events);
        std::vector<std::string> args = headlessArgs();
        args.insert(args.end(), {"--until", std::to_string(until), "--seed", "5", "--answer", "146=1", "--answer",
                                 "alert=2", "--events", eventsFile()});
        addScreenshots(args, times);
        const int code = runGame(args, {"XDG_DATA_HOME=" + (root / "data").string()}, 180000);
        log = runLog();
        return code;
    }
    std::vector<uint32_t> pixels(uint32_t t) const {
        int32_t w = 0, h = 0;
        return e2e::readStoredPngPixels(e2e::readFile(shot(t)), w, h);
    }
    static uint32_t rgb(uint8_t index, int area = 0) {
        return e2e::expectedSceneRgb(disc::palette(area), {index})[0];
    }
    PlayerRecord record() const { return e2e::firstPlayerRecord(root / "data" / "brumelos" / "kolvex.dat"); }
    size_t soundAt(int id, size_t from = 0) const { return log.find("sound " + std::to_string(id) + "\n", from); }

    std::string log;
};

TEST_F(BeetleSceneRunTest, ANewPlayerPlaysAreaOneToItsStairsAndClimbsOut) {
    makeDiscFrom();
    const std::vector<std::pair<int, int>> path = disc::flowerPath(0, disc::kFlowerColumns[0][0]);
    ASSERT_GE(path.size(), 12u);
    ASSERT_EQ(path.back().second, 0);
    // Sign-in, the hub's beetle sign, area 1: its cascade, introduction and
    // tool offer; the tool out of the open toolkit onto the meadow.
    std::string events = "9500 text ana\n10000 key 13\n" +
                         click(14000, sampledisc::kBeetleSignX + 24, sampledisc::kBeetleSignY + 12);
    const fixgen::ToolkitArt kit = sampledisc::discToolkitArt();
    events += drag(27000, kit.x + 58 + fixgen::kToolArtW / 2, kit.y + 34 + fixgen::kToolArtH / 2, 575, 250);
    // The waiting beetle of place 0 onto the path's bottom cell, then a
    // click on each next cell of the path.
    const uint32_t entry = 36000, step = 1500;
    const auto [bottomX, bottomY] = cellMiddle(path[0].first, path[0].second);
    events += drag(entry, disc::kWaitingX[0] + disc::kBeetleW / 2, disc::kWaitingTop + disc::kBeetleH / 2, bottomX,
                   bottomY);
    uint32_t t = entry + 3000;
    uint32_t midWalk = 0;
    size_t midWalkStep = 0;
    for (size_t k = 1; k < path.size(); ++k, t += step) {
        const auto [x, y] = cellMiddle(path[k].first, path[k].second);
        events += click(t, x, y);
        if (!midWalk && path[k].first == path[k - 1].first) {
            midWalk = t + 250;
            midWalkStep = k;
        }
    }
    const uint32_t stairsDown = t + 12000, climb = stairsDown + 1000;
    events += click(climb, 150, 55);  // the top strip, beside the clouds and the Plindo
    // From area 2 the bottom strip leads back down: area 1 comes back solved,
    // its characters return.
    const uint32_t down = climb + 16000, returned = down + 9000, until = returned + 1000;
    events += click(down, 150, 470);
    ASSERT_NE(midWalk, 0u);
    ASSERT_EQ(run(events, until, {20000, midWalk, stairsDown, returned}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    EXPECT_EQ(output.find("QXTTFont"), std::string::npos) << output;

    // The introduction, the tool offer (the hub gave the tool), the deal
    // and the rule; the first grab of area 1; the flower eaten, the stairs,
    // the win's sparkles with their sound, the solved speech; the climb-out's
    // movie, then area 2.
    EXPECT_TRUE(e2e::heardInOrder(log, {13500, 13544, 13566, 13567, 13568, 13569, 13501, 13502, 13545, 13546}))
        << log;
    EXPECT_TRUE(e2e::heardInOrder(log, {13546, 13418, 13550, 13551, 13610})) << log;
    EXPECT_TRUE(e2e::heardInOrder(log, {13610, 13654, 13438, 13661, 13704, 13699})) << log;
    const size_t movie = log.find("movie MVInt01.smk\n");
    ASSERT_NE(movie, std::string::npos) << log;
    const size_t areaTwo = soundAt(13709, movie);
    EXPECT_NE(areaTwo, std::string::npos) << "area 2's short introduction\n" << log;
    EXPECT_NE(soundAt(13445, areaTwo), std::string::npos) << "the characters' return to area 1\n" << log;
    EXPECT_EQ(log.find("movie MVInt02.smk\n"), std::string::npos) << log;

    const PlayerRecord r = record();
    ASSERT_STREQ(r.name, "Ana");
    EXPECT_EQ(r.tvr2Introduced, 1);
    const BeetleAreaBlock& b = r.beetleAreas[0];
    EXPECT_EQ(b.armsDown, 1);
    EXPECT_EQ(b.everSolved, 1);
    EXPECT_EQ(b.wallInProgress, 1);
    EXPECT_EQ(int(b.puzzleLevel), 1);
    EXPECT_EQ(int(r.numTools[5]), 0) << "the tool was dealt";
    for (int tool = 6; tool <= 9; ++tool) EXPECT_EQ(int(r.numTools[tool]), 1) << tool;
    EXPECT_EQ(int(r.intermissionCount), 1);

    // The board after the cascade: the path's tiles in the beetles' colour.
    ASSERT_GE(r.tvr2Visit, 1);
    const int colour = r.tvr2Visit % 5;
    const uint8_t* remap = tvr2::colourRemap(colour);
    const TVR2Geometry& g = tvr2Geometry(0);
    const std::vector<uint32_t> board = pixels(20000);
    ASSERT_EQ(board.size(), 640u * 480u);
    for (const auto& [c, row] : path) {
        const int x = g.left + tvr2::kPitchX * c + 3, y = g.top + tvr2::kPitchY * row + 3;
        EXPECT_EQ(board[size_t(y * 640 + x)], rgb(remap[1])) << c << "," << row;
    }
    // A beetle mid-walk: its body in the gap between the two cells.
    const std::vector<uint32_t> walking = pixels(midWalk);
    ASSERT_EQ(walking.size(), 640u * 480u);
    const int column = path[midWalkStep].first, gapTop = g.top + tvr2::kPitchY * path[midWalkStep - 1].second - 4;
    int body = 0;
    for (int y = gapTop; y < gapTop + 4; ++y)
        for (int x = g.left + tvr2::kPitchX * column; x < g.left + tvr2::kPitchX * column + tvr2::kTileW; ++x)
            body += walking[size_t(y * 640 + x)] == rgb(remap[3]) || walking[size_t(y * 640 + x)] == rgb(remap[5]);
    EXPECT_GT(body, 0) << "the beetle between rows " << path[midWalkStep].second << " and "
                       << path[midWalkStep - 1].second;
    // The lowered stairs: the ladder's rails reach down below the top.
    const std::vector<uint32_t> lowered = pixels(stairsDown);
    ASSERT_EQ(lowered.size(), 640u * 480u);
    const size_t rail = size_t((52 + 30) * 640 + disc::kStairsX + 3);
    EXPECT_EQ(lowered[rail], rgb(disc::kWoodDark));
    EXPECT_NE(board[rail], rgb(disc::kWoodDark)) << "rolled up at first";
    // Back in area 1: the stairs still down, the toolkit character back in
    // its place (its shirt), the Gizmark character too.
    const std::vector<uint32_t> back = pixels(returned);
    ASSERT_EQ(back.size(), 640u * 480u);
    EXPECT_EQ(back[rail], rgb(disc::kWoodDark));
    EXPECT_EQ(back[size_t((disc::kToolkitBox.y + 60) * 640 + disc::kToolkitBox.x + 24)], rgb(disc::kToolkitShirt));
    EXPECT_EQ(back[size_t((disc::kGizmarkBox.y + 39) * 640 + disc::kGizmarkBox.x + 40)], rgb(disc::kGizmarkFur))
        << "the Gizmark character, the last to return";
}

TEST_F(BeetleSceneRunTest, TheRadioBringsTheHelpSpeakersWhileTheToolWaits) {
    makeDiscFrom();
    const std::string events = "9500 text ana\n10000 key 13\n" +
                               click(14000, sampledisc::kBeetleSignX + 24, sampledisc::kBeetleSignY + 12) +
                               click(27000, 614, 410);
    ASSERT_EQ(run(events, 40000, {25000, 30500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // The tool offered (phase 1): the help's first answer, by speaker B.
    EXPECT_TRUE(e2e::heardInOrder(log, {13545, 13546, 10321, 13727, 13728, 10323})) << log;
    // The speakers show in the colours of their slots.
    const std::vector<uint32_t> before = pixels(25000), during = pixels(30500);
    ASSERT_EQ(during.size(), 640u * 480u);
    ASSERT_EQ(before.size(), 640u * 480u);
    int shown = 0;
    for (int y = 330; y < 420; ++y)
        for (int x = 470; x < 600; ++x)
            shown += during[size_t(y * 640 + x)] != before[size_t(y * 640 + x)] &&
                     (during[size_t(y * 640 + x)] == rgb(22) || during[size_t(y * 640 + x)] == rgb(26));
    EXPECT_GT(shown, 1000) << log;
}

TEST_F(BeetleSceneRunTest, TheMapsBeetleIconLeadsToTheAreaAfterTheSolvedOnes) {
    makeDiscWithFirst("players= PData\r\nplay players SetPlayer 'Ana'\r\nrelay 'Hub.mps'\r\n", root / "scripts");
    ASSERT_EQ(run("", 3000, {}), 3) << output;
    const fs::path file = root / "data" / "brumelos" / "kolvex.dat";
    ASSERT_EQ(std::string(MapLocationTable[23].script), "TVR2-1.mps");
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(23, x, y);
    const int slot = sampledisc::menuSlot(kGizmarkMap);
    const std::string events =
        click(5000, sampledisc::kGizmarkCharX + 20, sampledisc::kGizmarkCharY + 20) +
        click(5600, 190 + (slot % 3) * 90 + 35, 130 + (slot / 3) * 55 + 18) + click(6500, x + 18, y + 14);
    // Area 1 solved: the icon opens area 2 (the greeting of areas 2 and 3);
    // none solved: area 1.
    for (const bool solved : {true, false}) {
        PlayerRecord start = e2e::firstPlayerRecord(file);
        start.scriptInts[103] = 1;  // the beetle game was visited
        start.tvr2Introduced = 1;
        start.beetleAreas[0] = BeetleAreaBlock{};
        start.beetleAreas[0].armsDown = solved ? 1 : 0;
        start.beetleAreas[0].everSolved = solved ? 1 : 0;
        ASSERT_TRUE(e2e::writeFirstPlayerRecord(file, start));
        ASSERT_EQ(run(events, 16000, {}), 3) << output;
        EXPECT_EQ(log.find("script error"), std::string::npos) << log;
        EXPECT_NE(soundAt(solved ? 13583 : 13566), std::string::npos) << solved << "\n" << log;
        EXPECT_EQ(soundAt(solved ? 13566 : 13583), std::string::npos) << solved << "\n" << log;
    }
}

TEST_F(BeetleSceneRunTest, WhilePractisingTheMapsBeetleIconLeadsToAnAreaAndItsButtonBack) {
    makeDiscFrom();
    int32_t x = 0, y = 0;
    sampledisc::mapIconPlace(23, x, y);
    const std::string toArea = "9500 text ana\n10000 key 13\n14000 click 600 30\n17000 click 570 440\n20000 click " +
                               std::to_string(x + 10) + " " + std::to_string(y + 10) + "\n21500 click " +
                               std::to_string(sampledisc::practiceStageX(2) + 5) + " " +
                               std::to_string(sampledisc::kPracticeStageY + 5) + "\n" + click(36000, 30, 25);
    ASSERT_EQ(run(toArea, 42000, {19500, 35000, 41500}), 3) << output;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
    // Area 3's short first introduction (no greeting lines) and the offer.
    EXPECT_TRUE(e2e::heardInOrder(log, {13586, 13506, 13502, 13545, 13546})) << log;
    EXPECT_EQ(soundAt(13500), std::string::npos) << log;
    const std::vector<uint32_t> area = pixels(35000);
    ASSERT_EQ(area.size(), 640u * 480u);
    EXPECT_EQ(area[size_t(36 * 640 + 250)], rgb(disc::kBody, 2)) << "the Plindo of area 3";
    const std::vector<uint32_t> map = pixels(19500), after = pixels(41500);
    ASSERT_EQ(after.size(), 640u * 480u);
    EXPECT_EQ(after[size_t(240 * 640 + 320)], map[size_t(240 * 640 + 320)]) << "the practice map again";
    EXPECT_EQ(record().beetleAreas[2].wallInProgress, 0) << "practice saves nothing";
}

}  // namespace
