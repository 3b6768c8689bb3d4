// Bitmap fonts from NFNT records, and the font factory.
#include "framework/media/qxnfnt.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/qxstream.h"
#include "framework/media/qxfont.h"
#include "framework/core/qxdll16.h"

namespace gfx = platform::gfx;

// Loads bitmap fonts from NFNT records, measures text with their tables, and builds fonts of
// either kind from a static description. Loading ends in the byte parser, which drops the old
// record, checks the new one in full and only then stores header, tables and strike, so a font
// holds all of them or none. Measuring turns a character into a table entry with entryFor and
// reads that entry's advance, pen offset or image width. The factory takes its folder from one
// shared string, so setFontsFolder has to run before makeFontFromSpec.
const char* const QXNFNTFont::classTag = "QXNFNTFont";

namespace {

// Built byte by byte, so host byte order and alignment play no part: bytes 0x12 0x34 give 0x1234
// with swap and 0x3412 without.
uint16_t read16(const uint8_t* p, bool swap) {
    return swap ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
}

std::string& fontsFolderText() {
    static std::string folder;
    return folder;
}

}  // namespace

QXNFNTFont::QXNFNTFont(QXIStream* stream) {
    if (stream && stream->whole) parse(stream);
}

QXNFNTFont::QXNFNTFont(uint16_t number, QXResFile* file) {
    QXIStreamRes stream(number, "NFNT", file, QXIStream::kWhole);
    parse(&stream);
}

QXNFNTFont::~QXNFNTFont() { clearRecord(); }

void QXNFNTFont::clearRecord() {
    header = QXNFNTHeader{};
    locationTable.clear();
    offsetWidthTable.clear();
    // The context was made for the strike, so it goes while that surface still exists.
    gfx::deleteContext(strikeDC);
    strikeDC = nullptr;
    delete strike;
    strike = nullptr;
    delete[] face;
    face = nullptr;
    fontSize = 0;
    fontStyle = 0;
}

void QXNFNTFont::parse(QXIStream* stream) {
    clearRecord();
    if (!stream) return;
    stream->seek(0);
    const int32_t n = stream->fill();
    if (n <= 0 || !stream->readPtr) return;
    parse(stream->readPtr, size_t(n));
}

bool QXNFNTFont::parse(const uint8_t* data, size_t size) {
    clearRecord();
    if (!data || size < 26) return false;
    // A clear high bit in the second byte marks a big-endian record.
    const bool swap = (data[1] & 0x80) == 0;
    uint16_t v[13];
    for (int i = 0; i < 13; ++i) v[i] = read16(data + 2 * i, swap);
    // Filled by position: the order of the fields in QXNFNTHeader must stay the order of the
    // values in the record.
    QXNFNTHeader h{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]};

    // Checks: a character range within one byte, tables and strike inside the
    // record and in their places, a strike the surfaces can hold.
    if (h.firstChar > h.lastChar || h.lastChar > 255) return false;
    // Characters 32 to 126 give 97 entries, two more than the 95 characters.
    const size_t count = size_t(h.lastChar - h.firstChar + 3);
    // 2047 row words make a strike 32752 pixels wide, so both dimensions stay below 32768.
    if (h.rowWords > 2047 || h.fRectHeight > 32767) return false;
    const size_t strikeBytes = size_t(h.rowWords) * 2 * h.fRectHeight;
    if (26 + strikeBytes > size) return false;
    // owTLoc counts 16-bit words from its own place at byte 16. With owTLoc 500 and 97 entries the
    // offset/width table starts at byte 1016 and the location table, which ends there, at byte
    // 822. The sums are signed because owTLoc can be negative; the test below then rejects the
    // record.
    const int64_t owOffset = 16 + 2 * int64_t(int16_t(h.owTLoc));
    const int64_t locOffset = owOffset - 2 * int64_t(count);
    if (locOffset < int64_t(26 + strikeBytes) || owOffset + 2 * int64_t(count) > int64_t(size)) return false;

    header = h;
    locationTable.resize(count);
    for (size_t i = 0; i < count; ++i) locationTable[i] = int16_t(read16(data + locOffset + 2 * i, swap));
    offsetWidthTable.assign(data + owOffset, data + owOffset + 2 * count);

    strike = new gfx::Surface(16 * h.rowWords, h.fRectHeight, 1);
    // A strike of no row words (every glyph blank) has no rows to copy.
    const size_t rowLen = size_t(h.rowWords) * 2;
    if (rowLen > 0)
        for (int32_t y = 0; y < strike->height; ++y)
            std::memcpy(strike->row(y), data + 26 + rowLen * size_t(y), rowLen);
    strikeDC = gfx::DrawContext::forSurface(strike);

    const char* tag = "NFNT";
    face = new char[5];
    std::memcpy(face, tag, 5);
    fontSize = ascent() + descent() + leading();
    fontStyle = 0;
    return true;
}

int32_t QXNFNTFont::ascent() { return int16_t(header.ascent); }
int32_t QXNFNTFont::descent() { return int16_t(header.descent); }
int32_t QXNFNTFont::leading() { return int16_t(header.leading); }

int32_t QXNFNTFont::entryFor(uint8_t ch) const {
    const int32_t n = entryCount();
    int32_t e = ch;
    // The cast wraps: with lastChar 0 the fallback is 255, which lies beyond the three entries, so
    // the result is -1.
    if (e >= n || (offsetWidthTable[2 * e] == 0xFF && offsetWidthTable[2 * e + 1] == 0xFF))
        e = uint8_t(header.lastChar - 1);
    return e < n ? e : -1;
}

// Answering 0 for -1 lets callers pass on the result of entryFor unchecked.
int32_t QXNFNTFont::advanceOf(int32_t e) const {
    return e >= 0 && e < entryCount() ? offsetWidthTable[2 * e + 1] : 0;
}

int32_t QXNFNTFont::penOffsetOf(int32_t e) const {
    if (e < 0 || e >= entryCount()) return 0;
    // The sum wraps to 16 bits before it is read as signed: kernMax 0xFFFE and an offset byte of 5
    // give 3.
    return int16_t(uint16_t(offsetWidthTable[2 * e] + header.kernMax));
}

int32_t QXNFNTFont::imageWidthOf(int32_t e) const {
    // The last entry has no successor to measure its glyph against.
    if (e < 0 || e + 1 >= entryCount()) return 0;
    return int32_t(locationTable[e + 1]) - locationTable[e];
}

int32_t QXNFNTFont::textWidth(const char* text) {
    if (!text || !hasRecord()) return 0;
    int32_t w = 0;
    for (const char* p = text; *p; ++p) w += advanceOf(entryFor(uint8_t(*p)));
    return w;
}

QXRect QXNFNTFont::textBounds(const char* text) {
    QXRect r{0, -ascent(), 0, descent()};
    if (!text || !*text || !hasRecord()) return r;
    const int32_t first = entryFor(uint8_t(text[0]));
    const int32_t last = entryFor(uint8_t(text[std::strlen(text) - 1]));
    r.left = penOffsetOf(first);
    // The last character counts with its drawn image instead of its advance. Advances 8 and 7,
    // with a last pen offset of 1 and image width of 5, give 15 - 7 + 1 + 5 = 14.
    r.right = textWidth(text) - advanceOf(last) + penOffsetOf(last) + imageWidthOf(last);
    return r;
}

// ---------------------------------------------------------------- factory

void setFontsFolder(const char* folder) { fontsFolderText() = folder ? folder : ""; }
// The pointer leads into the shared string and must not be kept across a call of setFontsFolder.
const char* fontsFolderForFonts() { return fontsFolderText().c_str(); }

QXFont* makeFontFromSpec(const QXFontSpec& font) {
    const std::string folder = fontsFolderText();
    if (font.kind == 1) {
        auto* f = new QXTTFont(font.face, font.file, folder.c_str(), folder.c_str());
        f->setSize(font.size);
        return f;
    }
    if (font.kind == 0) {
        const std::string path = folder + "\\font.dll";
        QXIStreamDLL16 stream(font.number, "NFNT", path.c_str(), QXIStream::kWhole, nullptr);
        auto* f = new QXNFNTFont(&stream);
        // A failed load is only reported. The caller still gets a font, whose text width is 0, and
        // can tell by hasRecord().
        if (!f->hasRecord())
            std::fprintf(stderr, "makeFontFromSpec: no usable NFNT %u in \"%s\"\n", unsigned(font.number),
                         path.c_str());
        return f;
    }
    return nullptr;
}
