// Frame sounds of an animation: the records that cache them.
//
// A frame-sound entry (command -101) asks for the sound whose resource number
// is the entry's param. Sounds come from one class-wide loader
// (QXAnimation::frameSoundLoader; none is installed by default, and then
// frame-sound entries are stepped over) and are cached per animation, one
// record per sound id. A copy of an animation shares the records it had; a
// record is deleted with its sound and stream when the last animation holding
// it lets go of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QXIStream;
class QXWaveSound;

// Gives a new stream on the data of sound `soundId`, or null.
using QXFrameSoundLoader = QXIStream* (*)(int16_t soundId);

class AOSoundRecord {
public:
    // Takes ownership of both.
    AOSoundRecord(QXWaveSound* sound, QXIStream* stream, int16_t soundId);
    // Deletes the sound, then its stream.
    ~AOSoundRecord();
    AOSoundRecord(const AOSoundRecord&) = delete;
    AOSoundRecord& operator=(const AOSoundRecord&) = delete;

    // Stop clears the started link first, so a sound stopped before it began
    // does not start the animation again.
    void stopSound();
    void pauseSound();
    void resumeSound();

    QXWaveSound* sound = nullptr;  // owned
    QXIStream* stream = nullptr;   // owned; the data of sound
    int16_t soundId = 0;
    int32_t playing = 0;  // starts reported and not yet finished
};

// The records of one animation, in the order they were made.
using AOSoundRecordList = std::vector<std::shared_ptr<AOSoundRecord>>;
