// TrueType fonts through FreeType, rendered monochrome for the 8-bit display.
//
// Text bytes are code page 1252 and mapped to Unicode before glyph lookup.
// Sizes are em heights in pixels. Metrics follow the classic desktop rules:
// ascent and descent from the OS/2 "win" values, external leading from the
// hhea table. Face names without an installed file resolve through
// fontconfig to installed free fonts, preferring metric-compatible families.
#pragma once

#include <cstdint>
#include <string>

namespace platform::font {

struct Font;

// A font of a face (null or unknown: the default face) with the given em
// height in pixels; weight >= 600 is bold. Never null.
Font* createFont(int32_t pixelHeight, int32_t weight, bool italic, bool underline, const char* face);
// The stock system font; deleteFont ignores it.
Font* systemFont();
void deleteFont(Font* f);

struct Metrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t height = 0;           // ascent + descent
    int32_t underlinePosition = 0;  // pixels below the baseline
    int32_t underlineThickness = 1;
    bool underline = false;
};
Metrics metrics(Font* f);

// Sum of the advances of the bytes.
int32_t textWidth(Font* f, const char* text, int32_t len);

struct Abc {
    int32_t a = 0;   // space before the ink
    int32_t b = 0;   // ink width
    int32_t c = 0;   // space after the ink
};
Abc abcWidths(Font* f, uint8_t ch);

// One rendered glyph: a 1-bit image (leftmost pixel in the high bit) placed
// with its top-left at (penX + left, baseline - top).
struct Glyph {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    const uint8_t* bits = nullptr;
    int32_t advance = 0;
};
// Calls sink(penX, glyph) for each byte of the text in order.
template <class Sink>
void forEachGlyph(Font* f, const char* text, int32_t len, Sink&& sink);
// Non-template core of forEachGlyph.
const Glyph* glyphFor(Font* f, uint8_t ch);

// The face name a font finally uses (for diagnostics and tests).
std::string resolvedFamily(Font* f);
// The file a face name resolves to, empty when none.
std::string fileForFace(const char* face, bool bold, bool italic);

// Registers the families of a TrueType file under an owner until
// removeFontFile; returns the number of faces added (0 on failure).
int addFontFile(const char* ttfPath, const std::string& key);
bool removeFontFile(const std::string& key);
// True while a file is registered under `key`.
bool fontFileAdded(const std::string& key);
// Whether a TrueType family of exactly this name (case counting) is
// available: registered files and the resolvable standard desktop faces.
bool familyInstalled(const char* name);
// Releases every face, FreeType and fontconfig (also done at exit). Fonts
// stay valid and load their faces again on next use; glyph pointers from
// before do not stay valid.
void shutdown();
// Whether fontconfig is set up now (tests).
bool fontconfigActive();
// The code page 1252 byte as a Unicode code point.
uint32_t cp1252ToUnicode(uint8_t b);

template <class Sink>
void forEachGlyph(Font* f, const char* text, int32_t len, Sink&& sink) {
    int32_t pen = 0;
    for (int32_t i = 0; i < len; ++i) {
        const Glyph* g = glyphFor(f, static_cast<uint8_t>(text[i]));
        if (!g) continue;
        sink(pen, *g);
        pen += g->advance;
    }
}

}  // namespace platform::font
