// Fonts: something a canvas draws text with and that measures text.
//
// QXTTFont is a TrueType font installed at run time from a file of the
// install folder (or found by face name), QXSysFont the system's stock font
// (every canvas's default), QXNFNTFont (qxnfnt.h) a bitmap font drawn from
// its own strike. Canvases tell them apart by kindTag.
#pragma once

#include <cstdint>

#include "framework/core/qxrect.h"

namespace platform::font {
struct Font;
}

// Style bits.
inline constexpr int32_t kFontBold = 1;
inline constexpr int32_t kFontItalic = 2;
inline constexpr int32_t kFontUnderline = 4;

class QXFont {
public:
    QXFont() = default;
    virtual ~QXFont();
    QXFont(const QXFont&) = delete;
    QXFont& operator=(const QXFont&) = delete;

    virtual int32_t ascent() = 0;
    virtual int32_t descent() = 0;
    virtual int32_t leading() = 0;
    virtual int32_t textWidth(const char* text) = 0;
    virtual int32_t size() { return fontSize; }
    virtual int32_t style() { return fontStyle; }
    // Relative to the start of the baseline: top -ascent, bottom descent.
    virtual QXRect textBounds(const char* text) = 0;
    virtual const char* kindTag() const = 0;

    char* face = nullptr;                    // owned, or null
    platform::font::Font* handle = nullptr;  // null for bitmap fonts
    int32_t fontSize = 0;  // TrueType: character height; others ascent + descent + leading
    int32_t fontStyle = 0;
};

class QXTTFont : public QXFont {
public:
    static const char* const classTag;  // "QXTTFont"

    // All texts may be null. With a file name the font file
    // "<ttfFolder>\<file>.ttf" is installed (its family available by name)
    // until this object is destroyed; fotPath is the installation's key.
    QXTTFont(const char* faceName, const char* file, const char* ttfFolder, const char* fotFolder);
    ~QXTTFont() override;

    void setSize(int32_t size);
    void setStyle(int32_t style);

    int32_t ascent() override;
    int32_t descent() override;
    int32_t leading() override;
    int32_t textWidth(const char* text) override;
    QXRect textBounds(const char* text) override;
    const char* kindTag() const override { return classTag; }

    // Whether a TrueType family of exactly this name is installed now.
    static bool faceInstalled(const char* faceName);

    char* fotPath = nullptr;  // owned; set while this object installed a font

private:
    void makeHandle();
};

class QXSysFont : public QXFont {
public:
    static const char* const classTag;  // "QXSysFont"

    QXSysFont();
    ~QXSysFont() override = default;

    int32_t ascent() override;
    int32_t descent() override;
    int32_t leading() override;
    int32_t textWidth(const char* text) override;
    QXRect textBounds(const char* text) override;
    const char* kindTag() const override { return classTag; }
};
