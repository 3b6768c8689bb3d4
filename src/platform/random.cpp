/*
 * Answers draws from a queue of chosen values first, then from a 32-bit generator state. The start
 * seed and the time of day only matter when seedRandomAtStart copies one of them into that state.
 * Seeding leaves the queue alone.
 */
#include "platform/random.h"

#include <ctime>
#include <deque>

#include "platform/backend.h"
#include "platform/wm_internal.h"

namespace platform {

namespace {

uint32_t state = 1;
uint32_t timeBase = 0;
bool startSeedSet = false;
uint32_t startSeed = 0;
std::deque<int32_t> queued;

}  // namespace

void seedRandom(uint32_t seed) { state = seed; }

int32_t nextRandom() {
    // A queued value does not step the state, so the generator's own sequence resumes where it
    // stood.
    if (!queued.empty()) {
        const int32_t value = queued.front();
        queued.pop_front();
        return value;
    }
    // Unsigned arithmetic wraps mod 2^32. From state 1 it gives 1103527590, and the draw is 16838.
    state = state * 1103515245u + 12345u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

void queueRandom(int32_t value) { queued.push_back(value < 0 ? 0 : value > kRandomMax ? kRandomMax : value); }

void clearQueuedRandom() { queued.clear(); }

uint32_t timeOfDaySeconds() {
    if (currentBackend() == BackendKind::Headless) {
        Backend* b = backendIfStarted();
        return timeBase + (b ? b->now() / 1000u : 0u);
    }
    return static_cast<uint32_t>(std::time(nullptr));
}

void setHeadlessTimeBase(uint32_t seconds) { timeBase = seconds; }
uint32_t headlessTimeBase() { return timeBase; }

void setStartSeed(uint32_t seed) {
    startSeed = seed;
    startSeedSet = true;
}

void clearStartSeed() { startSeedSet = false; }

void seedRandomAtStart() { seedRandom(startSeedSet ? startSeed : timeOfDaySeconds()); }

}  // namespace platform
