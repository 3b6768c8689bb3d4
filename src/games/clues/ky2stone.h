// The shape-stones puzzle's scene objects and the actions that drive them.
//
// KY2Stone is one shape stone: open (carved picture, idle glint) or sealed
// (gold picture). seal and open play the change and call their link once,
// when the played animation reaches its loop point; meanwhile the stone's
// clicks are not reported. KY2Pool is the pool's water: drain plays the
// prize kind's drain and calls its link at the drain's loop point;
// showDrained empties it at once. The loop links come through the deferred
// event queue, so both objects cancel what is queued to them when deleted.
//
// The stone and pool actions may not be interrupted and complete through
// their link without setting the done flag; KY2ShowPrizeAction drops the
// treasure and completes inside its start.
#pragma once

#include <cstdint>

#include "actions/action.h"

class KY2Scene;
class QXLink;
class RAmbientAnim;
class RAnimation;
class RSound;

class KY2Stone {
public:
    static constexpr int16_t kSealSound = 13013;

    KY2Stone(int32_t index, int32_t sealed, int32_t z, KY2Scene* scene);
    ~KY2Stone();
    KY2Stone(const KY2Stone&) = delete;
    KY2Stone& operator=(const KY2Stone&) = delete;

    // Open to sealed; nothing (and no link) on a sealed stone.
    void seal(const QXLink* link);
    // Sealed to open; nothing (and no link) on an open stone.
    void open(const QXLink* link);
    // The stone picture and the opening hidden; the idle glint stays.
    void hide();
    // The loop point of the seal or opening: the resting picture, clicks
    // reported again, the glint when open, then the done link (once).
    void transitionDone();
    // A press on the stone picture: reported to the scene.
    void clicked();

    int32_t index = 0;
    KY2Scene* scene = nullptr;         // not owned
    RAnimation* picture = nullptr;     // owned
    RAmbientAnim* idle = nullptr;      // owned
    int32_t sealed = 0;
    RAnimation* opening = nullptr;     // owned, while the stone opens
    RSound* sealSound = nullptr;       // owned, while it plays
    QXLink* doneLink = nullptr;        // owned

private:
    RAnimation* makePicture(int16_t id, int32_t z, int32_t cursor);
    void setClickLink();
    void sealSoundDone();
};

class KY2Pool {
public:
    static constexpr int16_t kFirstWater = 13061;
    static constexpr int16_t kSecondWater = 13050;
    static constexpr int16_t kDrainSound = 13015;

    explicit KY2Pool(int32_t z);
    ~KY2Pool();
    KY2Pool(const KY2Pool&) = delete;
    KY2Pool& operator=(const KY2Pool&) = delete;

    // The water replaced by the drain of prize kind 0..5; the link at the
    // drain's loop point. Nothing on a drained pool.
    void drain(int32_t kind, const QXLink* link);
    void drainDone();
    // Empty at once: no drain, no sound, no link.
    void showDrained();

    RAmbientAnim* firstWater = nullptr;   // owned; null once drained
    RAmbientAnim* secondWater = nullptr;  // owned; null once drained
    RAnimation* drainAnim = nullptr;      // owned, while draining
    RSound* drainSound = nullptr;         // owned, while it plays
    QXLink* doneLink = nullptr;           // owned
    int32_t drained = 0;

private:
    void drainSoundDone();
};

// The drain animation of a prize kind (other kinds count as 0).
int16_t ky2DrainAnim(int32_t kind);
// The stone pictures by stone index 0..4.
struct KY2StoneArt {
    int16_t open, sealed, opening, idle;
};
const KY2StoneArt& ky2StoneArt(int32_t index);

class KY2StoneAction : public Action {
public:
    explicit KY2StoneAction(KY2Stone* stone) : stone(stone) {}
    int32_t canInterrupt() override { return 0; }
    void halt() override {}
    // The stone's link back: the completion link, without the done flag.
    void reached() { complete(); }

    KY2Stone* stone = nullptr;  // not owned
};

class SealStoneAction : public KY2StoneAction {
public:
    using KY2StoneAction::KY2StoneAction;
    void start() override;
};

class OpenStoneAction : public KY2StoneAction {
public:
    using KY2StoneAction::KY2StoneAction;
    void start() override;
};

class DrainPoolAction : public Action {
public:
    DrainPoolAction(int16_t kind, KY2Pool* pool) : kind(kind), pool(pool) {}
    int32_t canInterrupt() override { return 0; }
    void halt() override {}
    void start() override;
    void reached() { complete(); }

    int16_t kind = 0;
    KY2Pool* pool = nullptr;  // not owned
};

class KY2ShowPrizeAction : public Action {
public:
    explicit KY2ShowPrizeAction(KY2Scene* scene) : scene(scene) {}
    void halt() override {}
    void start() override;

    KY2Scene* scene = nullptr;  // not owned
};
