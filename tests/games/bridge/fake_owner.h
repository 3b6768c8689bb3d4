// A scene stand-in for the word-bridge pieces: records every callback in
// order ("tilePicked 3", "trayFull 0", ...) and answers picks by a switch.
#pragma once

#include <string>
#include <vector>

#include "games/bridge/tvr3owner.h"
#include "games/bridge/tvr3tile.h"

namespace bridgetest {

// Each callback appends one text entry to calls, so a test can compare which calls came and in
// what order. Only canPickTile also gives an answer.
class FakeOwner : public TVR3Owner {
public:
    bool allowPick = true;
    std::vector<std::string> calls;

    // A refused pick is recorded just like an allowed one; allowPick changes the answer alone.
    bool canPickTile() override {
        calls.push_back("canPickTile");
        return allowPick;
    }
    void tilePicked(TVR3Tile* tile) override { note("tilePicked", tile); }
    void lookAtTile(TVR3Tile* tile) override { note("lookAtTile", tile); }
    void stopLookingAtTile() override { calls.push_back("stopLookingAtTile"); }
    void rejectBridgeDrop(TVR3Tile* tile) override { note("rejectBridgeDrop", tile); }
    void dropMismatchedTile(TVR3Tile* tile) override { note("dropMismatchedTile", tile); }
    void tilePlaced() override { calls.push_back("tilePlaced"); }
    void trayFull(TVR3Tile* tile) override { note("trayFull", tile); }
    void tileStoredInTray() override { calls.push_back("tileStoredInTray"); }
    void tileDroppedOutside(TVR3Tile* tile) override { note("tileDroppedOutside", tile); }
    void scepterDropped() override { calls.push_back("scepterDropped"); }

    // The last call, "" when none.
    std::string last() const { return calls.empty() ? std::string() : calls.back(); }

private:
    // Stores the tile's id as text at the time of the call, so an entry stays readable after the
    // tile is gone. A null tile is written as "null".
    void note(const char* what, TVR3Tile* tile) {
        calls.push_back(std::string(what) + " " + (tile ? std::to_string(tile->id) : std::string("null")));
    }
};

}  // namespace bridgetest
