// Canvas drawing operations: copies, text, regions, rectangles and lines.
#include <cstring>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxwindow.h"
#include "platform/backend.h"
#include "platform/region.h"
#include "platform/win.h"

namespace gfx = platform::gfx;

namespace {

// a and b correspond point for point; both are cut to the part of a inside
// bounds (the empty rectangle when nothing is left).
void clipPair(const QXRect& bounds, QXRect& a, QXRect& b) {
    // Example: a {-5,0,15,10} in bounds {0,0,10,10} leaves {0,0,10,10}, so dx is 5 and a partner b
    // {100,50,120,60} becomes {105,50,115,60}. The cut size comes from a alone, so b must have had
    // the same size on entry.
    const QXRect i = a & bounds;
    if (i.isEmpty()) {
        a = QXRect::emptyRect;
        b = QXRect::emptyRect;
        return;
    }
    const int32_t dx = i.left - a.left, dy = i.top - a.top;
    b = QXRect{b.left + dx, b.top + dy, b.left + dx + i.width(), b.top + dy + i.height()};
    a = i;
}

// Cuts a (in the window's client coordinates) to the frame's client area
// and to the screen.
void clipToVisible(QXWindow* window, QXRect& a, QXRect& b) {
    // Without a window there is nothing to convert against, and both rectangles stay as they came.
    if (!window || !window->hwnd) return;
    platform::Window frame = platform::parentWindow(window->hwnd);
    if (frame) {
        const platform::Rect fc = platform::clientRect(frame);
        // The frame's corners go through screen coordinates into the window's own client
        // coordinates, because a is given in those and clipPair needs both in one system.
        platform::Point tl = platform::clientToScreen(frame, platform::Point{fc.left, fc.top});
        platform::Point br = platform::clientToScreen(frame, platform::Point{fc.right, fc.bottom});
        tl = platform::screenToClient(window->hwnd, tl);
        br = platform::screenToClient(window->hwnd, br);
        clipPair(QXRect{tl.x, tl.y, br.x, br.y}, a, b);
    }
    // The screen limit applies with or without a parent frame; a window partly off the screen has
    // no pixels there to read.
    const platform::Rect sr = platform::screenRect();
    const platform::Point tl = platform::screenToClient(window->hwnd, platform::Point{sr.left, sr.top});
    const platform::Point br = platform::screenToClient(window->hwnd, platform::Point{sr.right, sr.bottom});
    clipPair(QXRect{tl.x, tl.y, br.x, br.y}, a, b);
}

void copyRows(QXMemCanvas* src, const QXRect& s, QXMemCanvas* dst, QXPoint p) {
    // No bounds are checked here: s and p must already be clipped to both canvases, as copyBits
    // does. Example: at depth 24 a pixel takes 3 bytes, so a 10 pixel row copies 30 bytes, while
    // the pointers advance by each canvas's own rowBytes.
    if (src->depth != dst->depth || !src->pixels || !dst->pixels) return;
    const size_t bpp = size_t(src->depth / 8);
    const size_t n = size_t(s.right - s.left) * bpp;
    const int32_t rows = s.bottom - s.top;
    const uint8_t* sp = src->pixels + size_t(s.top) * size_t(src->rowBytes) + size_t(s.left) * bpp;
    uint8_t* dp = dst->pixels + size_t(p.y) * size_t(dst->rowBytes) + size_t(p.x) * bpp;
    for (int32_t r = 0; r < rows; ++r) {
        std::memmove(dp, sp, n);
        sp += src->rowBytes;
        dp += dst->rowBytes;
    }
}

std::vector<gfx::IRect> regionRects(const platform::Region* r) {
    std::vector<gfx::IRect> out;
    // A null region gives an empty list, so the fill that follows gets a count of 0.
    if (!r) return out;
    out.reserve(r->rectCount());
    for (const platform::RegionRect& q : *r) out.push_back(gfx::IRect{q.left, q.top, q.right, q.bottom});
    return out;
}

// The border of a region: its pixels within w columns or h rows of its
// outside.
platform::Region frameOf(const platform::Region& r, int32_t w, int32_t h) {
    // A pixel stays in inner only while the region also covers the pixels w to its left and right
    // and h above and below. Example: a 10 by 10 square with w = h = 1 keeps columns and rows 1 to
    // 8, and the difference is a ring one pixel wide.
    platform::Region inner = r, moved;
    const int32_t shifts[4][2] = {{w, 0}, {-w, 0}, {0, h}, {0, -h}};
    for (const auto& s : shifts) {
        moved = r;
        moved.offset(s[0], s[1]);
        inner.combine(inner, moved, platform::kCombineAnd);
    }
    platform::Region frame;
    frame.combine(r, inner, platform::kCombineDiff);
    return frame;
}

// Whether black and white are the canvas's entries 0 and 255 (as the
// canvases keep them), so that a glyph's ink can be painted in one pass.
bool plainInk(const QXCanvas* canvas) {
    return canvas->dc && gfx::resolveColor(canvas->dc, gfx::rgb(0, 0, 0)) == 0 &&
           gfx::resolveColor(canvas->dc, gfx::rgb(255, 255, 255)) == 255;
}

// One glyph of a bitmap font; returns its advance.
int32_t drawGlyph(QXCanvas* canvas, QXNFNTFont* f, int32_t x, int32_t y, uint8_t ch, uint32_t colour, bool plain) {
    const int32_t e = f->entryFor(ch);
    // A character without an entry, or a font without a strike, draws nothing and does not move
    // the pen.
    if (e < 0 || !f->strikeDC) return 0;
    const int32_t h = f->ascent() + f->descent();
    const int32_t advance = f->advanceOf(e);
    const int32_t dx = f->penOffsetOf(e);
    const int32_t sx = f->locationTable[size_t(e)];
    const int32_t w = f->imageWidthOf(e);
    // A glyph with an advance but no image, such as a blank, skips the blits and still returns its
    // advance.
    if (w != 0 && canvas->dc) {
        gfx::DrawContext* dc = canvas->dc;
        // The glyph's ink clears the canvas to black, then takes the colour:
        // with plain ink, one pass painting the ink in the colour.
        if (!plain) {
            // In the strike, ink takes bkColor and paper takes textColor. Black ink under AND
            // clears the canvas there, and white paper leaves the rest as it was.
            dc->bkColor = gfx::rgb(0, 0, 0);
            dc->textColor = gfx::rgb(255, 255, 255);
            gfx::bitBlt(dc, x + dx, y - f->ascent(), w, h, f->strikeDC, sx, 0, gfx::kSrcAnd);
        }
        // Now the ink carries the colour and the paper is black, so OR puts the colour into the
        // cleared pixels and changes nothing around them. Without the clearing pass the old pixel
        // bits would mix into the colour.
        dc->bkColor = colour;
        dc->textColor = gfx::rgb(0, 0, 0);
        gfx::bitBlt(dc, x + dx, y - f->ascent(), w, h, f->strikeDC, sx, 0, plain ? gfx::kMaskPaint : gfx::kSrcPaint);
    }
    return advance;
}

}  // namespace

void QXCanvas::copyBits(QXCanvas* source, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h, int32_t destX,
                        int32_t destY, uint32_t rasterOp, const QXRegion* clipArg) {
    if (!source) return;
    // An 8 bit canvas accepts only an 8 bit source; a canvas deeper than 8 bits accepts any source
    // depth.
    if (!((depth == 8 && source->depth == 8) || depth > 8)) return;
    beginDraw();
    QXRect s{sourceX, sourceY, sourceX + w, sourceY + h};
    QXRect d{destX, destY, destX + w, destY + h};
    // Three cuts follow: to the source's size, to the visible part of a source window, then to
    // this canvas. Each one trims both rectangles together, so source and destination stay the
    // same size and aligned.
    clipPair(QXRect{0, 0, source->width(), source->height()}, s, d);
    const bool sourceIsMem = source->kindTag() == QXMemCanvas::classTag;
    if (!sourceIsMem) clipToVisible(static_cast<QXWndCanvas*>(source)->window, s, d);
    // The arguments are swapped here: the destination is what gets cut, and the source follows it.
    clipPair(QXRect{0, 0, width(), height()}, d, s);
    if (!s.isEmpty()) {
        platform::Region* handle = clip.handle;
        // Declared outside the inner block because handle may point into it until the blit is
        // done.
        QXRegion temp;
        bool clipsAll = false;
        if (clipArg) {
            // With no clip of its own the canvas uses the argument's region as it is; otherwise
            // only the part common to both may be drawn.
            if (!handle) {
                handle = clipArg->handle;
                selectHandle(handle);
            } else {
                temp = *clipArg & clip;
                handle = temp.handle;
                // Clips that do not meet leave nothing to draw; the null
                // handle of the empty result must not lift the clipping.
                clipsAll = handle == nullptr;
                if (clipsAll && dc)
                    gfx::setClipRects(dc, nullptr, 0);
                else
                    selectHandle(handle);
            }
        }
        if (clipsAll) {
            // nothing passes the clip
        } else if (sourceIsMem && kindTag() == QXMemCanvas::classTag && !handle) {
            // A plain row copy cannot follow a clip region, so it is taken only between two memory
            // canvases with no region in force.
            copyRows(static_cast<QXMemCanvas*>(source), s, static_cast<QXMemCanvas*>(this), QXPoint{d.left, d.top});
        } else {
            gfx::bitBlt(dc, d.left, d.top, d.width(), d.height(), source->dc, s.left, s.top, rasterOp);
        }
    }
    endDraw();
}

void QXCanvas::drawText(int32_t x, int32_t y, const char* text) {
    if (!text) return;
    beginDraw();
    if (font && font->kindTag() == QXNFNTFont::classTag) {
        auto* f = static_cast<QXNFNTFont*>(font);
        const uint32_t c = colorRef(this, textColor);
        const bool plain = plainInk(this);
        // Each glyph's advance moves x to the next pen position. The cast to uint8_t keeps codes
        // from 128 up from turning negative where char is signed.
        for (const char* p = text; *p; ++p) x += drawGlyph(this, f, x, y, uint8_t(*p), c, plain);
    } else if (dc) {
        dc->bkMode = gfx::kTransparent;
        dc->textColor = colorRef(this, textColor);
        platform::font::Font* previous = dc->font;
        dc->font = font ? font->handle : nullptr;
        const int32_t ascent = font ? font->ascent() : 0;
        // y is the baseline in both branches, while textOut is given the top of the text: with
        // ascent 12 and y 100 it starts at 88.
        gfx::textOut(dc, x, y - ascent, text, int(std::strlen(text)));
        dc->font = previous;
    }
    endDraw();
}

void QXCanvas::paintRegion(const QXRegion& region) {
    beginDraw();
    if (region.handle && dc) {
        // The fill covers the whole region first and the frame goes over it, since the border lies
        // inside the region; the other order would paint the frame away.
        if (fillOn) {
            const auto rects = regionRects(region.handle);
            gfx::fillRects(dc, rects.data(), int(rects.size()), colorRef(this, fillColor));
        }
        if (frameOn) {
            const platform::Region frame = frameOf(*region.handle, penWidth, penWidth);
            const auto rects = regionRects(&frame);
            gfx::fillRects(dc, rects.data(), int(rects.size()), colorRef(this, frameColor));
        }
    }
    endDraw();
}

void QXCanvas::drawRect(const QXRect& rect) {
    beginDraw();
    if (dc) {
        const gfx::Brush oldBrush = dc->brush;
        // The pen and brush belong to the shared draw context, so both are put back after the
        // rectangle.
        const gfx::Pen oldPen = dc->pen;
        dc->brush = fillOn ? gfx::Brush{false, colorRef(this, fillColor)} : gfx::Brush{true, 0};
        // With a fill and no frame, the outline is drawn one pixel wide in the fill colour, so the
        // filled area reaches the rectangle's edge. With neither, both brush and pen are the empty
        // kind.
        if (frameOn) dc->pen = gfx::Pen{false, penWidth, colorRef(this, frameColor)};
        else if (fillOn) dc->pen = gfx::Pen{false, 1, colorRef(this, fillColor)};
        else dc->pen = gfx::Pen{true, 1, 0};
        gfx::rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        dc->brush = oldBrush;
        dc->pen = oldPen;
    }
    endDraw();
}

void QXCanvas::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    beginDraw();
    if (dc) {
        const gfx::Pen oldPen = dc->pen;
        dc->pen = gfx::Pen{false, penWidth, colorRef(this, frameColor)};
        gfx::moveTo(dc, x1, y1);
        gfx::lineTo(dc, x2, y2);
        // In the GDI convention lineTo leaves out its end point. This extra step paints (x2, y2)
        // itself: from (0,0) to (5,0) the first call covers 0 to 4 and this one adds 5.
        gfx::lineTo(dc, x2 + 1, y2);
        dc->pen = oldPen;
    }
    endDraw();
}
