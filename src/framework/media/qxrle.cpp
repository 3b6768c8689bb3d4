// Run-length cel encoders.
#include "framework/media/qxrle.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"

namespace {

// Compresses canvas rows into skip, run and literal codes, and can wrap the result in a small
// animation block. RowCoder, used by encodeTransparentRLE, takes one pixel at a time and rewrites
// bytes already put out when a literal turns out to end in a run; encodeRLERow, used by
// makeAnimationData, looks ahead along the row instead. Both start afresh on each row, so no code
// spans two rows. Neither measures the output space, which the caller has to size beforehand, and
// both callers read pixels only between beginDraw and endDraw.
enum class Code { None, Skip, Run, Literal };

// encodeTransparentRLE's code state for one row.
struct RowCoder {
    uint8_t* out;
    size_t pos;
    uint8_t transparent;
    Code kind = Code::None;
    int32_t count = 0;
    uint8_t value = 0;     // colour of an open skip or run
    size_t countAt = 0;    // where the open code's count byte is
    uint8_t last = 0;      // last byte of an open literal
    int32_t streak = 0;    // equal bytes ending the literal

    // A coloured pixel first opens a literal, even after a full run; only add() turns literals
    // into runs. The count byte is valid from the first pixel on, so a row can end at any point
    // without a closing step.
    void open(uint8_t p) {
        if (p == transparent) {
            kind = Code::Skip;
            value = p;
            out[pos] = 0x00;
            countAt = pos + 1;
            pos += 2;
        } else {
            kind = Code::Literal;
            countAt = pos;
            out[pos + 1] = p;
            pos += 2;
            last = p;
            streak = 1;
        }
        count = 1;
        out[countAt] = 1;
    }

    void add(uint8_t p) {
        switch (kind) {
        case Code::None: open(p); return;
        case Code::Skip:
        case Code::Run:
            // The test comes before the increment, so 251 is the highest count. In a literal the
            // count is the first byte of the code, and 1 to 251 cannot be mistaken for the markers
            // 0x00 and 0xFF.
            if (p == value && count <= 250) out[countAt] = uint8_t(++count);
            else open(p);
            return;
        case Code::Literal:
            if (p == transparent || count >= 251) {
                // Opening a new literal sets the streak back to 1, so equal pixels on both sides
                // of a full literal are not joined into one run.
                open(p);
                return;
            }
            out[pos++] = p;
            out[countAt] = uint8_t(++count);
            if (p == last) {
                ++streak;
            } else {
                streak = 1;
                last = p;
            }
            if (streak == 3) {
                if (count == 3) {
                    // The literal holds nothing but the three equal bytes, so the run overwrites
                    // it from its count byte on: 03 07 07 07 becomes FF 07 03.
                    pos = countAt;
                } else {
                    // The three equal bytes are cut off and the rest stays a literal. Pixels 5 7 7
                    // 7 stand as 04 05 07 07 07 at this point and become 01 05 FF 07 03.
                    count -= 3;
                    out[countAt] = uint8_t(count);
                    pos -= 3;
                }
                kind = Code::Run;
                value = p;
                out[pos] = 0xFF;
                out[pos + 1] = p;
                countAt = pos + 2;
                count = 3;
                out[countAt] = 3;
                pos += 3;
            }
            return;
        }
    }
};

void rectHeader(uint8_t* out, int32_t kind, int32_t width, int32_t height) {
    animWrite16(out, kind);
    animWrite16(out + 2, width);
    animWrite16(out + 4, height);
}

}  // namespace

size_t encodeTransparentRLE(QXMemCanvas* canvas, uint8_t transparent, uint8_t* out) {
    const int32_t width = canvas->bmWidth;
    const int32_t height = canvas->bmHeight;
    rectHeader(out, 4, width, height);
    size_t pos = kCelHeaderSize;
    canvas->beginDraw();
    for (int32_t y = 0; y < height; ++y) {
        int32_t step = canvas->rowBytes;
        const uint8_t* row = memCanvasRow(y, canvas, step);
        RowCoder coder{out, pos, transparent};
        for (int32_t x = 0; x < width; ++x) coder.add(row[x]);
        // The coder works on its own copy of the position, so the next row would overwrite this
        // one without this line.
        pos = coder.pos;
    }
    canvas->endDraw();
    return pos;
}

// With 0 as the transparent colour, the row 0 0 5 6 6 6 7 becomes 00 02, 01 05, FF 06 03, 01 07.
size_t encodeRLERow(uint8_t* out, const uint8_t* src, int32_t width, uint8_t transparent) {
    size_t pos = 0;
    size_t literalAt = 0;
    int32_t literalCount = 0;  // 0: no literal open
    int32_t i = 0;
    while (i < width) {
        const uint8_t p = src[i];
        if (p == transparent) {
            // Ends an open literal; its count byte is already up to date.
            literalCount = 0;
            int32_t n = 1;
            while (i + n < width && src[i + n] == transparent) ++n;
            i += n;
            while (n > 0) {
                // Long stretches are split: 600 transparent pixels give counts of 250, 250 and
                // 100.
                const int32_t part = std::min(n, 250);
                out[pos++] = 0x00;
                out[pos++] = uint8_t(part);
                n -= part;
            }
        } else if (width - i > 3 && src[i + 1] == p && src[i + 2] == p) {
            // Three equal pixels that end the row do not get here and go out as a literal: a row
            // of 9 9 9 becomes 03 09 09 09.
            literalCount = 0;
            int32_t n = 3;
            while (i + n < width && src[i + n] == p) ++n;
            i += n;
            while (n > 0) {
                const int32_t part = std::min(n, 250);
                out[pos++] = 0xFF;
                out[pos++] = p;
                out[pos++] = uint8_t(part);
                n -= part;
            }
        } else {
            if (literalCount == 0 || literalCount == 250) {
                // Leaves room for the count byte, which is rewritten after every pixel. The 251st
                // pixel of a long literal starts a new one.
                literalAt = pos++;
                literalCount = 0;
            }
            out[pos++] = p;
            out[literalAt] = uint8_t(++literalCount);
            ++i;
        }
    }
    return pos;
}

uint8_t* makeAnimationData(size_t& outSize, QXMemCanvas* canvas, const QXRect& rect, uint8_t transparent) {
    QXRect area{0, 0, canvas->bmWidth, canvas->bmHeight};
    if (!rect.isEmpty()) area = rect & area;
    // A rectangle wholly off the canvas gives a cel of size 0 by 0, a header without rows.
    if (area.isEmpty() || !area.hasArea()) area = QXRect{0, 0, 0, 0};
    const int32_t w = area.width();
    const int32_t h = area.height();
    // The costliest code is a literal of one pixel, two bytes, hence two bytes a pixel plus the
    // header, with some room to spare: a 10 x 4 area gets 86 + 8 = 94 bytes.
    std::vector<uint8_t> cel(std::max<size_t>(2 * size_t(w) * size_t(h) + 6, 32) + 2 * size_t(h));
    rectHeader(cel.data(), 0, w, h);
    size_t length = kCelHeaderSize;
    canvas->beginDraw();
    for (int32_t y = 0; y < h; ++y) {
        int32_t step = canvas->rowBytes;
        const uint8_t* row = memCanvasRow(area.top + y, canvas, step) + area.left;
        length += encodeRLERow(cel.data() + length, row, w, transparent);
    }
    canvas->endDraw();

    static const AnimEntry entries[4] = {{0, 0, kAnimPause, 0}, {0, 0, 0, 0}, {0, 0, kAnimLoop, 0}, {0, 0, kAnimEnd, 0}};
    // The cel follows 20 bytes of header and four entries of 8 bytes, so it starts at 52.
    const size_t total = length + 52;
    // The parentheses zero the block; the header bytes not written below rely on that.
    uint8_t* block = new uint8_t[total]();
    animWrite16(block, 1);
    animWrite16(block + 2, 1);
    block[4] = 8;
    block[5] = 0;
    animWrite32(block + 10, 0);
    // Registration record x 0, y 0, depth 0: bytes 14..17 stay 0.
    animWrite16(block + 18, 4);
    for (int i = 0; i < 4; ++i) {
        uint8_t* e = block + 20 + 8 * i;
        animWrite16(e, entries[i].dx);
        animWrite16(e + 2, entries[i].dy);
        animWrite16(e + 4, entries[i].cel);
        animWrite16(e + 6, entries[i].param);
    }
    std::memcpy(block + 52, cel.data(), length);
    outSize = total;
    return block;
}
