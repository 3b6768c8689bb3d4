// What the word tiles and their containers need of the word-bridge scene:
// the scene implements it, the tests fake it. Each call reports one moment
// of the play; the scene answers with its rules (speech, snap-back, fall).
#pragma once

class TVR3Tile;

class TVR3Owner {
public:
    virtual ~TVR3Owner() = default;

    // ---- from a tile --------------------------------------------------------
    // Whether the player may pick a tile up now (the supply is not empty).
    virtual bool canPickTile() = 0;
    virtual void tilePicked(TVR3Tile* tile) = 0;
    // Every drag step of a picked tile, then once at its release.
    virtual void lookAtTile(TVR3Tile* tile) = 0;
    virtual void stopLookingAtTile() = 0;

    // ---- from the bridge ----------------------------------------------------
    // The tile cannot lie there (no place, a filled place, a sealed bridge).
    virtual void rejectBridgeDrop(TVR3Tile* tile) = 0;
    // The tile fits a place but a word of it matches no neighbour.
    virtual void dropMismatchedTile(TVR3Tile* tile) = 0;
    virtual void tilePlaced() = 0;

    // ---- from the tray and the drop dispatch ---------------------------------
    virtual void trayFull(TVR3Tile* tile) = 0;
    virtual void tileStoredInTray() = 0;
    virtual void tileDroppedOutside(TVR3Tile* tile) = 0;

    // ---- from the scepter ---------------------------------------------------
    virtual void scepterDropped() = 0;
};
