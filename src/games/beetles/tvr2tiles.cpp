/*
 * Holds one area's board as a row-major list of cells and turns it into pictures; a cell's flipped
 * field is nonzero while the cell lies face down. flipCell plays one animation for a cell, and the
 * field changes only in endFlip, which runs from the animation's link or early because another
 * flip begins. startCascade turns every cell face down, tick advances cascadeStep and turns
 * finished rows face up, and drawInto reads the same step to choose the frame of each turning row.
 * Whatever changes the cells also asks for a redraw, which draw passes to drawInto with a clip.
 */
#include "games/beetles/tvr2tiles.h"

#include <algorithm>

#include "framework/core/qxutil.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxtwindow.h"
#include "games/beetles/tvr2dataset.h"
#include "games/beetles/tvr2owner.h"
#include "games/beetles/tvr2shared.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/cursorkeeper.h"
#include "runtime/eventq.h"
#include "runtime/released.h"

namespace {

int32_t drawRandom() { return platform::nextRandom(); }

// Starts hidden because drawInto takes single frames out of these animations itself; only flipCell
// shows one, for the length of a flip.
RAnimation* hiddenAnim(int16_t id) {
    auto* anim = new RAnimation(id, 0, 0);
    QXScriptableObject::setClass(anim, "RAnimation");
    anim->hide();
    return anim;
}

}  // namespace

TVR2Tiles::TVR2Tiles(int32_t area, int32_t z, TVR2Owner* owner)
    : QXTrinket(gameWindow, 2), area(area >= 0 && area < tvr2::kAreas ? area : 0), owner(owner) {
    // Reads the member, because the parameter of the same name still holds the unchecked area
    // number.
    geometry = tvr2Geometry(this->area);
    columns = geometry.columns;
    rows = geometry.rows;
    cells = tvr2EmptyBoard(this->area);
    makeTileArt();
    flipUp = hiddenAnim(kFlipUp);
    flipDown = hiddenAnim(kFlipDown);
    flipUp->setZ(z + 1);
    flipDown->setZ(z + 1);
    // The right and bottom edges stop 4 pixels before one more column or row would begin. drawInto
    // cuts its work to this rectangle.
    rect = QXRect{geometry.left, geometry.top, geometry.left + tvr2::kPitchX * columns - 4,
                  geometry.top + tvr2::kPitchY * rows - 4};
    setZ(z);
    setMovable(0);
    redrawMode = 1;
    markDirty();
}

TVR2Tiles::~TVR2Tiles() {
    // Comes first, so that no queued link can call into the board while its parts are being
    // deleted. The flipping pointer needs no delete of its own: it is null or one of the two
    // animations below.
    EventQ::cancelLinksTo(this);
    for (RAnimation*& art : tileArt) {
        delete art;
        art = nullptr;
    }
    delete flipUp;
    delete flipDown;
    if (cascadeSound) {
        withdrawRelease(cascadeSound);
        delete cascadeSound;
    }
    delete cascadeLink;
}

// Each art set takes five consecutive ids, one per tile number: set 2, number 3 is 13695 + 10 + 3
// = 13708. A set of 6 would already reach kFlipDown. The old pictures are deleted here, so a frame
// pointer from celAt must not be kept across a reload.
void TVR2Tiles::makeTileArt() {
    const int32_t set = tvr2::artSet(area, tvr2::level());
    for (int32_t n = 0; n < 5; ++n) {
        delete tileArt[n];
        tileArt[n] = hiddenAnim(int16_t(kFirstTileArt + 5 * set + n));
    }
}

void TVR2Tiles::reloadTileArt() {
    makeTileArt();
    invalidate();
}

// ---- cells ----------------------------------------------------------------------

void TVR2Tiles::loadDataSet(const TVR2DataSet& dataSet) {
    tvr2Fill(cells, area, dataSet, drawRandom);
    invalidate();
}

// Stops at the shorter of the cell list and the block's board, so board bytes beyond the last cell
// keep their old values.
void TVR2Tiles::saveBoard(BeetleAreaBlock& block) const {
    for (size_t i = 0; i < cells.size() && i < sizeof block.board; ++i) block.board[i] = tvr2CellByte(cells[i]);
}

// A bad byte does not stop the restore: its cell is replaced, counted, and reported once for the
// whole board.
void TVR2Tiles::restoreBoard(const BeetleAreaBlock& block) {
    int32_t bad = 0;
    for (size_t i = 0; i < cells.size() && i < sizeof block.board; ++i) {
        bool wrong = false;
        cells[i] = tvr2ByteCell(block.board[i], wrong);
        if (wrong) ++bad;
    }
    if (bad > 0) gameLog("beetle board of area %d: %d cells with a number or colour outside 1-5 made holes",
                         int(area + 1), int(bad));
    invalidate();
}

void TVR2Tiles::saveBoard() {
    if (playerDB) saveBoard(playerDB->current.beetleAreas[area]);
}

void TVR2Tiles::restoreBoard() {
    if (playerDB) restoreBoard(playerDB->current.beetleAreas[area]);
}

int32_t TVR2Tiles::isFlipped(int32_t column, int32_t row) const {
    return onBoard(column, row) ? cell(column, row).flipped : 0;
}

int32_t TVR2Tiles::colourAt(int32_t column, int32_t row) const {
    return onBoard(column, row) ? int32_t(cell(column, row).colour) : int32_t(TVR2Cell::kHole);
}

int32_t TVR2Tiles::numberAt(int32_t column, int32_t row) const {
    return onBoard(column, row) ? int32_t(cell(column, row).number) : int32_t(TVR2Cell::kHole);
}

QXPoint TVR2Tiles::cellCentre(int32_t column, int32_t row) const {
    return QXPoint{geometry.left + tvr2::kPitchX * column + 16, geometry.top + tvr2::kPitchY * row + 12};
}

// A point in the gap after a tile still counts as that tile's column, and the clamp turns points
// beside the board into the first or last column.
int32_t TVR2Tiles::columnAt(int32_t x) const { return std::clamp((x - geometry.left) / tvr2::kPitchX, 0, columns - 1); }

int32_t TVR2Tiles::rowAt(int32_t y) const { return std::clamp((y - geometry.top) / tvr2::kPitchY, 0, rows - 1); }

QXRect TVR2Tiles::cellRect(int32_t column, int32_t row) const {
    const int32_t left = geometry.left + tvr2::kPitchX * column;
    const int32_t top = geometry.top + tvr2::kPitchY * row;
    return QXRect{left, top, left + tvr2::kTileW, top + tvr2::kTileH};
}

// ---- input ----------------------------------------------------------------------

void TVR2Tiles::setHoverCursor() {
    const int32_t id = owner && owner->stairsPending() ? 1925 : 1924;
    if (window && window->canvas && gCursorKeeper) window->canvas->setCursor(gCursorKeeper->getCursor(id));
}

// Unlike columnAt and rowAt, this does not clamp: the owner receives the plain result of the
// division.
void TVR2Tiles::onMouseDown() {
    const QXPoint p = currentEventPoint();
    if (owner) owner->tileClicked((p.x - geometry.left) / tvr2::kPitchX, (p.y - geometry.top) / tvr2::kPitchY);
}

// ---- flip -----------------------------------------------------------------------

void TVR2Tiles::flipCell(int32_t column, int32_t row) {
    if (!onBoard(column, row)) return;
    // Must run before the cell is read below. If the same cell is still turning, endFlip changes
    // its face first, and the new flip then goes the other way.
    if (flipping) endFlip();
    TVR2Cell& c = cell(column, row);
    flipping = c.flipped ? flipUp : flipDown;
    flipColumn = column;
    flipRow = row;
    const QXRect r = cellRect(column, row);
    flipping->moveTo(r.left, r.top);
    // The serial ties the report to this one flip. If flip 1 is cut short, endFlip raises the
    // serial to 2 and the next flip takes 3, so a late report carrying 1 is ignored by flipDone.
    const QXLinkToObj<TVR2Tiles> done(this, &TVR2Tiles::flipDone, ++flipSerial);
    flipping->setPauseLink(&done, 0);
    flipping->setColorRemap(tvr2::kRemapPairs, tvr2::colourRemap(c.colour), 0);
    flipping->rewind();
    flipping->show();
    flipping->play();
}

void TVR2Tiles::flipDone(std::intptr_t serial) {
    if (flipping && serial == flipSerial) endFlip();
}

// Clears flipping and raises the serial before stopping the animation, so a report arriving during
// the stop finds nothing to finish. The face changes exactly once per flip, here.
void TVR2Tiles::endFlip() {
    RAnimation* anim = flipping;
    flipping = nullptr;
    ++flipSerial;
    if (onBoard(flipColumn, flipRow)) {
        TVR2Cell& c = cell(flipColumn, flipRow);
        c.flipped = c.flipped ? 0 : 1;
        invalidateRegion(regionOfRect(cellRect(flipColumn, flipRow)));
    }
    anim->stop();
    anim->hide();
}

// ---- cascade --------------------------------------------------------------------

void TVR2Tiles::startCascade(const QXLink* done) {
    cascadeStep = 0;
    nextStepTime = milliseconds() + kCascadeStepMs;
    // Holes are marked face down too; drawInto leaves them out by their colour or through isTile.
    for (TVR2Cell& c : cells) c.flipped = 1;
    if (cascadeSound) {
        withdrawRelease(cascadeSound);
        delete cascadeSound;
    }
    cascadeSound = new RSound(kCascadeSound, -1);
    const QXLinkToObj<TVR2Tiles> soundDone(this, &TVR2Tiles::cascadeSoundDone);
    cascadeSound->setDoneLink(&soundDone);
    cascadeSound->play();
    QXLink::store(cascadeLink, done);
    invalidate();
}

void TVR2Tiles::cascadeSoundDone() {
    if (!cascadeSound) return;
    // This runs from the sound's own done link, so the sound is handed over for later deletion
    // instead of being deleted during its own call. Clearing the pointer keeps the destructor from
    // deleting it again.
    releaseForDeletion(cascadeSound);
    cascadeSound = nullptr;
}

void TVR2Tiles::tick() {
    // The signed difference keeps the comparison right when the millisecond counter wraps around.
    if (cascadeStep < 0 || int32_t(milliseconds() - nextStepTime) < 0) return;
    // Counts on from the planned time, not from now, so a late tick does not slow the cascade; the
    // delay is made up by one step per tick.
    nextStepTime += kCascadeStepMs;
    ++cascadeStep;
    const int32_t n = flipUp->frameCount();
    invalidate();
    if (cascadeStep > columns + n) {
        // The cascade is marked as over before the link fires, so a new cascade started by the
        // link keeps its own step. The link is fired from a clone because such a start would
        // replace cascadeLink during the call.
        cascadeStep = -1;
        QXLink* link = cascadeLink ? cascadeLink->clone() : nullptr;
        QXLink::fire(link);
        delete link;
        return;
    }
    // Row r begins turning at step r and needs n steps. With 6 frames, row 2 shows frames 0 to 5
    // at steps 2 to 7, and at step 8 it becomes an ordinary face-up row.
    const int32_t row = cascadeStep - n;
    if (row >= 0 && row < rows)
        for (int32_t c = 0; c < columns; ++c) cell(c, row).flipped = 0;
}

// ---- drawing --------------------------------------------------------------------

void TVR2Tiles::draw() {
    if (!window || !window->offscreen) return;
    QXRect clip = rect;
    if (dirtyState == kTrinketDirtyPart) clip &= dirtyRegion.bounds();
    drawInto(window->offscreen, clip);
}

void TVR2Tiles::drawInto(QXMemCanvas* canvas, QXRect work) {
    tilesDrawn = 0;
    work &= rect;
    if (!work.hasArea()) return;
    if (cascadeStep >= 0) {
        const int32_t n = flipUp->frameCount();
        // These are the rows still turning at this step. With 6 frames at step 8 they run from row
        // 3 to row 8, or to the last row if the board is shorter. Rows above them were already
        // turned face up by tick.
        const int32_t first = std::max(0, cascadeStep - n + 1);
        const int32_t last = std::min(cascadeStep, rows - 1);
        for (int32_t r = first; r <= last; ++r) {
            const uint8_t* cel = flipUp->celAt(cascadeStep - r);
            for (int32_t c = 0; c < columns; ++c) {
                const TVR2Cell& cl = cell(c, r);
                if (cl.colour < 0 || cl.colour > 4) continue;
                const QXRect cr = cellRect(c, r);
                if (!cr.overlaps(work)) continue;
                RAnimation::DrawRemappedClipped(cr.left, cr.top, cel, canvas, work, tvr2::kRemapPairs,
                                                tvr2::colourRemap(cl.colour));
                ++tilesDrawn;
            }
        }
        // Rows below the cascade are face down: the ordinary pass stops above it.
        if (first <= last) work.bottom = std::min(work.bottom, geometry.top + tvr2::kPitchY * first);
        if (!work.hasArea()) return;
    }
    // Limits the loops to cells the work area can touch. The right and bottom edges are exclusive,
    // hence the -1: a work area ending exactly where column 3 begins stops at column 2.
    const int32_t c0 = std::max(0, (work.left - geometry.left) / tvr2::kPitchX);
    const int32_t c1 = std::min(columns - 1, (work.right - 1 - geometry.left) / tvr2::kPitchX);
    const int32_t r0 = std::max(0, (work.top - geometry.top) / tvr2::kPitchY);
    const int32_t r1 = std::min(rows - 1, (work.bottom - 1 - geometry.top) / tvr2::kPitchY);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const TVR2Cell& cl = cell(c, r);
            // Holes have to be skipped before the number is used as an index into tileArt.
            if (cl.flipped || !cl.isTile()) continue;
            const QXRect cr = cellRect(c, r);
            if (!cr.overlaps(work)) continue;
            RAnimation* art = tileArt[cl.number];
            const uint8_t* cel = art ? art->celAt(0) : nullptr;
            if (!cel) continue;
            const uint8_t* pairs = tvr2::colourRemap(cl.colour);
            // Only a cell cut by the edge of the work area needs the clipped drawing.
            if ((cr & work) == cr) RAnimation::DrawRemapped(cr.left, cr.top, cel, canvas, tvr2::kRemapPairs, pairs);
            else RAnimation::DrawRemappedClipped(cr.left, cr.top, cel, canvas, work, tvr2::kRemapPairs, pairs);
            ++tilesDrawn;
        }
}

// ---- record blocks ----------------------------------------------------------------

void clearTVR2AreaBlock(BeetleAreaBlock& block) {
    block.armsDown = 0;
    block.wallInProgress = 0;
    for (int32_t& eaten : block.flowerEaten) eaten = 0;
    block.previousColumn = 0;
    block.previousRow = 0;
}

// The caller must pass room for at least five values, as nothing here checks the pointer or the
// length.
void clearFiveFlags(int32_t* flags) {
    for (int32_t i = 0; i < 5; ++i) flags[i] = 0;
}
