// RAnswer: a lettered answer piece of a drag-the-answer puzzle. The script
// creates the pieces ("RAnswer" id, tile resource id, x, y, z) and numbers
// them 1 to N; the puzzle (puzzle/rpuzzle.h) deals each its letter and its
// text or picture, lays it at home and judges every drop through the drop
// link. The piece itself draws nothing: its rectangle is its tile's and it
// takes the mouse; the tile, the text and the carry and solve animations
// are trinkets of their own that it moves along.
//
// Every live piece is in RAnswer::all, the newest first.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxlink.h"
#include "framework/core/qxlist.h"
#include "framework/core/qxrect.h"
#include "framework/media/qxtrinket.h"

class RAnimation;
class RSound;
class RText;

class RAnswer : public QXTrinket {
public:
    // Home (x, y, z); a tile resource id of 0 makes a picture piece.
    RAnswer(int32_t x, int32_t y, int32_t z, int32_t tileResId, int32_t id);
    ~RAnswer() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void setDragCursor() override;
    void setHoverCursor() override;
    // Answered by the tile; no tile: no.
    int32_t touchesRect(const QXRect& r) override;
    int32_t intersectsRegion(const QXRegion& r) override;
    int32_t intersects(QXTrinket* other) override;
    int32_t overlaps(QXTrinket* other) override;
    // The piece, then its tile, text and carry animation, each clipping the
    // delta further.
    void moveBy(int32_t& dx, int32_t& dy) override;
    void draw() override {}

    // The factory of "RAnswer".
    static QXScriptableObject* create();
    // The first piece with the id from the newest; null when none.
    static RAnswer* find(int32_t id);
    // A new random numbering 1 to N of the pieces; ids it does not find are
    // skipped.
    static void scramble();
    static void setFont(const char* face, const char* file, int32_t size, int32_t colour);
    static void setBitmapFont(int32_t number, int32_t colour);

    void setLetter(char c) { letter_ = c; }
    char letter() const { return letter_; }
    // Text pieces: a new text object at the text rectangle (centred there
    // when the answer centring is on).
    void setText(const char* text);
    const char* text() const { return hasText_ ? text_.c_str() : nullptr; }
    // Picture pieces: another id drops the current tile.
    void setTileResId(int32_t n);
    void createTile();
    void goHome() { moveTo(homeX, homeY, homeZ); }
    // A negative z keeps every z.
    void moveTo(int32_t x, int32_t y, int32_t z);
    using QXTrinket::moveTo;
    void setDropLink(const QXLink* link);
    void setPickupLink(const QXLink* link);
    void setOverCursor(int32_t id) { overCursor = id; }
    void setGrabCursor(int32_t id) { grabCursor = id; }
    void makeInert();
    void hidePiece();
    void hideText();
    void playSolveAnimation();
    void resumeTile();
    // Called once at the tile's end (without waiting for its frame sounds).
    void setTileEndLink(const QXLink* link);

    // The mouse-down, mouse-up and carry links.
    void pickUp();
    void release();
    void resumeCarry();

    // Script member bodies.
    void setTextRectText(std::intptr_t text);
    void getTextRectText(std::intptr_t buffer);
    void setAnimateText(std::intptr_t text);
    void getAnimateText(std::intptr_t buffer);
    void setXCoordText(std::intptr_t text);
    void getXCoordText(std::intptr_t buffer);
    void setYCoordText(std::intptr_t text);
    void getYCoordText(std::intptr_t buffer);
    void scriptAnimateOnSolve();

    int32_t textPiece = 0;
    int32_t solveAnimId = 0;
    int32_t containerId = 0;  // the target the piece lies in; 0 at home
    int32_t homeX = 0, homeY = 0, homeZ = 0;
    int32_t savedTextZ = 0, savedTileZ = 0;
    int32_t overCursor = 1927;
    int32_t grabCursor = 1928;
    QXRect textRect = QXRect::emptyRect;
    QXPoint textAnchor{0, 0};
    int32_t tileResId = 0;
    int32_t id = 0;
    RText* textObject = nullptr;      // owned
    RAnimation* tile = nullptr;       // owned
    RAnimation* carryAnim = nullptr;  // owned
    RAnimation* solveAnim = nullptr;  // owned
    QXLink* dropLink = nullptr;       // owned
    QXLink* pickupLink = nullptr;     // owned
    RSound* pickupSound = nullptr;    // not owned
    int32_t carryAnimId = 0;

    static QXList<RAnswer> all;

private:
    struct CallGuard;
    // Deletes a link, or hands it to the deferred deletions while one of
    // this piece's calls runs (it may be the link being run).
    void dropLinkObject(QXLink*& slot);
    // Calls a stored link; false when the call deleted the piece.
    bool callOut(QXLink* link);

    char letter_ = 0;
    std::string text_;
    bool hasText_ = false;
    CallGuard* guards_ = nullptr;
};
