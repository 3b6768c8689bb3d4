// The beetle scene's fixture: a player signed in with a world memory and
// the toolkit, "TVR2-<n>P.grp" for the five areas (group 13400 + area with
// the background and palette 13406 + area) and "TVR2.grp" with the pieces'
// art of every art set, the three characters, the scene's animations and
// groups, a short WAVE for every speech and sound, and the data sets:
//   every area, level and visit: beetles "red 3", "blue 2" (visit 3 at level
//   3: "green 4", "gold 1"), message "Muito bem"; visit 5 at level 3: four;
//   visit 4 at level 4: three ("red 3", "blue 2", "gold 5"), at level 2: one
//   13413, 13414, 13416  characters, 20 x 30 at (40, 420), (590, 380), (500, 420)
//   13419/13427, 13418/13426, 13795   their heads (and arms) at the same places
//   13430-13432, 13479-13484          their named actions: p0 p1 pause p1 end
//   13478, 13782                      spit picture and solved picture: the same
//   groups 13441-13445, 13450, 13460, 13470, each with one short WAVE
// Tests set the board's cells directly (tiles->cell) to lay out a path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actions/test_actions.h"
#include "fixgen/toolkit_writer.h"
#include "framework/media/qxnfnt.h"
#include "games/beetles/beetles_fixture.h"
#include "games/beetles/tvr2beetle.h"
#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2scene.h"
#include "games/beetles/tvr2tiles.h"
#include "platform/files.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"
#include "scenes/scene_fixture.h"
#include "scenes/tool.h"

namespace beetletest {

inline std::string crlfLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

inline std::string sceneSet(int level, int visit) {
    if (level == 3 && visit == 5)
        return crlfLines({"beetles", "green 4", "gold 1", "purple 5", "blue 3", "message \"Muito bem\""});
    if (level == 4 && visit == 4) return crlfLines({"beetles", "red 3", "blue 2", "gold 5", "message \"Muito bem\""});
    if (level == 2 && visit == 4) return crlfLines({"beetles", "purple 1", "message \"Muito bem\""});
    if (level == 3 && visit == 3) return crlfLines({"beetles", "green 4", "gold 1", "message \"Muito bem\""});
    return crlfLines({"beetles", "red 3", "blue 2", "message \"Muito bem\""});
}

// A saved game written by hand: every open cell a green 2 (face down or
// up), red 3 waiting in place 0 and blue 2 in place 1 (order 1, 0), no
// previous cell, level 1, inProgress set.
inline BeetleAreaBlock savedBlock(int area, bool faceDown) {
    BeetleAreaBlock b;
    std::memset(&b, 0, sizeof b);
    const std::vector<TVR2Cell> board = tvr2EmptyBoard(area);
    for (size_t i = 0; i < board.size(); ++i) {
        TVR2Cell c = board[i];
        if (c.number != TVR2Cell::kHole) c = TVR2Cell{1, 1, faceDown ? 1 : 0};
        b.board[i] = tvr2CellByte(c);
    }
    b.wallInProgress = 1;
    b.beetles[0] = {-1, -1, 2, 2};
    b.beetles[1] = {-1, -1, 1, 3};
    for (int i = 2; i < 5; ++i) b.beetles[i] = {-2, -2, 0, 0};
    b.order[0] = 1;
    b.order[1] = 0;
    b.previousColumn = b.previousRow = -1;
    b.puzzleLevel = 1;
    return b;
}

class BeetleSceneTest : public BeetleFixture {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxtvr2sceneXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        oldData_ = old ? old : "";
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        platform::resetFileSystemDefaults();
        BeetleFixture::SetUp();
        resetDbgParms();
        platform::clearQueuedRandom();
        playerDB = new PlayerDb;
        playerDB->SetPlayer("Ana");
        worldMem_ = new RWorldMem;
        TVR2Scene::resetRunFlags();
        for (int area = 0; area < 5; ++area) writeAreaFile(area);
        write("TVR2.grp", fixgen::groupImage(sharedResources()));
        write("Toolkit.grp", fixgen::groupImage(fixgen::toolkitResources(fixgen::ToolkitArt{})));
        Tool::releaseCountFont();
        write("fonts/font.dll", fixgen::countFontLibrary());
        setFontsFolder("D:\\fonts");
        app->running = 1;
    }
    void TearDown() override {
        scene.reset();
        closeGameLog();
        Tool::releaseCountFont();
        setFontsFolder(nullptr);
        resetDbgParms();
        platform::clearQueuedRandom();
        delete worldMem_;
        delete playerDB;
        playerDB = nullptr;
        BeetleFixture::TearDown();
        if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        platform::resetFileSystemDefaults();
        std::filesystem::remove_all(home_);
    }

    void writeAreaFile(int area) {
        const auto background = scenetest::sceneResources(int16_t(13406 + area), area + 1, 640, 480);
        char name[32];
        std::snprintf(name, sizeof name, "TVR2-%dP.grp", area + 1);
        write(name, fixgen::groupImage({GroupResource{"RGrp", uint32_t(13400 + area), fixgen::groupImage(background)}}));
    }

    static Bytes figure(uint8_t colour, int x, int y) {
        return oneShot({solidCelOf(20, 30, colour), solidCelOf(20, 30, uint8_t(colour + 1))}, {}, x, y);
    }

    static std::vector<GroupResource> sharedResources() {
        std::vector<GroupResource> out = boardResources();
        for (const GroupResource& r : pieceResources()) out.push_back(r);
        // The beetles of the other art sets.
        const AseqEntry special{0, 0, -500, 0};
        for (int s = 1; s < 6; ++s)
            for (int n = 0; n < 5; ++n) {
                const auto b = [s, n](int base) { return uint32_t(base + 5 * s + n); };
                out.push_back({"ASEQ", b(13485), oneShot({solidCelOf(12, 10, 65), solidCelOf(13, 11, 61), solidCelOf(14, 12, 65)})});
                for (int base : {13448, 13635, 13665})
                    out.push_back({"ASEQ", b(base), oneShot({solidCelOf(14, 12, 61), solidCelOf(14, 12, 67), solidCelOf(14, 12, 65)})});
                for (int base : {13515, 13545, 13575, 13605, 13739}) {
                    fixgen::AseqSpec layout;
                    layout.frameRate = 10;
                    fixgen::AseqSequence seq;
                    seq.entries = {pic(0), pic(1), special, pic(2), pic(3), kPause, pic(4), kEnd};
                    layout.sequences.push_back(seq);
                    for (int i = 0; i < 5; ++i) layout.cels.push_back(solidCelOf(14, 12, uint8_t(61 + i)));
                    out.push_back({"ASEQ", b(base), fixgen::aseq(layout)});
                }
            }
        for (int id = 13728; id <= 13737; ++id) out.push_back({"ASEQ", uint32_t(id), figure(70, 100 + 30 * (id - 13728), 60)});
        for (int id : {13769, 13770, 13771, 13411, 13412}) out.push_back({"ASEQ", uint32_t(id), figure(80, 20, 20)});
        const struct {
            int id, x, y;
        } figures[] = {{13413, 40, 420}, {13419, 40, 420}, {13427, 40, 420}, {13414, 590, 380}, {13418, 590, 380},
                       {13426, 590, 380}, {13416, 500, 420}, {13795, 500, 420}};
        for (const auto& f : figures) out.push_back({"ASEQ", uint32_t(f.id), figure(90, f.x, f.y)});
        for (int id : {13430, 13431, 13432, 13479, 13480, 13481, 13482, 13483, 13484, 13478, 13782, 13433, 13434,
                       13435, 13805})
            out.push_back({"ASEQ", uint32_t(id), figure(100, 300, 300)});
        for (int group : {13441, 13442, 13443, 13444, 13445, 13450, 13460, 13470})
            out.push_back({"RGrp", uint32_t(group), fixgen::groupImage({{"WAVE", uint32_t(19000 + group % 1000), wave(200)}})});
        for (int id = 13500; id <= 13729; ++id) out.push_back({"WAVE", uint32_t(id), wave(200)});
        for (int id = 13410; id <= 13451; ++id) {
            bool listed = false;
            for (const GroupResource& r : out) listed = listed || (r.type == "WAVE" && r.number == uint32_t(id));
            if (!listed) out.push_back({"WAVE", uint32_t(id), wave(200)});
        }
        for (int area = 0; area < 5; ++area)
            for (int level = 1; level <= 4; ++level)
                for (int visit = 1; visit <= 5; ++visit) {
                    const std::string text = sceneSet(level, visit);
                    out.push_back({"M2DS", uint32_t((area + 1) * 100 + level * 10 + visit), Bytes(text.begin(), text.end())});
                }
        return out;
    }

    // "sound N" lines of the run log from here on.
    void startLog() {
        logPath_ = home_ + "/run.log";
        openGameLog(logPath_);
    }
    std::vector<int> loggedSounds() {
        std::vector<int> out;
        std::ifstream in(logPath_);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("sound ", 0) == 0) out.push_back(std::atoi(line.c_str() + 6));
        return out;
    }
    // The logged speeches (13500 to 13729) only.
    std::vector<int> speeches() {
        std::vector<int> out;
        for (int s : loggedSounds())
            if (s >= 13500 && s <= 13729) out.push_back(s);
        return out;
    }
    std::string logText() {
        std::ifstream in(logPath_);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    // The scene of area number n, with a visit chosen for the record.
    void build(int16_t n, int visit = 1) {
        if (visit) playerDB->current.tvr2Visit = int16_t(visit);
        scene.reset(new TVR2Scene(n));
    }
    // Turns until nothing runs (the cascade and the introduction).
    bool settle(int limit = 3000) {
        return turnsUntil([&] { return scene->action == nullptr; }, limit);
    }
    // Cuts every interruptible flow short until nothing runs.
    bool skip() {
        return turnsUntil([&] { return scene->interruptAction() && scene->action == nullptr; }, 3000);
    }
    BeetleAreaBlock& areaBlock(int area) { return playerDB->current.beetleAreas[area]; }
    TVR2Cell& cellAt(int c, int r) { return scene->tiles->cell(c, r); }
    void setCell(int c, int r, int colour, int number, int flipped = 0) {
        TVR2Cell& cell = cellAt(c, r);
        cell.colour = int8_t(colour);
        cell.number = int8_t(number);
        cell.flipped = flipped;
    }
    // Deals through the tool as the toolkit would, then lets the spit end.
    void deal() {
        ASSERT_EQ(scene->acceptTool(scene->area + 5, QXRect{600, 0, 610, 10}), 1);
        ASSERT_TRUE(settle());
    }
    std::vector<uint8_t> savedFile() const {
        std::ifstream in(home_ + "/brumelos/kolvex.dat", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }

    std::unique_ptr<TVR2Scene> scene;
    std::string home_;
    std::string logPath_;
    std::string oldData_;
    bool hadData_ = false;
    RWorldMem* worldMem_ = nullptr;
};

}  // namespace beetletest
