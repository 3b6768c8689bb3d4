// Shared set-up of the word-bridge piece tests: the scene-object fixture with
// a full 640 x 480 game window and small art for the pacer, the Vuk, the
// scepter and the tile supply.
//
//   pacer art (14976-14979, 15049-15060): five pictures then the end pause (keeping the last one),
//        at (300 + 10 * (id % 10), 20), 6 x 6 cels of colour 30 + id % 10
//   14957 Vuk body at (400, 300), 40 x 60 colour 80, looping
//   14958 idle head at (410, 290), 20 x 16 colour 82 (two pictures)
//   14959 / 14960 eyes closed / open: three pictures then the end pause (keeping the last one), at
//        (412, 296), 16 x 4 cels of colours 84 / 87 first
//   14961 / 14962 spits: four pictures then the end pause (keeping the last one), at (380, 320)
//   14980 scepter at (560, 100), 12 x 80 colour 90
//   15034-15038 supply: fourteen 20 x 20 pictures of colours 100 to 113, at (30, 400)
//   WAVE 14970-14974, 14981, 14998-15000: short sounds
#pragma once

#include <string>
#include <vector>

#include "framework/core/qxutil.h"
#include "framework/media/qxanim.h"
#include "objects/objects_fixture.h"
#include "platform/random.h"

namespace bridgetest {

using namespace objtest;

// A w x h cel of one colour.
inline Bytes block(int w, int h, uint8_t colour) {
    Bytes rows;
    for (int y = 0; y < h; ++y) {
        rows.push_back(0xFF);
        rows.push_back(colour);
        rows.push_back(uint8_t(w));
    }
    return fixgen::cel(int16_t(w), int16_t(h), rows);
}

inline Bytes artOf(const std::vector<AseqEntry>& entries, const std::vector<Bytes>& cels, int x, int y,
                   int8_t rate = 10) {
    fixgen::AseqSpec layout;
    layout.frameRate = rate;
    fixgen::AseqSequence seq;
    seq.entries = entries;
    seq.registration = fixgen::regRecord(x, y, 0);
    layout.sequences.push_back(seq);
    layout.cels = cels;
    return fixgen::aseq(layout);
}

// n pictures of w x h in colours first, first + 1 ..., then `tail`.
inline Bytes run(int n, int w, int h, uint8_t first, int x, int y, std::vector<AseqEntry> tail) {
    std::vector<AseqEntry> entries;
    std::vector<Bytes> cels;
    for (int i = 0; i < n; ++i) {
        entries.push_back(pic(int16_t(i)));
        cels.push_back(block(w, h, uint8_t(first + i)));
    }
    entries.insert(entries.end(), tail.begin(), tail.end());
    return artOf(entries, cels, x, y);
}

// The tail of a one-shot: a pause that keeps the last of n pictures.
inline std::vector<AseqEntry> endPause(int n) { return {kPause, pic(int16_t(n - 1)), kEnd}; }

inline const std::vector<int16_t> kPacerIds = {14976, 14977, 14978, 14979, 15049, 15050, 15051, 15052,
                                               15053, 15054, 15055, 15056, 15057, 15058, 15059, 15060};

inline std::vector<GroupResource> pacerArt() {
    std::vector<GroupResource> art;
    for (int16_t id : kPacerIds)
        art.push_back({"ASEQ", uint32_t(id), run(5, 6, 6, uint8_t(30 + id % 10), 300 + 10 * (id % 10), 20, endPause(5))});
    return art;
}

inline std::vector<GroupResource> keeperArt() {
    std::vector<GroupResource> art = {
        {"ASEQ", 14957, run(1, 40, 60, 80, 400, 300, {kLoop, kEnd})},
        {"ASEQ", 14958, run(2, 20, 16, 82, 410, 290, {kLoop, kEnd})},
        {"ASEQ", 14959, run(3, 16, 4, 84, 412, 296, endPause(3))},
        {"ASEQ", 14960, run(3, 16, 4, 87, 412, 296, endPause(3))},
        {"ASEQ", 14961, run(4, 30, 10, 120, 380, 320, endPause(4))},
        {"ASEQ", 14962, run(4, 10, 30, 124, 380, 320, endPause(4))},
        {"ASEQ", 14980, run(1, 12, 80, 90, 560, 100, endPause(1))},
    };
    for (int16_t a = 0; a < 5; ++a) art.push_back({"ASEQ", uint32_t(15034 + a), run(14, 20, 20, 100, 30, 400, endPause(14))});
    for (int16_t id : {14970, 14971, 14972, 14973, 14974, 14981, 14998, 14999, 15000})
        art.push_back({"WAVE", uint32_t(id), wave()});
    return art;
}

class PiecesFixture : public ObjectFixture {
protected:
    QXRect gameWindowRect() const override { return QXRect{0, 0, 640, 480}; }

    // The virtual clock in milliseconds.
    static uint32_t now() { return milliseconds(); }

    // Turns until the clock reaches ms.
    void runUntil(uint32_t ms) {
        while (now() < ms) turn();
    }

    // The picture number (from 1) an animation shows, 0 for none.
    static int shownPicture(const QXAnimation* a) {
        if (!a || !a->currentCel) return 0;
        for (int32_t i = 0; i < a->celCount; ++i)
            if (a->celAt(i) == a->currentCel) return i + 1;
        return 0;
    }
};

}  // namespace bridgetest
