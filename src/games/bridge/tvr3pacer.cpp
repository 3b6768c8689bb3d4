/*
 * Plays idle animations at random intervals on up to two independent tracks. Each track cycles
 * through an alarm, a resource load and an animation whose end arms the alarm again. pendingId is
 * nonzero only while a load is awaited, and animation is set only while one is on show, so these
 * two tell stop which phase it interrupts. The pacer stops its tracks together and fires its own
 * link after the last one reports.
 */
#include "games/bridge/tvr3pacer.h"

#include "objects/ralarm.h"
#include "objects/ranimation.h"
#include "platform/random.h"
#include "runtime/eventq.h"
#include "runtime/registry.h"

namespace {

const int16_t kTrackA0[] = {14976, 15049, 0};
const int16_t kTrackA1[] = {14977, 15052, 0};
const int16_t kTrackA2[] = {14978, 15055, 0};
const int16_t kTrackA3[] = {14979, 15058, 0};
const int16_t kTrackB0[] = {15050, 15051, 0};
const int16_t kTrackB1[] = {15053, 15054, 0};
const int16_t kTrackB2[] = {15056, 15057, 0};
const int16_t kTrackB3[] = {15059, 15060, 0};

// A null entry means no track: at index 4 the pacer has none, and its stop fires the link at once.
const int16_t* const kTracks[2][5] = {
    {kTrackA0, kTrackA1, kTrackA2, kTrackA3, nullptr},
    {kTrackB0, kTrackB1, kTrackB2, kTrackB3, nullptr},
};

}  // namespace

// ---- track ---------------------------------------------------------------------

TVR3PacerTrack::TVR3PacerTrack(const int16_t* ids, int32_t minSeconds, int32_t maxSeconds, int32_t z)
    : ids(ids), minSeconds(minSeconds), maxSeconds(maxSeconds), z(z) {
    while (ids[idCount] != 0) ++idCount;
    alarm = new RAlarm(maxSeconds);
    const QXLinkToObj<TVR3PacerTrack> fired(this, &TVR3PacerTrack::alarmFired);
    alarm->setDoneLink(&fired);
    arm();
}

TVR3PacerTrack::~TVR3PacerTrack() {
    if (pendingId != 0) ResourceRegistry::cancelLoadResource(pendingId, "ASEQ");
    EventQ::cancelLinksTo(this);
    delete animation;
    delete alarm;
    delete stopLink;
}

void TVR3PacerTrack::arm() {
    const int32_t span = maxSeconds - minSeconds;
    // The upper bound is not reached: a range of 10 to 30 gives delays of 10 to 29. An empty range
    // gives minSeconds and avoids a division by zero.
    const int32_t delay = minSeconds + (span > 0 ? platform::nextRandom() % span : 0);
    alarm->setSeconds(delay);
    alarm->start();
}

void TVR3PacerTrack::alarmFired() {
    if (idCount <= 0) return;
    pendingId = ids[platform::nextRandom() % idCount];
    const QXLinkToObj<TVR3PacerTrack> loaded(this, &TVR3PacerTrack::animationLoaded);
    ResourceRegistry::loadResource(pendingId, "ASEQ", &loaded);
}

void TVR3PacerTrack::animationLoaded() {
    if (pendingId == 0) return;
    delete animation;
    animation = new RAnimation(static_cast<int16_t>(pendingId), 11111, 11111);
    pendingId = 0;
    if (!animation->hasData()) {
        // Art that is missing never reaches its end: wait for the next one.
        delete animation;
        animation = nullptr;
        arm();
        return;
    }
    animation->setZ(z);
    animation->setTouchy(0);
    const QXLinkToObj<TVR3PacerTrack> ended(this, &TVR3PacerTrack::animationEnded);
    animation->setPauseLink(&ended, 0);
    animation->rewind();
    animation->show();
    animation->play();
}

void TVR3PacerTrack::animationEnded() {
    if (!animation) return;
    delete animation;
    animation = nullptr;
    if (stopLink) {
        // The link leaves the member before the call, because the call may delete this track and
        // the destructor deletes stopLink. After the call only the local pointer may be used.
        QXLink* link = stopLink;
        stopLink = nullptr;
        // The link may delete this track.
        link->call();
        delete link;
        return;
    }
    arm();
}

// A playing animation runs to its end, and animationEnded then calls the link instead of arming.
// Otherwise the alarm and a pending load are cancelled and the link fires before stop returns.
void TVR3PacerTrack::stop(const QXLink* link) {
    if (animation) {
        QXLink::store(stopLink, link);
        return;
    }
    alarm->running = 0;
    if (pendingId != 0) {
        ResourceRegistry::cancelLoadResource(pendingId, "ASEQ");
        pendingId = 0;
    }
    QXLink::fire(link);
}

// ---- pacer ---------------------------------------------------------------------

const int16_t* TVR3Pacer::trackIds(int32_t track, int32_t index) {
    if (track < 0 || track > 1 || index < 0 || index > 4) return nullptr;
    return kTracks[track][index];
}

TVR3Pacer::TVR3Pacer(int32_t index, int32_t z) {
    if (const int16_t* a = trackIds(0, index)) trackA = new TVR3PacerTrack(a, kMinSeconds, kMaxSeconds, z);
    if (const int16_t* b = trackIds(1, index)) trackB = new TVR3PacerTrack(b, kMinSeconds, kMaxSeconds, z);
}

TVR3Pacer::~TVR3Pacer() {
    delete trackA;
    delete trackB;
    delete stopLink;
}

void TVR3Pacer::stop(const QXLink* link) {
    QXLink::store(stopLink, link);
    // Both tracks are counted before either is stopped, since an idle track reports from inside
    // its stop call. Counting one by one would fire the link after the first.
    runningCount = (trackA ? 1 : 0) + (trackB ? 1 : 0);
    if (runningCount == 0) trackStopped();
    const QXLinkToObj<TVR3Pacer> stopped(this, &TVR3Pacer::trackStopped);
    if (trackA) trackA->stop(&stopped);
    if (trackB) trackB->stop(&stopped);
}

void TVR3Pacer::trackStopped() {
    --runningCount;
    if (runningCount <= 0) QXLink::fire(stopLink);
}
