// Software drawing on an emulated 8-bit palette display.
//
// Surfaces are 1- or 8-bit pixel buffers (rows top-down, pitch = row bytes
// rounded up to 4) with a 256-entry colour table. A DrawContext draws either
// into a surface or into a window's client area on the virtual screen. All
// raster operations work bitwise on palette indices, so black must be index 0
// and white index 255 for the masking tricks of the drawing code to hold.
//
// Colour values follow one 32-bit encoding:
//   0x00bbggrr   plain RGB (treated like a palette-relative colour)
//   0x01000000|i palette index i of the context's selected palette
//   0x02bbggrr   palette-relative RGB: nearest entry of the target's colours
//   0xFFFFFFFF   invalid colour: paints nothing
// Nearest colour: smallest squared RGB distance, ties to the lowest index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::font {
struct Font;
}

namespace platform::gfx {

struct IRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    constexpr bool contains(int32_t x, int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    bool operator==(const IRect&) const = default;
};

// Overlap of two rectangles; a rectangle without area when they do not meet.
IRect intersect(const IRect& a, const IRect& b);
IRect offsetRect(const IRect& r, int32_t dx, int32_t dy);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using ColorValue = uint32_t;
constexpr ColorValue rgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
constexpr ColorValue paletteRGB(uint8_t r, uint8_t g, uint8_t b) { return 0x02000000u | rgb(r, g, b); }
constexpr ColorValue paletteIndex(uint16_t i) { return 0x01000000u | i; }
constexpr ColorValue kInvalidColor = 0xFFFFFFFFu;
constexpr uint8_t redOf(ColorValue c) { return uint8_t(c); }
constexpr uint8_t greenOf(ColorValue c) { return uint8_t(c >> 8); }
constexpr uint8_t blueOf(ColorValue c) { return uint8_t(c >> 16); }

// Raster operations (their classic codes).
enum RasterOp : uint32_t {
    kSrcCopy = 0x00CC0020u,
    kSrcAnd = 0x008800C6u,
    kSrcPaint = 0x00EE0086u,
    kSrcInvert = 0x00660046u,
    // From a 1-bit source only: bit 1 paints the background colour, bit 0
    // leaves the destination (an 8-bit source copies).
    kMaskPaint = 0x00E20746u,
};

// The fixed colours of entries 0-9 and 246-255; entries 10-245 are black.
const Rgb* staticColors();
inline constexpr bool isStaticIndex(int i) { return i < 10 || i > 245; }

// Index of the nearest colour among n entries (n >= 1).
int nearestIndex(const Rgb* table, int n, Rgb c);

// Remembers a few nearest-colour answers for one colour table. It keeps a
// copy of the table it answered for and forgets its answers when the table
// it is asked about differs, so it needs no notice of palette changes.
class NearestMemo {
public:
    // nearestIndex(table, n, c), from memory when the same table was asked before.
    int find(const Rgb* table, int n, Rgb c);

private:
    static constexpr int kSlots = 16;
    Rgb seen_[256];
    int n_ = 0;                   // entries of seen_ in use; 0: nothing remembered
    uint32_t keys_[kSlots] = {};  // colour + 1; 0 marks a free slot
    uint8_t values_[kSlots] = {};
};

// ---------------------------------------------------------------- surfaces

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 8;   // 1, 4, 8, 16, 24 or 32; drawing works on 8 (1 as a source)
    int32_t pitch = 0;   // bytes per row
    std::vector<uint8_t> data;
    Rgb colors[256];     // colour table (1-bit: entries 0 and 1)
    NearestMemo memo;    // nearest-colour answers for this table

    // Width and height are clamped to 0..32767; another depth becomes 8.
    Surface(int32_t w, int32_t h, int32_t depth);
    uint8_t* pixels() { return data.data(); }
    const uint8_t* pixels() const { return data.data(); }
    uint8_t* row(int32_t y) { return data.data() + size_t(y) * size_t(pitch); }
    const uint8_t* row(int32_t y) const { return data.data() + size_t(y) * size_t(pitch); }
};

// Bytes per row of a surface: the row's bits in whole 32-bit words.
int32_t surfacePitch(int32_t width, int32_t depth);

// ---------------------------------------------------------------- palettes

inline constexpr uint8_t kPaletteReserved = 0x01;

struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

struct Palette {
    PaletteEntry entries[256];
    int count = 256;
};

Palette* createPalette(const PaletteEntry* entries, int count);
void deletePalette(Palette* p);
void setPaletteEntries(Palette* p, int start, int count, const PaletteEntry* entries);
int getPaletteEntries(const Palette* p, int start, int count, PaletteEntry* out);
// Forgets the palette's mapping; the next realisation maps it afresh.
void unrealizePalette(Palette* p);
// The palette last realised into the display (its scene entries are the
// display's), or null.
const Palette* foregroundPalette();

// ---------------------------------------------------------------- contexts

enum BkMode : int { kTransparent = 1, kOpaque = 2 };

struct Pen {
    bool null = false;
    int32_t width = 1;
    ColorValue color = rgb(0, 0, 0);
};

struct Brush {
    bool null = false;
    ColorValue color = rgb(255, 255, 255);
};

}  // namespace platform::gfx

namespace platform {

// The drawing layer's context; the window layer's DrawContext handle points
// to one of these.
struct DrawContextObj {
    static DrawContextObj* forSurface(gfx::Surface* s);
    static DrawContextObj* forWindow(void* windowHandle);  // a window layer handle

    gfx::Surface* surface = nullptr;  // memory target
    void* window = nullptr;           // window target (client coordinates)

    // Clipping in context coordinates (disjoint rectangles); without it the
    // whole target.
    bool clipped = false;
    std::vector<gfx::IRect> clipRects;

    gfx::ColorValue textColor = gfx::rgb(0, 0, 0);
    gfx::ColorValue bkColor = gfx::rgb(255, 255, 255);
    int bkMode = gfx::kOpaque;
    gfx::Pen pen;
    gfx::Brush brush;
    gfx::Palette* palette = nullptr;  // null: the static colours
    font::Font* font = nullptr;       // null: the system font
    int32_t curX = 0, curY = 0;

private:
    DrawContextObj() = default;
};

}  // namespace platform

namespace platform::gfx {

using DrawContext = ::platform::DrawContextObj;

void deleteContext(DrawContext* dc);

// Replaces the clip by the given rectangles (n == 0 clips everything away).
void setClipRects(DrawContext* dc, const IRect* rects, int n);
void removeClip(DrawContext* dc);

// Selects a palette; returns the one it replaced.
Palette* selectPalette(DrawContext* dc, Palette* p);
// Puts the selected palette's reserved entries into the display palette
// when the context draws into a window; returns the entries changed.
int realizePalette(DrawContext* dc);

// The palette index a colour value paints with in this context, or -1.
int resolveColor(const DrawContext* dc, ColorValue c);
// The colours of the context's target (surface colour table or display).
void targetColors(const DrawContext* dc, Rgb out[256]);

void fillRect(DrawContext* dc, const IRect& r, ColorValue c);
// Fills disjoint rectangles.
void fillRects(DrawContext* dc, const IRect* rects, int n, ColorValue c);
// Rectangle with the selected pen and brush; the pen path runs through the
// outermost pixels inside (left, top)-(right, bottom), right/bottom exclusive.
void rectangle(DrawContext* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void moveTo(DrawContext* dc, int32_t x, int32_t y);
// Line with the selected pen from the current position; the end pixel is
// not drawn. The end becomes the current position.
void lineTo(DrawContext* dc, int32_t x, int32_t y);
void setPixel(DrawContext* dc, int32_t x, int32_t y, ColorValue c);
// Palette index at (x, y), or -1 outside the target.
int getPixel(const DrawContext* dc, int32_t x, int32_t y);

// Block transfer. A 1-bit source onto 8 bits paints bit 1 in the
// destination's background colour and bit 0 in its text colour. Only source
// pixels inside the source are read; only destination pixels inside the
// destination and its clip are written.
void bitBlt(DrawContext* dst, int32_t x, int32_t y, int32_t w, int32_t h,
            const DrawContext* src, int32_t sx, int32_t sy, uint32_t rop);

// An uncompressed bitmap of 1, 8, 16 (5-5-5) or 24 bits.
struct DibView {
    int32_t width = 0;
    int32_t height = 0;          // > 0 bottom-up, < 0 top-down
    int32_t bitCount = 0;
    const uint8_t* colors = nullptr;  // {blue, green, red, reserved} entries
    int32_t colorCount = 0;
    const uint8_t* bits = nullptr;
    size_t bitsSize = 0;
};
// Row stride of a bitmap: whole 32-bit words.
size_t dibStride(int32_t width, int32_t bitCount);
// Draws the whole bitmap unscaled at (x, y), colours mapped to the nearest
// colour of the target. Returns false (drawing nothing) for a malformed view.
bool drawDib(DrawContext* dc, int32_t x, int32_t y, const DibView& dib, uint32_t rop);

// Text in the context's font with the start of the baseline at (x, y + ascent):
// (x, y) is the top of the text cell.
void textOut(DrawContext* dc, int32_t x, int32_t y, const char* text, int len);

}  // namespace platform::gfx
