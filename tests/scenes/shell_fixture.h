// Set-up of the Gizmark and panel tests: the scene fixture with a 640 x 480
// game window, a player database in a scratch folder with one signed-in
// player, world memory, every picture and sound of the Gizmark and its
// panels in the group files they open, mouse input through the window
// layer and the run log's "sound N" lines.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/objtext.h"
#include "objects/rpbutton.h"
#include "platform/files.h"
#include "platform/win.h"
#include "runtime/alerts.h"
#include "runtime/playerdb.h"
#include "runtime/worldmem.h"
#include "scenes/map.h"
#include "scenes/scene_fixture.h"

namespace shelltest {

using fixgen::AseqEntry;
using fixgen::Bytes;
using fixgen::GroupResource;
namespace hl = platform::headless;

// Cel of w x h in one colour.
inline Bytes block(int w, int h, uint8_t colour) {
    Bytes rows;
    for (int y = 0; y < h; ++y)
        for (int left = w; left > 0; left -= 200) {
            rows.push_back(0xFF);
            rows.push_back(colour);
            rows.push_back(uint8_t(std::min(left, 200)));
        }
    return fixgen::cel(int16_t(w), int16_t(h), rows);
}

// n pictures of w x h at the stored position (x, y); with pauses, a pause
// entry follows every picture and the sequence loops.
inline Bytes pictures(int n, int x, int y, int w, int h, bool pauses) {
    fixgen::AseqSpec layout;
    layout.frameRate = 20;
    fixgen::AseqSequence seq;
    for (int i = 0; i < n; ++i) {
        seq.entries.push_back({0, 0, int16_t(i), 0});
        if (pauses) seq.entries.push_back({0, 0, kAnimPause, 0});
    }
    if (pauses) seq.entries.push_back({0, 0, kAnimLoop, 0});
    seq.entries.push_back({0, 0, kAnimEnd, 0});
    seq.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(seq);
    for (int i = 0; i < n; ++i) layout.cels.push_back(block(w, h, uint8_t(40 + i % 100)));
    return fixgen::aseq(layout);
}

struct Spot {
    int16_t id;
    int x, y, w, h, n;
    bool pauses;
};

// Where the tests click.
inline int menuButtonX(int i) { return 110 + (i % 4) * 45; }
inline int menuButtonY(int i) { return 60 + (i / 4) * 30; }
inline int iconX(int row) { return 10 + (row % 9) * 70; }
inline int iconY(int row) { return 100 + (row / 9) * 70; }
inline constexpr int kIconW = 30, kIconH = 20;

inline std::vector<Spot> spots() {
    std::vector<Spot> s = {
        {14100, 100, 50, 200, 120, 1, false},  // menu picture
        {20847, 50, 200, 300, 200, 1, false},  // settings panel
        {20850, 60, 210, 20, 20, 2, true},     // its close button
        {20848, 100, 210, 20, 20, 2, false},   // on
        {20849, 140, 210, 20, 20, 2, false},   // off
        {20807, 60, 210, 20, 20, 2, true},     // credits close
        {20806, 100, 210, 20, 20, 2, true},    // next page
        {20805, 140, 210, 20, 20, 2, true},    // previous page
        {14122, 0, 0, 640, 480, 1, false},     // club menu
        {14128, 20, 100, 30, 20, 3, true},     // club back button
        {14103, 0, 0, 640, 480, 1, false},     // progress panel
        {20844, 10, 10, 20, 20, 2, true},      // its close button
        {14114, 0, 0, 640, 480, 1, false},     // map
        {14138, 600, 10, 20, 20, 2, true},     // its close button
        {14139, 0, 0, 73, 60, 1, false},       // the ring
        {14115, 0, 0, 640, 480, 1, false},     // level panel
        {14120, 600, 440, 30, 20, 3, true},    // done buttons
        {14121, 600, 440, 30, 20, 3, true},
        {20813, 10, 10, 20, 20, 1, false},     // practice sign
        {20814, 0, 0, 640, 480, 1, false},     // level scene background
        {801, 50, 200, 300, 200, 1, false},    // last credits page
    };
    for (int i = 0; i < 11; ++i) {
        static const int16_t ids[11] = {14102, 14104, 20812, 14106, 14107, 14108, 14109, 14110, 14111, 14112, 20811};
        s.push_back({ids[i], menuButtonX(i), menuButtonY(i), 30, 20, 3, true});
    }
    for (int16_t id = 20802; id <= 20804; ++id) s.push_back({id, 50, 200, 300, 200, 1, false});
    const int16_t club[6] = {14123, 14124, 14125, 14126, 14127, 14134};
    for (int i = 0; i < 6; ++i) s.push_back({club[i], 20 + 50 * i, 20, 30, 20, 3, true});
    for (int16_t id = 14129; id <= 14133; ++id) s.push_back({id, 0, 0, 640, 480, 1, false});
    for (int16_t id = 14116; id <= 14119; ++id) s.push_back({id, 0, 0, 20, 20, 3, true});
    for (int16_t bar : {14135, 14136, 14137, 20845}) s.push_back({bar, 0, 0, 4, 4, 100, false});
    s.push_back({20846, 0, 0, 4, 4, 5, false});
    return s;
}

inline constexpr int16_t kSounds[] = {14116, 14120, 14105, 14110, 14111, 14112, 14118, 14113, 14107, 14108,
                                      14109, 14127, 14131, 14129, 14128, 14125, 14126, 14106};

// Every picture and sound of "Gizmark.grp": the Gizmark, its panels, the
// map's icons and the level scene's background.
inline std::vector<GroupResource> gizmarkResources() {
    constexpr int kMapLocationRows = 37;
    std::vector<GroupResource> r;
    for (const Spot& s : spots())
        r.push_back({"ASEQ", uint32_t(uint16_t(s.id)), pictures(s.n, s.x, s.y, s.w, s.h, s.pauses)});
    for (int i = 0; i < kMapLocationRows; ++i)
        r.push_back({"ASEQ", MapLocationTable[i].icon, pictures(2, iconX(i), iconY(i), kIconW, kIconH, false)});
    for (int16_t id : kSounds) r.push_back({"WAVE", uint32_t(id), objtest::wave(2205)});
    const std::vector<GroupResource> level = scenetest::sceneResources(20814, 3, 640, 480);
    r.push_back(level[0]);
    return r;
}

// The group files besides "Gizmark.grp" that the Gizmark opens, empty.
inline constexpr const char* kEmptyShellFiles[] = {"map.grp", "cd.grp", "settings.grp", "Ss.grp", "Ls.grp"};

class ShellFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxshellXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        oldData_ = old ? old : "";
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        platform::resetFileSystemDefaults();
        SceneFixture::SetUp();
        delete gameWindow;
        gameWindow = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 0);
        gameWindow->show();
        gameWindow->activate();
        gameWindow->afterTickHook = new QXLinkToFct(EventQ::drain);
        turn();
        playerDB = new PlayerDb;
        playerDB->SetPlayer("Ana");
        worldMem_ = new RWorldMem;
        writeShellFiles();
        openGameLog(root_ + "/run.log");
    }
    void TearDown() override {
        closeGameLog();
        theHeap.clear();
        EventQ::clear();
        flushReleasedActions();
        delete worldMem_;
        delete playerDB;
        playerDB = nullptr;
        SceneFixture::TearDown();
        if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        platform::resetFileSystemDefaults();
        std::filesystem::remove_all(root_);
    }

    // Every resource in "Gizmark.grp"; the other files the shell opens
    // exist and hold the text 802 ("pr.grp") or nothing.
    virtual std::vector<GroupResource> shellResources() { return gizmarkResources(); }
    std::string tallyText = "respostas certas de. O resto";
    void writeShellFiles() {
        write("Gizmark.grp", fixgen::groupImage(shellResources()));
        std::vector<GroupResource> pr;
        if (!tallyText.empty())
            pr.push_back({"TEXT", 802, Bytes(tallyText.begin(), tallyText.end())});
        write("pr.grp", fixgen::groupImage(pr));
        for (const char* f : kEmptyShellFiles) write(f, fixgen::groupImage({}));
    }
    // The shell's resources without the Gizmark (for the panels alone).
    void openShellFiles() {
        for (const char* f : {"Gizmark.grp", "pr.grp", "map.grp", "cd.grp", "settings.grp"})
            ResourceRegistry::openGroupFile(f);
    }

    // ---- input ----------------------------------------------------------
    platform::Point screen(int32_t x, int32_t y) const {
        return platform::clientToScreen(gameWindow->hwnd, platform::Point{x, y});
    }
    void mouse(bool down, int32_t x, int32_t y) {
        const platform::Point s = screen(x, y);
        hl::injectMouseButton(hl::Button::Left, down, s.x, s.y, 1);
        turns(3);
    }
    void click(int32_t x, int32_t y) {
        mouse(true, x, y);
        mouse(false, x, y);
    }
    // Turns for ms milliseconds of the virtual clock.
    void wait(int ms) { turns(ms / 10); }

    // "sound N" lines of the run log so far, cleared.
    std::vector<int> sounds() {
        std::vector<int> out;
        std::ifstream in(root_ + "/run.log");
        for (std::string l; std::getline(in, l);)
            if (l.rfind("sound ", 0) == 0) out.push_back(std::atoi(l.c_str() + 6));
        std::vector<int> fresh(out.begin() + std::min(out.size(), seenSounds_), out.end());
        seenSounds_ = out.size();
        return fresh;
    }

    std::string root_;
    RWorldMem* worldMem_ = nullptr;

private:
    bool hadData_ = false;
    std::string oldData_;
    size_t seenSounds_ = 0;
};

}  // namespace shelltest
