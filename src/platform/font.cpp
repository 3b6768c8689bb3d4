// TrueType fonts: FreeType rendering, fontconfig face lookup, registry of
// font files installed by the program.
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace platform::font {

namespace {

// Resolves face names to font files, opens a file per size and style, and serves metrics and
// monochrome glyphs from a cache. A Font holds just the request; sizedOf turns it into a SizedFace
// shared by equal requests, and loadGlyph fills that face's 256 slots on first use. This hangs off
// one State guarded by one mutex, which the public functions take, some through glyphFor, and
// which the lookup helpers expect to be held already. A shutdown raises the state's generation, so
// a Font looks its face up again before using its old pointer.
struct CachedGlyph {
    Glyph glyph;
    std::vector<uint8_t> bits;
    Abc abc;
    bool loaded = false;
};

// One face file at one size and style, shared by every font that uses it.
struct SizedFace {
    FT_Face face = nullptr;
    std::string family;
    int32_t ppem = 0;
    bool synthBold = false;
    bool synthItalic = false;
    Metrics metrics;
    CachedGlyph glyphs[256];
};

struct Registered {
    std::string path;
    std::string family;
    bool bold = false;
    bool italic = false;
};

// Owns the open faces through `sized`. The registered files are plain data and survive releaseAll,
// so fonts added by the program still resolve after a shutdown.
struct State {
    FT_Library lib = nullptr;
    bool fcReady = false;
    bool exiting = false;       // the exit-time shutdown ran: no new fontconfig set-up
    bool exitHookSet = false;
    uint32_t generation = 1;    // counts shutdowns; fonts re-resolve when it moves
    std::map<std::string, std::unique_ptr<SizedFace>> sized;  // path|ppem|b|i
    std::multimap<std::string, Registered> registered;         // key -> faces
    std::map<std::string, std::string> matched;                // fontconfig answers
    // Insertion here decides whether a face is reported. releaseAll leaves the set alone, so a
    // name is not reported again after a shutdown.
    std::set<std::string> unusable;                            // faces reported without a file
};

void releaseAtExit();

// Never destroyed by static destruction: fonts may be measured from other
// objects' destructors. shutdown() releases what it holds.
State& holder() {
    static auto* s = new State;
    return *s;
}

// The state with FreeType and fontconfig set up.
State& state() {
    State& s = holder();
    // A failed start leaves lib null, and the next call tries again. Users of lib therefore test
    // it first.
    if (!s.lib && FT_Init_FreeType(&s.lib) != 0) s.lib = nullptr;
    if (!s.fcReady && !s.exiting) s.fcReady = FcInit() == FcTrue;
    if (!s.exitHookSet) {
        s.exitHookSet = true;
        std::atexit(releaseAtExit);
    }
    return s;
}

// Frees every face, FreeType and fontconfig; fonts re-resolve on next use.
void releaseAll(State& s) {
    // Faces belong to the library object, so they are closed before FT_Done_FreeType; the other
    // order would close them twice.
    for (auto& [k, sf] : s.sized)
        if (sf->face) FT_Done_Face(sf->face);
    s.sized.clear();
    s.matched.clear();
    if (s.lib) FT_Done_FreeType(s.lib);
    s.lib = nullptr;
    if (s.fcReady) FcFini();
    s.fcReady = false;
    // Fonts still hold raw pointers to the SizedFaces just freed. Moving the number makes sizedOf
    // see a mismatch and replace them instead of following them.
    ++s.generation;
}

// The mutex is not recursive: code that holds it must not call a public function that locks.
// textWidth takes no lock of its own for this reason, since glyphFor locks for each byte.
std::mutex& lock() {
    static auto* m = new std::mutex;
    return *m;
}

// Indexed by byte minus 0x80. Bytes without a character in the code page, such as 0x81 and 0x8D,
// map to the code point of the same value.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Converts font units to pixels, rounding halves away from zero. With 2048 units per em at 16
// pixels, 1854 units give (29664 + 1024) / 2048 = 14, and -217 units give -2. A face without an em
// size gives 0.
int32_t scaleRound(int64_t units, int32_t ppem, int32_t upem) {
    if (upem <= 0) return 0;
    const int64_t v = units * ppem;
    return int32_t(v >= 0 ? (v + upem / 2) / upem : -((-v + upem / 2) / upem));
}

// The legacy family name (name ID 1), preferring the Windows Unicode record.
std::string legacyFamily(FT_Face face) {
    const FT_UInt n = FT_Get_Sfnt_Name_Count(face);
    std::string mac;
    for (FT_UInt i = 0; i < n; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FONT_FAMILY) continue;
        // Language 0x409 is US English. The first such record ends the search, while a Macintosh
        // record is just remembered as a fallback.
        if (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == 0x409) {
            std::string out;
            // The string is big-endian UTF-16, read as byte pairs; the loop bound drops an odd
            // last byte. Code units above 255 become '?', so the result has one byte per unit.
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
                const uint32_t u = (uint32_t(name.string[k]) << 8) | name.string[k + 1];
                out.push_back(u < 256 ? char(u) : '?');
            }
            return out;
        }
        if (name.platform_id == TT_PLATFORM_MACINTOSH && mac.empty())
            mac.assign(reinterpret_cast<const char*>(name.string), name.string_len);
    }
    if (!mac.empty()) return mac;
    return face->family_name ? face->family_name : "";
}

// Face names of the desktop that the data may ask for without a file, and
// the free family preferred for each (metric-compatible where one exists).
struct Alias {
    const char* name;
    const char* family;
    bool bold;
};
const Alias kAliases[] = {
    {"Arial", "Liberation Sans", false},        {"Times New Roman", "Liberation Serif", false},
    {"Courier New", "Liberation Mono", false},  {"MS Sans Serif", "Liberation Sans", false},
    {"System font", "Liberation Sans", true},   {"System", "Liberation Sans", true},
};

// Compares exactly, including case. A null name has no alias, which lets callers pass the default
// face straight through.
const Alias* findAlias(const char* face) {
    if (!face) return nullptr;
    for (const Alias& a : kAliases)
        if (std::string(face) == a.name) return &a;
    return nullptr;
}

std::string fontconfigFile(const std::string& family, bool bold, bool italic) {
    State& s = state();
    if (!s.fcReady) return {};
    // Bold italic gives a key ending in "|bi", italic alone "|i" and the plain style "|", so the
    // four styles of a family stay apart.
    const std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
    if (auto it = s.matched.find(key); it != s.matched.end()) return it->second;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitution steps must come before FcFontMatch: they apply the configured aliases and
    // fill in the defaults that matching depends on. The match is the closest font, so its family
    // can differ from the one asked for.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        // The returned string belongs to the match pattern, so it is copied before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    // An empty answer is stored too, which spares a failing family another search until releaseAll
    // clears the map.
    s.matched.emplace(key, path);
    return path;
}

// File for a face: a registered file of that family (closest style), the
// alias table, then fontconfig. Empty when nothing is found.
std::string resolveFile(const char* face, bool bold, bool italic, bool* isBold, bool* isItalic) {
    State& s = state();
    *isBold = false;
    *isItalic = false;
    if (face && *face) {
        const Registered* best = nullptr;
        int bestScore = -1;
        for (auto& [k, r] : s.registered) {
            if (r.family != face) continue;
            // Weight counts more than slant. For a bold upright request a bold italic file scores
            // 2 and a regular upright one 1, so the bold italic file is taken.
            const int score = (r.bold == bold ? 2 : 0) + (r.italic == italic ? 1 : 0);
            // The strict comparison keeps the first of equal scores, in the order of the
            // registration keys.
            if (score > bestScore) {
                bestScore = score;
                best = &r;
            }
        }
        // A registered file of the family wins even with a score of 0; sizedFace then synthesises
        // the styles it lacks.
        if (best) {
            *isBold = best->bold;
            *isItalic = best->italic;
            return best->path;
        }
    }
    std::string family = "Liberation Sans";
    if (const Alias* a = findAlias(face)) {
        family = a->family;
        // sizedFace has merged the alias weight already, but fileForFace passes the caller's flag
        // unchanged and needs it merged here.
        bold = bold || a->bold;
    } else if (face && *face) {
        family = face;
    }
    std::string path = fontconfigFile(family, bold, italic);
    if (path.empty()) return {};
    // Ask FreeType what the file is, so that missing styles are synthesised.
    FT_Face f = nullptr;
    // The file is opened just to read its style flags. If that fails, the flags stay false and the
    // path is still returned.
    if (s.lib && FT_New_Face(s.lib, path.c_str(), 0, &f) == 0) {
        *isBold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        *isItalic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        FT_Done_Face(f);
    }
    return path;
}

SizedFace* sizedFace(const char* face, int32_t ppem, bool bold, bool italic) {
    State& s = state();
    bool fileBold = false, fileItalic = false;
    const Alias* alias = findAlias(face);
    const bool wantBold = bold || (alias && alias->bold);
    const std::string path = resolveFile(face, wantBold, italic, &fileBold, &fileItalic);
    // The key uses the file path, not the face name, so "Arial" and "MS Sans Serif" at 16 pixels
    // share one entry when both resolve to the same Liberation Sans file. The style part is the
    // style asked for, because it decides what is synthesised.
    const std::string key = path + "|" + std::to_string(ppem) + "|" + (wantBold ? "b" : "") + (italic ? "i" : "");
    auto it = s.sized.find(key);
    if (it != s.sized.end()) return it->second.get();
    auto sf = std::make_unique<SizedFace>();
    sf->ppem = ppem;
    // On failure the entry is kept with a null face and default metrics. Callers thus get a usable
    // pointer, and the file is not tried again until the cache is cleared.
    if (!path.empty() && s.lib && FT_New_Face(s.lib, path.c_str(), 0, &sf->face) != 0) sf->face = nullptr;
    if (sf->face) {
        FT_Set_Pixel_Sizes(sf->face, 0, FT_UInt(ppem));
        FT_Select_Charmap(sf->face, FT_ENCODING_UNICODE);
        sf->family = legacyFamily(sf->face);
        sf->synthBold = wantBold && !fileBold;
        sf->synthItalic = italic && !fileItalic;
        const int32_t upem = sf->face->units_per_EM;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(sf->face, FT_SFNT_OS2));
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(sf->face, FT_SFNT_HHEA));
        int64_t winAsc = os2 ? os2->usWinAscent : sf->face->ascender;
        // FreeType's descender is negative below the baseline while usWinDescent is positive,
        // hence the sign change in the fallback.
        int64_t winDesc = os2 ? os2->usWinDescent : -sf->face->descender;
        Metrics& m = sf->metrics;
        m.ascent = scaleRound(winAsc, ppem, upem);
        m.descent = scaleRound(winDesc, ppem, upem);
        m.height = m.ascent + m.descent;
        // The part of the cell height beyond the em. At 16 pixels, 1854 and 434 units of a 2048 em
        // give 14 + 3 = 17, so the leading is 1.
        m.internalLeading = std::max(0, m.height - ppem);
        if (hhea) {
            // The hhea descender is negative, so subtracting it adds its depth. With 1854, -434
            // and a line gap of 67 against win values of 1854 and 434, the gap is 67 units, which
            // rounds to 1 pixel at size 16.
            const int64_t gap = int64_t(hhea->Ascender) - hhea->Descender + hhea->Line_Gap - (winAsc + winDesc);
            m.externalLeading = std::max(0, scaleRound(gap, ppem, upem));
        }
        // FreeType gives the position as negative below the baseline; the sign is turned to match
        // Metrics. The lower limit of 1 keeps the line off the baseline at small sizes, as the
        // next one keeps it visible.
        m.underlinePosition = std::max(1, scaleRound(-sf->face->underline_position, ppem, upem));
        m.underlineThickness = std::max(1, scaleRound(sf->face->underline_thickness, ppem, upem));
    } else if (s.unusable.insert(face ? face : "").second) {
        std::fprintf(stderr, "font: no usable font file for face \"%s\"\n", face ? face : "(default)");
    }
    SizedFace* raw = sf.get();
    // Only the unique_ptr moves into the map; the SizedFace stays at its address, so the pointer
    // taken before remains valid.
    s.sized.emplace(key, std::move(sf));
    return raw;
}

CachedGlyph& loadGlyph(SizedFace* sf, uint8_t ch) {
    CachedGlyph& cg = sf->glyphs[ch];
    if (cg.loaded) return cg;
    // Set before the work, so that a glyph which fails to load is not retried. It then stays a
    // glyph without bits and with zero advance.
    cg.loaded = true;
    if (!sf->face) return cg;
    FT_Face face = sf->face;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(sf->ppem));
    // A character the face lacks gives index 0, and the font's missing-glyph shape is loaded in
    // its place.
    const FT_UInt gi = FT_Get_Char_Index(face, cp1252ToUnicode(ch));
    if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return cg;
    FT_GlyphSlot slot = face->glyph;
    // Both effects work on the outline and so must precede rendering. Emboldening also widens the
    // advance, which is read further down for that reason.
    if (sf->synthItalic) FT_GlyphSlot_Oblique(slot);
    if (sf->synthBold) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return cg;
    const FT_Bitmap& bm = slot->bitmap;
    const int32_t pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    // The pixels are copied because the face has a single glyph slot, which the next load
    // overwrites. For a negative pitch the rows are taken in reverse, so the copy has a positive
    // pitch.
    cg.bits.resize(size_t(pitch) * bm.rows);
    for (unsigned r = 0; r < bm.rows; ++r) {
        const unsigned char* src = bm.pitch < 0 ? bm.buffer + size_t(bm.rows - 1 - r) * size_t(pitch)
                                                : bm.buffer + size_t(r) * size_t(pitch);
        std::copy(src, src + pitch, cg.bits.begin() + std::ptrdiff_t(r) * pitch);
    }
    Glyph& g = cg.glyph;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int32_t(bm.width);
    g.rows = int32_t(bm.rows);
    g.pitch = pitch;
    g.bits = cg.bits.empty() ? nullptr : cg.bits.data();
    // The advance is in 1/64 pixel, and adding 32 rounds it: 480, or 7.5 pixels, gives 512 >> 6 =
    // 8.
    g.advance = int32_t((slot->advance.x + 32) >> 6);
    cg.abc.a = g.width > 0 ? g.left : 0;
    cg.abc.b = g.width;
    // Keeps a + b + c equal to the advance. A glyph without ink has a and b at 0 and its whole
    // advance in c.
    cg.abc.c = g.advance - cg.abc.a - cg.abc.b;
    return cg;
}

}  // namespace

struct Font {
    // Borrowed from the state's cache and valid just while `generation` matches; read it through
    // sizedOf.
    SizedFace* sized = nullptr;
    uint32_t generation = 0;  // of the state that sized belongs to
    std::string face;
    bool hasFace = false;
    int32_t ppem = 16;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool stock = false;
};

namespace {

// The font's face at its size; looked up again after a shutdown. Caller
// holds the lock.
SizedFace* sizedOf(Font* f) {
    if (!f) return nullptr;
    State& s = state();
    // Rebuilding here, on use, means a shutdown need not know which fonts exist.
    if (f->generation != s.generation || !f->sized) {
        f->sized = sizedFace(f->hasFace ? f->face.c_str() : nullptr, f->ppem, f->bold, f->italic);
        f->generation = s.generation;
    }
    return f->sized;
}

// At exit fontconfig is released and not set up again: destructors that
// still measure text get faces from registered files only.
void releaseAtExit() {
    std::lock_guard<std::mutex> g(lock());
    // Uses holder() because state() would set the libraries up again just before they are
    // released.
    State& s = holder();
    // Set for good: afterwards state() skips FcInit, so fontconfigFile returns an empty path.
    s.exiting = true;
    releaseAll(s);
}

}  // namespace

uint32_t cp1252ToUnicode(uint8_t b) {
    if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
    return b;
}

Font* createFont(int32_t pixelHeight, int32_t weight, bool italic, bool underline, const char* face) {
    std::lock_guard<std::mutex> g(lock());
    auto* f = new Font;
    const int32_t ppem = std::clamp(pixelHeight < 0 ? -pixelHeight : pixelHeight, 1, 1000);
    f->hasFace = face != nullptr;
    if (face) f->face = face;
    // Zero asks for the default size of 16; the clamp alone would turn it into 1. The sign of
    // other heights is dropped, so -12 and 12 give the same font.
    f->ppem = pixelHeight == 0 ? 16 : ppem;
    f->bold = weight >= 600;
    f->italic = italic;
    f->underline = underline;
    // Resolves the face at creation; the result is kept inside the font.
    sizedOf(f);
    return f;
}

// The initialiser runs once and takes the lock itself, so this must not be called with the lock
// held.
Font* systemFont() {
    static Font* sys = [] {
        std::lock_guard<std::mutex> g(lock());
        auto* f = new Font;
        f->hasFace = true;
        f->face = "System font";
        f->ppem = 13;
        f->bold = true;
        f->stock = true;
        sizedOf(f);
        return f;
    }();
    return sys;
}

void deleteFont(Font* f) {
    // The SizedFace is left in the cache, since other fonts may share it.
    if (f && !f->stock) delete f;
}

Metrics metrics(Font* f) {
    std::lock_guard<std::mutex> g(lock());
    SizedFace* sf = sizedOf(f);
    if (!sf) return {};
    Metrics m = sf->metrics;
    // Underlining belongs to the font and not to the shared face, so it is set in the copy.
    m.underline = f->underline;
    return m;
}

// The pointer leads into the cache and is used after the lock is released; it holds until the next
// shutdown.
const Glyph* glyphFor(Font* f, uint8_t ch) {
    std::lock_guard<std::mutex> g(lock());
    SizedFace* sf = sizedOf(f);
    return sf ? &loadGlyph(sf, ch).glyph : nullptr;
}

int32_t textWidth(Font* f, const char* text, int32_t len) {
    int32_t w = 0;
    for (int32_t i = 0; text && i < len; ++i) {
        const Glyph* g = glyphFor(f, static_cast<uint8_t>(text[i]));
        if (g) w += g->advance;
    }
    return w;
}

Abc abcWidths(Font* f, uint8_t ch) {
    std::lock_guard<std::mutex> g(lock());
    SizedFace* sf = sizedOf(f);
    return sf ? loadGlyph(sf, ch).abc : Abc{};
}

std::string resolvedFamily(Font* f) {
    std::lock_guard<std::mutex> g(lock());
    SizedFace* sf = sizedOf(f);
    return sf ? sf->family : std::string();
}

void shutdown() {
    std::lock_guard<std::mutex> g(lock());
    // Goes through holder() so that a shutdown without prior use does not start the libraries
    // first.
    releaseAll(holder());
}

bool fontconfigActive() {
    std::lock_guard<std::mutex> g(lock());
    return holder().fcReady;
}

std::string fileForFace(const char* face, bool bold, bool italic) {
    std::lock_guard<std::mutex> g(lock());
    bool b = false, i = false;
    return resolveFile(face, bold, italic, &b, &i);
}

int addFontFile(const char* ttfPath, const std::string& key) {
    if (!ttfPath || key.empty()) return 0;
    std::lock_guard<std::mutex> g(lock());
    State& s = state();
    // A key holds one file at a time: adding under a key in use returns 0 until removeFontFile
    // frees it.
    if (!s.lib || s.registered.count(key)) return 0;
    FT_Face face = nullptr;
    if (FT_New_Face(s.lib, ttfPath, 0, &face) != 0) return 0;
    int added = 0;
    if (FT_IS_SFNT(face) && FT_IS_SCALABLE(face)) {
        Registered r;
        r.path = ttfPath;
        r.family = legacyFamily(face);
        r.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        r.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        // resolveFile finds registered faces by family name, so a face without one could not be
        // selected.
        if (!r.family.empty()) {
            s.registered.emplace(key, r);
            added = 1;
        }
    }
    FT_Done_Face(face);
    return added;
}

bool removeFontFile(const std::string& key) {
    std::lock_guard<std::mutex> g(lock());
    State& s = state();
    auto range = s.registered.equal_range(key);
    if (range.first == range.second) return false;
    // Fonts that already hold a face from this file keep it, because neither the sized cache nor
    // the generation changes.
    s.registered.erase(range.first, range.second);
    return true;
}

bool fontFileAdded(const std::string& key) {
    std::lock_guard<std::mutex> g(lock());
    return holder().registered.count(key) != 0;
}

bool familyInstalled(const char* name) {
    if (!name || !*name) return false;
    std::lock_guard<std::mutex> g(lock());
    State& s = state();
    for (auto& [k, r] : s.registered)
        if (r.family == name) return true;
    const Alias* a = findAlias(name);
    // Just the names in the alias table get as far as fontconfig; another name must be registered
    // to count as installed.
    return a && !fontconfigFile(a->family, false, false).empty();
}

}  // namespace platform::font
