// Shared set-up of the word-bridge tests: the scene-object fixture with a
// full 640 x 480 game window, the fixed-metric face in the fonts folder as
// the tile face, and small art for every piece:
//
//   14963 / 14964     lying / standing tile, 108 x 54 / 54 x 108 of colour 20 / 21,
//                     with a 2-pixel frame of colour 30
//   15063 + a         end tile of area a, 108 x 54 of colour 40 + a
//   14965 - 14970     falls: p0 p1 pause p1 end (8 x 8 cels)
//   14952 - 14956, 15028   bridge ambients (looping), 15018 - 15022 seals:
//                     p0 p1 p2 pause p2 end (their end links come at the pause)
//   WAVE 14973, 14976, 14981, 14982 short sounds
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fake_owner.h"
#include "fixgen/bridge_writer.h"
#include "framework/media/qxnfnt.h"
#include "games/bridge/tvr3bridge.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3tile.h"
#include "objects/objects_fixture.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"

namespace bridgetest {

using namespace objtest;

constexpr int kTileW = 108;
constexpr int kTileH = 54;
constexpr uint8_t kLying = 20, kStanding = 21, kFrame = 30, kEndColour = 40;

// A w x h cel of colour c inside a 2-pixel frame of colour f.
inline Bytes framed(int w, int h, uint8_t c, uint8_t f) {
    Bytes rows;
    for (int y = 0; y < h; ++y) {
        const bool edge = y < 2 || y >= h - 2;
        if (edge) {
            rows.insert(rows.end(), {0xFF, f, uint8_t(w)});
        } else {
            rows.insert(rows.end(), {0xFF, f, 2, 0xFF, c, uint8_t(w - 4), 0xFF, f, 2});
        }
    }
    return fixgen::cel(int16_t(w), int16_t(h), rows);
}

// An end tile: colour c with its top-left 4 x 4 pixels transparent.
inline Bytes endTileCel(uint8_t c) {
    Bytes rows;
    for (int y = 0; y < kTileH; ++y) {
        if (y < 4) rows.insert(rows.end(), {0x00, 4, 0xFF, c, uint8_t(kTileW - 4)});
        else rows.insert(rows.end(), {0xFF, c, uint8_t(kTileW)});
    }
    return fixgen::cel(int16_t(kTileW), int16_t(kTileH), rows);
}

inline Bytes art(const std::vector<AseqEntry>& entries, const std::vector<Bytes>& cels, int x = -1, int y = -1) {
    fixgen::AseqSpec layout;
    layout.frameRate = 10;
    fixgen::AseqSequence seq;
    seq.entries = entries;
    if (x >= 0) seq.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(seq);
    layout.cels = cels;
    return fixgen::aseq(layout);
}

inline std::vector<GroupResource> bridgeResources() {
    std::vector<GroupResource> all = {
        {"ASEQ", 14963, art({pic(0), kEnd}, {framed(kTileW, kTileH, kLying, kFrame)})},
        {"ASEQ", 14964, art({pic(0), kEnd}, {framed(kTileH, kTileW, kStanding, kFrame)})},
        {"WAVE", 14973, wave()},
        {"WAVE", 14976, wave()},
        {"WAVE", 14981, wave()},
        {"WAVE", 14982, wave()},
    };
    for (int a = 0; a < 5; ++a)
        all.push_back({"ASEQ", uint32_t(15063 + a), art({pic(0), kEnd}, {endTileCel(uint8_t(kEndColour + a))})});
    for (int k = 0; k < 6; ++k)
        all.push_back({"ASEQ", uint32_t(14965 + k),
                       art({pic(0), pic(1), kPause, pic(1), kEnd}, {solidCel(k, 8, 8), solidCel(k + 1, 8, 8)})});
    auto threePictures = [](int colour) {
        return art({pic(0), pic(1), pic(2), kPause, pic(2), kEnd},
                   {solidCel(colour, 6, 6), solidCel(colour + 1, 6, 6), solidCel(colour + 2, 6, 6)}, 300, 20);
    };
    for (int a = 0; a < 5; ++a) {
        all.push_back({"ASEQ", uint32_t(14952 + a),
                       art({pic(0), pic(1), kLoop, kEnd}, {solidCel(60, 6, 6), solidCel(61, 6, 6)}, 10, 10)});
        all.push_back({"ASEQ", uint32_t(15018 + a), threePictures(70 + 4 * a)});
    }
    all.push_back({"ASEQ", 15028, art({pic(0), pic(1), kLoop, kEnd}, {solidCel(90, 6, 6), solidCel(91, 6, 6)}, 20, 20)});
    return all;
}

// Mouse events of the game window at a point.
inline void press(int32_t x, int32_t y) {
    QXPoint p{x, y};
    gameWindow->mouseDown(p);
}
inline void dragTo(int32_t x, int32_t y) {
    QXPoint p{x, y};
    gameWindow->mouseDrag(p);
}
inline void release(int32_t x, int32_t y) {
    QXPoint p{x, y};
    gameWindow->mouseUp(p);
}
inline void doubleClick(int32_t x, int32_t y) {
    QXPoint p{x, y};
    gameWindow->doubleClick(p);
}
inline void hover(int32_t x, int32_t y) {
    QXPoint p{x, y};
    gameWindow->mouseHover(p);
}


class BridgeFixture : public ObjectFixture {
protected:
    QXRect gameWindowRect() const override { return QXRect{0, 0, 640, 480}; }

    void SetUp() override {
        ObjectFixture::SetUp();
        write("fonts/font.dll", fixgen::tileFaceLibrary());
        setFontsFolder("D:\\fonts");
        face.kind = 0;
        face.number = fixgen::kTileFaceId;
        TVR3Tile::setFontSpecForTesting(&face);
        resourcesInMemory(bridgeResources());
        gTVR3Scene = &owner;
    }
    void TearDown() override {
        gTVR3Scene = nullptr;
        containers.clear();
        sets.clear();
        TVR3Tile::setFontSpecForTesting(nullptr);
        setFontsFolder(nullptr);
        ObjectFixture::TearDown();
    }

    // Further resources in memory, in nested group 2 of a file of their own.
    void moreResources(const std::vector<GroupResource>& resources) {
        const GroupResource nested{"RGrp", 2, fixgen::groupImage(resources)};
        write("more.grp", fixgen::groupImage({nested}));
        ResourceRegistry::openGroupFile("more.grp");
        ResourceRegistry::loadGroup(2);
    }

    // A data set read from the text, owned by the fixture.
    TVR3DataSet* dataSet(const std::string& text, int areaNumber = 1) {
        sets.push_back(std::make_unique<TVR3DataSet>(areaNumber, text.data(), text.size(), 4));
        return sets.back().get();
    }
    template <class T, class... A>
    T* container(A... args) {
        auto* c = new T(args...);
        containers.emplace_back(c);
        return c;
    }

    // The tile's centre lands at (x, y): moved so and released.
    static void dropCentredAt(TVR3Tile* tile, int32_t x, int32_t y) {
        tile->moveTo(x - tile->rect.width() / 2, y - tile->rect.height() / 2);
        TVR3TileContainerList::dropTile(tile);
    }

    QXFontSpec face;
    FakeOwner owner;
    std::vector<std::unique_ptr<TVR3TileContainer>> containers;
    std::vector<std::unique_ptr<TVR3DataSet>> sets;
};

// A 122-byte area block of one sentinel byte.
inline std::vector<uint8_t> sentinelBlock(uint8_t sentinel = 0xA5) { return std::vector<uint8_t>(122, sentinel); }

inline void put16(std::vector<uint8_t>& b, int offset, int value) {
    b[size_t(offset)] = uint8_t(value & 0xFF);
    b[size_t(offset) + 1] = uint8_t((value >> 8) & 0xFF);
}

}  // namespace bridgetest
