/*
 * Keeps track of which tile lies on which grid cell and decides whether a dropped tile may stay. A
 * place is two cells, North above South or West left of East, and both point to the same tile; lay
 * and remove change them together with placedCount. A new bridge gets its end tiles from
 * placeEnds, while a saved one is rebuilt by restoreState from what saveState wrote. Refused drops
 * go back to the scene, either as having no place or as a mismatch of words. seal starts the
 * closing animation, and sealEnded completes it.
 */
#include "games/bridge/tvr3bridge.h"

#include "framework/core/qxlink.h"
#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3owner.h"
#include "games/bridge/tvr3tile.h"
#include "objects/rambient.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/alerts.h"
#include "runtime/eventq.h"

namespace {

// Every N needs an S directly below it and every W an E directly to its right, since the code
// finds a tile's second cell that way. The third layout has six rows, so its last string is null
// and must not be read.
const TVR3BridgeLayout kLayouts[5] = {
    {8, 7, 139, 50, 6, 0,
     {".....NWE", "..NWESN.", "..S.N.S.", "..N.S.N.", ".NS.WES.", ".S......", "WE......"}},
    {8, 7, 144, 43, 4, 0,
     {"....WEWE", "....N.N.", "....S.S.", "..NWE.N.", "WES.N.S.", "....S.N.", "....WES."}},
    {8, 6, 142, 109, 0, 0, {"WEN..NWE", "..SWES..", ".NN..NN.", ".SS..SS.", "..WEWE..", "..WEWE..", nullptr}},
    {8, 7, 143, 69, 1, 5,
     {"....NWE.", "WEN.S.N.", "..S.N.S.", "..N.S.N.", "..S.N.S.", "..N.S.WE", "..SWEWE."}},
    {8, 7, 142, 56, 5, 5,
     {"..NWEN..", "..S..S..", "..N.WEN.", "..S.N.S.", "..N.SN..", "WESN.SWE", "...S...."}},
};

int32_t kindOf(char c) {
    switch (c) {
    case 'N': return kTVR3North;
    case 'S': return kTVR3South;
    case 'E': return kTVR3East;
    case 'W': return kTVR3West;
    default: return kTVR3None;
    }
}

// The largest layouts, the third and fourth, have 13 places including both ends, so a full bridge
// still fits into the saved list.
constexpr int32_t kMaxEntries = 13;

}  // namespace

const TVR3BridgeLayout& TVR3Bridge::layout(int32_t areaIndex) {
    return kLayouts[areaIndex < 0 || areaIndex > 4 ? 0 : areaIndex];
}

TVR3Bridge::TVR3Bridge(int32_t areaIndex, int32_t z, TVR3Owner* scene, TVR3DataSet* dataSet)
    : TVR3TileContainer(scene), areaIndex(areaIndex < 0 || areaIndex > 4 ? 0 : areaIndex), z(z), dataSet(dataSet) {
    const TVR3BridgeLayout& l = layout(this->areaIndex);
    columns = l.columns;
    rows = l.rows;
    originX = l.originX;
    originY = l.originY;
    cells.assign(size_t(columns * rows), TVR3Cell{});
    int32_t slotCells = 0;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            cellAt(c, r)->kind = kindOf(l.grid[r][c]);
            if (cellAt(c, r)->kind != kTVR3None) ++slotCells;
        }
    }
    // Two cells make one place: the first layout has 22 marked cells and so 11 places. The start
    // and finish tiles count among them.
    places = slotCells / 2;
}

TVR3Bridge::~TVR3Bridge() {
    // Has to precede the deletes, because the sealing animation's link points to this bridge.
    EventQ::cancelLinksTo(this);
    delete ambient;
    delete ambientSound;
    delete sealAnim;
    delete sealDoneLink;
}

// Returns null outside the grid, which lets drop and wordAt ask for neighbours beyond the edge
// without testing first.
TVR3Cell* TVR3Bridge::cellAt(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
    return &cells[size_t(row * columns + column)];
}

const TVR3Cell* TVR3Bridge::cellAt(int32_t column, int32_t row) const {
    return const_cast<TVR3Bridge*>(this)->cellAt(column, row);
}

// The right and bottom edges are exclusive. The first layout starts at x 139 and is 8 x 54 = 432
// wide, so 570 is its last column of pixels.
bool TVR3Bridge::contains(int32_t x, int32_t y) {
    return x >= originX && x < originX + kCell * columns && y >= originY && y < originY + kCell * rows;
}

// The North or West cell carries the tile's first word, the South or East cell its second.
std::string TVR3Bridge::wordAt(int32_t column, int32_t row) const {
    const TVR3Cell* c = cellAt(column, row);
    if (!c || !c->tile) return std::string();
    return c->kind == kTVR3North || c->kind == kTVR3West ? c->tile->word1 : c->tile->word2;
}

// The centre of the tile chooses the cell. An unsuitable or taken place is refused first, then
// both words are compared with their neighbours, and only a tile that passes everything changes
// the grid.
void TVR3Bridge::drop(TVR3Tile* tile) {
    if (!tile) return;
    const QXRect& r = tile->rect;
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Centres left of or above the grid must not truncate into column or row 0.
    const TVR3Cell* target = cx < originX || cy < originY ? nullptr : cellAt((cx - originX) / kCell, (cy - originY) / kCell);
    const bool vertical = tile->isVertical();
    const bool suits = target && (vertical ? target->kind == kTVR3North || target->kind == kTVR3South
                                           : target->kind == kTVR3West || target->kind == kTVR3East);
    if (sealed || !target || target->kind == kTVR3None || filled(*target) || !suits) {
        if (scene) scene->rejectBridgeDrop(tile);
        return;
    }
    int32_t c = (cx - originX) / kCell, row = (cy - originY) / kCell;
    // Moves from the hit cell to the first cell of its place. In the first layout a flat tile
    // centred at (400, 120) hits column 4, row 1, an East cell, and so is laid from column 3.
    if (target->kind == kTVR3South) --row;
    if (target->kind == kTVR3East) --c;

    // Each end against its three neighbours across the tile's outline.
    struct End {
        const std::string* word;
        int32_t n[3][2];
    };
    const End all[2] = {
        vertical ? End{&tile->word1, {{c - 1, row}, {c, row - 1}, {c + 1, row}}}
                 : End{&tile->word1, {{c, row - 1}, {c - 1, row}, {c, row + 1}}},
        vertical ? End{&tile->word2, {{c - 1, row + 1}, {c, row + 2}, {c + 1, row + 1}}}
                 : End{&tile->word2, {{c + 1, row - 1}, {c + 2, row}, {c + 1, row + 1}}},
    };
    for (const End& e : all) {
        // An empty word on either side sets no condition, so open cells and tiles without a word
        // there never cause a refusal.
        if (e.word->empty()) continue;
        for (const auto& n : e.n) {
            const TVR3Cell* neighbour = cellAt(n[0], n[1]);
            // Keeps a tile that is still recorded in the grid from being compared with itself.
            if (neighbour && neighbour->tile == tile) continue;
            const std::string other = wordAt(n[0], n[1]);
            if (other.empty()) continue;
            // Without a data set, two words that meet always count as a mismatch.
            if (dataSet && dataSet->wordsMatch(e.word->c_str(), other.c_str())) continue;
            if (scene) scene->dropMismatchedTile(tile);
            return;
        }
    }
    adopt(tile);
    lay(tile, c, row);
    tile->moveTo(cellLeft(c), cellTop(row));
    if (scene) scene->tilePlaced();
}

// Counts the tile once although it fills two cells, which is what complete relies on. Nothing is
// checked here: callers must have made sure that the place suits and is free.
void TVR3Bridge::lay(TVR3Tile* tile, int32_t column, int32_t row) {
    TVR3Cell* first = cellAt(column, row);
    TVR3Cell* second = tile->isVertical() ? cellAt(column, row + 1) : cellAt(column + 1, row);
    if (first) first->tile = tile;
    if (second) second->tile = tile;
    ++placedCount;
}

// Clears both cells but lowers the count only once, and not at all for a tile that is not on the
// bridge.
void TVR3Bridge::remove(TVR3Tile* tile) {
    bool found = false;
    for (TVR3Cell& c : cells) {
        if (tile && c.tile == tile) {
            c.tile = nullptr;
            found = true;
        }
    }
    if (found) --placedCount;
}

void TVR3Bridge::letGoOfTiles() {
    for (TVR3Cell& c : cells) {
        // The mark stands in for the lost pointer, so filled still reports the cell as taken.
        // placedCount is left alone for the same reason.
        if (c.tile) c.held = true;
        c.tile = nullptr;
    }
}

void TVR3Bridge::startAmbient() {
    dropAmbient();
    ambient = new RAmbientAnim(int16_t(kAmbient + areaIndex), 11111, 11111, z, 0, 0);
    ambient->start();
    ambientSound = new RSound(kAmbientSound, 0);
    ambientSound->play();
}

// Clears the pointers after deleting, so it can be called again or be followed by the destructor.
void TVR3Bridge::dropAmbient() {
    delete ambient;
    ambient = nullptr;
    delete ambientSound;
    ambientSound = nullptr;
}

void TVR3Bridge::placeEnds() {
    startAmbient();
    const TVR3BridgeLayout& l = layout(areaIndex);
    // The finish tile is two cells wide, so in a grid of 8 columns it starts at column 6. Both
    // ends are laid without comparing words.
    const struct {
        int32_t id, column, row;
    } ends[2] = {{TVR3DataSet::kStartId, 0, l.startRow}, {TVR3DataSet::kFinishId, columns - 2, l.finishRow}};
    for (const auto& e : ends) {
        TVR3Tile* tile = dataSet ? dataSet->tileById(e.id) : nullptr;
        if (!tile) continue;
        tile->moveTo(cellLeft(e.column), cellTop(e.row));
        tile->show();
        adopt(tile);
        lay(tile, e.column, e.row);
    }
}

// Writes the sealed flag as four bytes, lowest first, then one entry of 6 bytes per tile: column,
// row and id. Only West and North cells are written, so each tile appears once. A sealed bridge
// has no entries, just the closing pair of -1. With 13 entries that pair begins 78 bytes into the
// list, and the block must have room for it.
void TVR3Bridge::saveState(uint8_t* block) const {
    block[kTVR3BlockSealed] = uint8_t(sealed & 0xFF);
    block[kTVR3BlockSealed + 1] = uint8_t((sealed >> 8) & 0xFF);
    block[kTVR3BlockSealed + 2] = uint8_t((sealed >> 16) & 0xFF);
    block[kTVR3BlockSealed + 3] = uint8_t((sealed >> 24) & 0xFF);
    int32_t at = kTVR3BlockBridge;
    if (!sealed) {
        int32_t written = 0;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns && written < kMaxEntries; ++c) {
                const TVR3Cell* k = cellAt(c, r);
                if (!k->tile || (k->kind != kTVR3West && k->kind != kTVR3North)) continue;
                tvr3Put16(block, at, c);
                tvr3Put16(block, at + 2, r);
                tvr3Put16(block, at + 4, k->tile->id);
                at += 6;
                ++written;
            }
        }
    }
    tvr3Put16(block, at, -1);
    tvr3Put16(block, at + 2, -1);
}

void TVR3Bridge::restoreState(const uint8_t* block, TVR3DataSet* set) {
    dataSet = set;
    const int32_t flag = int32_t(uint32_t(block[kTVR3BlockSealed]) | uint32_t(block[kTVR3BlockSealed + 1]) << 8 |
                                 uint32_t(block[kTVR3BlockSealed + 2]) << 16 |
                                 uint32_t(block[kTVR3BlockSealed + 3]) << 24);
    // Any nonzero saved value is reduced to 1.
    sealed = flag != 0;
    if (sealed) {
        // The finished picture; every place stays taken, without tiles.
        for (TVR3Cell& c : cells) {
            if (c.kind != kTVR3None) c.held = true;
            c.tile = nullptr;
        }
        delete sealAnim;
        sealAnim = new RAnimation(int16_t(kSeal + areaIndex), 11111, 11111);
        sealAnim->setZ(z);
        // Jumps to the end of the sealing animation without playing it, and no done link fires on
        // this path.
        sealAnim->seekFrame(sealAnim->frameCount(), 0);
        sealAnim->show();
        dropAmbient();
        ambient = new RAmbientAnim(kSealedAmbient, 11111, 11111, z + 1, 0, 0);
        ambient->start();
        return;
    }
    // Keeps the kinds from the layout and empties everything else, so the count below can start
    // again from 0.
    for (TVR3Cell& c : cells) c = TVR3Cell{c.kind, nullptr, false};
    placedCount = 0;
    int32_t i = 0;
    for (; i < kMaxEntries; ++i) {
        const int32_t at = kTVR3BlockBridge + 6 * i;
        const int32_t column = tvr3Get16(block, at), row = tvr3Get16(block, at + 2);
        // A negative column marks the end of the list.
        if (column < 0) break;
        const int32_t id = tvr3Get16(block, at + 4);
        TVR3Tile* tile = dataSet ? dataSet->tileById(id) : nullptr;
        const TVR3Cell* first = cellAt(column, row);
        const TVR3Cell* second = nullptr;
        const char* refusal = nullptr;
        if (!tile) {
            refusal = "no tile has that id";
        } else if (tile->isVisible() || tile->container) {
            // This also catches an id saved twice: the first entry has already shown the tile, so
            // the second is refused.
            refusal = "the tile is already in play";
        } else if (!first || first->kind != (tile->isVertical() ? kTVR3North : kTVR3West)) {
            refusal = "no place of the tile's kind starts there";
        } else {
            // Both halves must exist and be free. The checks above have already ruled out a null
            // first cell.
            second = tile->isVertical() ? cellAt(column, row + 1) : cellAt(column + 1, row);
            if (!second || filled(*first) || filled(*second)) refusal = "the place is taken";
        }
        if (refusal) {
            gameLog("Word-bridge bridge: saved entry %d (%d, %d, id %d) skipped: %s", int(i), int(column), int(row),
                    int(id), refusal);
            // One bad entry costs only its own tile; the following entries are still read.
            continue;
        }
        adopt(tile);
        tile->moveTo(cellLeft(column), cellTop(row));
        tile->show();
        lay(tile, column, row);
    }
    // Looks at the slot after the thirteenth entry, where a full list has its closing -1.
    if (i == kMaxEntries && tvr3Get16(block, kTVR3BlockBridge + 6 * i) >= 0)
        gameLog("Word-bridge bridge: more than %d saved entries; the rest ignored", int(kMaxEntries));
    startAmbient();
}

void TVR3Bridge::seal(const QXLink* done) {
    dropAmbient();
    // The tiles are only hidden. Their cells keep pointing to them, so the places stay filled.
    for (TVR3Cell& c : cells)
        if (c.tile) c.tile->hide();
    QXLink::store(sealDoneLink, done);
    delete sealAnim;
    sealAnim = new RAnimation(int16_t(kSeal + areaIndex), 11111, 11111);
    sealAnim->setZ(z);
    const QXLinkToObj<TVR3Bridge> ended(this, &TVR3Bridge::sealEnded);
    sealAnim->setPauseLink(&ended, 0);
    sealAnim->show();
    sealAnim->rewind();
    sealAnim->play();
    // Set while the animation is still playing, so drops are already refused and a save made now
    // stores a finished bridge.
    sealed = 1;
}

void TVR3Bridge::sealEnded() {
    // Holds the finished picture on screen after the animation has ended.
    if (sealAnim) sealAnim->seekFrame(sealAnim->frameCount(), 0);
    delete ambient;
    ambient = new RAmbientAnim(kSealedAmbient, 11111, 11111, z + 1, 0, 0);
    ambient->start();
    // Fires last, when the new ambient animation is already running, so the receiver finds the
    // bridge in its final state.
    QXLink::fire(sealDoneLink);
}
