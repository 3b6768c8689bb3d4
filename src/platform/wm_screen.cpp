// The virtual screen: 8-bit framebuffer, display palette, dirty rectangles
// and the fixed screen metrics.
#include <algorithm>
#include <cstring>

#include "platform/wm_internal.h"

namespace platform {

namespace {

struct ScreenState {
    int32_t width = 640;
    int32_t height = 480;
    std::vector<uint8_t> pixels;
    PaletteEntry palette[256];
    RectList dirty;
};

// The pixels are allocated on first use, 640 * 480 = 307200 zero bytes unless a size was set.
ScreenState& screen() {
    static ScreenState& s = *new ScreenState;  // lives until the process ends
    if (s.pixels.empty()) s.pixels.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);
    return s;
}

}  // namespace

// The size is fixed once the backend has started. Both sides must be within 64 to 4096. The
// framebuffer is refilled and may move, so a pixel pointer from an earlier screenBuffer() must not
// be used afterwards.
bool setScreenSize(int32_t width, int32_t height) {
    if (backendStarted()) return false;
    if (width < 64 || height < 64 || width > 4096 || height > 4096) return false;
    ScreenState& s = screen();
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    s.dirty.clear();
    return true;
}

ScreenBuffer screenBuffer() {
    ScreenState& s = screen();
    // The pitch equals the width: rows follow each other without padding.
    return ScreenBuffer{s.width, s.height, s.width, s.pixels.data()};
}

Rect screenRect() {
    ScreenState& s = screen();
    return Rect{0, 0, s.width, s.height};
}

const PaletteEntry* displayPalette() { return screen().palette; }

void setDisplayPalette(int first, int count, const PaletteEntry* entries) {
    if (!entries || first < 0 || count <= 0 || first >= 256) return;
    // Entries past the end are cut off: first 250 with count 20 sets 6 entries, 250 to 255.
    count = std::min(count, 256 - first);
    ScreenState& s = screen();
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        if (!(s.palette[first + i] == entries[i])) {
            s.palette[first + i] = entries[i];
            changed = true;
        }
    }
    // Pixels are palette indexes, so a changed entry can alter the picture anywhere and the whole
    // screen is due. Setting equal colours again marks nothing.
    if (changed) s.dirty.add(screenRect());
}

void markScreenDirty(const Rect& rect) {
    Rect r;
    if (intersectRects(rect, screenRect(), &r)) screen().dirty.add(r);
}

std::vector<Rect> dirtyScreenRects() { return screen().dirty.rects(); }

void forgetScreenDirty() { screen().dirty.clear(); }

// Without a started backend there is nothing to show the dirty area on, so it is dropped instead
// of piling up.
void presentScreen() {
    if (Backend* b = backendIfStarted())
        b->present();
    else
        forgetScreenDirty();
}

// The first output pixel is the top left of the clipped rectangle: with rect.left = -5 it is
// screen column 0. outPitch counts pixels, not bytes.
void screenToArgb(const Rect& rect, uint32_t* out, int32_t outPitch) {
    Rect r;
    if (!out || !intersectRects(rect, screenRect(), &r)) return;
    ScreenState& s = screen();
    // The palette is converted once per call, leaving one table lookup per pixel. Red 0x12, green
    // 0x34, blue 0x56 becomes 0xFF123456.
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = 0xFF000000u | (static_cast<uint32_t>(s.palette[i].red) << 16) |
                 (static_cast<uint32_t>(s.palette[i].green) << 8) | s.palette[i].blue;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* src = &s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(r.left)];
        uint32_t* dst = out + static_cast<size_t>(y - r.top) * static_cast<size_t>(outPitch);
        for (int32_t x = 0; x < r.width(); ++x) dst[x] = lut[src[x]];
    }
}

// Writes a palette index, not a colour. Parts outside the screen are clipped away, and what was
// filled is marked dirty.
void fillScreenRects(const std::vector<Rect>& screenRects, uint8_t index) {
    ScreenState& s = screen();
    for (const Rect& r0 : screenRects) {
        Rect r;
        if (!intersectRects(r0, screenRect(), &r)) continue;
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memset(&s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(r.left)], index,
                        static_cast<size_t>(r.width()));
        s.dirty.add(r);
    }
}

// An unknown index gives 0. ncInsets() builds the window frames from these values, so changing one
// moves client areas too.
int systemMetric(int index) {
    switch (index) {
        case kMetricScreenWidth: return screen().width;
        case kMetricScreenHeight: return screen().height;
        case kMetricCaptionHeight: return 19;
        case kMetricBorderWidth:
        case kMetricBorderHeight: return 1;
        case kMetricDialogFrameWidth:
        case kMetricDialogFrameHeight: return 3;
        case kMetricIconWidth:
        case kMetricIconHeight: return 32;
        case kMetricMenuHeight: return 19;
        case kMetricFrameWidth:
        case kMetricFrameHeight: return 4;
        case kMetricSmallIconWidth:
        case kMetricSmallIconHeight: return 16;
        default: return 0;
    }
}

}  // namespace platform
