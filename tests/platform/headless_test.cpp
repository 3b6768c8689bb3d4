// Headless runs: what the backend keeps of a long run's sounds, message
// boxes and dialogs stays bounded.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/dialog.h"
#include "platform/win.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QX_TEST_ASAN 1
#endif
#ifdef QX_TEST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace platform;

namespace {

// Bytes of the heap in use now.
size_t heapInUse() {
#ifdef QX_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

bool headlessBackend() {
    const char* b = std::getenv("BRUMELOS_BACKEND");
    return b && std::string(b) == "headless";
}

// A script that starts and drops a sound and raises an alert and a dialog,
// again and again: the heap in use at its peak stays near where it began.
TEST(HeadlessRecordsTest, ALongSoundAndAlertLoopKeepsThePeakHeapBounded) {
    if (!headlessBackend()) GTEST_SKIP() << "needs the headless backend";
    headless::reset();
    headless_audio::reset();
    dialog::reset();
    std::vector<uint8_t> bytes(64, 128);
    WaveBuffer buffer;
    buffer.data = bytes.data();
    buffer.length = uint32_t(bytes.size());
    const auto turn = [&] {
        WaveOut* d = openWaveOut(22050);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(prepareWaveBuffer(d, &buffer));
        ASSERT_TRUE(writeWaveBuffer(d, &buffer));
        closeWaveOut(d);
        messageBox(nullptr, "N\xe3o foi poss\xedvel tocar o som da cena", "Brumelos", kBoxTaskModal | kBoxOk);
        dialog::queueAnswer(146, 1);
        dialog::show(146);
    };
    turn();
    const size_t before = heapInUse();
    size_t peak = before;
    constexpr int kTurns = 60000;
    for (int i = 0; i < kTurns; ++i) {
        turn();
        if (HasFatalFailure()) return;
        if (i % 500 == 0) peak = std::max(peak, heapInUse());
    }
    peak = std::max(peak, heapInUse());
    EXPECT_LT(peak - before, size_t(2) << 20) << "bytes held after " << kTurns << " turns";
    // What is kept is the newest.
    ASSERT_FALSE(headless::messageBoxLog().empty());
    EXPECT_EQ(headless::messageBoxLog().back().title, "Brumelos");
    ASSERT_FALSE(headless_audio::log().empty());
    EXPECT_EQ(headless_audio::log().back(), "close");
    ASSERT_FALSE(dialog::log().empty());
    EXPECT_EQ(dialog::log().back().number, 146);
    headless::reset();
    headless_audio::reset();
    dialog::reset();
}

}  // namespace
