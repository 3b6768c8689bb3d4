// Run-length cel decoding into memory canvases, hit tests and recolouring.
#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/core/qxres.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcelrow.h"

namespace {

// Skips one row of `width` pixels; returns the next row's first code.
inline const uint8_t* skipRow(const uint8_t* p, int32_t width) {
    // No bounds are tested here: the row must come from a checked cel, whose codes add up to
    // exactly width.
    int32_t left = width;
    while (left > 0) {
        const uint8_t b = *p++;
        if (b == 0x00) {
            left -= *p++;
        } else if (b == 0xFF) {
            // A run stores its colour in p[0] and its length in p[1]; only the length matters for
            // skipping.
            left -= p[1];
            p += 2;
        } else {
            p += b;
            left -= b;
        }
    }
    return p;
}

// Decodes one row whose first pixel is at column x of `row`, writing only
// columns [lo, hi).
inline const uint8_t* decodeRowClipped(const uint8_t* p, uint8_t* row, int32_t x, int32_t width, int32_t lo,
                                       int32_t hi) {
    int32_t left = width;
    int32_t col = x;
    while (left > 0) {
        const uint8_t b = *p++;
        int32_t n;
        const uint8_t* literal = nullptr;
        // -1 stands for "no fill", because 0 is a colour that a run can paint.
        int32_t value = -1;
        if (b == 0x00) {
            n = *p++;
        } else if (b == 0xFF) {
            value = p[0];
            n = p[1];
            p += 2;
        } else {
            n = b;
            literal = p;
            p += b;
        }
        // Codes right of hi write nothing but are still walked, since the returned pointer must be
        // the next row's first code.
        if (col < hi && (value >= 0 || literal)) {
            // Clips the run to [a, e). With x = -3, lo = 0, hi = 10 and a literal of 5, a is 0 and
            // e is 2, so two bytes are copied starting at literal + 3.
            const int32_t a = col > lo ? col : lo;
            const int32_t e = col + n < hi ? col + n : hi;
            if (e > a) {
                if (literal) std::memcpy(row + a, literal + (a - col), size_t(e - a));
                else std::memset(row + a, value, size_t(e - a));
            }
        }
        col += n;
        left -= n;
    }
    return p;
}

}  // namespace

uint8_t* memCanvasRow(int32_t y, QXMemCanvas* canvas, int32_t& step) {
    // Top-down canvases keep the positive step the caller passed in.
    if (QXMemCanvas::isTopDown()) return canvas->pixels + ptrdiff_t(y) * step;
    // Bottom-up canvases store the last image row first. With height 100 and rowBytes 64, row 0
    // lies at 99 * 64 and the step becomes -64. y is not range-checked.
    uint8_t* row = canvas->pixels + ptrdiff_t(canvas->bmHeight - 1 - y) * step;
    step = -step;
    return row;
}

void drawRowsClipped(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rows, QXMemCanvas* canvas,
                     const QXRect& clip) {
    if (!canvas || !canvas->pixels || !rows || width <= 0 || height <= 0) return;
    const QXRect area = clip & QXRect{0, 0, canvas->bmWidth, canvas->bmHeight};
    // The sum is formed in 64 bits so that a large x cannot overflow. An x or y beyond the area
    // ends the call before any row is read.
    if (!area.hasArea() || y >= area.bottom || x >= area.right || int64_t(x) + width <= area.left) return;
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, area.bottom);
    if (bottom <= area.top) return;
    // All early returns lie above this line, which keeps beginDraw and endDraw paired.
    canvas->beginDraw();
    const uint8_t* p = rows;
    int32_t cy = y;
    // Rows have no index and vary in length, so hidden ones must be walked: y = -4 with a top of 0
    // skips four rows.
    for (; cy < area.top; ++cy) p = skipRow(p, width);
    int32_t step = canvas->rowBytes;
    // Computed after the skipping, when cy is at least area.top and so a real canvas row.
    uint8_t* row = memCanvasRow(cy, canvas, step);
    // A cel within the left and right edges needs no column clipping, so the choice between the
    // two decoders is made once for all rows.
    const bool inside = x >= area.left && int64_t(x) + width <= area.right;
    for (; cy < bottom; ++cy, row += step) {
        if (inside) p = decodeCelRow(p, row + x, width, PlainPixels{});
        else p = decodeRowClipped(p, row, x, width, area.left, area.right);
    }
    canvas->endDraw();
}

void drawCel(int32_t x, int32_t y, const uint8_t* cel, QXMemCanvas* canvas) {
    // The canvas is tested here because its size is read for the clip rectangle.
    if (!cel || !canvas) return;
    // Only the bottom edge clips for a cel inside the canvas columns; any
    // other position takes the clipped path so nothing outside is written.
    drawRowsClipped(x, y, celWidthOf(cel), celHeightOf(cel), cel + kCelHeaderSize, canvas,
                    QXRect{0, 0, canvas->bmWidth, canvas->bmHeight});
}

void drawCelClipped(int32_t x, int32_t y, const uint8_t* cel, QXMemCanvas* canvas, const QXRect& clip) {
    // A null canvas is left to drawRowsClipped, which returns without drawing.
    if (!cel) return;
    drawRowsClipped(x, y, celWidthOf(cel), celHeightOf(cel), cel + kCelHeaderSize, canvas, clip);
}

bool celPixelHit(const uint8_t* cel, int32_t px, int32_t py) {
    if (!cel) return false;
    const int32_t width = celWidthOf(cel);
    const int32_t height = celHeightOf(cel);
    // Tested before any code is read; it also makes sure that a run covering px exists in a valid
    // row.
    if (px < 0 || py < 0 || px >= width || py >= height) return false;
    const uint8_t* p = cel + kCelHeaderSize;
    for (int32_t r = 0; r < py; ++r) p = skipRow(p, width);
    int32_t col = 0;
    while (col < width) {
        const uint8_t b = *p++;
        int32_t n;
        bool opaque = true;
        if (b == 0x00) {
            n = *p++;
            opaque = false;
        } else if (b == 0xFF) {
            n = p[1];
            p += 2;
        } else {
            n = b;
            p += b;
        }
        // The first run ending beyond px contains it. With a skip of 3 and then a literal of 5, px
        // = 2 is transparent and px = 3 is opaque.
        if (px < col + n) return opaque;
        col += n;
    }
    return false;
}

// Rewrites the cel bytes in place, so every user of the same bytes sees the new colours. Both from
// and to must hold count values.
void remapCelColors(uint8_t* cel, int32_t count, const uint8_t* from, const uint8_t* to) {
    if (!cel || count <= 0) return;
    uint8_t map[256];
    bool changes = false;
    // Starting from identity leaves colours without a pair unchanged.
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
    // The first pair naming a colour wins: fill from the back.
    for (int32_t i = count - 1; i >= 0; --i) {
        // With the pairs 5 to 9 and 5 to 7, the later one is written first and then replaced, so 5
        // becomes 9.
        map[from[i]] = to[i];
        changes = true;
    }
    if (!changes) return;
    const int32_t width = celWidthOf(cel);
    const int32_t height = celHeightOf(cel);
    uint8_t* p = cel + kCelHeaderSize;
    for (int32_t r = 0; r < height; ++r) {
        int32_t left = width;
        while (left > 0) {
            const uint8_t b = *p++;
            if (b == 0x00) {
                left -= *p++;
            } else if (b == 0xFF) {
                // One byte recolours the whole run. Lengths stay the same, and a new value of 0 is
                // still an opaque pixel because it is not read as a code.
                p[0] = map[p[0]];
                left -= p[1];
                p += 2;
            } else {
                // Each pixel is looked up once, so pairs do not chain: with 5 to 9 and 9 to 2, a 5
                // ends as 9. Two colours can therefore be exchanged.
                for (int k = 0; k < b; ++k) p[k] = map[p[k]];
                p += b;
                left -= b;
            }
        }
    }
}

bool drawFirstCel(QXMemCanvas* canvas, const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0;
    const uint8_t* rows = firstCelOfData(data, size, &w, &h);
    if (!rows) {
        std::string error;
        // firstCelOfData gives no reason, so validation is repeated just to obtain the text for
        // the message.
        validateAnimData(data, size, &error);
        std::fprintf(stderr, "background picture refused: %s\n", error.c_str());
        return false;
    }
    // Without a canvas nothing is drawn, yet valid data still returns true.
    if (canvas) drawRowsClipped(0, 0, w, h, rows, canvas, QXRect{0, 0, canvas->bmWidth, canvas->bmHeight});
    return true;
}

bool drawAnimImageFromStream(QXMemCanvas* canvas, QXIStream* stream) {
    if (!stream) return false;
    stream->seek(0);
    const int32_t n = stream->fill();
    bool ok = false;
    // Validation needs the whole block in one contiguous piece, so a partly filled buffer is
    // refused.
    if (n > 0 && n == stream->length) ok = drawFirstCel(canvas, stream->readPtr, size_t(n));
    else std::fprintf(stderr, "background picture refused: the stream's first block does not hold the whole data\n");
    // readPtr is used up to this point, so the stream may go only now; it is deleted on failure as
    // well.
    delete stream;
    return ok;
}

bool drawAnimImageFromRes(QXMemCanvas* canvas, QXRes* res) {
    if (!res) return false;
    const uint8_t* bytes = nullptr;
    bool ok = false;
    if (res->lock(&bytes) == kResOk && bytes) {
        ok = drawFirstCel(canvas, bytes, res->size);
        // Unlocking waits until drawing is done, because bytes is read directly from the locked
        // resource.
        res->unlock();
    } else {
        std::fprintf(stderr, "background picture refused: resource not found\n");
    }
    delete res;
    return ok;
}
