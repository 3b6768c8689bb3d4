/*
 * Keeps one current sound in file-level state, on which the free functions, the script object and
 * the game services all act. Choosing an id replaces the sound without starting it; starting is a
 * separate step that the mute and playing flags can turn into nothing. Samples go into the shared
 * buffer when they fit, so that buffer is reserved before a sound is built and freed only after
 * the sound is gone.
 */
#include "objects/bgsound.h"

#include "framework/core/qxlink.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxwave.h"
#include "objects/objtext.h"
#include "runtime/alerts.h"
#include "runtime/gamemain.h"
#include "runtime/registry.h"

namespace {

BackgroundSound* current = nullptr;
// Keeps the chosen number even when its resource is missing, so choosing it again does not repeat
// the lookup.
int32_t currentId = 0;
int32_t muted = 0;
// Stays set through a pause, so a paused sound goes on through resume and not through play.
int32_t playing = 0;
uint8_t* sharedBuffer = nullptr;

const char* const kNoSound = "BackgroundSound::play -- No Sound ID Provided!";

}  // namespace

BackgroundSound::BackgroundSound(int32_t n) : id(n) {
    if (id == 0) return;
    stream = ResourceRegistry::getResource(static_cast<int16_t>(id), "WAVE");
    if (!stream) {
        reportScriptError("Background Sound id not found: %d", id);
        return;
    }
    if (!(stream->open && stream->whole)) {
        // A sound too large for the shared buffer reads into one of its own.
        const bool fits = sharedBuffer && stream->length <= kBackgroundBufferSize;
        stream->setBuffer(QXIStream::kWhole, fits ? sharedBuffer : nullptr);
    }
    sound = new QXWaveSound(stream, 1);
    sound->setLoops(-1);
}

// The sound was built on the stream, so it goes first.
BackgroundSound::~BackgroundSound() {
    delete sound;
    delete stream;
}

void BackgroundSound::play() {
    if (muted) return;
    if (!sound) {
        alertLogged(kNoSound);
        return;
    }
    if (playing) return;
    sound->play(1);
    playing = 1;
}

void allocBackgroundSoundBuffer() {
    if (!sharedBuffer) sharedBuffer = new uint8_t[kBackgroundBufferSize];
}

void setBackgroundSoundId(int32_t id) {
    if (id == currentId) return;
    currentId = id;
    // The old sound goes before the new one is built, since both may use the shared buffer.
    delete current;
    current = nullptr;
    allocBackgroundSoundBuffer();
    if (id != 0) current = new BackgroundSound(id);
    playing = 0;
}

void startBackgroundSound() {
    if (current) current->play();
}

void stopBackgroundSound() {
    if (!current) return;
    if (current->sound) current->sound->stop();
    playing = 0;
}

void pauseBackgroundSound() {
    if (current && current->sound) current->sound->pause();
}

void resumeBackgroundSound() {
    if (current && current->sound && !muted) current->sound->resume();
}

// Muting stops the sound and clears playing, so unmuting starts it afresh instead of resuming it.
void setBackgroundSoundMuted(int32_t flag) {
    muted = flag;
    if (!current) return;
    if (flag) stopBackgroundSound();
    else current->play();
}

int32_t isBackgroundSoundMuted() { return muted; }

void deleteBackgroundSound() {
    delete current;
    current = nullptr;
    // Back to none, so that choosing the same number later builds the sound again.
    currentId = 0;
    playing = 0;
}

void freeBackgroundSound() {
    deleteBackgroundSound();
    delete[] sharedBuffer;
    sharedBuffer = nullptr;
}

BackgroundSound* currentBackgroundSound() { return current; }
int32_t backgroundSoundPlaying() { return playing; }
const uint8_t* backgroundSoundBuffer() { return sharedBuffer; }

void RBackgroundSound::declareMembers() {
    const QXLinkToObj<RBackgroundSound> start(this, &RBackgroundSound::start);
    const QXLinkToObj<RBackgroundSound> stop(this, &RBackgroundSound::stop);
    const QXLinkToObj<RBackgroundSound> pause(this, &RBackgroundSound::pause);
    const QXLinkToObj<RBackgroundSound> resume(this, &RBackgroundSound::resume);
    addMethodProperty("start", &start);
    addMethodProperty("stop", &stop);
    addMethodProperty("pause", &pause);
    addMethodProperty("resume", &resume);
}

namespace {

// The script's next argument is the number; a missing one reads as 0 and leaves no background
// sound. Repeating the current number leaves the running sound alone.
QXScriptableObject* makeBackgroundSound() {
    setBackgroundSoundId(objtext::nextNumber());
    return new RBackgroundSound;
}

QXSR backgroundSoundClass("RBackgroundSound", makeBackgroundSound);

// The constructor of the one instance fills in the service table during static initialisation.
struct BackgroundServices {
    BackgroundServices() {
        gameServices.allocBackgroundSoundBuffer = allocBackgroundSoundBuffer;
        gameServices.deleteBackgroundSound = deleteBackgroundSound;
        gameServices.freeBackgroundSound = freeBackgroundSound;
    }
} backgroundServices;

}  // namespace
