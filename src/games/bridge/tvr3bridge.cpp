#include "games/bridge/tvr3bridge.h"

#include "framework/core/qxlink.h"
#include "games/bridge/tvr3tile.h"
#include "objects/rambient.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"

namespace {
const TVR3SlotRecord kNoSlots[] = {{-1, -1, 0}};
const TVR3BridgeLayout kLayouts[5] = {
    {8, 7, 139, 50, 6, 0, kNoSlots}, {8, 7, 144, 43, 4, 0, kNoSlots}, {8, 6, 142, 109, 0, 0, kNoSlots},
    {8, 7, 143, 69, 1, 5, kNoSlots}, {8, 7, 142, 56, 5, 5, kNoSlots},
};
}  // namespace

const TVR3BridgeLayout& TVR3Bridge::layout(int32_t areaIndex) {
    return kLayouts[areaIndex < 0 || areaIndex > 4 ? 0 : areaIndex];
}

TVR3Bridge::TVR3Bridge(int32_t areaIndex, int32_t z, TVR3Owner* scene, TVR3DataSet* dataSet)
    : TVR3TileContainer(scene), areaIndex(areaIndex), z(z), dataSet(dataSet) {
    const TVR3BridgeLayout& l = layout(areaIndex);
    columns = l.columns;
    rows = l.rows;
    originX = l.originX;
    originY = l.originY;
    cells.assign(size_t(columns * rows), TVR3Cell{});
}

TVR3Bridge::~TVR3Bridge() {
    delete ambient;
    delete ambientSound;
    delete sealAnim;
    delete sealDoneLink;
}

bool TVR3Bridge::contains(int32_t x, int32_t y) {
    return x >= originX && x < originX + kCell * columns && y >= originY && y < originY + kCell * rows;
}
void TVR3Bridge::drop(TVR3Tile*) {}
void TVR3Bridge::remove(TVR3Tile*) {}
void TVR3Bridge::letGoOfTiles() {}
void TVR3Bridge::placeEnds() {}
void TVR3Bridge::saveState(uint8_t*) const {}
void TVR3Bridge::restoreState(const uint8_t*, TVR3DataSet* set) { dataSet = set; }
void TVR3Bridge::seal(const QXLink* done) { QXLink::store(sealDoneLink, done); }
std::string TVR3Bridge::wordAt(int32_t, int32_t) const { return std::string(); }
TVR3Cell* TVR3Bridge::cellAt(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
    return &cells[size_t(row * columns + column)];
}
const TVR3Cell* TVR3Bridge::cellAt(int32_t column, int32_t row) const {
    return const_cast<TVR3Bridge*>(this)->cellAt(column, row);
}
void TVR3Bridge::sealEnded() {}
void TVR3Bridge::startAmbient() {}
void TVR3Bridge::dropAmbient() {}
void TVR3Bridge::lay(TVR3Tile*, int32_t, int32_t) {}
