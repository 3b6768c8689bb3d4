// Animation data ("ASEQ"), colour tables ("RRGB") and the run-length cels.
//
// An "ASEQ" block: header {i16 sequences, i16 cels, i8 rate, u8 byte order,
// 4 reserved}, the cel offset table (u32 each, from the start of the cel
// area), one 4-byte registration record per sequence, the sequences (i16
// count, then 8-byte AnimEntry records) and the cel area. A cel is {u16 kind,
// i16 width, i16 height} followed by its rows; a row is a series of codes:
// 0x00 n skips n pixels, 0xFF v n paints n pixels of v, k (1..254) copies the
// k bytes that follow.
//
// Blocks from outside are checked as a whole (validateAnimData) before
// anything reads or converts them; a block that passes can be parsed and
// decoded without further checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"

class QXMemCanvas;
class QXRes;
class QXIStream;

struct AnimEntry {
    int16_t dx = 0;     // x offset of the cel's top-left corner from the origin
    int16_t dy = 0;
    int16_t cel = 0;    // 0..C-1 a picture; negative: a command
    int16_t param = 0;  // argument of a command
};
static_assert(sizeof(AnimEntry) == 8);

// Entry commands.
enum : int16_t {
    kAnimEnd = -1,
    kAnimLoop = -2,
    kAnimPause = -4,
    kAnimFrameSound = -101,
    kAnimSpecial = -500,  // this and below: special codes
};

// Fixed layout values.
inline constexpr size_t kAnimHeaderSize = 10;
inline constexpr size_t kCelHeaderSize = 6;
inline constexpr size_t kColorTableSize = 1536;
// Position meaning "the registration point" (QXAnimation::place).
inline constexpr int32_t kUseRegPoint = 11111;

// Unaligned little-endian reads and writes (cels may start at odd offsets).
inline int16_t animRead16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline uint32_t animRead32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void animWrite16(uint8_t* p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void animWrite32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline int32_t celWidthOf(const uint8_t* cel) { return animRead16(cel + 2); }
inline int32_t celHeightOf(const uint8_t* cel) { return animRead16(cel + 4); }

// A 12-bit registration coordinate: v up to 2048 stays, above it 2048 - v.
constexpr int32_t decodeRegCoordinate(int32_t v) { return v <= 2048 ? v : 2048 - v; }

// The parsed view of a block (pointers into it).
struct AnimLayout {
    int32_t sequenceCount = 0;
    int32_t celCount = 0;
    int32_t frameRate = 0;
    int32_t regX = 0, regY = 0, regZ = 0;
    uint8_t* celOffsets = nullptr;  // C little-endian u32 (unaligned; use celAt)
    uint8_t* celArea = nullptr;

    uint8_t* celAt(int32_t index) const { return celArea + animRead32(celOffsets + 4 * index); }
};

// Checks a block of `size` bytes in its own byte order without writing it:
// counts at least 1, every table, sequence and cel header inside the block,
// an end entry in every sequence, picture cels of the entries up to the end
// entry in range, no negative cel size, every row decoding to exactly the
// cel width inside the block. False with a reason in *error.
bool validateAnimData(const uint8_t* data, size_t size, std::string* error = nullptr);

// Validates, converts big-endian data to native order in place (the block is
// left untouched when it is refused, also after a failed conversion) and
// fills the layout; a frame rate of 0 becomes 1. Little-endian data is not
// written at all. `sequences` receives S entry addresses (caller's array of
// at least S) when given.
bool parseAnimData(uint8_t* data, size_t size, AnimLayout& out, AnimEntry** sequences, std::string* error);

// Number of sequences of a valid block (0 when it is not valid).
int32_t animSequenceCount(const uint8_t* data, size_t size);

// First cel of one-sequence data without writing the block: its rows and its
// width and height in native order. Null when the block is not valid.
const uint8_t* firstCelOfData(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// "RRGB": 256 records {u16 red, green, blue}, little-endian.
bool readColorTable(const uint8_t* data, size_t size, QXColor table[kPaletteSize], std::string* error = nullptr);
// Seeks to 0, reads the first block (which must hold all 1536 bytes), then
// deletes the stream. False (table untouched) when the data is short.
bool loadColorTableFromStream(QXIStream* stream, QXColor table[kPaletteSize]);
// Locks, converts, unlocks and deletes the resource.
bool loadColorTableFromRes(QXRes* res, QXColor table[kPaletteSize]);

// ---- decoding --------------------------------------------------------------

// Address of image row y; `step` holds rowBytes on entry and the signed row
// step on return.
uint8_t* memCanvasRow(int32_t y, QXMemCanvas* canvas, int32_t& step);

// Draws a cel with its top-left corner at (x, y). When it lies wholly inside
// the canvas columns (and y >= 0) only the bottom edge clips; otherwise it is
// drawn clipped to the canvas.
void drawCel(int32_t x, int32_t y, const uint8_t* cel, QXMemCanvas* canvas);
// Only pixels inside both clip and the canvas are written.
void drawCelClipped(int32_t x, int32_t y, const uint8_t* cel, QXMemCanvas* canvas, const QXRect& clip);
// The same for rows of a given size (headers read elsewhere).
void drawRowsClipped(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rows, QXMemCanvas* canvas,
                     const QXRect& clip);

// Whether the cel's pixel at (px, py), relative to its top-left corner, is
// opaque; false outside the cel.
bool celPixelHit(const uint8_t* cel, int32_t px, int32_t py);

// Every opaque pixel equal to from[i] becomes to[i] (first pair wins).
void remapCelColors(uint8_t* cel, int32_t count, const uint8_t* from, const uint8_t* to);

// First cel of one-sequence data drawn at (0, 0) clipped to the canvas;
// false when the data is refused.
bool drawFirstCel(QXMemCanvas* canvas, const uint8_t* data, size_t size);
// Seek 0, first block (the whole data), drawFirstCel, delete the stream.
bool drawAnimImageFromStream(QXMemCanvas* canvas, QXIStream* stream);
// Lock, drawFirstCel, unlock, delete the resource.
bool drawAnimImageFromRes(QXMemCanvas* canvas, QXRes* res);
