// Bitmap fonts from "NFNT" records and the font factory.
//
// An NFNT record holds a header of 13 16-bit values, a monochrome strike
// image with every glyph side by side, a location table (strike column of
// each glyph) and an offset/width table (pen offset and advance of each
// character; 0xFFFF marks a missing one). Records are validated before use:
// a record that does not hold together leaves the font without a record.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/media/qxfont.h"
#include "platform/gfx.h"

class QXIStream;
class QXResFile;

struct QXNFNTHeader {
    uint16_t fontType = 0;
    uint16_t firstChar = 0;
    uint16_t lastChar = 0;
    uint16_t widMax = 0;
    uint16_t kernMax = 0;
    uint16_t nDescent = 0;
    uint16_t fRectWidth = 0;
    uint16_t fRectHeight = 0;
    uint16_t owTLoc = 0;
    uint16_t ascent = 0;
    uint16_t descent = 0;
    uint16_t leading = 0;
    uint16_t rowWords = 0;
};

class QXNFNTFont : public QXFont {
public:
    static const char* const classTag;  // "QXNFNTFont"

    // Parses the record when the stream is in whole mode; the stream stays
    // the caller's.
    explicit QXNFNTFont(QXIStream* stream);
    // The "NFNT" resource of that number of a resource file (null: the
    // program's own).
    QXNFNTFont(uint16_t number, QXResFile* file);
    ~QXNFNTFont() override;

    int32_t ascent() override;
    int32_t descent() override;
    int32_t leading() override;
    int32_t textWidth(const char* text) override;
    QXRect textBounds(const char* text) override;
    const char* kindTag() const override { return classTag; }

    // Parses a whole record; false (and no record) when it is malformed.
    bool parse(const uint8_t* data, size_t size);
    void parse(QXIStream* stream);

    bool hasRecord() const { return strike != nullptr; }
    // Number of table entries: lastChar - firstChar + 3.
    int32_t entryCount() const { return int32_t(locationTable.size()); }
    // The table entry a character is measured and drawn with: the character
    // itself, or (lastChar - 1) mod 256 when it is missing or beyond the
    // tables; -1 when that fallback is itself outside the tables.
    int32_t entryFor(uint8_t ch) const;
    int32_t advanceOf(int32_t entry) const;
    int32_t penOffsetOf(int32_t entry) const;  // offset byte + kernMax, 16-bit signed
    int32_t imageWidthOf(int32_t entry) const;

    QXNFNTHeader header;
    std::vector<int16_t> locationTable;
    std::vector<uint8_t> offsetWidthTable;  // {offset, width} pairs
    platform::gfx::Surface* strike = nullptr;       // 1-bit image, ink = 1
    platform::gfx::DrawContext* strikeDC = nullptr; // draws from the strike

private:
    void clearRecord();
};

// A static font description of the game.
struct QXFontSpec {
    uint32_t kind = 0;          // 0 bitmap font from "font.dll", 1 TrueType
    uint16_t number = 0;        // "NFNT" resource number
    const char* face = nullptr; // TrueType face name
    const char* file = nullptr; // TrueType file name without folder or extension
    int32_t size = 0;           // TrueType character height in pixels
};

// The fonts folder the factory takes its files from (the game's; without a
// trailing backslash). Set by the game at start-up.
void setFontsFolder(const char* folder);
const char* fontsFolderForFonts();

// A new font the caller owns, or null for an unknown kind.
QXFont* makeFontFromSpec(const QXFontSpec& font);
