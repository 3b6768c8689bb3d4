// The equation scene's fixture: a player signed in with a world memory, the
// five stage files ("TVR1-<stage>P.grp": background, table art at (100, 50),
// landings, turned tile, entry group) and "TVR1.grp" with the pieces' art,
// the data sets of stages 2 and 5 and what the play uses:
//   9108, 9109  the two throwers, 20 x 40 at (40, 300) and (80, 300), their
//               throws 9127 and 9161 (p0 special p1 pause p1 end) at the same places
//   9112, 9177  stage 2's flying berry and turning tile
//   9134        stage 2's bridge rise (p0 p1 pause p1 end), 9135 its bridge (p0 p1 pause p2 end)
//   groups 9130, 9140, 9152, 9122 (a short WAVE each)
//   WAVE 9302..9459 (every speech) and the sounds 9120, 9124..9134
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/toolkit_writer.h"
#include "framework/media/qxnfnt.h"
#include "games/equations/equations_fixture.h"
#include "games/equations/tvr1scene.h"
#include "games/equations/tvr1stagestate.h"
#include "platform/files.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"
#include "scenes/scene_fixture.h"
#include "scenes/tool.h"

namespace eqtest {

// Letter 'L' on 12 (base 1), 20 revealed with letter 'E'; problems (8, 2, 6),
// (4, 2, 2), (9, 3, 12).
inline const std::string kSceneSet = "12 L\r\n20 E\r\n.\r\n20\r\n.\r\n8 2 6\r\n4 2 2\r\n9 3 12\r\n.\r\n+-x/\r\n.\r\n";
// Level 2's sets: base 101, the answer 106 first, then (105, 1, 104).
inline const std::string kLevelTwoSet = "112 L\r\n.\r\n130\r\n.\r\n108 2 106\r\n105 1 104\r\n.\r\n+-x/\r\n.\r\n";

class EquationSceneTest : public EquationFixture {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxtvr1sceneXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        oldData_ = old ? old : "";
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        platform::resetFileSystemDefaults();
        EquationFixture::SetUp();
        resetDbgParms();
        playerDB = new PlayerDb;
        playerDB->SetPlayer("Ana");
        worldMem_ = new RWorldMem;
        TVR1Scene::visitedThisRun = 0;
        for (int stage = 1; stage <= 5; ++stage) writeStageFile(stage);
        writeSharedFile(true);
        // The toolkit the play opens, with its count font.
        write("Toolkit.grp", fixgen::groupImage(fixgen::toolkitResources(fixgen::ToolkitArt{})));
        Tool::releaseCountFont();
        write("fonts/font.dll", fixgen::countFontLibrary());
        setFontsFolder("D:\\fonts");
    }
    void TearDown() override {
        scene.reset();
        closeGameLog();
        Tool::releaseCountFont();
        setFontsFolder(nullptr);
        resetDbgParms();
        delete worldMem_;
        delete playerDB;
        playerDB = nullptr;
        EquationFixture::TearDown();
        if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        platform::resetFileSystemDefaults();
        std::filesystem::remove_all(home_);
    }

    // "TVR1-<stage>P.grp": the stage group with background, table art at
    // (100, 50), landings and turned tile; the entry group.
    void writeStageFile(int stage) {
        const TVR1StageArt& art = tvr1stage::artFor(stage - 1);
        auto resources = scenetest::sceneResources(int16_t(art.background), stage, 640, 480);
        auto anim = [](uint8_t colour) { return artOf({pic(0), pic(1), kPause, pic(1), kEnd}, {block(4, 4, colour), block(6, 6, colour)}); };
        resources.push_back({"ASEQ", uint32_t(art.tableArt), artOf({pic(0), kEnd}, {block(209, 209, 20)}, 100, 50)});
        resources.push_back({"ASEQ", uint32_t(art.hitLandingArt), anim(40)});
        resources.push_back({"ASEQ", uint32_t(art.otherOpLandingArt), anim(42)});
        resources.push_back({"ASEQ", uint32_t(art.turnedTileArt), artOf({pic(0), kEnd}, {block(18, 18, 30)})});
        resources.push_back({"ASEQ", uint32_t(tvr1stage::kMissLandingArt), anim(44)});
        const std::vector<GroupResource> entry{{"WAVE", 9300, wave()}};
        char name[32];
        std::snprintf(name, sizeof name, "TVR1-%dP.grp", stage);
        write(name, fixgen::groupImage({GroupResource{"RGrp", uint32_t(art.stageGroup), fixgen::groupImage(resources)},
                                        GroupResource{"RGrp", uint32_t(art.entryGroup), fixgen::groupImage(entry)}}));
    }
    // "TVR1.grp": the pieces' art and the data sets of stages 2 and 5 (every
    // level and visit).
    void writeSharedFile(bool withSets) {
        std::vector<GroupResource> sets = pieceResources();
        if (withSets)
            for (int stage : {2, 5})
                for (int level = 1; level <= 4; ++level)
                    for (int v = 1; v <= 5; ++v) {
                        const std::string& text = level == 2 ? kLevelTwoSet : kSceneSet;
                        sets.push_back({"M1DS", uint32_t(stage * 100 + level * 10 + v), Bytes(text.begin(), text.end())});
                    }
        sets.push_back({"WAVE", 9999, wave()});
        for (const GroupResource& r : playResources()) sets.push_back(r);
        write("TVR1.grp", fixgen::groupImage(sets));
    }

    // The throwers, their throws, stage 2's bridge rise, the play's groups
    // and a short WAVE for every speech.
    static std::vector<GroupResource> playResources() {
        std::vector<GroupResource> r;
        const auto thrower = [](uint8_t colour, int x) {
            return artOf({pic(0), kLoop, kEnd}, {block(20, 40, colour)}, x, 300);
        };
        const auto throwing = [](uint8_t colour, int x) {
            return artOf({pic(0), kSpecial, pic(1), kPause, pic(1), kEnd},
                         {block(20, 40, colour), block(20, 40, uint8_t(colour + 1))}, x, 300);
        };
        r.push_back({"ASEQ", 9108, thrower(110, 40)});
        r.push_back({"ASEQ", 9109, thrower(120, 80)});
        r.push_back({"ASEQ", 9127, throwing(112, 40)});
        r.push_back({"ASEQ", 9161, throwing(122, 80)});
        // Stage 2's flying berry and turning tile.
        r.push_back({"ASEQ", 9112, artOf({pic(0), pic(1), kEnd}, {block(6, 6, 150), block(4, 4, 151)})});
        r.push_back({"ASEQ", 9177, artOf({pic(0), pic(1), kPause, pic(1), kEnd}, {block(18, 18, 32), block(18, 18, 33)})});
        r.push_back({"ASEQ", 9134, artOf({pic(0), pic(1), kPause, pic(1), kEnd}, {block(8, 8, 130), block(8, 8, 131)}, 200, 380)});
        for (uint32_t group : {9130u, 9140u, 9152u, 9122u}) {
            const std::vector<GroupResource> inside{{"WAVE", 9500 + group % 100, wave(200)}};
            r.push_back({"RGrp", group, fixgen::groupImage(inside)});
        }
        // Stage 2's bridge: p0 p1 pause p2 end at (200, 380).
        r.push_back({"ASEQ", 9135,
                     artOf({pic(0), pic(1), kPause, pic(2), kEnd}, {block(40, 4, 140), block(40, 6, 141), block(40, 8, 142)},
                           200, 380)});
        for (uint32_t id = 9302; id <= 9459; ++id) r.push_back({"WAVE", id, wave(200)});
        for (uint32_t id : {9120u, 9124u, 9125u, 9126u, 9127u, 9129u, 9130u, 9133u, 9134u}) r.push_back({"WAVE", id, wave(200)});
        return r;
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
    bool logged(int id) {
        for (int s : loggedSounds())
            if (s == id) return true;
        return false;
    }

    void build(int16_t stage) { scene.reset(new TVR1Scene(stage)); }
    // Clicks through the entry sequence until nothing runs.
    bool skipEntry() {
        return turnsUntil([&] { return scene->interruptAction() && scene->action == nullptr; }, 2000);
    }
    NumberStageBlock& stageBlock(int stageIndex) { return playerDB->current.stages[stageIndex]; }
    std::vector<uint8_t> savedFile() const {
        std::ifstream in(home_ + "/brumelos/kolvex.dat", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }

    std::unique_ptr<TVR1Scene> scene;
    std::string home_;
    std::string logPath_;
    std::string oldData_;
    bool hadData_ = false;
    RWorldMem* worldMem_ = nullptr;
};


}  // namespace eqtest
