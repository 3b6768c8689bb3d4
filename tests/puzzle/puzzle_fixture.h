// Shared set-up of the puzzle tests: the scene-object fixture (headless
// application, game window, cursors, a group file of resources) with the
// puzzle's pictures and sounds in memory, a stand-in scripted scene with a
// number, fresh font settings and no data-set trackers; helpers that make
// the script objects by class name and drag pieces with the window's own
// mouse handling.
#pragma once

#include <string>
#include <vector>

#include "objects/objects_fixture.h"
#include "objects/ranimation.h"
#include "puzzle/puzzlefont.h"
#include "puzzle/ranswer.h"
#include "puzzle/rcontainer.h"
#include "puzzle/rpuzzle.h"
#include "puzzle/rpuzzlegraphic.h"
#include "puzzle/rpuzzletext.h"
#include "runtime/currentscene.h"

namespace puzzletest {

using objtest::cmd;
using objtest::kEnd;
using objtest::kLoop;
using objtest::kPause;
using objtest::pic;

// Resource ids.
enum : int16_t {
    kTile = 100,        // 8 x 6: picture, pause, two pictures, pause, loop
    kPictureA = 101,    // 8 x 6 picture tiles of picture pieces
    kPictureB = 102,
    kCarry = 110,       // two pictures and a pause, looping
    kSolve = 120,       // two pictures and a pause
    kClueA = 130,       // clue pictures
    kClueB = 131,
    kSnapWave = 200,
    kHomeWave = 201,
    kPickupWave = 202,
};

// A scripted scene as the puzzle sees it: its number and whether it lets a
// press interrupt its queue.
class NumberedScene : public CurrentScene {
public:
    explicit NumberedScene(int32_t number) : number(number) { gCurrentScene = this; }
    ~NumberedScene() override {
        if (gCurrentScene == this) gCurrentScene = nullptr;
    }
    int32_t interruptQueue() override {
        ++interrupts;
        return lets;
    }
    void setQueueResume() override {}
    void dropTreasure(int16_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void setClicksOff(int32_t) override {}
    int32_t sceneNumber() const override { return number; }

    int32_t number = 0;
    int32_t lets = 1;
    int32_t interrupts = 0;
};

class PuzzleFixture : public objtest::ObjectFixture {
protected:
    static constexpr int32_t kW = 64;
    static constexpr int32_t kH = 48;

    void SetUp() override {
        ObjectFixture::SetUp();
        RPuzzle::clearTrackers();
        gAnswerFont = PuzzleFontSettings{};
        gPuzzleTextFont = PuzzleFontSettings{};
        using objtest::anim;
        auto big = [](const std::vector<std::vector<fixgen::AseqEntry>>& seqs) {
            fixgen::AseqSpec layout;
            layout.frameRate = 10;
            for (const auto& s : seqs) {
                fixgen::AseqSequence seq;
                seq.entries = s;
                layout.sequences.push_back(seq);
            }
            for (int i = 0; i < 8; ++i) layout.cels.push_back(objtest::solidCel(i, 8, 6));
            return fixgen::aseq(layout);
        };
        resourcesInMemory({
            {"ASEQ", kTile, big({{pic(0), kPause, pic(1), pic(2), kPause, kLoop, kEnd}})},
            {"ASEQ", kPictureA, big({{pic(3), kPause, kLoop, kEnd}})},
            {"ASEQ", kPictureB, big({{pic(4), kPause, kLoop, kEnd}})},
            {"ASEQ", kCarry, big({{pic(5), pic(6), kPause, kLoop, kEnd}})},
            {"ASEQ", kSolve, big({{pic(6), pic(7), kPause, kLoop, kEnd}})},
            {"ASEQ", kClueA, big({{pic(1), kEnd}})},
            {"ASEQ", kClueB, big({{pic(2), kEnd}})},
            {"WAVE", kSnapWave, objtest::wave()},
            {"WAVE", kHomeWave, objtest::wave()},
            {"WAVE", kPickupWave, objtest::wave()},
        });
    }
    void TearDown() override {
        theHeap.clear();
        RPuzzle::clearTrackers();
        ObjectFixture::TearDown();
    }

    static std::string n(int32_t v) { return std::to_string(v); }

    // "RAnswer" id, tile resource id, x, y, z.
    static RAnswer* piece(int32_t id, int32_t tileRes, int32_t x, int32_t y, int32_t z = 5) {
        const std::string name = "answer" + n(id) + "_" + n(RAnswer::all.count);
        return static_cast<RAnswer*>(
            make(name.c_str(), "RAnswer", {n(id).c_str(), n(tileRes).c_str(), n(x).c_str(), n(y).c_str(), n(z).c_str()}));
    }
    static RContainer* target(int32_t id, QXRect r) {
        const std::string name = "target" + n(id) + "_" + n(RContainer::all.count);
        return static_cast<RContainer*>(make(name.c_str(), "RContainer",
                                             {n(id).c_str(), n(r.left).c_str(), n(r.top).c_str(), n(r.right).c_str(),
                                              n(r.bottom).c_str()}));
    }
    static RPuzzleText* clueText(int32_t id, QXRect r, int32_t z = 3, int32_t hide = 0) {
        const std::string name = "text" + n(id) + "_" + n(RPuzzleText::all.count);
        return static_cast<RPuzzleText*>(make(name.c_str(), "RPuzzleText",
                                              {n(id).c_str(), n(r.left).c_str(), n(r.top).c_str(), n(r.right).c_str(),
                                               n(r.bottom).c_str(), n(z).c_str(), n(hide).c_str()}));
    }
    static RPuzzleGraphic* cluePicture(int32_t id, int32_t x, int32_t y, int32_t z = 2, int32_t hide = 0) {
        const std::string name = "picture" + n(id) + "_" + n(RPuzzleGraphic::all.count);
        return static_cast<RPuzzleGraphic*>(make(name.c_str(), "RPuzzleGraphic",
                                                 {n(id).c_str(), n(x).c_str(), n(y).c_str(), n(z).c_str(),
                                                  n(hide).c_str()}));
    }
    static RPuzzle* puzzle(const char* name = "puzzle") { return static_cast<RPuzzle*>(make(name, "RPuzzle")); }
    static void set(QXScriptableObject* object, const char* name, const char* value,
                    std::initializer_list<const char*> before = {}) {
        QXScriptableObject::clearArgs();
        for (const char* w : before) QXScriptableObject::pushArg(w);
        object->setProperty(name, value);
        QXScriptableObject::clearArgs();
    }

    // A drag with the window's mouse handling: down at the point, moves by
    // the delta in two steps, up.
    static void drag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
        QXPoint down{x, y};
        gameWindow->mouseDown(down);
        QXPoint half{x + dx / 2, y + dy / 2};
        gameWindow->mouseDrag(half);
        QXPoint end{x + dx, y + dy};
        gameWindow->mouseDrag(end);
        gameWindow->mouseUp(end);
    }
    // A drag of a piece from its tile's corner.
    static void dragPiece(RAnswer* p, int32_t toX, int32_t toY) {
        const QXRect r = p->bounds();
        drag(r.left + 1, r.top + 1, toX - r.left, toY - r.top);
    }
    static void press(RAnswer* p) {
        QXPoint at{p->bounds().left + 1, p->bounds().top + 1};
        gameWindow->mouseDown(at);
    }
    static void lift() {
        QXPoint at = gameWindow->lastMousePoint;
        gameWindow->mouseUp(at);
    }
};

}  // namespace puzzletest
