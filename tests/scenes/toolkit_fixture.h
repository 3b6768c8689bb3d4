// Set-up of the tool and toolkit tests: the scene fixture with a full-size
// game window, "Toolkit.grp" from the toolkit writer (read in the background,
// or also held in memory by a loaded nested group), font.dll with the count
// font in the fonts folder, an optional signed-in player, mouse drags as the
// window dispatches them, and the art of a toolkit character.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixgen/toolkit_writer.h"
#include "framework/media/qxnfnt.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "runtime/playerdb.h"
#include "scenes/scene_fixture.h"
#include "scenes/tool.h"
#include "scenes/toolkit.h"

namespace scenetest {

class ToolkitFixture : public SceneFixture {
protected:
    static constexpr int32_t kArtX = 60, kArtY = 40;  // the open picture's corner
    // A toolkit character: its body and light animations, 40 x 60 at
    // (kCharX, kCharY), and its hotspot.
    static constexpr int16_t kBody = 700, kLight = 701;
    static constexpr int32_t kCharX = 450, kCharY = 300;
    static constexpr int32_t kSpotL = 430, kSpotT = 280, kSpotR = 510, kSpotB = 380;

    QXRect gameWindowRect() const override { return QXRect{0, 0, 640, 480}; }

    void SetUp() override {
        SceneFixture::SetUp();
        Tool::releaseCountFont();
        write("fonts/font.dll", fixgen::countFontLibrary());
        setFontsFolder("D:\\fonts");
    }
    void TearDown() override {
        delete playerDB;
        playerDB = nullptr;
        platform::ini::setSettingsFile("");
        Tool::releaseCountFont();
        setFontsFolder(nullptr);
        SceneFixture::TearDown();
    }

    // "Toolkit.grp"; with inMemory everything is also in loaded group 1.
    void toolkitFile(bool inMemory = false) {
        fixgen::ToolkitArt art;
        art.x = kArtX;
        art.y = kArtY;
        std::vector<GroupResource> all = fixgen::toolkitResources(art);
        if (inMemory) all.push_back(GroupResource{"RGrp", 1, fixgen::groupImage(fixgen::toolkitResources(art))});
        write("Toolkit.grp", fixgen::groupImage(all));
        if (inMemory) {
            ResourceRegistry::openGroupFile("Toolkit.grp");
            ResourceRegistry::loadGroup(1);
        }
    }

    // A player "Ana" signed in with the given tool counts (saved).
    void signIn(const std::vector<int16_t>& tools = {}) {
        platform::ini::setSettingsFile(host("zebapps.ini"));
        setenv("XDG_DATA_HOME", host("data").c_str(), 1);
        new PlayerDb;
        playerDB->SetPlayer("Ana");
        for (size_t t = 0; t < tools.size() && t < 22; ++t) playerDB->current.numTools[t] = tools[t];
        playerDB->WriteCurPData();
    }
    // Tool count t as the player file holds it (record offset 60 + 2t).
    static int16_t savedCount(int32_t t) {
        const std::vector<uint8_t> image = playerDB->image();
        const size_t at = size_t(kPlayerHeaderSize) + 60 + 2 * size_t(t);
        return int16_t(image[at] | (image[at + 1] << 8));
    }

    // Turns until the toolkit reaches the state (at most 400).
    bool turnsUntilState(Toolkit* k, Toolkit::State s) {
        return turnsUntil([&] { return k->state == s; }, 400);
    }

    static void press(int32_t x, int32_t y) {
        QXPoint p{x, y};
        gameWindow->mouseDown(p);
    }
    static void dragTo(int32_t x, int32_t y) {
        QXPoint p{x, y};
        gameWindow->mouseDrag(p);
    }
    static void release(int32_t x, int32_t y) {
        QXPoint p{x, y};
        gameWindow->mouseUp(p);
    }
    // A press at (x, y), a drag in `steps` equal steps to (tx, ty), a release.
    static void drag(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t steps = 4) {
        press(x, y);
        for (int32_t i = 1; i <= steps; ++i) dragTo(x + (tx - x) * i / steps, y + (ty - y) * i / steps);
        release(tx, ty);
    }

    // A w x h block of colour c at the character's place.
    static Bytes picture(int32_t w, int32_t h, uint8_t c) {
        QXMemCanvas canvas(w, h, 8);
        for (int32_t i = 0; i < canvas.rowBytes * h; ++i) canvas.pixels[i] = c;
        fixgen::AseqSpec s;
        s.cels = {fixgen::celFromCanvas(&canvas, 255)};
        fixgen::AseqSequence seq = fixgen::pictureSequence(1);
        seq.registration = fixgen::regRecord(kCharX, kCharY, 0);
        s.sequences = {seq};
        return fixgen::aseq(s);
    }
    // The character's light: pictures 1 and 2 at its place, played to its
    // end or, `pausing`, to a pause entry before it.
    static Bytes lightAnim(bool pausing = false) {
        fixgen::AseqSpec s;
        for (uint8_t c : {uint8_t(4), uint8_t(5)}) {
            QXMemCanvas canvas(40, 60, 8);
            for (int32_t i = 0; i < canvas.rowBytes * 60; ++i) canvas.pixels[i] = c;
            s.cels.push_back(fixgen::celFromCanvas(&canvas, 255));
        }
        fixgen::AseqSequence seq;
        seq.entries = {{0, 0, 0, 0}, {0, 0, 1, 0}};
        if (pausing) seq.entries.insert(seq.entries.end(), {{0, 0, kAnimPause, 0}, {0, 0, 0, 0}});
        seq.entries.push_back({0, 0, kAnimEnd, 0});
        seq.registration = fixgen::regRecord(kCharX, kCharY, 0);
        s.sequences = {seq};
        return fixgen::aseq(s);
    }

    // Scene 7's resources, 640 x 480, with the character's body and light.
    static std::vector<GroupResource> characterScene(bool pausingLight = false) {
        std::vector<GroupResource> res = sceneResources(7, 1, 640, 480);
        res.push_back({"ASEQ", uint32_t(kBody), picture(40, 60, 3)});
        res.push_back({"ASEQ", uint32_t(kLight), lightAnim(pausingLight)});
        return res;
    }

    // Tools and toolkits among the window's trinkets.
    static int toolsShown() {
        int n = 0;
        for (auto* e = gameWindow->trinkets.head; e; e = e->next)
            if (dynamic_cast<Tool*>(e->item) || dynamic_cast<Toolkit*>(e->item)) ++n;
        return n;
    }

    static bool hasColour(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t colour) {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x)
                if (gameWindow->offscreen->pixels[size_t(y) * size_t(gameWindow->offscreen->rowBytes) + size_t(x)] ==
                    colour)
                    return true;
        return false;
    }
};

// A receiver that answers as told and records its offers.
struct TestReceiver : ToolReceiver {
    int32_t answer = 0;
    std::vector<int32_t> offered;
    QXRect lastRect = QXRect::emptyRect;
    int32_t acceptTool(int32_t toolId, QXRect dropRect) override {
        offered.push_back(toolId);
        lastRect = dropRect;
        return answer;
    }
};

}  // namespace scenetest
