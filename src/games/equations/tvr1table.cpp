/*
 * Paints a ten by ten number grid once into a run-length cel, then repaints by decoding only the
 * rows a clip touches. The constructor and setBase both go through render, which draws the art and
 * numbers on a memory canvas, encodes it and has indexRows note where each row begins. Marks live
 * in a separate list and are drawn over the picture, so adding one needs no new encoding. A mouse
 * press goes the other way: the grid geometry turns it into a number for the owner.
 */
#include "games/equations/tvr1table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxrle.h"
#include "framework/media/qxtwindow.h"
#include "objects/ranimation.h"
#include "runtime/cursorkeeper.h"
#include "games/equations/tvr1shared.h"

namespace {

const QXColor kTableText = QXColor::fromIndex(0);

}  // namespace

TVR1Table::TVR1Table(int32_t artAnimId, int32_t z, int16_t baseNumber, TVR1TableOwner* owner)
    : QXTrinket(gameWindow, 1), baseNumber(baseNumber), artAnimId(artAnimId), owner(owner) {
    redrawMode = 1;
    // The art is loaded only for its rectangle and first cel and is freed when the constructor
    // ends; setBase loads it again.
    std::unique_ptr<RAnimation> art(new RAnimation(int16_t(artAnimId), 11111, 11111));
    const QXRect r = art->rect;
    setZ(z);
    setMovable(0);
    rect = r;
    gridLeft = int16_t(r.left + 5);
    gridTop = int16_t(r.top + 5);
    // Nine pixels of the width go to the border: art 309 wide gives cells of 30. Rows use the same
    // size, so cells are square.
    cellSize = int16_t((r.right - r.left - 9) / 10);
    // render measures and draws with this font, so it has to exist before the call below.
    font = makeEquationFont(14);
    render(art.get());
    markDirty();
}

TVR1Table::~TVR1Table() { delete font; }

void TVR1Table::render(RAnimation* art) {
    const int32_t w = rect.width();
    const int32_t h = rect.height();
    image.clear();
    rowStarts.clear();
    // Without an area the picture and the row index stay empty, and drawInto then finds no rows to
    // draw.
    if (w <= 0 || h <= 0) return;
    QXMemCanvas canvas(w, h, 8);
    // Index 255 fills the background and is also the value passed to the encoder as transparent,
    // so pixels that neither art nor text covers stay see-through. The two must stay equal.
    canvas.fillColor = QXColor::fromIndex(255);
    canvas.fillOn = 1;
    canvas.frameOn = 0;
    canvas.drawRect(QXRect{0, 0, w, h});
    if (art) art->drawCelIntoClipped(0, 0, 0, &canvas, QXRect{0, 0, w, h});
    canvas.textColor = kTableText;
    canvas.font = font;
    const int32_t ascent = font->ascent();
    char text[16];
    for (int32_t r = 0; r < 10; ++r) {
        for (int32_t k = 0; k < 10; ++k) {
            std::snprintf(text, sizeof text, "%d", baseNumber + 10 * r + k);
            // Centres the text in its column: with cells of 30, column 2 and text 16 wide, x is 5
            // + 15 + 60 - 8 = 72, and the text spans 72 to 88 around the cell's middle at 80.
            const int32_t x = 5 + cellSize / 2 + k * cellSize - font->textWidth(text) / 2;
            const int32_t y = (ascent + cellSize) / 2 + 3 + r * cellSize;
            canvas.drawText(x, y, text);
        }
    }
    // The font belongs to the table and outlives this canvas, so the canvas gives it up before it
    // is destroyed.
    canvas.font = nullptr;
    // A cel may encode longer than width x height bytes; the bound holds any.
    std::vector<uint8_t> work(transparentRLEBound(w, h));
    const size_t n = encodeTransparentRLE(&canvas, 255, work.data());
    image.assign(work.begin(), work.begin() + std::ptrdiff_t(n));
    indexRows();
}

// Walks the codes without drawing, counting down the pixels left in each row. A 0 is followed by a
// count of skipped pixels, 255 by a value and its repeat count, and another byte by that many
// literal pixels. In a row 10 wide, a skip of 4, a literal run of 3 and a repeat of 3 use it up,
// and the next offset starts a new row. Where a count is cut off by the end of the data, the row
// is taken as finished.
void TVR1Table::indexRows() {
    const int32_t w = celWidthOf(image.data());
    const int32_t h = celHeightOf(image.data());
    size_t p = kCelHeaderSize;
    for (int32_t y = 0; y < h; ++y) {
        rowStarts.push_back(uint32_t(p));
        for (int32_t left = w; left > 0 && p < image.size();) {
            const uint8_t b = image[p++];
            if (b == 0x00) {
                left -= p < image.size() ? image[p++] : left;
            } else if (b == 0xFF) {
                left -= p + 1 < image.size() ? image[p + 1] : left;
                p += 2;
            } else {
                p += b;
                left -= b;
            }
        }
    }
}

void TVR1Table::renderFromArt() {
    std::unique_ptr<RAnimation> art(new RAnimation(int16_t(artAnimId), 11111, 11111));
    render(art.get());
}

void TVR1Table::setHoverCursor() {
    if (window && window->canvas && gCursorKeeper) window->canvas->setCursor(gCursorKeeper->getCursor(1925));
}

void TVR1Table::onMouseDown() {
    const QXPoint p = currentEventPoint();
    const int16_t x = int16_t(p.x);
    const int16_t y = int16_t(p.y);
    // The cell size test also guards the divisions below.
    if (x < gridLeft || y < gridTop || x > rect.right - 4 || y > rect.bottom - 7 || cellSize <= 0) return;
    // With cells of 30 and base 1, a press 65 right of and 40 below the grid's corner gives row 37
    // / 30 = 1 and column 62 / 30 = 2, so 13. In the first three pixels the difference is
    // negative, but with cells larger than 3 it truncates to 0 and still hits the first row or
    // column.
    const int16_t n = int16_t((y - gridTop - 3) / cellSize * 10 + (x - gridLeft - 3) / cellSize + baseNumber);
    // A burned number is still passed on; only a turned one is refused.
    if (tileState(n) != TurnedTile::kTurned && owner) owner->numberPicked(n);
}

// Appends without checking for an earlier mark of n and without asking for a repaint; both are
// left to the caller.
void TVR1Table::addTurnedTile(int16_t n, char letter, int32_t separatorAfter) {
    marks.push_back(TurnedTile{TurnedTile::kTurned, fold(n), letter, separatorAfter});
}

void TVR1Table::burnTile(int16_t n) {
    if (tileState(n) == kUnmarked) marks.push_back(TurnedTile{TurnedTile::kBurned, fold(n), 0, 0});
}

int32_t TVR1Table::tileState(int16_t n) const {
    for (const TurnedTile& m : marks)
        if (m.number == n) return m.kind;
    return kUnmarked;
}

void TVR1Table::forEachTile(TileFunction function, void* argument, int32_t skipBurned) const {
    for (const TurnedTile& m : marks) {
        if (skipBurned && m.kind == TurnedTile::kBurned) continue;
        function(m.number, argument);
    }
}

void TVR1Table::setBase(int16_t newBase) {
    baseNumber = newBase;
    renderFromArt();
    // Runs after baseNumber has changed, because fold uses it: going from base 101 to 201, mark
    // 137 becomes 201 + 136 % 100 = 237 and keeps its cell.
    for (TurnedTile& m : marks) m.number = fold(m.number);
    invalidate();
}

QXRect TVR1Table::cellRect(int16_t n) const {
    // Expects a number within the table's hundred: with base 101, 137 gives 36, which is row 3,
    // column 6.
    const int32_t i = n - baseNumber;
    const int32_t left = gridLeft + i % 10 * cellSize;
    const int32_t top = gridTop + i / 10 * cellSize;
    return QXRect{left, top, left + cellSize, top + cellSize};
}

void TVR1Table::draw() {
    if (!window || !window->offscreen) return;
    QXRect clip = rect;
    if (dirtyState == kTrinketDirtyPart) clip &= dirtyRegion.bounds();
    drawInto(window->offscreen, clip);
}

void TVR1Table::drawInto(QXMemCanvas* canvas, const QXRect& clip) {
    const int32_t rows = int32_t(rowStarts.size());
    // Rows are counted from the table's top: for a table at 50 and a clip from 60 to 70, rows 10
    // to 19 are decoded. A clip wholly above or below leaves last equal to first, and no picture
    // is drawn.
    const int32_t first = std::clamp(clip.top - rect.top, 0, rows);
    const int32_t last = std::clamp(clip.bottom - rect.top, first, rows);
    if (last > first)
        drawRowsClipped(rect.left, rect.top + first, celWidthOf(image.data()), last - first,
                        image.data() + rowStarts[size_t(first)], canvas, clip);
    drawMarks(canvas, clip);
}

void TVR1Table::drawMarks(QXMemCanvas* canvas, const QXRect& clip) {
    if (marks.empty()) return;
    RAnimation* tile = owner ? owner->turnedTileAnim() : nullptr;
    RAnimation* scorch = owner ? owner->missLandingAnim() : nullptr;
    QXFont* previousFont = canvas->font;
    const QXColor previousColour = canvas->textColor;
    canvas->textColor = kTableText;
    canvas->font = font;
    const int32_t ascent = font->ascent();
    // The letters are clipped like the pictures.
    const bool ownClip = canvas->clip.handle == nullptr;
    // A clip the caller has already set is kept; one made here is removed again at the end, so the
    // canvas is left without a clip as it came.
    if (ownClip) canvas->clip = regionOfRect(clip);
    for (const TurnedTile& m : marks) {
        const QXRect cell = cellRect(m.number);
        if (!cell.overlaps(clip)) continue;
        if (m.kind == TurnedTile::kTurned) {
            if (tile) tile->drawCelIntoClipped(0, cell.left, cell.top, canvas, clip);
            if (m.letter == 0) continue;
            // With a separator the text is the letter and a comma, and its width covers both, so
            // the pair is centred together.
            char text[3] = {m.letter, m.separatorAfter ? ',' : '\0', '\0'};
            canvas->drawText(cell.left + (cellSize - font->textWidth(text)) / 2,
                             cell.top + (ascent + cellSize) / 2 - 2, text);
        } else if (scorch && scorch->celCount > 0) {
            // The last cel is centred on the cell by its own size and may reach past the cell's
            // edges. The celCount test above keeps this index from being -1.
            const int32_t last = scorch->celCount - 1;
            scorch->drawCelIntoClipped(last, cell.left + cellSize / 2 - scorch->celWidth(last) / 2,
                                       cell.top + cellSize / 2 - scorch->celHeight(last) / 2, canvas, clip);
        }
    }
    if (ownClip) canvas->clip.makeEmpty();
    canvas->font = previousFont;
    canvas->textColor = previousColour;
}
