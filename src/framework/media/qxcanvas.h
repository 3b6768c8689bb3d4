// Canvases: drawing surfaces of the 8-bit palette display.
//
// A window canvas draws straight into a child window and owns the window's
// logical palette; a memory canvas is an off-screen 8-bit bitmap (rows
// top-down, padded to 4 bytes) whose pixels other code reads and writes
// directly. Every drawing operation brackets itself with beginDraw/endDraw
// of the destination, which holds the one drawing lock (currentDrawCanvas)
// and selects the canvas's clip region (and, for a window, its palette).
#pragma once

#include <cstdint>

#include "framework/core/qxrect.h"
#include "framework/media/qxcolor.h"
#include "platform/gfx.h"

class QXFont;
class QXSysFont;
class QXWindow;
class QXCursor;
class QXDib;

// The platform's draw context and palette, as the canvases hold them.
using QXDrawContext = platform::gfx::DrawContext*;
using QXPaletteHandle = platform::gfx::Palette*;

// Raster operations for copyBits.
inline constexpr uint32_t kRopSrcCopy = platform::gfx::kSrcCopy;
inline constexpr uint32_t kRopSrcAnd = platform::gfx::kSrcAnd;
inline constexpr uint32_t kRopSrcPaint = platform::gfx::kSrcPaint;
inline constexpr uint32_t kRopSrcInvert = platform::gfx::kSrcInvert;

class QXCanvas {
public:
    QXCanvas();
    virtual ~QXCanvas();
    QXCanvas(const QXCanvas&) = delete;
    QXCanvas& operator=(const QXCanvas&) = delete;

    QXRegion clip;                 // null handle: no clipping; assigned directly
    int32_t depth = 0;             // bits per pixel
    QXColor fillColor{0, 0, 0, -1};
    QXColor frameColor{0, 0, 0, -1};
    QXColor backColor{0xFFFF, 0xFFFF, 0xFFFF, -1};
    QXColor textColor{0, 0, 0, -1};
    QXFont* font = nullptr;        // not owned; defaultFont unless assigned
    QXSysFont* defaultFont = nullptr;  // owned
    int32_t fillOn = 1;
    int32_t frameOn = 1;
    int32_t penWidth = 1;
    int32_t maskOn = 0;            // drawDIB leaves the transparent colour out
    int32_t drawDepth = 0;         // nesting of beginDraw
    QXDrawContext dc = nullptr;
    QXPaletteHandle palette = nullptr;  // window canvases only

    virtual const char* kindTag() const = 0;
    virtual int32_t height() const = 0;
    virtual int32_t width() const = 0;
    virtual void getPalette(QXColor out[kPaletteSize]) = 0;
    virtual void setPalette(const QXColor in[kPaletteSize]) = 0;
    virtual void setBackground(const QXColor& color) = 0;
    virtual void beginDraw() = 0;
    virtual void endDraw() = 0;

    // Drawing operations; this canvas is the destination.
    // Copies the width x height block at (sourceX, sourceY) of source to
    // (destX, destY) of this canvas, clipped to both canvases, this canvas's
    // clip and the optional clip argument.
    void copyBits(QXCanvas* source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                  int32_t destX, int32_t destY, uint32_t rasterOp = kRopSrcCopy,
                  const QXRegion* clipArg = nullptr);
    // Text in font and textColor with the start of its baseline at (x, y).
    void drawText(int32_t x, int32_t y, const char* text);
    void paintRegion(const QXRegion& region);
    void drawRect(const QXRect& rect);
    // A line in frameColor, both end points included.
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The bitmap unscaled at (x, y); with maskOn its transparent colour is
    // left out.
    void drawDIB(int32_t x, int32_t y, QXDib* dib);

protected:
    // The clip selected by beginDraw (window canvases: empty when minimized).
    virtual void selectClip();
    void selectRegion(const QXRegion* region);
    void selectHandle(platform::Region* handle);
    void removeClip();
    // Counts a beginDraw unless another canvas holds the lock; true when
    // this call took the free lock.
    bool takeDrawLock();
    // Counts an endDraw of the holder; true when the lock became free.
    bool releaseDrawLock();
};

class QXWndCanvas : public QXCanvas {
public:
    static const char* const classTag;  // "QXWndCanvas"

    explicit QXWndCanvas(QXWindow* window);
    ~QXWndCanvas() override;

    QXWindow* window = nullptr;    // not owned
    QXCursor* cursor = nullptr;    // null: the standard arrow; not owned
    QXPaletteHandle savedPalette = nullptr;

    const char* kindTag() const override { return classTag; }
    int32_t height() const override;
    int32_t width() const override;
    void getPalette(QXColor out[kPaletteSize]) override;
    void setPalette(const QXColor in[kPaletteSize]) override;
    void setBackground(const QXColor& color) override;
    void beginDraw() override;
    void endDraw() override;

    void realizeWindowPalette();
    void unrealizeWindowPalette();
    void setCursor(QXCursor* c);

protected:
    void selectClip() override;
};

class QXMemCanvas : public QXCanvas {
public:
    static const char* const classTag;  // "QXMemCanvas"

    QXMemCanvas(int32_t width, int32_t height, int32_t depth);
    ~QXMemCanvas() override;

    int32_t bmHeight = 0;
    int32_t bmWidth = 0;
    int32_t rowBytes = 0;          // row bits in whole 32-bit words (8 bits: width rounded up to 4)
    uint8_t* pixels = nullptr;     // row y at pixels + y * rowBytes
    uint8_t colorTable[768] = {};  // {blue, green, red} per entry
    platform::gfx::Surface* surface = nullptr;  // owns the pixel memory

    const char* kindTag() const override { return classTag; }
    int32_t height() const override { return bmHeight; }
    int32_t width() const override { return bmWidth; }
    void getPalette(QXColor out[kPaletteSize]) override;
    void setPalette(const QXColor in[kPaletteSize]) override;
    void setBackground(const QXColor& color) override;
    void beginDraw() override;
    void endDraw() override;

    static bool isTopDown() { return true; }
};

// The one canvas that holds the drawing lock, null when none does.
extern QXCanvas* currentDrawCanvas;

// Colour value for the graphics layer (see platform/gfx.h for the encoding).
uint32_t colorRef(const QXCanvas* canvas, const QXColor& color);
