// The 10 by 10 number table the player throws berries at: the numbers
// baseNumber to baseNumber + 99 drawn once into a run-length picture, the
// marks of turned numbers (a tile with the number's code letter) and burned
// ones (a scorch) drawn over it, and a click on a number passed to the
// owner as a pick. Every marked number is folded into the table's hundred:
// baseNumber + (n - 1) % 100.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/media/qxtrinket.h"

class QXTTFont;
class QXMemCanvas;
class RAnimation;

// What the table needs of its scene.
class TVR1TableOwner {
public:
    virtual ~TVR1TableOwner() = default;
    // The tile drawn under a turned number (its first cel).
    virtual RAnimation* turnedTileAnim() = 0;
    // The landing whose last cel marks a burned number.
    virtual RAnimation* missLandingAnim() = 0;
    virtual void numberPicked(int16_t n) = 0;
};

struct TurnedTile {
    enum : int32_t { kTurned = 0, kBurned = 1 };
    int32_t kind = kTurned;
    int16_t number = 0;
    char letter = 0;
    int32_t separatorAfter = 0;
};

class TVR1Table : public QXTrinket {
public:
    static constexpr int32_t kUnmarked = 3;

    TVR1Table(int32_t artAnimId, int32_t z, int16_t baseNumber, TVR1TableOwner* owner);
    ~TVR1Table() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void setHoverCursor() override;
    void onMouseDown() override;
    void tick() override {}
    void draw() override;

    void addTurnedTile(int16_t n, char letter, int32_t separatorAfter);
    void burnTile(int16_t n);
    // The kind of the first mark of n, kUnmarked when it has none.
    int32_t tileState(int16_t n) const;
    using TileFunction = void (*)(int16_t number, void* argument);
    void forEachTile(TileFunction function, void* argument, int32_t skipBurned) const;
    int32_t markCount() const { return int32_t(marks.size()); }
    void setBase(int16_t newBase);

    int16_t fold(int32_t n) const { return int16_t(baseNumber + (n - 1) % 100); }
    QXRect cellRect(int16_t n) const;
    // Draws the picture and the marks meeting the clip into the canvas
    // (the window's off-screen canvas in draw).
    void drawInto(QXMemCanvas* canvas, const QXRect& clip);
    void drawMarks(QXMemCanvas* canvas, const QXRect& clip);

    int16_t baseNumber = 1;
    int32_t artAnimId = 0;
    int16_t gridLeft = 0;
    int16_t gridTop = 0;
    int16_t cellSize = 0;
    std::vector<uint8_t> image;  // one transparent run-length cel
    // Where each row's codes start in `image`, so a repaint decodes only the
    // rows of its clip.
    std::vector<uint32_t> rowStarts;
    QXTTFont* font = nullptr;    // owned
    std::vector<TurnedTile> marks;
    TVR1TableOwner* owner = nullptr;

private:
    // Draws the numbers over the first cel of the art into `image`.
    void render(RAnimation* art);
    void renderFromArt();
    void indexRows();
};
