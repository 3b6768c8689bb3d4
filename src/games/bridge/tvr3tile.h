// A word tile of the word-bridge game: a two-cell picture, lying or standing,
// with a word on each half. The words are drawn once, in the constructor,
// over the tile's background into a transparent run-length cel; a redraw
// only blits that cel. The player drags a tile between the containers
// (tvr3container.h); the tile reports picks, drags and releases to the
// scene of its container. Ids below 0 are the bridge's fixed start (-1) and
// finish (-2) tiles, which never move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/media/qxnfnt.h"
#include "framework/media/qxtrinket.h"

class QXLink;
class QXMemCanvas;
class RAnimation;
class RSound;
class TVR3Owner;
class TVR3TileContainer;

class TVR3Tile : public QXTrinket {
public:
    // Resources of the tiles.
    static constexpr int16_t kHorizontalArt = 14963;
    static constexpr int16_t kVerticalArt = 14964;
    static constexpr int16_t kEndArt = 15063;  // + area index
    static constexpr int16_t kPickSound = 14982;
    static constexpr int16_t kSnapSound = 14981;
    static constexpr int16_t kFallSound = 14973;
    static constexpr int32_t kEndCursor = 1924;
    static constexpr int32_t kTileCursor = 1927;
    static constexpr int32_t kDragCursor = 1928;
    static constexpr uint8_t kTransparent = 255;

    // The face every tile is written in.
    static const QXFontSpec& fontSpec();
    // Replaces the face (null: the tiles' own again); for pictures made
    // with a font of fixed metrics.
    static void setFontSpecForTesting(const QXFontSpec* spec);

    TVR3Tile(int32_t x, int32_t y, int32_t z, const char* word1, const char* word2, int32_t vertical,
             int32_t id, int32_t areaNumber);
    ~TVR3Tile() override;
    TVR3Tile(const TVR3Tile&) = delete;
    TVR3Tile& operator=(const TVR3Tile&) = delete;

    // ---- trinket operations -------------------------------------------------
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void setDragCursor() override;
    void setHoverCursor() override;
    void onMouseDown() override;
    void onMouseUp() override;
    void onMouseDrag() override;
    void onDoubleClick() override;
    void tick() override {}
    void draw() override;

    // Back to the pick-up point with the snap-back sound; `done` (may be
    // null) is called when the sound has ended.
    void snapBack(const QXLink* done);
    // Hidden, out of its container at once, and a falling animation chosen
    // by position; `done` (may be null) is called at the animation's end.
    void fallAway(const QXLink* done);
    // A running snap-back or fall then ends without calling anybody.
    void clearDoneLink();
    // Forgets the container without telling it (the container lets go).
    void leaveContainer() { container = nullptr; }

    // The scene of the tile's container; null while in none.
    TVR3Owner* owner() const;

    const std::string& firstWord() const { return word1; }
    const std::string& secondWord() const { return word2; }
    bool isVertical() const { return vertical != 0; }
    bool isEndTile() const { return id < 0; }
    // Draws the picture into a canvas at (x, y), clipped.
    void drawInto(QXMemCanvas* canvas, int32_t x, int32_t y, const QXRect& clip) const;

    // ---- fields -------------------------------------------------------------
    int32_t id = 0;
    int32_t areaIndex = 0;
    std::vector<uint8_t> picture;  // one transparent run-length cel
    std::string word1;
    std::string word1Second;       // after its last '-', or empty
    std::string word2;
    std::string word2Second;
    int32_t vertical = 0;
    TVR3TileContainer* container = nullptr;  // not owned
    int32_t pickX = 0;
    int32_t pickY = 0;
    RAnimation* fallingAnim = nullptr;  // owned, while falling
    RSound* sound = nullptr;            // owned, the effect of the moment
    QXLink* doneLink = nullptr;         // owned

private:
    // Makes the picture; its size becomes the tile's.
    void render(int32_t& w, int32_t& h);
    void pressed();
    void playEffect(int16_t soundId, const QXLink* soundDone);
    void snapBackEnded();
    void fallEnded();
    void effectEnded();
};
