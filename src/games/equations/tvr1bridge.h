// The bridge that rises when a stage is solved, then stands for good
// ("finished" fires once it has risen), the berry thrown at a number (ten
// steps from the hand towards the cell, then "finished") and the branch of
// berries still to throw.
#pragma once

#include <cstdint>

#include "framework/media/qxtrinket.h"

class QXMemCanvas;
class RAnimation;
class RSound;

class TVR1Bridge : public QXTrinket {
public:
    // The animation stays the caller's.
    TVR1Bridge(RAnimation* bridgeAnim, int16_t soundId, int32_t z, int32_t built);
    ~TVR1Bridge() override;

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void draw() override;

    void build();
    int32_t topEdge() const;
    void drawInto(QXMemCanvas* canvas, const QXRect& clip);

    static QXScriptableObject* create() { return nullptr; }

    RAnimation* bridgeAnim = nullptr;
    RSound* buildSound = nullptr;  // owned
    int16_t soundId = 0;
    int32_t built = 0;

private:
    void soundDone();
    void buildDone();
};

class TVR1BerryFlight : public QXTrinket {
public:
    static constexpr int32_t kSteps = 10;
    static constexpr uint32_t kStepTicks = 6;

    // The animation stays the caller's.
    explicit TVR1BerryFlight(RAnimation* berryAnim);

    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override;
    void tick() override;
    void draw() override {}

    void fly(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);

    static QXScriptableObject* create() { return nullptr; }

    RAnimation* berryAnim = nullptr;
    int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
    int32_t step = 0;
    uint32_t nextStepTime = 0;
    int32_t flying = 0;

private:
    void centreOn(int32_t x, int32_t y);
};

struct TVR1BerryBranch {
    static constexpr int16_t kFull = 10;

    void reset();
    void takeBerry();
    void setBerries(int16_t n);

    RAnimation* branchAnim = nullptr;  // the scene's
    int16_t berries = 0;
};
