/*
 * Puts small framework functions in front of the platform's clock, screen, mouse, keyboard,
 * message box and system sound. The sound functions share one kept resource: each play call first
 * goes through stopSystemSound, which also runs at shut-down through the start-up record, so at
 * most one resource is held at a time.
 */
#include "framework/core/qxutil.h"

#include <cstdarg>
#include <cstdio>

#include "framework/core/qxres.h"
#include "framework/core/qxstartup.h"
#include "platform/audio.h"
#include "platform/win.h"

bool qxTraceEnabled = false;

void qxTrace(const char* format, ...) {
    if (!qxTraceEnabled) return;
    std::va_list args;
    va_start(args, format);
    std::fputs("brumelos: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    va_end(args);
}

namespace {

// The "WAVE" resource being played from memory.
QXRes* keptSound = nullptr;

QXAppInitTerm utilitiesRecord{nullptr, [] { stopSystemSound(); }, kStartupSystemUtilities};
const bool utilitiesRegistered = registerInitTerm(&utilitiesRecord);

// Framework key codes whose key state can be asked, with their virtual keys.
struct KeyRow {
    uint8_t code;
    uint8_t virtualKey;
};
constexpr KeyRow kKeyTable[] = {
    {0x88, 0x08}, {0x89, 0x09}, {0x8D, 0x0D}, {0x93, 0x13}, {0x9B, 0x1B}, {0xA1, 0x21}, {0xA2, 0x22},
    {0xA3, 0x23}, {0xA4, 0x24}, {0xA5, 0x25}, {0xA6, 0x26}, {0xA7, 0x27}, {0xA8, 0x28}, {0xAD, 0x2D},
    {0xAE, 0x2E}, {0xB0, 0x70}, {0xB1, 0x71}, {0xB2, 0x72}, {0xB3, 0x73}, {0xB4, 0x74}, {0xB5, 0x75},
    {0xB6, 0x76}, {0xB7, 0x77}, {0xB8, 0x78}, {0xB9, 0x79}, {0xBA, 0x7A}, {0xBB, 0x7B}, {255, 255},
};

}  // namespace

uint32_t milliseconds() { return platform::milliseconds(); }

uint32_t ticks60() { return ticks60At(platform::milliseconds()); }

QXRect getScreenRect() {
    return QXRect{0, 0, platform::systemMetric(platform::kMetricScreenWidth),
                  platform::systemMetric(platform::kMetricScreenHeight)};
}

// One plane of 24 bits gives 24 and four planes of 1 bit give 4; any other layout with several
// planes gives 0.
int32_t screenColorDepth() {
    const int planes = platform::screenPlanes();
    const int bits = platform::screenBitsPerPixel();
    if (planes == 1) return bits;
    if (planes == 4 && bits == 1) return 4;
    return 0;
}

QXPoint getMousePoint(int32_t* buttons) {
    if (buttons) {
        *buttons = 0;
        if (platform::isKeyDown(platform::kVkRButton)) *buttons |= kMouseRightDown;
        if (platform::isKeyDown(platform::kVkMButton)) *buttons |= kMouseMiddleDown;
        if (platform::isKeyDown(platform::kVkLButton)) *buttons |= kMouseLeftDown;
    }
    const platform::Point p = platform::cursorPosition();
    return QXPoint{p.x, p.y};
}

bool isShiftDown() { return platform::isKeyDown(platform::kVkShift); }

bool isControlDown() { return platform::isKeyDown(platform::kVkControl); }

bool isCharKeyDown(int code) {
    if (code >= 32 && code <= 126) {
        // The low byte is the key, 0x100 asks for Shift and 0x200 for Control. For 0x141 key 0x41
        // must be down with Shift held and Control not held; an extra modifier makes the result
        // false.
        const uint16_t scan = static_cast<uint16_t>(platform::charToKey(static_cast<uint8_t>(code)));
        const int key = scan & 0xFF;
        if (key == 0xFF) return false;
        const bool needShift = (scan & 0x100) != 0;
        const bool needControl = (scan & 0x200) != 0;
        return platform::isKeyDown(key) && isShiftDown() == needShift && isControlDown() == needControl;
    }
    // The row of two 255s ends the search, so an unlisted code stops there and returns false. Code
    // 0x88 finds virtual key 0x08.
    const KeyRow* row = kKeyTable;
    while (!(row->code == 255 && row->virtualKey == 255) && row->code != code) ++row;
    if (row->virtualKey == 255) return false;
    return platform::isKeyDown(row->virtualKey);
}

int alertBox(const char* text, uint32_t flags, const char* title) {
    return platform::messageBox(nullptr, text ? text : "", title ? title : "Alert", flags);
}

int playSoundFile(const char* path, int async) {
    stopSystemSound();
    // A null path still stops the current sound, but reports failure.
    if (!path) return 1;
    return platform::playSystemSoundFile(path, async != 0) == 0 ? 0 : 1;
}

int playWaveResource(int16_t id, int async) { return playWaveResourceFrom(id, nullptr, async); }

int playWaveResourceFrom(int16_t id, QXResFile* file, int async) {
    stopSystemSound();
    keptSound = new QXRes(static_cast<uint16_t>(id), "WAVE", file);
    int result = 1;
    const uint8_t* data = nullptr;
    if (keptSound->error == kResOk) {
        if (keptSound->lock(&data) == kResOk && data) {
            if (platform::playSystemSoundMemory(data, keptSound->size, async != 0) == 0) result = 0;
        }
        keptSound->unlock();
    }
    // A failed start drops the resource at once; after a success it stays in keptSound until the
    // next play or stop call.
    if (result != 0) stopSystemSound();
    return result;
}

int stopSystemSound() {
    // Output stops before the delete, because asynchronous playback may still be using the
    // resource's bytes. With nothing kept, the delete does nothing.
    platform::stopSystemSoundOutput();
    delete keptSound;
    keptSound = nullptr;
    return 0;
}
