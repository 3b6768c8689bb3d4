/*
 * Implements the rising bridge, the thrown berry and the branch that counts berries. The bridge
 * plays a borrowed animation once, then hides it and draws the last cel itself from then on. The
 * flight moves its borrowed animation from tick, one step at a time. Both trigger "finished" after
 * updating their own state, so a listener sees the final values.
 */
#include "games/equations/tvr1bridge.h"

#include "framework/core/qxutil.h"
#include "framework/media/qxanimdata.h"
#include "framework/media/qxtwindow.h"
#include "objects/ranimation.h"
#include "objects/rsound.h"
#include "runtime/eventq.h"

// ---- bridge ----------------------------------------------------------------------

TVR1Bridge::TVR1Bridge(RAnimation* bridgeAnim, int16_t soundId, int32_t z, int32_t built)
    : QXTrinket(gameWindow, 1), bridgeAnim(bridgeAnim), soundId(soundId), built(built) {
    if (bridgeAnim) {
        bridgeAnim->hide();
        // The last frame is shown just long enough to copy its rect, which is the place of the
        // fully risen bridge. Drawing and topEdge rely on it after the rise.
        bridgeAnim->seekFrame(bridgeAnim->frameCount());
        rect = bridgeAnim->rect;
        bridgeAnim->rewind();
        bridgeAnim->setZ(z);
    }
    setZ(z);
    setTouchy(0);
    redrawMode = 1;
    markDirty();
}

TVR1Bridge::~TVR1Bridge() {
    EventQ::cancelLinksTo(this);
    delete buildSound;
}

void TVR1Bridge::declareMembers() { addEventProperty("finished"); }

void TVR1Bridge::build() {
    // The pointer also tells that a sound is under way: a second build during it starts no other,
    // and soundDone clears it.
    if (!buildSound) {
        buildSound = new RSound(soundId, -1);
        const QXLinkToObj<TVR1Bridge> done(this, &TVR1Bridge::soundDone);
        buildSound->setDoneLink(&done);
        buildSound->play();
    }
    if (!bridgeAnim) return;
    bridgeAnim->rewind();
    bridgeAnim->show();
    bridgeAnim->play();
    const QXLinkToObj<TVR1Bridge> done(this, &TVR1Bridge::buildDone);
    bridgeAnim->setPauseLink(&done, 0);
}

void TVR1Bridge::soundDone() {
    RSound* s = buildSound;
    buildSound = nullptr;
    delete s;
}

void TVR1Bridge::buildDone() {
    // Set before the redraw, because drawInto paints nothing until the bridge is built.
    built = 1;
    if (bridgeAnim) bridgeAnim->hide();
    invalidate();
    trigger("finished");
}

// During the rise the edge follows the animation's current frame; afterwards it is the fixed edge
// of the risen bridge.
int32_t TVR1Bridge::topEdge() const { return built || !bridgeAnim ? rect.top : bridgeAnim->rect.top; }

void TVR1Bridge::draw() {
    if (!window || !window->offscreen) return;
    QXRect clip = rect;
    if (dirtyState == kTrinketDirtyPart) clip &= dirtyRegion.bounds();
    drawInto(window->offscreen, clip);
}

void TVR1Bridge::drawInto(QXMemCanvas* canvas, const QXRect& clip) {
    if (!built || !bridgeAnim || bridgeAnim->celCount <= 0) return;
    // Cels count from 0 here, while seekFrame counts from 1.
    bridgeAnim->drawCelIntoClipped(bridgeAnim->celCount - 1, rect.left, rect.top, canvas, clip);
}

// ---- berry flight ----------------------------------------------------------------

TVR1BerryFlight::TVR1BerryFlight(RAnimation* berryAnim) : QXTrinket(gameWindow, 1), berryAnim(berryAnim) {
    rect = QXRect::emptyRect;
    if (berryAnim) {
        berryAnim->stop();
        berryAnim->hide();
    }
}

void TVR1BerryFlight::declareMembers() { addEventProperty("finished"); }

void TVR1BerryFlight::centreOn(int32_t x, int32_t y) {
    const QXRect& r = berryAnim->rect;
    // Uses the size of the current frame, so callers seek first and centre afterwards.
    berryAnim->moveTo(x - r.width() / 2, y - r.height() / 2);
}

void TVR1BerryFlight::fly(int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
    fromX = fx;
    fromY = fy;
    toX = tx;
    toY = ty;
    step = 0;
    nextStepTime = ticks60() + kStepTicks;
    if (berryAnim) {
        berryAnim->seekFrame(1);
        centreOn(fromX, fromY);
        berryAnim->show();
    }
    flying = 1;
}

void TVR1BerryFlight::tick() {
    if (!flying) return;
    const uint32_t now = ticks60();
    // The signed difference survives a wrap of the tick counter: now 0xFFFFFFFE against a due time
    // of 2 gives -4, so the step still waits.
    if (int32_t(now - nextStepTime) < 0) return;
    ++step;
    // Counted from now, so a late tick delays the remaining steps instead of running several at
    // once.
    nextStepTime = now + kStepTicks;
    if (step < kSteps) {
        if (berryAnim) {
            const int32_t f = berryAnim->frameCount();
            // Frames run backwards: with 20 frames, step 3 shows frame 14 and step 9 frame 2.
            // Since step stays below kSteps, the result never reaches 0.
            berryAnim->seekFrame(f - f * step / kSteps);
            centreOn(fromX + (toX - fromX) * step / kSteps, fromY + (toY - fromY) * step / kSteps);
        }
        return;
    }
    // Cleared before the trigger, so a listener that calls fly again keeps its new flight.
    flying = 0;
    if (berryAnim) berryAnim->hide();
    trigger("finished");
}

// ---- berry branch ----------------------------------------------------------------

void TVR1BerryBranch::reset() {
    if (branchAnim) branchAnim->show();
    berries = kFull;
}

void TVR1BerryBranch::takeBerry() {
    if (berries > 0) --berries;
}

void TVR1BerryBranch::setBerries(int16_t n) {
    berries = n;
    if (!branchAnim) return;
    // Ten berries show frame 1 and none shows frame 11, so n must lie between 0 and 10. At 0 the
    // branch's visibility stays as it was.
    branchAnim->seekFrame(11 - n);
    if (n != 0) branchAnim->show();
}

// ---- script classes ----------------------------------------------------------------

namespace {

QXSR bridgeClass("TVR1Bridge", TVR1Bridge::create);
QXSR berryFlightClass("TVR1BerryFlight", TVR1BerryFlight::create);

}  // namespace
