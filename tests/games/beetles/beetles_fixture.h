// Shared set-up of the beetle-path tests: the scene-object fixture with a
// full 640 x 480 game window, a fixed puzzle level, small art for the
// pieces and a scene stand-in that records what the pieces call.
//
//   13695 + 5s + n  tile of number n in art set s: 32 x 25, column 0 to n of
//                   colour 200 + n, the rest in stripes of 65 (rows 0-7),
//                   61 (8-16) and 67 (17-24)
//   13725, 13726    flips down and up: 32 x 25 pictures of 65, 61, a pause,
//                   67 (kFlipPictures pictures)
//   WAVE 13411      the cascade sound
//   pieceResources(): the beetles of art set 0 (own picture 13485 + n:
//   waiting 12 x 10, landing, pause, standing 14 x 12 of colour 65; spit,
//   ouch, leave: two pictures, pause, last; walks 13515/13545/13575/13605
//   + n and eat 13739 + n: a special code between the pictures), the
//   Plindo 13417 (body at (200, 0)), head 13425, eyes 13442 (closed,
//   half, pause, open), 13786 and 13787 at (300, 20); flower 13727 at
//   (150, 60), eating 13738 (65, 61, pause, 67); stairs 13772-13781 at
//   (300, 70), part A eight pictures; the spits 13796, 13445, 13797,
//   13446, 13447 with c special codes for c beetles; every sound they use
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "games/beetles/tvr2owner.h"
#include "games/beetles/tvr2shared.h"
#include "framework/media/qxcursor.h"
#include "objects/objects_fixture.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "platform/win.h"

namespace beetletest {

using namespace objtest;

inline int16_t gLevel = 1;
inline int16_t fixedLevel() { return gLevel; }

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A cel of rows given as runs {colour, length}.
inline Bytes runsCel(int w, const std::vector<std::vector<std::pair<uint8_t, uint8_t>>>& rows) {
    Bytes codes;
    for (const auto& row : rows)
        for (const auto& [colour, n] : row) {
            codes.push_back(0xFF);
            codes.push_back(colour);
            codes.push_back(n);
        }
    return fixgen::cel(int16_t(w), int16_t(rows.size()), codes);
}

inline uint8_t tileArtStripe(int y) { return y < 8 ? 65 : y < 17 ? 61 : 67; }

// The tile picture of number n: what pixel (x, y) of it holds.
inline uint8_t tileArtPixel(int n, int x, int y) { return x <= n ? uint8_t(200 + n) : tileArtStripe(y); }

inline Bytes tileArtCel(int n) {
    std::vector<std::vector<std::pair<uint8_t, uint8_t>>> rows;
    for (int y = 0; y < 25; ++y) rows.push_back({{uint8_t(200 + n), uint8_t(n + 1)}, {tileArtStripe(y), uint8_t(31 - n)}});
    return runsCel(32, rows);
}

inline Bytes solidTileCel(uint8_t colour) {
    std::vector<std::vector<std::pair<uint8_t, uint8_t>>> rows(25, {{colour, uint8_t(32)}});
    return runsCel(32, rows);
}

// The pictures of all cels but the last, the extra entries, a pause, then
// the last cel's picture (a pause is only seen before a picture).
inline Bytes oneShot(const std::vector<Bytes>& cels, const std::vector<AseqEntry>& extra = {}, int x = -1, int y = -1) {
    fixgen::AseqSpec layout;
    layout.frameRate = 10;
    fixgen::AseqSequence seq;
    for (size_t i = 0; i + 1 < cels.size(); ++i) seq.entries.push_back(pic(int16_t(i)));
    for (const AseqEntry& e : extra) seq.entries.push_back(e);
    seq.entries.push_back(kPause);
    seq.entries.push_back(pic(int16_t(cels.size() - 1)));
    seq.entries.push_back(kEnd);
    if (x >= 0) seq.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(seq);
    layout.cels = cels;
    return fixgen::aseq(layout);
}

inline constexpr int kFlipPictures = 3;

inline std::vector<GroupResource> boardResources() {
    std::vector<GroupResource> out;
    for (int s = 0; s < 6; ++s)
        for (int n = 0; n < 5; ++n) out.push_back({"ASEQ", uint32_t(13695 + 5 * s + n), oneShot({tileArtCel(n)})});
    const std::vector<Bytes> flip = {solidTileCel(65), solidTileCel(61), solidTileCel(67)};
    out.push_back({"ASEQ", 13725, oneShot(flip)});
    out.push_back({"ASEQ", 13726, oneShot(flip)});
    out.push_back({"WAVE", 13411, wave()});
    return out;
}

inline Bytes solidCelOf(int w, int h, uint8_t colour) {
    std::vector<std::vector<std::pair<uint8_t, uint8_t>>> rows(size_t(h), {{colour, uint8_t(w)}});
    return runsCel(w, rows);
}

inline std::vector<GroupResource> pieceResources() {
    std::vector<GroupResource> out;
    const AseqEntry special{0, 0, -500, 0};
    for (int n = 0; n < 5; ++n) {
        const auto b = [n](int base) { return uint32_t(base + n); };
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
    auto stored = [](int frames, int x, int y, const std::vector<AseqEntry>& extra = {}) {
        std::vector<Bytes> cels;
        for (int i = 0; i < frames; ++i) cels.push_back(solidCelOf(20, 10, uint8_t(i % 3 == 0 ? 65 : i % 3 == 1 ? 61 : 67)));
        return oneShot(cels, extra, x, y);
    };
    out.push_back({"ASEQ", 13417, stored(1, 200, 0)});
    out.push_back({"ASEQ", 13425, stored(2, 210, 5)});
    out.push_back({"ASEQ", 13442, stored(3, 300, 20)});
    out.push_back({"ASEQ", 13786, stored(3, 300, 20)});
    out.push_back({"ASEQ", 13787, stored(3, 300, 20)});
    out.push_back({"ASEQ", 13727, stored(1, 150, 60)});
    out.push_back({"ASEQ", 13738, oneShot({solidCelOf(20, 10, 65), solidCelOf(20, 10, 61), solidCelOf(20, 10, 67)})});
    for (int i = 0; i < 5; ++i) {
        out.push_back({"ASEQ", uint32_t(13772 + 2 * i), stored(8, 300, 70)});
        out.push_back({"ASEQ", uint32_t(13773 + 2 * i), stored(3, 300, 90)});
    }
    const int16_t spits[5] = {13796, 13445, 13797, 13446, 13447};
    for (int c = 1; c <= 5; ++c) {
        std::vector<AseqEntry> extra;
        for (int k = 0; k < c; ++k) {
            extra.push_back(special);
            extra.push_back(pic(0));
        }
        out.push_back({"ASEQ", uint32_t(spits[c - 1]), stored(2, 250, 10, extra)});
    }
    for (int id : {13412, 13415, 13416, 13417, 13421, 13422, 13423, 13424, 13425, 13426, 13427, 13428, 13429,
                   13433, 13434, 13435, 13436, 13437, 13440, 13441, 13442, 13443, 13444, 13446, 13447, 13448, 13449})
        out.push_back({"WAVE", uint32_t(id), wave()});
    return out;
}

// The ids of the frame sounds of an animation, in order.
inline std::vector<int> frameSoundIds(const RAnimation* a) {
    std::vector<int> ids;
    if (!a || !a->frameEvents) return ids;
    for (auto* e = a->frameEvents->head; e; e = e->next)
        if (e->item->kind == FrameEvent::kSound && e->item->sound) ids.push_back(e->item->sound->resourceId);
    return ids;
}
inline std::vector<int> frameSoundFrames(const RAnimation* a) {
    std::vector<int> frames;
    if (!a || !a->frameEvents) return frames;
    for (auto* e = a->frameEvents->head; e; e = e->next) frames.push_back(e->item->frame);
    return frames;
}

// The scene stand-in: every call recorded as a line.
class FakeOwner : public TVR2Owner {
public:
    void tileClicked(int32_t column, int32_t row) override { log.push_back("tile " + cell(column, row)); }
    int32_t stairsPending() override { return pending; }
    void moveBeetle(TVR2Beetle*, int32_t column, int32_t row) override { log.push_back("move " + cell(column, row)); }
    void beetleGone(TVR2Beetle*) override { log.push_back("gone"); }
    void spitBeetle(int32_t place) override {
        log.push_back("spit " + std::to_string(place));
        if (onSpit) onSpit(place);
    }
    void settleBeetles() override {
        log.push_back("settle");
        if (onSettle) onSettle();
    }
    void flowerEaten() override { log.push_back("eaten"); }
    int32_t beetleCount() override { return beetles; }
    int32_t areaIndex() override { return area; }
    TVR2Tiles* board() override { return tiles; }

    static std::string cell(int32_t c, int32_t r) { return std::to_string(c) + " " + std::to_string(r); }

    std::vector<std::string> log;
    int32_t pending = 0;
    int32_t beetles = 0;
    int32_t area = 0;
    TVR2Tiles* tiles = nullptr;
    std::function<void(int32_t)> onSpit;
    std::function<void()> onSettle;
};

class BeetleFixture : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        delete gameWindow;
        gameWindow = new QXTrinketWindow(QXRect{0, 0, 640, 480}, nullptr, 0);
        gameWindow->show();
        gameWindow->activate();
        gameWindow->afterTickHook = new QXLinkToFct(EventQ::drain);
        setLevel(1);
        tvr2::setLevelSource(fixedLevel);
    }
    void TearDown() override {
        tvr2::setLevelSource(nullptr);
        ObjectFixture::TearDown();
    }
    static void setLevel(int16_t level) { gLevel = level; }

    // A press at a window point with the point as the current event's.
    static void pressAt(int32_t x, int32_t y) {
        platform::Message m{};
        m.message = platform::kMsgLButtonDown;
        m.lParam = platform::pointLParam(x, y);
        setCurrentEvent(m);
        ObjectFixture::pressAt(x, y);
        setCurrentEvent(platform::Message{});
    }
};

}  // namespace beetletest
