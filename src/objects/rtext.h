// RText: a one-line text in the game window, in a TrueType font (installed
// from the fonts folder or a face the system has) or a bitmap font from the
// "NFNT" resources of "font.dll" in the fonts folder. Its rectangle is the
// caption's measured size, left-aligned at an anchor point or centred
// horizontally on an anchor box.
#pragma once

#include <cstdint>
#include <string>

#include "framework/media/qxcolor.h"
#include "framework/media/qxtrinket.h"

class QXFont;
class QXTTFont;
class QXNFNTFont;

class RText : public QXTrinket {
public:
    // Point form: anchor (x, y); TrueType "Arial" of size + 4.
    RText(int32_t x, int32_t y, int32_t colourIndex, int32_t size, const char* caption, int32_t style,
          int32_t centring, QXTrinketWindow* window);
    // Box form (the script factory's): anchor {x1, y1, x2, y2}; "Arial" of
    // the size, replaced by the face when one is given ("0": none).
    RText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colourIndex, int32_t size, const char* caption,
          int32_t style, int32_t fontKind, const char* face, int32_t centring, QXTrinketWindow* window);
    ~RText() override;

    QXScriptableObject* clone() override { return nullptr; }
    void toText(char* buffer) override;  // the eleven creation words
    void declareMembers() override;
    void setDragCursor() override;
    void setHoverCursor() override;
    void draw() override;

    // Kind 0 TrueType (face, installed from `file` of the fonts folder when
    // given), kind 1 bitmap font `id` of "font.dll". Any other kind is
    // refused with a script error and the font stays.
    void setFont(const char* face, int32_t kind, const char* file, int16_t id);
    // The font of the kind in use; null when that kind has none.
    QXFont* getFont();
    void setCaption(const char* caption);
    const std::string& caption() const { return caption_; }
    const char* faceName() const { return face_; }
    int32_t fontKind() const { return fontKind_; }
    QXFont* currentFont() const { return font_; }
    const QXRect& anchor() const { return anchor_; }

    // Script members.
    void setCaptionText(std::intptr_t text);
    void getCaptionText(std::intptr_t buffer);
    void scriptSetFont();
    void scriptShow();

    static constexpr size_t kFaceSize = 128;

private:
    void storeCaption(const char* text);
    void storeFace(const char* face);
    void layout();
    void makeTrueType(const char* face, const char* file, int32_t size);
    QXFont* measuringFont();

    int32_t hoverCursor_ = 1924;
    int32_t dragCursor_ = 1924;
    int32_t ascent_ = 0;
    std::string caption_;
    QXTTFont* ttFont_ = nullptr;      // valid while it is font_
    QXNFNTFont* bitmapFont_ = nullptr;  // valid while it is font_
    QXFont* font_ = nullptr;          // owned
    int32_t size_ = 0;
    int32_t style_ = 0;
    int32_t fontKind_ = 0;
    char face_[kFaceSize] = {};
    QXColor colour_{0, 0, 0, -1};
    QXRect anchor_ = QXRect::emptyRect;
    int32_t centring_ = 0;
};
