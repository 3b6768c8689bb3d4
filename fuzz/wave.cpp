// Sound data parsing: RIFF WAVE and big-endian sound resources as wave sounds,
// as low-level sounds and as system sounds, then a short play of the result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/qxstream.h"
#include "framework/media/qxllmixer.h"
#include "framework/media/qxmixer.h"
#include "framework/media/qxwave.h"
#include "platform/audio.h"
#include "platform/audio_riff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    // An exact copy, so that any read past the data shows.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();

    const QXWaveHeader h = parseWaveHeader(p, bytes.size());
    (void)h;
    platform::RiffPcm pcm;
    if (platform::parseRiffPcm(p, bytes.size(), pcm)) (void)platform::toUnsigned8Mono(pcm);

    {
        QXIStreamMem stream(int32_t(bytes.size()), p);
        QXWaveSound sound(&stream, 1);
        sound.setVolume(70);
        sound.play(1);
        for (int i = 0; i < 4; ++i) {
            platform::waitForWaveOut(25);
            QXWaveSoundPump();
        }
        sound.stop();
    }
    {
        QXIStreamMem stream(int32_t(bytes.size()), p);
        LLSound sound(&stream, 1, 1);
        sound.play(1);
        provideSoundFor(100);
        LLSoundManager::service();
        sound.stop();
        LLSoundManager::shutdown();
    }
    platform::playSystemSoundMemory(p, bytes.size(), true);
    platform::stopSystemSoundOutput();
    return 0;
}
