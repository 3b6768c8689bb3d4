/*
 * Passes word tiles between their resting places and writes the tray and the spit container to the
 * area block and back. Containers join a shared list when built, and a released tile goes to the
 * first one that contains its centre. A container takes a tile through adopt, so the old holder
 * forgets it before the new one records it. The tray looks for a free place, shifts its tiles if
 * there is none, then moves the tile and fills two cells.
 */
#include "games/bridge/tvr3container.h"

#include <algorithm>

#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3owner.h"
#include "runtime/alerts.h"
#include "games/bridge/tvr3tile.h"

TVR3Owner* gTVR3Scene = nullptr;
std::vector<TVR3TileContainer*>* TVR3TileContainerList::list = nullptr;

TVR3TileContainer::TVR3TileContainer(TVR3Owner* scene) : scene(scene) {
    if (!TVR3TileContainerList::list) TVR3TileContainerList::list = new std::vector<TVR3TileContainer*>;
    TVR3TileContainerList::list->push_back(this);
}

TVR3TileContainer::~TVR3TileContainer() {
    auto*& l = TVR3TileContainerList::list;
    if (!l) return;
    l->erase(std::remove(l->begin(), l->end(), this), l->end());
    // The last container to go deletes the list, so the null test in dropTile also covers the time
    // when none is alive.
    if (l->empty()) {
        delete l;
        l = nullptr;
    }
}

// The old container's remove runs even when that container is this one. Callers must adopt first
// and record the tile afterwards, or remove would wipe the fresh entry.
void TVR3TileContainer::adopt(TVR3Tile* tile) {
    if (!tile) return;
    if (tile->container) tile->container->remove(tile);
    tile->container = this;
}

namespace {

// The tray's places in search order: R0, R1, R2 for a lying tile, V0, V1,
// V2 for a standing one.
struct TrayPlace {
    int32_t column, row;
};
// Each pair is the tile's upper or left cell; its second cell is below or to the right. V0 covers
// (0,3) and (0,4), V1 covers (0,1) and (0,2), V2 covers (1,1) and (1,2), so one tile lying in row
// 1 or 2 blocks both V1 and V2.
const TrayPlace kTrayPlaces[2][3] = {{{0, 0}, {0, 1}, {0, 2}}, {{0, 3}, {0, 1}, {1, 1}}};

QXPoint centreOf(const TVR3Tile* tile) {
    const QXRect& r = tile->rect;
    return QXPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

void tvr3Put16(uint8_t* block, int32_t offset, int32_t value) {
    block[offset] = uint8_t(value & 0xFF);
    block[offset + 1] = uint8_t((value >> 8) & 0xFF);
}

// The int16_t cast brings the sign back: -1 is stored as FF FF and reads as -1 again, which the
// saved entries rely on as their empty mark.
int32_t tvr3Get16(const uint8_t* block, int32_t offset) {
    return int16_t(uint16_t(block[offset] | block[offset + 1] << 8));
}

void TVR3TileContainerList::dropTile(TVR3Tile* tile) {
    if (!list || !tile) return;
    const QXPoint centre = centreOf(tile);
    for (TVR3TileContainer* c : *list) {
        if (c->containsPoint(centre)) {
            c->drop(tile);
            return;
        }
    }
    if (gTVR3Scene) gTVR3Scene->tileDroppedOutside(tile);
}

// ---- tray --------------------------------------------------------------------

TVR3Tray::TVR3Tray(TVR3Owner* scene) : TVR3TileContainer(scene) { clear(); }

bool TVR3Tray::contains(int32_t x, int32_t y) {
    const QXRect& a = dropArea;
    return !a.isEmpty() && x >= a.left && x < a.right && y >= a.top && y < a.bottom;
}

void TVR3Tray::drop(TVR3Tile* tile) {
    if (!tile) return;
    if (tileCount >= 3) {
        if (scene) scene->trayFull(tile);
        return;
    }
    int32_t column = 0, row = 0;
    if (!findPlace(tile->isVertical(), column, row)) {
        // Two tiles can already block the third. With a standing tile in V0 and a lying one in row
        // 2, no standing place is free; compact moves the lying tile to row 0 and the second
        // search finds V1.
        compact();
        if (!findPlace(tile->isVertical(), column, row)) return;
    }
    tile->moveTo(kLeft + kCell * column, kTop + kCell * row);
    place(column, row, tile);
    if (scene) scene->tileStoredInTray();
}

bool TVR3Tray::findPlace(bool vertical, int32_t& column, int32_t& row) const {
    for (const TrayPlace& p : kTrayPlaces[vertical ? 1 : 0]) {
        if (placeFits(p.column, p.row, vertical)) {
            column = p.column;
            row = p.row;
            return true;
        }
    }
    return false;
}

// Overwrites both cells without a test, so callers check the place first. If the tray already
// holds the tile, adopt makes remove lower tileCount before the increment, and the count stays
// right.
void TVR3Tray::place(int32_t column, int32_t row, TVR3Tile* tile) {
    adopt(tile);
    if (tile->isVertical()) {
        cell(column, row) = TVR3Cell{kTVR3North, tile};
        cell(column, row + 1) = TVR3Cell{kTVR3South, tile};
    } else {
        cell(column, row) = TVR3Cell{kTVR3West, tile};
        cell(column + 1, row) = TVR3Cell{kTVR3East, tile};
    }
    ++tileCount;
}

void TVR3Tray::compact() {
    if (cell(0, 0).kind == kTVR3None) {
        if (cell(0, 2).kind == kTVR3West) moveTile(0, 2, 0, 0);
        else if (cell(0, 1).kind == kTVR3West) moveTile(0, 1, 0, 0);
    }
    if (cell(0, 3).kind == kTVR3None) {
        if (cell(0, 1).kind == kTVR3North) moveTile(0, 1, 0, 3);
        else if (cell(1, 1).kind == kTVR3North) moveTile(1, 1, 0, 3);
    }
}

void TVR3Tray::moveTile(int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow) {
    TVR3Cell& first = cell(fromColumn, fromRow);
    TVR3Tile* tile = first.tile;
    if (!tile) return;
    const bool standing = first.kind == kTVR3North;
    TVR3Cell& second = standing ? cell(fromColumn, fromRow + 1) : cell(fromColumn + 1, fromRow);
    const TVR3Cell a = first, b = second;
    // Both halves are copied before they are cleared, because first and second are references into
    // the grid. tileCount does not change, as the tile only shifts.
    first = TVR3Cell{};
    second = TVR3Cell{};
    cell(toColumn, toRow) = a;
    (standing ? cell(toColumn, toRow + 1) : cell(toColumn + 1, toRow)) = b;
    tile->moveTo(kLeft + kCell * toColumn, kTop + kCell * toRow);
}

void TVR3Tray::remove(TVR3Tile* tile) {
    for (int32_t r = 0; r < 5; ++r) {
        for (int32_t c = 0; c < 2; ++c) {
            TVR3Cell& found = cell(c, r);
            if (!tile || found.tile != tile) continue;
            // The scan runs row by row from the left, so it meets the upper or left half first and
            // the partner is below or to the right. The tile's own container pointer is left as it
            // is.
            TVR3Cell& partner = found.kind == kTVR3North ? cell(c, r + 1) : cell(c + 1, r);
            found = TVR3Cell{};
            partner = TVR3Cell{};
            --tileCount;
            return;
        }
    }
}

void TVR3Tray::letGoOfTiles() { clear(); }

bool TVR3Tray::holds(const TVR3Tile* tile) const {
    for (const TVR3Cell& c : cells)
        if (tile && c.tile == tile) return true;
    return false;
}

void TVR3Tray::clear() {
    for (TVR3Cell& c : cells) c = TVR3Cell{};
    cell(1, 3).kind = kTVR3Blocked;
    cell(1, 4).kind = kTVR3Blocked;
    tileCount = 0;
}

void TVR3Tray::saveState(uint8_t* block) const {
    // Entry i starts at 100 + 6 * i, so the third ends at byte 117, just before the spit field at
    // 118. Unused entries keep column -1, where restoreState stops.
    for (int32_t i = 0; i < 3; ++i) {
        tvr3Put16(block, kTVR3BlockTray + 6 * i, -1);
        tvr3Put16(block, kTVR3BlockTray + 6 * i + 2, -1);
    }
    int32_t entry = 0;
    for (int32_t r = 0; r < 5; ++r) {
        for (int32_t c = 0; c < 2 && entry < 3; ++c) {
            const TVR3Cell& k = cell(c, r);
            if ((k.kind != kTVR3North && k.kind != kTVR3West) || !k.tile) continue;
            const int32_t at = kTVR3BlockTray + 6 * entry++;
            tvr3Put16(block, at, c);
            tvr3Put16(block, at + 2, r);
            tvr3Put16(block, at + 4, k.tile->id);
        }
    }
}

void TVR3Tray::restoreState(const uint8_t* block, TVR3DataSet* dataSet) {
    clear();
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t at = kTVR3BlockTray + 6 * i;
        const int32_t column = tvr3Get16(block, at), row = tvr3Get16(block, at + 2), id = tvr3Get16(block, at + 4);
        if (column < 0) return;
        TVR3Tile* tile = dataSet ? dataSet->tileById(id) : nullptr;
        const char* refusal = nullptr;
        if (!tile) refusal = "no tile has that id";
        else if (tile->isVisible() || tile->container) refusal = "the tile is already in play";
        else if (!placeFits(column, row, tile->isVertical())) refusal = "no free place of the tile's kind is there";
        if (refusal) {
            gameLog("Word-bridge tray: saved entry %d (%d, %d, id %d) skipped: %s", int(i), int(column), int(row),
                    int(id), refusal);
            continue;
        }
        tile->moveTo(kLeft + kCell * column, kTop + kCell * row);
        tile->show();
        place(column, row, tile);
    }
}

// The pair must be in the table before a cell is read, so column and row numbers from a saved
// block cannot index outside the grid.
bool TVR3Tray::placeFits(int32_t column, int32_t row, bool vertical) const {
    for (const TrayPlace& p : kTrayPlaces[vertical ? 1 : 0]) {
        if (p.column != column || p.row != row) continue;
        const TVR3Cell& b = vertical ? cell(column, row + 1) : cell(column + 1, row);
        return cell(column, row).kind == kTVR3None && b.kind == kTVR3None;
    }
    return false;
}

// ---- spit container ----------------------------------------------------------

TVR3SpitTileContainer::TVR3SpitTileContainer(TVR3Owner* scene) : TVR3TileContainer(scene) {}

void TVR3SpitTileContainer::put(TVR3Tile* t) {
    if (!t) return;
    adopt(t);
    tile = t;
    // For a tile of two 53-pixel cells, as in the tray, both spots share one centre: 39 + 26 = 12
    // + 53 = 65 across and 95 + 53 = 122 + 26 = 148 down.
    if (t->isVertical()) t->moveTo(kVerticalX, kVerticalY);
    else t->moveTo(kHorizontalX, kHorizontalY);
    t->show();
}

void TVR3SpitTileContainer::saveState(uint8_t* block) const { tvr3Put16(block, kTVR3BlockSpit, tile ? tile->id : -1); }

void TVR3SpitTileContainer::restoreState(const uint8_t* block, TVR3DataSet* dataSet) {
    const int32_t id = tvr3Get16(block, kTVR3BlockSpit);
    if (id < 0) return;
    TVR3Tile* t = dataSet ? dataSet->tileById(id) : nullptr;
    if (!t || t->isVisible() || t->container) {
        gameLog("Word-bridge spit container: saved id %d skipped: %s", int(id),
                t ? "the tile is already in play" : "no tile has that id");
        return;
    }
    put(t);
}
