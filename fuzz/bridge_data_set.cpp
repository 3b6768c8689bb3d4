// Word-bridge data: any "M3DS" text gives a data set, and any 122 bytes as
// the area block restore the bridge, the tray and the spit container with
// every tile in at most one container, at most three tiles in the tray and
// the bridge's count matching its tiles; saving writes only the block's own
// fields. The input's first 122 bytes are the block (zero-padded), the rest
// the text; its length chooses the area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fixgen/bridge_writer.h"
#include "games/bridge/tvr3bridge.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3owner.h"
#include "games/bridge/tvr3tile.h"
#include "platform/headless.h"

namespace {

// A scene that lets a tile be picked and ignores every other call, so the containers can be built
// and restored with no real scene behind them.
class QuietScene : public TVR3Owner {
public:
    bool canPickTile() override { return true; }
    void tilePicked(TVR3Tile*) override {}
    void lookAtTile(TVR3Tile*) override {}
    void stopLookingAtTile() override {}
    void rejectBridgeDrop(TVR3Tile*) override {}
    void dropMismatchedTile(TVR3Tile*) override {}
    void tilePlaced() override {}
    void trayFull(TVR3Tile*) override {}
    void tileStoredInTray() override {}
    void tileDroppedOutside(TVR3Tile*) override {}
    void scepterDropped() override {}
};

void writeSeed(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out << bytes;
}

// Writes the values as 16-bit little-endian numbers from offset on, the rest staying zero: -2
// becomes FE FF, and ten values at 100 fill bytes 100 to 119. The caller must keep offset plus
// twice the count within 122, as nothing here checks it.
std::string block16(std::initializer_list<int> values, int offset) {
    std::string b(122, '\0');
    for (int v : values) {
        b[size_t(offset)] = char(v & 0xFF);
        b[size_t(offset) + 1] = char((v >> 8) & 0xFF);
        offset += 2;
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    namespace fs = std::filesystem;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        std::error_code ec;
        // The overloads taking ec return false on an error instead of throwing, so an unreadable
        // path is skipped like an option or a folder that already holds files.
        if (arg.empty() || arg[0] == '-' || !fs::is_directory(arg, ec) || !fs::is_empty(arg, ec)) continue;
        fixgen::M3dsSet set;
        set.start = {"sol", "lua"};
        set.finish = {"mar", "rio"};
        set.horizontal = {{"lua", "mar"}, {"guarda-chuva", "-"}};
        set.vertical = {{"lua", "rio"}};
        set.matches = {{"lua", "mar"}, {"rio", "lua"}};
        set.speeches = {{"lua", 15100}};
        const std::string text = fixgen::m3dsText(set);
        std::string ends = block16({6, 0, -2, 0, 6, -1, -1, -1}, 16);
        writeSeed(arg, "ends", ends + text);
        std::string full = ends;
        const std::string tray = block16({0, 0, 0, 0, 3, 2, -1, -1, 0, 1}, 100);
        // Takes over bytes 100 to 119 alone, so this seed keeps the values that ends has at 16 to
        // 31.
        full.replace(100, 20, tray, 100, 20);
        writeSeed(arg, "tray-and-spit", full + text);
        std::string sealed(122, '\0');
        sealed[4] = 1;
        writeSeed(arg, "sealed", sealed + text);
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(122, 0);
    for (size_t i = 0; i < size && i < 122; ++i) block[i] = data[i];
    // A copy of exactly the text, so a read past it is caught.
    const std::vector<char> text(data + (size < 122 ? size : 122), data + size);
    // The whole input's length counts, block included: 130 bytes give index 0 and a text of 8
    // bytes. The data set takes the same area counted from 1.
    const int32_t areaIndex = int32_t(size % 5);
    QuietScene scene;
    // Points at a local object, so it has to be cleared again before the function returns.
    gTVR3Scene = &scene;
    auto* set = new TVR3DataSet(areaIndex + 1, text.data(), text.size(), 4);
    {
        TVR3Bridge bridge(areaIndex, 2, &scene, set);
        TVR3Tray tray(&scene);
        TVR3SpitTileContainer spit(&scene);
        // All three read the same block against the same set; whatever the bytes say, the checks
        // below demand that no tile ends up in two of them.
        bridge.restoreState(block.data(), set);
        tray.restoreState(block.data(), set);
        spit.restoreState(block.data(), set);

        // A tile standing in two cells enters the set once, so a placedCount of 2 would then meet
        // a size of 1 and abort.
        std::set<TVR3Tile*> onBridge;
        for (const TVR3Cell& c : bridge.cells)
            if (c.tile) {
                if (c.tile->container != &bridge) std::abort();
                onBridge.insert(c.tile);
            }
        // A sealed bridge is exempt from the count check.
        if (!bridge.sealed && int32_t(onBridge.size()) != bridge.placedCount) std::abort();
        if (tray.tileCount < 0 || tray.tileCount > 3) std::abort();
        for (const TVR3Cell& c : tray.cells)
            if (c.tile && (c.tile->container != &tray || onBridge.count(c.tile))) std::abort();
        if (spit.tile && (spit.tile->container != &spit || tray.holds(spit.tile) || onBridge.count(spit.tile)))
            std::abort();

        // A non-zero filler makes a stray zero visible too. The bytes tested below belong to none
        // of the three containers and must still hold it after all have saved.
        std::vector<uint8_t> saved(122, 0x5A);
        bridge.saveState(saved.data());
        tray.saveState(saved.data());
        spit.saveState(saved.data());
        for (size_t i : {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 98, 99, 120, 121})
            if (saved[i] != 0x5A) std::abort();

        // The answers don't matter here; the lookups run so that words from arbitrary text pass
        // through them.
        for (TVR3Tile* t : set->tiles) {
            (void)set->wordsMatch(t->word1.c_str(), t->word2.c_str());
            (void)set->speechFor(t->word1.c_str());
        }
        (void)set->wordAtPoint(150, 60);
        (void)set->pickRandomHiddenTile();
        // The set is deleted before the closing brace destroys the containers, so they must give
        // up its tiles first.
        bridge.letGoOfTiles();
        tray.letGoOfTiles();
        spit.letGoOfTiles();
        delete set;
    }
    gTVR3Scene = nullptr;
    // Many inputs run in one process, so messages logged for this one must not pile up into the
    // next.
    platform::headless::clearMessageBoxLog();
    return 0;
}
