/*
 * Byte-wise text copies, the fonts folder, colour conversion and two routines that act on a
 * window. The bounded copies end their destination with a zero even when the source is null. The
 * fonts folder is built from Path1 once and kept in a static buffer, which makeFolderFont reads
 * through fontsFolder. brightenPalette takes each scene entry through rgbToHsv and hsvToRgb and
 * raises only the value between the two.
 */
#include "runtime/helpers.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/media/qxbackground.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxtwindow.h"
#include "platform/files.h"
#include "runtime/settings.h"

void lowerCopy(char* destination, size_t size, const char* source) {
    if (!destination || size == 0) return;
    size_t i = 0;
    if (source) {
        // The test on i + 1 keeps one byte for the zero: with size 4, "ABCDE" gives "abc".
        for (; i + 1 < size && source[i]; ++i) {
            const char c = source[i];
            destination[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    destination[i] = 0;
}

void lowerInPlace(char* text) {
    for (char* p = text; p && *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

void copyBounded(char* destination, size_t size, const char* source) {
    if (!destination || size == 0) return;
    size_t i = 0;
    if (source)
        for (; i + 1 < size && source[i]; ++i) destination[i] = source[i];
    destination[i] = 0;
}

namespace {
char fontsFolderText[260];
bool fontsFolderMade = false;
}  // namespace

const char* fontsFolder() {
    // A later change of Path1 has no effect until resetFontsFolder clears the flag.
    if (!fontsFolderMade) {
        // 259 characters at most: a long Path1 is cut before "fonts" is added.
        copyBounded(fontsFolderText, sizeof fontsFolderText - 5, Path1);
        // The copy above leaves at most 254 characters, so with "fonts" and the zero the text just
        // fills the 260 bytes.
        std::strcat(fontsFolderText, "fonts");
        fontsFolderMade = true;
    }
    return fontsFolderText;
}

void resetFontsFolder() {
    fontsFolderMade = false;
    fontsFolderText[0] = 0;
}

QXTTFont* makeFolderFont(const char* face, const char* file, int32_t size) {
    const char* folder = fontsFolder();
    const std::string path = std::string(folder) + "\\" + file + ".ttf";
    auto* font = new QXTTFont(face, platform::fileExists(path.c_str()) ? file : nullptr, folder, folder);
    font->setSize(size);
    font->setStyle(0);
    return font;
}

void blackenGameWindow(QXTrinketWindow* window) {
    if (!window || !window->offscreen) return;
    QXMemCanvas* c = window->offscreen;
    // The canvas keeps this fill colour and fillOn afterwards; neither is put back.
    c->fillColor = QXColor(0, 0, 0, -1);
    c->fillOn = 1;
    c->drawRect(QXRect{0, 0, c->width(), c->height()});
}

QXHsv rgbToHsv(const QXColor& color) {
    const float r = color.red, g = color.green, b = color.blue;
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    QXHsv out;
    out.v = mx / 65535.0f;
    out.s = mx != 0.0f ? (mx - mn) / mx : 0.0f;
    // A grey or black colour has no hue, and d below would be 0, so the divisions must not be
    // reached.
    if (out.s == 0.0f) {
        out.h = 0.0f;
        return out;
    }
    const float d = mx - mn;
    const float rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    // Red 65535, green 32768, blue 0 gives gc about 0.5 and bc 1, so the hue is about 30.
    if (r == mx) out.h = 60.0f * (bc - gc);
    else if (g == mx) out.h = 60.0f * (2.0f + rc - bc);
    else out.h = 60.0f * (4.0f + gc - rc);
    // When red is largest and blue exceeds green the hue comes out negative: -30 becomes 330.
    if (out.h < 0.0f) out.h += 360.0f;
    return out;
}

void hsvToRgb(float h, float s, float v, QXColor& color) {
    if (s == 0.0f) {
        const uint16_t x = static_cast<uint16_t>(v * 65535.0f);
        color.red = color.green = color.blue = x;
        return;
    }
    const float hh = h / 60.0f;
    const float f = hh - std::floor(hh);
    const float V = v * 65535.0f;
    const uint16_t vi = static_cast<uint16_t>(V);
    const uint16_t p = static_cast<uint16_t>((1.0f - s) * V);
    const uint16_t q = static_cast<uint16_t>((1.0f - s * f) * V);
    const uint16_t t = static_cast<uint16_t>((1.0f - s * (1.0f - f)) * V);
    // Hue 330 gives sector 5 and f 0.5. A hue of 360 or more matches no case and leaves color
    // unchanged.
    const int sector = static_cast<int>(h) / 60;
    switch (sector) {
        case 0: color.red = vi, color.green = t, color.blue = p; break;
        case 1: color.red = q, color.green = vi, color.blue = p; break;
        case 2: color.red = p, color.green = vi, color.blue = t; break;
        case 3: color.red = p, color.green = q, color.blue = vi; break;
        case 4: color.red = t, color.green = p, color.blue = vi; break;
        case 5: color.red = vi, color.green = p, color.blue = q; break;
        default: break;
    }
}

void brightenPalette(QXColor colors[kPaletteSize]) {
    if (!colors) return;
    for (int i = kFirstSceneEntry; i <= kLastSceneEntry; ++i) {
        QXColor& c = colors[i];
        const QXHsv hsv = rgbToHsv(c);
        float v = hsv.v + 0.13f;
        // Without this limit v * 65535 would not fit the 16-bit channels. A grey of 32768 needs no
        // limit and becomes 41287.
        if (v > 1.0f) v = 1.0f;
        hsvToRgb(hsv.h, hsv.s, v, c);
        if (c.red >= 0xFF00 && c.green >= 0xFF00 && c.blue >= 0xFF00) c.red = c.green = c.blue = 0xFE00;
    }
}

void setClicksOff(int32_t off, const QXLink* link) {
    QXTrinketWindow* w = gameWindow;
    if (!w) return;
    if (off == 0) {
        w->clearTrinketFlags(0xF, nullptr);
        if (w->background) QXLink::store(w->background->mouseDownLink, link);
    } else {
        w->setTrinketFlags(0xF, nullptr);
        // The old click link is not kept, so the caller has to pass it again when it turns clicks
        // back on.
        if (w->background) QXLink::store(w->background->mouseDownLink, nullptr);
    }
}
