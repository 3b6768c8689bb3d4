// Software drawing on 8-bit surfaces and on the virtual screen.
#include "platform/gfx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/font.h"
#include "platform/gfx_window.h"

namespace platform::gfx {

// Draws rectangles, lines, images and text as colour indices into memory surfaces or windows. A
// drawing call gets a Target from its context, turns the wanted colour into an index with
// resolveColor, and sends its rectangles through forEachPiece, which cuts them to the target's
// bounds, a window's visible parts and the context's clip list. What was drawn gathers in a
// DirtyArea, which has to be flushed at the end for the window to be told. Drawing needs an 8-bit
// target; a 1-bit surface serves as a blit source and for getPixel. Palettes share one global, the
// foreground palette, which decides how index colours resolve on windows.
IRect intersect(const IRect& a, const IRect& b) {
    IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    // Disjoint inputs leave crossed edges. Returning the empty rectangle instead matters to
    // DirtyArea::area, where two negative sides would multiply to a positive area.
    if (r.empty()) return IRect{};
    return r;
}

IRect offsetRect(const IRect& r, int32_t dx, int32_t dy) {
    return IRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

namespace {

Rgb makeStatic() { return Rgb{}; }

struct StaticTable {
    Rgb colors[256];
    StaticTable() {
        for (auto& c : colors) c = makeStatic();
        const Rgb low[10] = {{0, 0, 0},       {0x80, 0, 0},    {0, 0x80, 0},    {0x80, 0x80, 0},
                             {0, 0, 0x80},    {0x80, 0, 0x80}, {0, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
                             {0xC0, 0xDC, 0xC0}, {0xA4, 0xC8, 0xF0}};
        const Rgb high[10] = {{0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80},
                              {0xFF, 0, 0},       {0, 0xFF, 0},       {0xFF, 0xFF, 0},
                              {0, 0, 0xFF},       {0xFF, 0, 0xFF},    {0, 0xFF, 0xFF},
                              {0xFF, 0xFF, 0xFF}};
        for (int i = 0; i < 10; ++i) {
            colors[i] = low[i];
            // The second ten fill indices 246 to 255. Indices 10 to 245 between the groups are the
            // ones realizePalette may change.
            colors[246 + i] = high[i];
        }
    }
};

}  // namespace

const Rgb* staticColors() {
    static const StaticTable table;
    return table.colors;
}

int nearestIndex(const Rgb* table, int n, Rgb c) {
    int best = 0;
    // Above the largest possible distance for 8-bit channels, 3 * 255 * 255 = 195075, so the first
    // entry is accepted whatever it is.
    int bestDist = 1 << 30;
    for (int i = 0; i < n; ++i) {
        const int dr = int(table[i].r) - c.r;
        const int dg = int(table[i].g) - c.g;
        const int db = int(table[i].b) - c.b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison makes the lowest index win when colours repeat in the table. An
        // empty table gives 0.
        if (d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

int NearestMemo::find(const Rgb* table, int n, Rgb c) {
    // Sizes outside 1 to 256 bypass the memo and are searched directly.
    if (n <= 0 || n > 256) return nearestIndex(table, n, c);
    // The whole table is compared with the copy from the last call, so colours may be edited
    // without telling the memo; a difference drops the remembered answers.
    if (n != n_ || std::memcmp(seen_, table, sizeof(Rgb) * size_t(n)) != 0) {
        std::memcpy(seen_, table, sizeof(Rgb) * size_t(n));
        n_ = n;
        std::memset(keys_, 0, sizeof keys_);
    }
    // A key of 0 marks an unused slot, so 1 is added to keep a packed colour of 0 from matching an
    // empty one.
    const uint32_t key = rgb(c.r, c.g, c.b) + 1;
    // The multiplication spreads similar colours, and its top four bits choose the slot. The mask
    // works as a limit because kSlots has to be a power of two.
    const uint32_t slot = ((key * 0x9E3779B1u) >> 28) & (kSlots - 1);
    if (keys_[slot] == key) return values_[slot];
    const int i = nearestIndex(table, n, c);
    // Colours that fall on the same slot replace each other; that costs a new search, not a wrong
    // answer, since the full key is compared.
    keys_[slot] = key;
    values_[slot] = uint8_t(i);
    return i;
}

// ---------------------------------------------------------------- surfaces

int32_t surfacePitch(int32_t width, int32_t depth) {
    // Whole 32-bit words per row, rounding up also for widths whose bits do
    // not fill their last byte.
    return int32_t((int64_t(width) * depth + 31) / 32 * 4);
}

Surface::Surface(int32_t w, int32_t h, int32_t d) {
    width = std::clamp(w, 0, 32767);
    height = std::clamp(h, 0, 32767);
    // A depth that is not supported becomes 8 rather than an error, so callers should read `depth`
    // back.
    depth = (d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32) ? d : 8;
    // Ten pixels take 12 bytes at depth 8, as (80 + 31) / 32 = 3 words, and 4 bytes at depth 1.
    pitch = surfacePitch(width, depth);
    // A zero width or height leaves the data empty, which getTarget treats as nothing to draw on.
    data.assign(size_t(pitch) * size_t(height), 0);
    const Rgb* st = staticColors();
    for (int i = 0; i < 256; ++i) colors[i] = st[i];
    if (depth == 1) {
        colors[0] = Rgb{0, 0, 0};
        colors[1] = Rgb{255, 255, 255};
    }
}

// ---------------------------------------------------------------- palettes

Palette* createPalette(const PaletteEntry* entries, int count) {
    auto* p = new Palette;
    // The count is kept within 1 to 256, so a count of 0 still makes a palette of one entry.
    p->count = std::clamp(count, 1, 256);
    if (entries)
        for (int i = 0; i < p->count; ++i) p->entries[i] = entries[i];
    return p;
}

namespace {
// The palette realized last, not owned here. It is compared by address with a context's palette.
const Palette* gForeground = nullptr;
}  // namespace

const Palette* foregroundPalette() { return gForeground; }

void deletePalette(Palette* p) {
    // Cleared before the memory goes, because a later palette at the same address would otherwise
    // pass for the realized one.
    if (p == gForeground) gForeground = nullptr;
    delete p;
}

void setPaletteEntries(Palette* p, int start, int count, const PaletteEntry* entries) {
    if (!p || !entries || start < 0) return;
    // Entries past the palette's count are dropped; the palette does not grow.
    for (int i = 0; i < count && start + i < p->count; ++i) p->entries[start + i] = entries[i];
}

int getPaletteEntries(const Palette* p, int start, int count, PaletteEntry* out) {
    if (!p || !out || start < 0) return 0;
    int n = 0;
    // Stops at the end of the palette, so the result can be less than the count asked for and
    // tells how many outputs were written.
    for (; n < count && start + n < p->count; ++n) out[n] = p->entries[start + n];
    return n;
}

void unrealizePalette(Palette* p) {
    // From here on, index colours on windows are matched by colour until a palette is realized
    // again.
    if (p && p == gForeground) gForeground = nullptr;
}

// ---------------------------------------------------------------- contexts

}  // namespace platform::gfx

namespace platform {

DrawContextObj* DrawContextObj::forSurface(gfx::Surface* s) {
    auto* dc = new DrawContextObj;
    dc->surface = s;
    return dc;
}

DrawContextObj* DrawContextObj::forWindow(void* windowHandle) {
    auto* dc = new DrawContextObj;
    dc->window = windowHandle;
    return dc;
}

}  // namespace platform

namespace platform::gfx {

void deleteContext(DrawContext* dc) { delete dc; }

void setClipRects(DrawContext* dc, const IRect* rects, int n) {
    if (!dc) return;
    // Set even when no rectangle follows: an empty clip list blocks drawing, whereas removeClip
    // lifts the limit.
    dc->clipped = true;
    dc->clipRects.clear();
    for (int i = 0; i < n; ++i)
        if (!rects[i].empty()) dc->clipRects.push_back(rects[i]);
}

void removeClip(DrawContext* dc) {
    if (!dc) return;
    dc->clipped = false;
    dc->clipRects.clear();
}

Palette* selectPalette(DrawContext* dc, Palette* p) {
    if (!dc) return nullptr;
    // The previous palette is returned so that the caller can put it back. Selecting alone leaves
    // the display colours as they are.
    Palette* old = dc->palette;
    dc->palette = p;
    return old;
}

int realizePalette(DrawContext* dc) {
    if (!dc || !dc->palette || !dc->window) return 0;
    Rgb next[256];
    displayColors(next);
    int changed = 0;
    // The ten static colours at each end are left alone.
    for (int i = 10; i <= 245 && i < dc->palette->count; ++i) {
        const PaletteEntry& e = dc->palette->entries[i];
        // Just the entries flagged as reserved are written into the display table at their own
        // index; the others leave the current colour in place.
        if (!(e.flags & kPaletteReserved)) continue;
        Rgb c{e.red, e.green, e.blue};
        if (!(next[i] == c)) ++changed;
        next[i] = c;
    }
    if (changed) setDisplaySceneColors(next);
    // Set even when no colour changed, because resolveColor depends on it to use this palette's
    // indices directly.
    gForeground = dc->palette;
    return changed;
}

namespace {

// The pixels a context draws into, addressed in context coordinates.
struct Target {
    uint8_t* base = nullptr;
    int32_t pitch = 0;
    int32_t depth = 8;
    int32_t ox = 0, oy = 0;  // context (0, 0) in buffer coordinates
    IRect bounds;            // drawable area in context coordinates
    void* window = nullptr;
    std::vector<IRect> pieces;  // windows: the visible parts within bounds

    // Counts one byte per pixel, so it holds for 8-bit targets only. With an origin of (100, 50)
    // and a pitch of 640, context point (2, 1) is at byte 51 * 640 + 102 = 32742.
    uint8_t* at(int32_t x, int32_t y) const {
        return base + size_t(y + oy) * size_t(pitch) + size_t(x + ox);
    }
};

bool getTarget(const DrawContext* dc, Target* t) {
    if (!dc) return false;
    if (dc->surface) {
        Surface* s = dc->surface;
        // A surface without pixels has no address to draw at, so it is refused here and callers
        // need no check of their own.
        if (s->data.empty()) return false;
        t->base = s->pixels();
        t->pitch = s->pitch;
        t->depth = s->depth;
        t->ox = t->oy = 0;
        t->bounds = IRect{0, 0, s->width, s->height};
        t->window = nullptr;
        return true;
    }
    if (dc->window) {
        WindowView v;
        if (!windowView(dc->window, &v) || !v.pixels) return false;
        t->base = v.pixels;
        t->pitch = v.pitch;
        t->depth = 8;
        t->ox = v.originX;
        t->oy = v.originY;
        t->bounds = v.bounds;
        // Kept for windows only; forEachPiece and pointDrawable look at the pieces just when
        // `window` is set.
        t->pieces = std::move(v.visible);
        t->window = dc->window;
        return !t->bounds.empty();
    }
    return false;
}

// Calls fn(piece) for each disjoint piece of area that may be drawn.
template <class F>
void forEachClipped(const DrawContext* dc, const IRect& a, F& fn) {
    if (!dc->clipped) {
        fn(a);
        return;
    }
    // The clip rectangles must not overlap: fn runs once per rectangle, so a shared area would be
    // drawn twice, and an XOR would undo itself there.
    for (const IRect& c : dc->clipRects) {
        const IRect p = intersect(a, c);
        if (!p.empty()) fn(p);
    }
}

template <class F>
void forEachPiece(const DrawContext* dc, const Target& t, const IRect& area, F&& fn) {
    const IRect a = intersect(area, t.bounds);
    if (a.empty()) return;
    if (!t.window) {
        forEachClipped(dc, a, fn);
        return;
    }
    // A window is limited twice, by its visible parts and then by the clip list, so one rectangle
    // can reach fn as many small pieces.
    for (const IRect& v : t.pieces) {
        const IRect b = intersect(a, v);
        if (!b.empty()) forEachClipped(dc, b, fn);
    }
}

// Applies the same limits as forEachPiece to one pixel, which saves thin lines the rectangle work.
bool pointDrawable(const DrawContext* dc, const Target& t, int32_t x, int32_t y) {
    if (!t.bounds.contains(x, y)) return false;
    if (t.window) {
        bool in = false;
        for (const IRect& v : t.pieces) in = in || v.contains(x, y);
        if (!in) return false;
    }
    if (!dc->clipped) return true;
    for (const IRect& c : dc->clipRects)
        if (c.contains(x, y)) return true;
    return false;
}

// Accumulates the touched area of a window for the presenter: a few
// rectangles, so that a copy through a clip region of distant pieces marks
// only those pieces. Pieces that join without waste are merged; when the
// list is full a piece joins the rectangle it grows least.
struct DirtyArea {
    static constexpr int kMax = 8;
    // Left uninitialised: only the first `count` are read, and zeroing them
    // all would cost every small blit a block store.
    union {
        IRect rects[kMax];
    };
    int count = 0;
    DirtyArea() {}

    static int64_t area(const IRect& r) { return int64_t(r.width()) * r.height(); }
    static IRect bounds(const IRect& a, const IRect& b) {
        return IRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
    }
    void add(const IRect& r) {
        if (r.empty()) return;
        for (int i = 0; i < count; ++i) {
            const IRect u = bounds(rects[i], r);
            // True when the bounding box holds no pixel outside the two rectangles. Two 10 by 5
            // blocks stacked on each other give 100 <= 50 + 50 and merge; if the second is moved
            // 20 pixels right the box is 300 and they stay separate. A rectangle already covered
            // is absorbed the same way.
            if (area(u) <= area(rects[i]) + area(r) - area(intersect(rects[i], r))) {
                rects[i] = u;
                return;
            }
        }
        if (count < kMax) {
            rects[count++] = r;
            return;
        }
        int best = 0;
        int64_t growth = INT64_MAX;
        for (int i = 0; i < count; ++i) {
            // With the list full, accuracy is given up instead of coverage: the rectangle may
            // include untouched pixels but leaves out no drawn ones.
            const int64_t g = area(bounds(rects[i], r)) - area(rects[i]);
            if (g < growth) {
                growth = g;
                best = i;
            }
        }
        rects[best] = bounds(rects[best], r);
    }
    void flush(const Target& t) {
        // Surfaces have no presenter to tell, so callers may flush whatever the target is.
        if (!t.window) return;
        for (int i = 0; i < count; ++i) windowDrawn(t.window, rects[i]);
    }
};

inline uint8_t ropPixel(uint32_t rop, uint8_t d, uint8_t s) {
    switch (rop) {
    case kSrcAnd: return uint8_t(d & s);
    case kSrcPaint: return uint8_t(d | s);
    case kSrcInvert: return uint8_t(d ^ s);
    // Codes not listed act as a plain copy of the source.
    default: return s;
    }
}

void ropRow(uint32_t rop, uint8_t* d, const uint8_t* s, int32_t n) {
    switch (rop) {
    case kSrcAnd:
        for (int32_t i = 0; i < n; ++i) d[i] &= s[i];
        break;
    case kSrcPaint:
        for (int32_t i = 0; i < n; ++i) d[i] |= s[i];
        break;
    case kSrcInvert:
        for (int32_t i = 0; i < n; ++i) d[i] ^= s[i];
        break;
    default:
        // memmove and not memcpy, because bitBlt passes overlapping parts of one row here when it
        // scrolls sideways.
        std::memmove(d, s, size_t(n));
        break;
    }
}

// One row of a 1-bit source from bit column sx onto n pixels, bit 0 as
// mono[0] and bit 1 as mono[1]; the operation chosen once per row.
template <class Op>
void monoRowWith(uint8_t* d, const uint8_t* srow, int32_t sx, int32_t n, const uint8_t mono[2], Op op) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t bx = sx + i;
        // The leftmost pixel is the high bit: column 10 is in byte 1, shifted down by 5.
        d[i] = op(d[i], mono[(srow[bx >> 3] >> (7 - (bx & 7))) & 1]);
    }
}

void monoRow(uint32_t rop, uint8_t* d, const uint8_t* srow, int32_t sx, int32_t n, const uint8_t mono[2]) {
    switch (rop) {
    case kSrcAnd: monoRowWith(d, srow, sx, n, mono, [](uint8_t a, uint8_t b) { return uint8_t(a & b); }); break;
    case kSrcPaint: monoRowWith(d, srow, sx, n, mono, [](uint8_t a, uint8_t b) { return uint8_t(a | b); }); break;
    case kSrcInvert: monoRowWith(d, srow, sx, n, mono, [](uint8_t a, uint8_t b) { return uint8_t(a ^ b); }); break;
    // Zero bits leave the destination as it was, which gives transparent drawing; mono[0] is not
    // used.
    case kMaskPaint:
        for (int32_t i = 0; i < n; ++i) {
            const int32_t bx = sx + i;
            if ((srow[bx >> 3] >> (7 - (bx & 7))) & 1) d[i] = mono[1];
        }
        break;
    default: monoRowWith(d, srow, sx, n, mono, [](uint8_t, uint8_t b) { return b; }); break;
    }
}

void fillPieces(DrawContext* dc, const Target& t, const IRect& r, uint8_t idx, DirtyArea& dirty) {
    forEachPiece(dc, t, r, [&](const IRect& p) {
        // The piece is already cut to the drawable area, so the row can be set without further
        // checks.
        for (int32_t y = p.top; y < p.bottom; ++y) std::memset(t.at(p.left, y), idx, size_t(p.width()));
        dirty.add(p);
    });
}

}  // namespace

void targetColors(const DrawContext* dc, Rgb out[256]) {
    if (dc && dc->surface) {
        for (int i = 0; i < 256; ++i) out[i] = dc->surface->colors[i];
        return;
    }
    displayColors(out);
}

int resolveColor(const DrawContext* dc, ColorValue c) {
    // A result of -1 tells the caller to leave out this part of the drawing.
    if (!dc || c == kInvalidColor) return -1;
    // A top byte of 1 marks a palette index in the low 16 bits; other values go on as red, green
    // and blue.
    const uint32_t kind = c >> 24;
    const int n = (dc->surface && dc->surface->depth == 1) ? 2 : 256;
    // On a surface the index is used as it is, limited to the table: 300 becomes 255 on an 8-bit
    // surface and 1 on a 1-bit one.
    if (kind == 1 && dc->surface) return int(std::min<uint32_t>(c & 0xFFFF, uint32_t(n - 1)));
    // With its palette in the foreground, a window also takes the index directly, without a colour
    // search.
    if (kind == 1 && dc->palette == gForeground && dc->palette && int(c & 0xFFFF) < dc->palette->count)
        return int(c & 0xFFFF);
    Rgb want{redOf(c), greenOf(c), blueOf(c)};
    // Otherwise the index is first turned into a colour, from the palette or the static table, and
    // then matched like a direct one. An index beyond the palette counts as black.
    if (kind == 1) {
        const uint32_t i = c & 0xFFFF;
        const Palette* p = dc->palette;
        if (!p) want = staticColors()[i & 0xFF];
        else if (int(i) >= p->count) want = Rgb{0, 0, 0};
        else want = Rgb{p->entries[i].red, p->entries[i].green, p->entries[i].blue};
    }
    if (dc->surface) return dc->surface->memo.find(dc->surface->colors, n, want);
    Rgb colors[256];
    displayColors(colors);
    // One memo per thread needs no lock. It notices changed display colours by itself, because
    // find compares the table.
    thread_local NearestMemo display;
    return display.find(colors, n, want);
}

void fillRect(DrawContext* dc, const IRect& r, ColorValue c) {
    Target t;
    if (!getTarget(dc, &t) || t.depth != 8) return;
    const int idx = resolveColor(dc, c);
    if (idx < 0) return;
    DirtyArea dirty;
    fillPieces(dc, t, r, uint8_t(idx), dirty);
    dirty.flush(t);
}

void fillRects(DrawContext* dc, const IRect* rects, int n, ColorValue c) {
    Target t;
    if (!rects || n <= 0 || !getTarget(dc, &t) || t.depth != 8) return;
    const int idx = resolveColor(dc, c);
    if (idx < 0) return;
    DirtyArea dirty;
    // The target and the colour are found once for the whole list, and the window is told once at
    // the end.
    for (int i = 0; i < n; ++i) fillPieces(dc, t, rects[i], uint8_t(idx), dirty);
    dirty.flush(t);
}

void setPixel(DrawContext* dc, int32_t x, int32_t y, ColorValue c) {
    fillRect(dc, IRect{x, y, x + 1, y + 1}, c);
}

int getPixel(const DrawContext* dc, int32_t x, int32_t y) {
    Target t;
    // Reads are limited by the bounds alone; the clip list and a window's visible parts are not
    // considered.
    if (!getTarget(dc, &t) || !t.bounds.contains(x, y)) return -1;
    if (t.depth == 1) {
        // The origin is left out because only surfaces can have depth 1, and theirs is (0, 0).
        const uint8_t byte = t.base[size_t(y) * size_t(t.pitch) + size_t(x) / 8];
        return (byte >> (7 - (x & 7))) & 1;
    }
    if (t.depth != 8) return -1;
    return *t.at(x, y);
}

void rectangle(DrawContext* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Target t;
    if (!getTarget(dc, &t) || t.depth != 8) return;
    // Corners may come in either order; the width tests and band arithmetic below need them
    // sorted.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    DirtyArea dirty;
    const bool pen = !dc->pen.null && dc->pen.width > 0;
    if (!dc->brush.null) {
        const int idx = resolveColor(dc, dc->brush.color);
        if (idx >= 0) {
            // Inside the pen path; without a pen one pixel short at right/bottom.
            const IRect inner = pen ? IRect{left + 1, top + 1, right - 1, bottom - 1}
                                    : IRect{left, top, right - 1, bottom - 1};
            fillPieces(dc, t, inner, uint8_t(idx), dirty);
        }
    }
    if (pen && right > left && bottom > top) {
        const int idx = resolveColor(dc, dc->pen.color);
        if (idx >= 0) {
            const int32_t w = dc->pen.width;
            const int32_t a = w / 2;          // pen reach outwards of the path
            const int32_t b = w - 1 - a;      // and inwards
            // The path runs through the first and last pixel of each axis. For 10 to 20 with a pen
            // of 3, a and b are 1, so the outer edges are 9 and 21, the hole is 12 to 18, and the
            // bands are centred on pixels 10 and 19. An even width has its extra pixel to the left
            // and above on both sides.
            const IRect outer{left - a, top - a, right + b, bottom + b};
            const IRect hole{left + b + 1, top + b + 1, right - 1 - a, bottom - 1 - a};
            // A pen too wide for the rectangle leaves no hole, and the frame becomes one solid
            // block.
            if (hole.empty()) {
                fillPieces(dc, t, outer, uint8_t(idx), dirty);
            } else {
                fillPieces(dc, t, IRect{outer.left, outer.top, outer.right, hole.top}, uint8_t(idx), dirty);
                fillPieces(dc, t, IRect{outer.left, hole.bottom, outer.right, outer.bottom}, uint8_t(idx), dirty);
                // The side bands cover just the height of the hole, so the four bands do not
                // overlap.
                fillPieces(dc, t, IRect{outer.left, hole.top, hole.left, hole.bottom}, uint8_t(idx), dirty);
                fillPieces(dc, t, IRect{hole.right, hole.top, outer.right, hole.bottom}, uint8_t(idx), dirty);
            }
        }
    }
    dirty.flush(t);
}

void moveTo(DrawContext* dc, int32_t x, int32_t y) {
    if (!dc) return;
    dc->curX = x;
    dc->curY = y;
}

void lineTo(DrawContext* dc, int32_t x, int32_t y) {
    if (!dc) return;
    const int32_t x0 = dc->curX, y0 = dc->curY;
    // The position moves before the checks, so a line that is not drawn, for want of a pen or a
    // target, still sets the start of the next one.
    dc->curX = x;
    dc->curY = y;
    Target t;
    if (dc->pen.null || !getTarget(dc, &t) || t.depth != 8) return;
    const int idx = resolveColor(dc, dc->pen.color);
    if (idx < 0) return;
    const int32_t w = std::max<int32_t>(1, dc->pen.width);
    const int32_t a = w / 2;
    DirtyArea dirty;
    auto plot = [&](int32_t px, int32_t py) {
        if (w == 1) {
            if (pointDrawable(dc, t, px, py)) {
                *t.at(px, py) = uint8_t(idx);
                dirty.add(IRect{px, py, px + 1, py + 1});
            }
            return;
        }
        // A wide pen is a square stamped at each step, from px - a on; a width of 3 covers px - 1
        // to px + 1.
        fillPieces(dc, t, IRect{px - a, py - a, px - a + w, py - a + w}, uint8_t(idx), dirty);
    };
    // Bresenham over 64-bit error terms; the end point is left out.
    int64_t dx = std::abs(int64_t(x) - x0), dy = -std::abs(int64_t(y) - y0);
    const int32_t stepX = x0 < x ? 1 : -1, stepY = y0 < y ? 1 : -1;
    int64_t err = dx + dy;
    int32_t cx = x0, cy = y0;
    // Lines far outside the target are not walked pixel by pixel beyond 64K.
    for (int64_t guard = 0; guard < (1 << 16) * 2; ++guard) {
        // Tested before plotting, which leaves the end point to the next connected line. A line of
        // no length draws nothing.
        if (cx == x && cy == y) break;
        plot(cx, cy);
        // Both tests use the error from before the step, so one pass can move along both axes.
        // From (0, 0) to (4, 2) err starts at 2, and the pixels are (0, 0), (1, 1), (2, 1) and (3,
        // 2).
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            cy += stepY;
        }
    }
    dirty.flush(t);
}

// ---------------------------------------------------------------- transfer

void bitBlt(DrawContext* dst, int32_t x, int32_t y, int32_t w, int32_t h, const DrawContext* src,
            int32_t sx, int32_t sy, uint32_t rop) {
    Target dt, st;
    if (w <= 0 || h <= 0 || !getTarget(dst, &dt) || dt.depth != 8) return;
    if (!getTarget(src, &st) || (st.depth != 8 && st.depth != 1)) return;
    // Source pixels are read only inside the source.
    IRect s{sx, sy, sx + w, sy + h};
    const IRect sc = intersect(s, st.bounds);
    if (sc.empty()) return;
    // What is cut off the source moves the destination by the same amount. With sx = -5, x = 20
    // and w = 10, the copy starts at source column 0 and x = 25, and is 5 wide.
    x += sc.left - sx;
    y += sc.top - sy;
    sx = sc.left;
    sy = sc.top;
    w = sc.width();
    h = sc.height();

    uint8_t mono[2] = {0, 0};
    if (st.depth == 1) {
        // Zero bits take the destination's text colour and one bits its background colour. The
        // text colour is not looked up for kMaskPaint, which does not draw zero bits. An
        // unresolved colour falls back to index 0.
        const int text = rop == kMaskPaint ? 0 : resolveColor(dst, dst->textColor);
        const int back = resolveColor(dst, dst->bkColor);
        mono[0] = uint8_t(text < 0 ? 0 : text);
        mono[1] = uint8_t(back < 0 ? 0 : back);
    }
    // Two contexts can share one pixel buffer with different origins, so the buffers are compared
    // and not the contexts.
    const bool sameBuffer = st.base == dt.base;
    std::vector<uint8_t> rowBuf;
    DirtyArea dirty;
    forEachPiece(dst, dt, IRect{x, y, x + w, y + h}, [&](const IRect& p) {
        const int32_t n = p.width();
        // A piece may start anywhere within the destination, so its offset from x and y is carried
        // over to the source.
        const int32_t srcX = sx + (p.left - x);
        const int32_t srcY0 = sy + (p.top - y);
        const int32_t rows = p.height();
        // Overlapping rows of one buffer: walk so that no source row is
        // overwritten before it is read.
        const bool upwards = sameBuffer && (p.top + dt.oy) > (srcY0 + st.oy);
        for (int32_t k = 0; k < rows; ++k) {
            // When a piece moves down by one row, writing row 0 first would destroy source row 1,
            // so the last row goes first. The direction is decided in buffer coordinates, since
            // the two origins may differ.
            const int32_t r = upwards ? rows - 1 - k : k;
            uint8_t* d = dt.at(p.left, p.top + r);
            const int32_t syy = srcY0 + r;
            if (st.depth == 8) {
                const uint8_t* sp = st.at(srcX, syy);
                // Combining operations work byte by byte and could read pixels they have just
                // changed, so the source row is copied aside first. A plain copy needs no buffer,
                // as ropRow uses memmove for it.
                if (sameBuffer && rop != kSrcCopy) {
                    rowBuf.assign(sp, sp + n);
                    ropRow(rop, d, rowBuf.data(), n);
                } else {
                    ropRow(rop, d, sp, n);
                }
            } else {
                monoRow(rop, d, st.base + size_t(syy) * size_t(st.pitch), srcX, n, mono);
            }
        }
        dirty.add(p);
    });
    dirty.flush(dt);
}

size_t dibStride(int32_t width, int32_t bitCount) {
    // Rows are padded to four bytes: 3 pixels of 24 bits use 9 bytes and take (72 + 31) / 32 * 4 =
    // 12.
    return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4;
}

bool drawDib(DrawContext* dc, int32_t x, int32_t y, const DibView& dib, uint32_t rop) {
    if (dib.width <= 0 || dib.height == 0 || dib.width > 32767 || dib.height < -32767 ||
        dib.height > 32767 || !dib.bits)
        return false;
    if (dib.bitCount != 1 && dib.bitCount != 8 && dib.bitCount != 16 && dib.bitCount != 24) return false;
    if (dib.colorCount < 0 || dib.colorCount > 256 || (dib.colorCount > 0 && !dib.colors)) return false;
    const int32_t rows = dib.height < 0 ? -dib.height : dib.height;
    const size_t stride = dibStride(dib.width, dib.bitCount);
    // Checked before a row is read, so that the stored rows are known to fit in the buffer given.
    if (stride * size_t(rows) > dib.bitsSize) return false;
    Target t;
    // False is kept for a malformed image; a target that cannot be drawn on still counts as
    // success.
    if (!getTarget(dc, &t) || t.depth != 8) return true;

    Rgb colors[256];
    targetColors(dc, colors);
    uint8_t map[256] = {};
    if (dib.bitCount <= 8) {
        // Table colours are matched once here and not for each pixel. Indices beyond colorCount
        // keep the 0 from the initialiser.
        for (int i = 0; i < dib.colorCount; ++i) {
            // An entry takes four bytes, in the order blue, green, red and one that is not used.
            const uint8_t* q = dib.colors + 4 * i;
            map[i] = uint8_t(nearestIndex(colors, 256, Rgb{q[2], q[1], q[0]}));
        }
    }
    // One-entry cache for the direct-colour formats.
    uint32_t lastKey = 0xFFFFFFFFu;
    uint8_t lastIdx = 0;
    auto direct = [&](uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t key = rgb(r, g, b);
        if (key != lastKey) {
            lastKey = key;
            lastIdx = uint8_t(nearestIndex(colors, 256, Rgb{r, g, b}));
        }
        return lastIdx;
    };
    DirtyArea dirty;
    forEachPiece(dc, t, IRect{x, y, x + dib.width, y + rows}, [&](const IRect& p) {
        for (int32_t yy = p.top; yy < p.bottom; ++yy) {
            const int32_t row = yy - y;  // top-down row of the image
            // A positive height means that the rows are stored bottom up: of 10 rows, the top one
            // is stored row 9. A negative height stores them top down.
            const int32_t stored = dib.height > 0 ? rows - 1 - row : row;
            const uint8_t* sr = dib.bits + stride * size_t(stored);
            uint8_t* d = t.at(p.left, yy);
            for (int32_t xx = p.left; xx < p.right; ++xx) {
                const int32_t px = xx - x;
                uint8_t v = 0;
                switch (dib.bitCount) {
                case 1: v = map[(sr[px >> 3] >> (7 - (px & 7))) & 1]; break;
                case 8: v = map[sr[px]]; break;
                case 16: {
                    // Two bytes, low one first, with five bits each for red, green and blue; the
                    // top bit is ignored.
                    const uint16_t w = uint16_t(sr[2 * px] | (sr[2 * px + 1] << 8));
                    const uint8_t r5 = (w >> 10) & 31, g5 = (w >> 5) & 31, b5 = w & 31;
                    // Repeating the high bits below stretches 5 bits to the full range: 31 becomes
                    // 248 | 7 = 255 and 16 becomes 128 | 4 = 132. A shift alone would stop at 248.
                    v = direct(uint8_t((r5 << 3) | (r5 >> 2)), uint8_t((g5 << 3) | (g5 >> 2)),
                               uint8_t((b5 << 3) | (b5 >> 2)));
                    break;
                }
                default: v = direct(sr[3 * px + 2], sr[3 * px + 1], sr[3 * px]); break;
                }
                d[xx - p.left] = ropPixel(rop, d[xx - p.left], v);
            }
        }
        dirty.add(p);
    });
    dirty.flush(t);
    return true;
}

// ---------------------------------------------------------------- text

void textOut(DrawContext* dc, int32_t x, int32_t y, const char* text, int len) {
    Target t;
    if (!text || len <= 0 || !getTarget(dc, &t) || t.depth != 8) return;
    font::Font* f = dc->font ? dc->font : font::systemFont();
    const font::Metrics m = font::metrics(f);
    // The y given is the top of the text cell, and glyphs are placed from the baseline, so the
    // ascent is added once here.
    const int32_t baseline = y + m.ascent;
    DirtyArea dirty;
    // The background covers the sum of the advances and the full cell height, and is filled first
    // so that it does not erase the glyphs.
    if (dc->bkMode == kOpaque) {
        const int bk = resolveColor(dc, dc->bkColor);
        if (bk >= 0)
            fillPieces(dc, t, IRect{x, y, x + font::textWidth(f, text, len), y + m.height}, uint8_t(bk),
                       dirty);
    }
    const int ink = resolveColor(dc, dc->textColor);
    if (ink < 0) {
        // The background may be drawn already, so its area has to be reported before leaving
        // early.
        dirty.flush(t);
        return;
    }
    font::forEachGlyph(f, text, len, [&](int32_t pen, const font::Glyph& g) {
        // A blank such as a space has no bits; leaving here skips just the drawing, since
        // forEachGlyph still moves the pen.
        if (!g.bits || g.width <= 0 || g.rows <= 0) return;
        const int32_t gx = x + pen + g.left;
        const int32_t gy = baseline - g.top;
        // The glyph's ink box is clipped on its own, so ink that reaches beyond its advance is
        // drawn too.
        forEachPiece(dc, t, IRect{gx, gy, gx + g.width, gy + g.rows}, [&](const IRect& p) {
            for (int32_t yy = p.top; yy < p.bottom; ++yy) {
                const uint8_t* br = g.bits + size_t(yy - gy) * size_t(g.pitch);
                uint8_t* d = t.at(p.left, yy);
                for (int32_t xx = p.left; xx < p.right; ++xx) {
                    // Counted from the glyph's left edge and not the piece's, so a partly clipped
                    // glyph still reads the right bits.
                    const int32_t bx = xx - gx;
                    if ((br[bx >> 3] >> (7 - (bx & 7))) & 1) d[xx - p.left] = uint8_t(ink);
                }
            }
            dirty.add(p);
        });
    });
    if (m.underline) {
        // With y at 20, an ascent of 14 and a position of 2, the line starts at row 36. It runs
        // under the spaces as well, because its length is the sum of the advances.
        const int32_t uy = baseline + m.underlinePosition;
        fillPieces(dc, t, IRect{x, uy, x + font::textWidth(f, text, len), uy + std::max(1, m.underlineThickness)},
                   uint8_t(ink), dirty);
    }
    dirty.flush(t);
}

}  // namespace platform::gfx
