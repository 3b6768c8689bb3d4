// Shared set-up of the number-equation tests: the scene-object fixture with
// a full 640 x 480 game window, a fixed player level, the example data set
// and small art for every piece (solid cels, stored positions where the
// pieces expect them).
//
//   9101  table art, one 209 x 209 cel of colour 20 at (100, 50)
//   9178  turning tile (stage 1): p0 p1 pause p1 end, 18 x 18 cels of colours
//         30, 31
//   9190  miss landing: p0 p1 pause p1 end, 4 x 4 colour 40 then 6 x 6 colour 41
//   9133  transition: p0 special p1 loop end, at (300, 300)
//   9214  stone guy body, 9215 head, at (400, 100)
//   9216, 9217, 9226, 9227 overlays: p0 p1 p2 loop end, at (410, 110), the mouth's
//         at (410, 130), first
//         cels of colours 50, 53, 56, 59
//   9129  flying berry (stage 1): five 10 x 6 pictures
//   9300  bridge: p0 p1 p2 pause p3 end, cel 3 (20 x 8, colour 103) standing,
//         at (200, 400)
//   9301  branch: eleven pictures
//   WAVE 9128, 9132, 9139, 9140, 9301, 9500 short sounds
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "games/equations/tvr1shared.h"
#include "games/equations/tvr1table.h"
#include "objects/objects_fixture.h"
#include "framework/media/qxcursor.h"
#include "objects/ranimation.h"
#include "platform/win.h"

namespace eqtest {

using namespace objtest;

inline const std::string kExampleSet =
    "; letter code\r\n147 b,\r\nc 148\r\n0 A\r\n.\r\n150\r\n.\r\n2 2 4\r\n4 2 2\r\n3 1 3\r\n6 2 3\r\n.\r\n"
    "+-x/\r\n.\r\n";

inline int16_t gLevel = 1;
inline int16_t fixedLevel() { return gLevel; }

// The cel an animation shows, -1 for none.
inline int shownCel(const QXAnimation* a) {
    if (!a || !a->currentCel) return -1;
    for (int32_t i = 0; i < a->celCount; ++i)
        if (a->celAt(i) == a->currentCel) return i;
    return -1;
}

// A w x h cel of one colour.
inline Bytes block(int w, int h, uint8_t colour) {
    Bytes rows;
    for (int y = 0; y < h; ++y) {
        for (int left = w; left > 0; left -= 200) {
            rows.push_back(0xFF);
            rows.push_back(colour);
            rows.push_back(uint8_t(left > 200 ? 200 : left));
        }
    }
    return fixgen::cel(int16_t(w), int16_t(h), rows);
}

inline Bytes artOf(const std::vector<AseqEntry>& entries, const std::vector<Bytes>& cels, int x = -1, int y = -1) {
    fixgen::AseqSpec layout;
    layout.frameRate = 10;
    fixgen::AseqSequence seq;
    seq.entries = entries;
    if (x >= 0) seq.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(seq);
    layout.cels = cels;
    return fixgen::aseq(layout);
}

inline const AseqEntry kSpecial{0, 0, -500, 0};

inline std::vector<GroupResource> pieceResources() {
    auto overlay = [](uint8_t colour, int y = 110) {
        return artOf({pic(0), pic(1), pic(2), kLoop, kEnd},
                     {block(8, 4, colour), block(8, 4, uint8_t(colour + 1)), block(8, 4, uint8_t(colour + 2))}, 410, y);
    };
    std::vector<Bytes> berries, branch;
    for (int i = 0; i < 5; ++i) berries.push_back(block(10, 6, uint8_t(60 + i)));
    for (int i = 0; i < 11; ++i) branch.push_back(block(6, 6, uint8_t(70 + i)));
    std::vector<AseqEntry> berryEntries, branchEntries;
    for (int16_t i = 0; i < 5; ++i) berryEntries.push_back(pic(i));
    berryEntries.push_back(kEnd);
    for (int16_t i = 0; i < 11; ++i) branchEntries.push_back(pic(i));
    branchEntries.push_back(kEnd);
    return {
        {"ASEQ", 9101, artOf({pic(0), kEnd}, {block(209, 209, 20)}, 100, 50)},
        {"ASEQ", 9178, artOf({pic(0), pic(1), kPause, pic(1), kEnd}, {block(18, 18, 30), block(18, 18, 31)})},
        {"ASEQ", 9190, artOf({pic(0), pic(1), kPause, pic(1), kEnd}, {block(4, 4, 40), block(6, 6, 41)})},
        {"ASEQ", 9133, artOf({pic(0), kSpecial, pic(1), kLoop, kEnd}, {block(8, 8, 90), block(8, 8, 91)}, 300, 300)},
        {"ASEQ", 9214, artOf({pic(0), kLoop, kEnd}, {block(30, 40, 80)}, 400, 100)},
        {"ASEQ", 9215, artOf({pic(0), pic(0), kEnd}, {block(10, 10, 81)}, 405, 105)},
        {"ASEQ", 9216, overlay(50)},
        {"ASEQ", 9217, overlay(53)},
        {"ASEQ", 9226, overlay(56, 130)},
        {"ASEQ", 9227, overlay(59, 130)},
        {"ASEQ", 9129, artOf(berryEntries, berries)},
        {"ASEQ", 9300,
         artOf({pic(0), pic(1), pic(2), kPause, pic(3), kEnd},
               {block(20, 4, 100), block(20, 6, 101), block(20, 8, 102), block(20, 8, 103)}, 200, 400)},
        {"ASEQ", 9301, artOf(branchEntries, branch)},
        {"WAVE", 9128, wave()},
        {"WAVE", 9132, wave()},
        {"WAVE", 9139, wave(22050)},
        {"WAVE", 9140, wave(22050)},
        {"WAVE", 9301, wave()},
        {"WAVE", 9500, wave()},
    };
}

// A scene stand-in for the table: the two mark animations and the picks.
class FakeTableOwner : public TVR1TableOwner {
public:
    FakeTableOwner() : tile(new RAnimation(9178, 0, 0)), landing(new RAnimation(9190, 0, 0)) {}
    RAnimation* turnedTileAnim() override { return tile.get(); }
    RAnimation* missLandingAnim() override { return landing.get(); }
    void numberPicked(int16_t n) override { picked.push_back(n); }

    std::unique_ptr<RAnimation> tile;
    std::unique_ptr<RAnimation> landing;
    std::vector<int16_t> picked;
};

class EquationFixture : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        delete gameWindow;
        gameWindow = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 0);
        gameWindow->show();
        gameWindow->activate();
        gameWindow->afterTickHook = new QXLinkToFct(EventQ::drain);
        setLevel(1);
        setEquationLevelSource(fixedLevel);
    }
    void TearDown() override {
        setEquationLevelSource(nullptr);
        ObjectFixture::TearDown();
    }
    static void setLevel(int16_t level) { gLevel = level; }

    // A press at a window point with the point as the current event's.
    static void pressAt(int32_t x, int32_t y) { pressAtAsEvent(x, y); }

    uint8_t at(int32_t x, int32_t y) const { return pixel(x, y); }
    // The colour of an animation's first cel (solid cels: its first run).
    static int firstColour(const QXAnimation* a) { return a && a->celCount > 0 ? a->celAt(0)[7] : -1; }
    // Whether a sound of the mixer plays.
    static int32_t soundsPlaying() { return waveMixer().playing.count + waveMixer().silent.count; }
};

}  // namespace eqtest
