#include "games/bridge/tvr3container.h"

#include <algorithm>

#include "games/bridge/tvr3owner.h"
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
    if (l->empty()) {
        delete l;
        l = nullptr;
    }
}

void TVR3TileContainer::adopt(TVR3Tile* tile) {
    if (!tile) return;
    if (tile->container) tile->container->remove(tile);
    tile->container = this;
}

void TVR3TileContainerList::dropTile(TVR3Tile* tile) {}

TVR3Tray::TVR3Tray(TVR3Owner* scene) : TVR3TileContainer(scene) { clear(); }
bool TVR3Tray::contains(int32_t, int32_t) { return false; }
void TVR3Tray::drop(TVR3Tile*) {}
void TVR3Tray::remove(TVR3Tile*) {}
void TVR3Tray::letGoOfTiles() { clear(); }
bool TVR3Tray::holds(const TVR3Tile*) const { return false; }
void TVR3Tray::place(int32_t, int32_t, TVR3Tile*) {}
void TVR3Tray::compact() {}
void TVR3Tray::moveTile(int32_t, int32_t, int32_t, int32_t) {}
void TVR3Tray::clear() {
    for (TVR3Cell& c : cells) c = TVR3Cell{};
    cell(1, 3).kind = kTVR3Blocked;
    cell(1, 4).kind = kTVR3Blocked;
    tileCount = 0;
}
void TVR3Tray::saveState(uint8_t*) const {}
void TVR3Tray::restoreState(const uint8_t*, TVR3DataSet*) { clear(); }
bool TVR3Tray::findPlace(bool, int32_t&, int32_t&) const { return false; }

TVR3SpitTileContainer::TVR3SpitTileContainer(TVR3Owner* scene) : TVR3TileContainer(scene) {}
void TVR3SpitTileContainer::put(TVR3Tile* t) {
    adopt(t);
    tile = t;
}
void TVR3SpitTileContainer::saveState(uint8_t*) const {}
void TVR3SpitTileContainer::restoreState(const uint8_t*, TVR3DataSet*) {}
