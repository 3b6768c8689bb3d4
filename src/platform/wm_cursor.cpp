// Cursors and icons: standard ones and those made from resource data.
#include <cstring>

#include "platform/wm_internal.h"

namespace platform {

namespace {

// Assembles little-endian values byte by byte, so p needs no alignment. The top byte is widened to
// unsigned first, because shifting it as an int could run into the sign bit.
uint32_t rd32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A device-independent bitmap with an AND mask below it, as cursor and icon
// resources hold them: header, colour table, colour image, 1-bit mask, both
// bottom-up. Fills argb top-down; false for malformed data.
bool decodeMaskedBitmap(const uint8_t* data, size_t size, int32_t& width, int32_t& height, std::vector<uint32_t>& argb,
                        bool cursorColours) {
    if (!data || size < 40) return false;
    const uint32_t headerSize = rd32(data);
    // A header longer than 40 bytes is accepted; the extra fields are skipped because the colour
    // table is located from headerSize.
    if (headerSize < 40 || headerSize > size) return false;
    const int32_t w = static_cast<int32_t>(rd32(data + 4));
    const int32_t h2 = static_cast<int32_t>(rd32(data + 8));
    const uint16_t bits = rd16(data + 14);
    const uint32_t compression = rd32(data + 16);
    uint32_t colours = rd32(data + 32);
    // The stored height covers colour image and mask together, so it must be even: 64 means a
    // 32-pixel-high picture. Negative heights are refused, and the upper limits keep the size sums
    // below small.
    if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || (h2 % 2) != 0 || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    const int32_t h = h2 / 2;
    if (bits <= 8) {
        // Zero stands for a full table, so 4 bits with a count of 0 gives 16 entries. Larger
        // counts are cut to what the pixel width can address.
        if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    } else {
        // Direct-colour images are read as having no table, whatever the header says, so the
        // pixels start right after the header.
        colours = 0;
    }
    const size_t tableOff = headerSize;
    const size_t imageOff = tableOff + static_cast<size_t>(colours) * 4;
    // Rows are padded to whole 32-bit words. At 4 bits, 32 pixels take 16 bytes; a mask row of 33
    // pixels takes 8 bytes.
    const size_t colourStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const size_t maskOff = imageOff + colourStride * static_cast<size_t>(h);
    // The mask is the last block, so this one check covers every read below. A 32x32 image at 4
    // bits with a 40-byte header needs 40 + 64 + 512 + 128 = 744 bytes. The outputs are written
    // only after it, so a failed decode leaves them as they were.
    if (maskOff + maskStride * static_cast<size_t>(h) > size) return false;
    width = w;
    height = h;
    argb.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = data + imageOff + colourStride * static_cast<size_t>(h - 1 - y);
        const uint8_t* mrow = data + maskOff + maskStride * static_cast<size_t>(h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            // The leftmost pixel sits in the highest bit of a byte. The 1-bit and 4-bit colour
            // rows are packed the same way, so an even x takes the high nibble.
            const bool transparentBit = (mrow[x / 8] >> (7 - x % 8)) & 1;
            uint32_t rgb = 0;
            uint32_t index = 0;
            switch (bits) {
                case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
                case 4: index = (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0xF; break;
                case 8: index = row[x]; break;
                case 24: rgb = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16); break;
                // The fourth byte is ignored; opacity comes from the mask alone.
                case 32: rgb = row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16); break;
                default: break;
            }
            if (bits <= 8) {
                // A table may hold fewer entries than the pixel bits can name. Without this, a
                // high index would read image bytes as colours.
                if (index >= colours) index = 0;
                const uint8_t* q = data + tableOff + index * 4;  // blue, green, red, reserved
                rgb = q[0] | (q[1] << 8) | (q[2] << 16);
            }
            const uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
            uint32_t pixel = 0xFF000000u | (red << 16) | (green << 8) | blue;
            // index stays 0 for 24-bit and 32-bit images, so there a set mask bit gives a
            // see-through pixel whatever the colour. Icons pass cursorColours as false and never
            // get the black substitute.
            if (transparentBit) {
                // A set mask bit is see-through; with a set colour bit the
                // screen is inverted, which we show as black.
                pixel = (cursorColours && index) ? 0xFF000000u : 0;
            }
            argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = pixel;
        }
    }
    return true;
}

CursorObj* systemCursorSlot(int which) {
    // These objects live as long as the program and are never entered in wm().cursors, which is
    // why destroyCursor refuses them. Their argb is not filled here; number tells them apart.
    static CursorObj slots[4];
    static bool made = false;
    if (!made) {
        const int numbers[4] = {kCursorArrow, kCursorIBeam, kCursorWait, kCursorCross};
        for (int i = 0; i < 4; ++i) {
            slots[i].number = numbers[i];
            slots[i].system = true;
            slots[i].width = slots[i].height = 32;
        }
        made = true;
    }
    switch (which) {
        case kCursorArrow: return &slots[0];
        case kCursorIBeam: return &slots[1];
        case kCursorWait: return &slots[2];
        case kCursorCross: return &slots[3];
        default: return nullptr;
    }
}

// The two standard icons, drawn here: a small window and a question mark.
IconObj* systemIconSlot(int which) {
    // Drawn on the first call and kept for good. Handles are compared by address, so the same two
    // objects must be returned each time.
    static IconObj app, question;
    static bool made = false;
    if (!made) {
        for (IconObj* ic : {&app, &question}) {
            ic->system = true;
            ic->width = ic->height = 32;
            ic->argb.assign(32 * 32, 0);
        }
        for (int y = 2; y < 30; ++y)
            for (int x = 2; x < 30; ++x) {
                // The window covers pixels 2 to 29 both ways, which leaves a two-pixel see-through
                // margin from the zero fill.
                const bool edge = x == 2 || x == 29 || y == 2 || y == 29;
                const bool bar = y < 9;
                app.argb[static_cast<size_t>(y * 32 + x)] = edge ? 0xFF000000u : bar ? 0xFF000080u : 0xFFFFFFFFu;
            }
        static const char* const kMark[] = {
            "..XXXX..", ".XX..XX.", "......XX", ".....XX.", "....XX..", "...XX...", "........", "...XX...",
        };
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int dx = x - 16, dy = y - 16;
                const int d = dx * dx + dy * dy;
                // Squared distances avoid a square root: 15 pixels from the centre gives 225 and a
                // black rim, 13 gives 169 and white, and 16 gives 256 and stays see-through.
                if (d <= 15 * 15) question.argb[static_cast<size_t>(y * 32 + x)] = d >= 14 * 14 ? 0xFF000000u : 0xFFFFFFFFu;
            }
        // Each mark cell becomes a 2x2 block, so the 8x8 pattern fills 16x16 pixels starting at
        // (8, 8). The X in row 0, column 2 lands on x 12 to 13, y 8 to 9.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (kMark[y][x] == 'X')
                    for (int sy = 0; sy < 2; ++sy)
                        for (int sx = 0; sx < 2; ++sx)
                            question.argb[static_cast<size_t>((8 + y * 2 + sy) * 32 + 8 + x * 2 + sx)] = 0xFF000080u;
        made = true;
    }
    if (which == kIconApplication) return &app;
    if (which == kIconQuestion) return &question;
    return nullptr;
}

// A handle is live when it is one of the built-in objects or still
// registered; a destroyed handle is never dereferenced.
bool builtInCursor(Cursor c) {
    for (int which : {kCursorArrow, kCursorIBeam, kCursorWait, kCursorCross})
        if (c == systemCursorSlot(which)) return true;
    return false;
}
bool builtInIcon(Icon i) { return i == systemIconSlot(kIconApplication) || i == systemIconSlot(kIconQuestion); }
// Only the pointer value is compared or looked up, so this can be asked about a handle whose
// object is already gone.
bool liveCursor(Cursor c) { return c && (builtInCursor(c) || wm().cursors.count(c)); }
bool liveIcon(Icon i) { return i && (builtInIcon(i) || wm().icons.count(i)); }

}  // namespace

Cursor loadSystemCursor(int which) { return systemCursorSlot(which); }

Cursor createCursorFromResource(const uint8_t* data, size_t size, int number) {
    // The data starts with two 16-bit hot spot values, followed by the bitmap with its header of
    // at least 40 bytes.
    if (!data || size < 4 + 40) return nullptr;
    auto* c = new CursorObj;
    c->number = number;
    c->hotSpot = Point{static_cast<int16_t>(rd16(data)), static_cast<int16_t>(rd16(data + 2))};
    if (!decodeMaskedBitmap(data + 4, size - 4, c->width, c->height, c->argb, true)) {
        delete c;
        return nullptr;
    }
    // A hot spot outside the picture falls back to 0 on that axis only. In a 32-pixel-wide cursor
    // x = 32 becomes 0, and so does a stored 0xFFFF, which reads as -1.
    if (c->hotSpot.x < 0 || c->hotSpot.x >= c->width) c->hotSpot.x = 0;
    if (c->hotSpot.y < 0 || c->hotSpot.y >= c->height) c->hotSpot.y = 0;
    // Registered only once decoded. From here the set owns the object until destroyCursor or
    // resetCursorsAndIcons deletes it.
    wm().cursors.insert(c);
    return c;
}

bool destroyCursor(Cursor cursor) {
    if (!cursor || !wm().cursors.count(cursor)) return false;
    // Switch to the arrow while the old cursor is still registered and allocated, so that neither
    // wm().cursor nor the backend is left showing a deleted object.
    if (wm().cursor == cursor) setCursor(loadSystemCursor(kCursorArrow));
    wm().cursors.erase(cursor);
    // Must come before the delete, since the backend is handed the pointer itself.
    if (Backend* b = backendIfStarted()) b->forgetCursor(cursor);
    delete cursor;
    return true;
}

Cursor setCursor(Cursor cursor) {
    // A handle that is not live changes nothing, and the caller gets the current cursor back. Null
    // is accepted as a cursor value and passed on to the backend.
    if (cursor && !liveCursor(cursor)) return wm().cursor;
    Cursor old = wm().cursor;
    if (old == cursor) return old;
    wm().cursor = cursor;
    // With no backend running, only the stored cursor changes; none is started just to show it.
    if (Backend* b = backendIfStarted()) b->showCursor(cursor);
    return old;
}

Cursor currentCursor() { return wm().cursor; }

int cursorNumber(Cursor cursor) { return liveCursor(cursor) ? cursor->number : 0; }

bool isSystemCursor(Cursor cursor) { return builtInCursor(cursor); }

Point cursorHotSpot(Cursor cursor) { return liveCursor(cursor) ? cursor->hotSpot : Point{}; }

Icon loadSystemIcon(int which) { return systemIconSlot(which); }

// The bitmap starts at once, with no hot spot before it. A width or height of 0 or less accepts
// any size; otherwise the decoded size must match exactly, as nothing is scaled.
Icon createIconFromResource(const uint8_t* data, size_t size, int width, int height) {
    auto* ic = new IconObj;
    if (!decodeMaskedBitmap(data, size, ic->width, ic->height, ic->argb, false) ||
        (width > 0 && ic->width != width) || (height > 0 && ic->height != height)) {
        delete ic;
        return nullptr;
    }
    wm().icons.insert(ic);
    return ic;
}

bool destroyIcon(Icon icon) {
    if (!icon || !wm().icons.count(icon)) return false;
    // Windows hold plain pointers to their icons, so each reference has to be cleared before the
    // object is deleted.
    for (WindowObj* w : wm().windows) {
        if (w->iconLarge == icon) w->iconLarge = nullptr;
        if (w->iconSmall == icon) w->iconSmall = nullptr;
    }
    wm().icons.erase(icon);
    delete icon;
    return true;
}

bool isSystemIcon(Icon icon) { return builtInIcon(icon); }

Point iconSize(Icon icon) { return liveIcon(icon) ? Point{icon->width, icon->height} : Point{}; }

// Copies the pixels out, top row first, iconSize().x to a row. When the handle is not live, argb
// is left as it was.
bool iconPixels(Icon icon, std::vector<uint32_t>& argb) {
    if (!liveIcon(icon)) return false;
    argb = icon->argb;
    return true;
}

void resetCursorsAndIcons() {
    WmState& s = wm();
    for (CursorObj* c : s.cursors) {
        // The backend may already be gone; if it runs, it must drop each cursor before the object
        // is deleted.
        if (Backend* b = backendIfStarted()) b->forgetCursor(c);
        delete c;
    }
    s.cursors.clear();
    for (IconObj* i : s.icons) delete i;
    s.icons.clear();
}

}  // namespace platform
