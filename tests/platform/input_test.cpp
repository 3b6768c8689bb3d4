// Key tables, key state, code page 1252, parameter packing, backend choice
// and the virtual screen.
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/png.h"
#include "platform/win.h"

using namespace platform;

namespace {

// Compares key tables, text conversion and parameter packing with fixed cases, and drives the
// backend's shared state to check key state, palette and dirty areas. The tests that touch that
// state begin with headless::reset(), and those that change the palette or the environment
// variable put the old value back, since later tests in the same process would see the change. The
// screenshot tests take the encoded bytes apart again and compare them with the source pixels.
TEST(InputKeyTableTest, KnownKeysHaveTheirScanCodes) {
    struct Case {
        uint16_t usage;
        int vk;
        uint8_t scan;
        bool extended;
    } cases[] = {
        {0x29, kVkEscape, 1, false},   {0x2A, kVkBack, 14, false},     {0x2B, kVkTab, 15, false},
        {0x28, kVkReturn, 28, false},  {0x58, kVkReturn, 28, true},    {0x14, 'Q', 0x10, false},
        {0x04, 'A', 0x1E, false},      {0x4C, kVkDelete, 0x53, true},  {0x48, kVkPause, 0x45, false},
        {0x3A, kVkF1, 0x3B, false},    {0x45, kVkF12, 0x58, false},    {0x2F, kVkOem4, 0x1A, false},
        {0x62, kVkNumpad0, 0x52, false}, {0xE1, kVkShift, 0x2A, false}, {0xE5, kVkShift, 0x36, false},
        {0xE4, kVkControl, 0x1D, true},  {0x33, kVkOem1, 0x27, false},  {0x64, kVkOem102, 0x56, false},
    };
    // Both Enter keys give kVkReturn with scan code 28, so only the extended flag separates them;
    // the two Shift keys share kVkShift and differ by scan code.
    for (const Case& c : cases) {
        const input::KeyInfo* k = input::keyByUsage(c.usage);
        ASSERT_NE(k, nullptr) << c.usage;
        EXPECT_EQ(k->virtualKey, c.vk) << c.usage;
        EXPECT_EQ(k->scan, c.scan) << c.usage;
        EXPECT_EQ(k->extended, c.extended) << c.usage;
    }
    EXPECT_EQ(input::keyByUsage(0x00), nullptr);
}

TEST(InputKeyTableTest, UsagesAreUniqueAndScanCodesTellKeysApart) {
    size_t n = 0;
    const input::KeyInfo* t = input::keyTable(&n);
    std::set<uint16_t> usages;
    std::set<uint32_t> scans;  // scan code with the extended bit
    for (size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(usages.insert(t[i].usage).second) << t[i].usage;
        EXPECT_NE(t[i].virtualKey, 0) << t[i].usage;
        EXPECT_NE(t[i].scan, 0) << t[i].usage;
        // The ISO key beside Enter shares the backslash key's place.
        if (t[i].usage != 0x32) {
            // The extended flag is added as bit 8, so the two Enter keys count as 0x1C and 0x11C
            // instead of colliding.
            EXPECT_TRUE(scans.insert(t[i].scan | (t[i].extended ? 0x100u : 0)).second) << t[i].usage;
        }
    }
}

TEST(InputKeyTableTest, CharactersOfKeysAndKeysOfCharacters) {
    EXPECT_EQ(keyToChar('A'), 'A');
    EXPECT_EQ(keyToChar(kVkReturn), 0x0D);
    EXPECT_EQ(keyToChar(kVkEscape), 0x1B);
    EXPECT_EQ(keyToChar(kVkNumpad0 + 3), 0);  // depends on Num Lock
    EXPECT_EQ(keyToChar(kVkDelete), 0);
    EXPECT_EQ(keyToChar(kVkOemMinus), '-');

    struct Case {
        uint8_t ch;
        int16_t expected;  // low byte key, high byte 1 Shift, 2 Control
    } cases[] = {
        {'a', 'A'}, {'A', 0x100 | 'A'}, {'1', '1'}, {'!', 0x100 | '1'}, {' ', kVkSpace},
        {0x11, 0x200 | 'Q'}, {'?', 0x100 | kVkOem2}, {0xE7, -1}, {'~', 0x100 | kVkOem3},
    };
    // 'A' needs Shift and gives 0x141; the control character 0x11 gives 0x251, Control with Q. A
    // character that no key produces gives -1.
    for (const Case& c : cases) EXPECT_EQ(charToKey(c.ch), c.expected) << int(c.ch);
}

TEST(InputKeyTableTest, KeyCharacterWithModifiers) {
    // The flags after the key are, in order, Shift, Control, Caps Lock and Num Lock.
    EXPECT_EQ(keyCharacter('A', false, false, true, false), 'A');   // Caps Lock
    EXPECT_EQ(keyCharacter('A', true, false, true, false), 'a');    // Shift undoes it
    EXPECT_EQ(keyCharacter('5', false, false, true, false), '5');   // not for digits
    EXPECT_EQ(keyCharacter(kVkReturn, false, true, false, false), 0x0A);
    // Control keeps the low five bits of the character: backslash 0x5C becomes 0x1C, and the
    // closing bracket 0x5D becomes 0x1D.
    EXPECT_EQ(keyCharacter(kVkOem5, false, true, false, false), 0x1C);
    EXPECT_EQ(keyCharacter(kVkOem6, false, true, false, false), 0x1D);
    EXPECT_EQ(keyCharacter(kVkDecimal, false, false, false, true), '.');
    EXPECT_EQ(keyCharacter(kVkDecimal, false, false, false, false), 0);
    EXPECT_EQ(keyCharacter(kVkF5, false, false, false, false), 0);
}

TEST(InputKeyStateTest, GenericModifiersFollowEitherSide) {
    headless::reset();
    const input::KeyInfo* left = input::keyByUsage(0xE1);
    const input::KeyInfo* right = input::keyByUsage(0xE5);
    input::key(*left, true);
    input::key(*right, true);
    // The right Shift is still held here, so releasing the left one must not clear the generic
    // kVkShift.
    input::key(*left, false);
    EXPECT_TRUE(isKeyDown(kVkShift));
    EXPECT_FALSE(isKeyDown(kVkLeftShift));
    EXPECT_TRUE(isKeyDown(kVkRightShift));
    input::key(*right, false);
    EXPECT_FALSE(isKeyDown(kVkShift));
    headless::injectKey(kVkNumLock, true);
    headless::injectKey(kVkNumLock, false);
    Message m;
    // Injected input is read after a peek at the queue, unlike the direct input::key calls above;
    // kPeekNoRemove leaves the message in place.
    peekMessage(m, nullptr, 0, 0, kPeekNoRemove);
    EXPECT_TRUE(isKeyToggled(kVkNumLock));
    EXPECT_FALSE(isKeyToggled('A'));
    headless::injectMouseButton(headless::Button::Right, true, 1, 1);
    peekMessage(m, nullptr, 0, 0, kPeekNoRemove);
    EXPECT_TRUE(isKeyDown(kVkRButton));
    EXPECT_FALSE(isKeyDown(kVkLButton));
    EXPECT_EQ(cursorPosition(), (Point{1, 1}));
    headless::reset();
    EXPECT_FALSE(isKeyDown(kVkRButton));
}

TEST(InputTextTest, Utf8ToCodePage1252) {
    struct Case {
        const char* utf8;
        std::string cp1252;
    } cases[] = {
        {"\xC3\xA7\xC3\xA3\xC3\xA9", "\xE7\xE3\xE9"},  // ç ã é
        {"S\xC3\xA9rie 3\xC2\xAA", "S\xE9rie 3\xAA"},
        {"\xE2\x82\xAC", "\x80"},                      // euro sign
        {"\xE2\x80\x9C" "a" "\xE2\x80\x9D", "\x93" "a" "\x94"},
        {"\xE4\xB8\xAD", ""},                          // not in the code page
        {"\xC3", ""},                                  // cut short
        {"\xC0\xA1x", "x"},                            // overlong form
        {"a\xFF" "b", "ab"},                           // invalid byte
    };
    // What cannot be converted is dropped, with no substitute character. The overlong pair C0 A1
    // would decode to '!' if it were accepted.
    for (const Case& c : cases) EXPECT_EQ(input::utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    // The range includes bytes such as 0x81 that have no character in the code page, so both
    // directions must agree on those too.
    for (int b = 0x20; b < 0x100; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(input::utf8ToCp1252(input::cp1252ToUtf8(one)), one) << b;
    }
}

TEST(InputPackingTest, PointsAndKeyParameters) {
    const LParam lp = pointLParam(20, -10);
    EXPECT_EQ(loWord(static_cast<uint64_t>(lp)), 20);
    // x sits in the low word and y in the high word, each as 16-bit two's complement: -10 is
    // stored as 0xFFF6.
    EXPECT_EQ(hiWord(static_cast<uint64_t>(lp)), 0xFFF6);
    EXPECT_EQ(lParamPoint(lp), (Point{20, -10}));
    EXPECT_EQ(lParamPoint(static_cast<LParam>(0x8000FFFF)), (Point{-1, -32768}));
    const LParam k = keyLParam(0x53, 1, kKeyExtended | kKeyReleasing);
    EXPECT_EQ(scanCode(k), 0x53u);
    // The scan code occupies bits 16 to 23; scanBits leaves it in place but strips the repeat
    // count and the flags.
    EXPECT_EQ(scanBits(k), 0x00530000u);
    // The low four bits of a system command are masked off before it is compared.
    EXPECT_EQ(sysCommand(kScMinimize | 0x000F), kScMinimize);
    EXPECT_EQ(sysCommand(kScKeyMenu | 2), kScKeyMenu);
    EXPECT_EQ(kMsgNcLButtonUp + kNcToClientMouse, kMsgLButtonUp);
    // The hit code goes in the low word and the mouse message in the high word.
    EXPECT_EQ(hitLParam(kHitClient, kMsgMouseMove), static_cast<LParam>(0x02000001));
}

TEST(BackendChoiceTest, FlagBeatsEnvironment) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        BackendKind expected;
        int argsLeft;  // with removal
    } cases[] = {
        {{"prog"}, nullptr, BackendKind::Sdl, 1},
        {{"prog"}, "headless", BackendKind::Headless, 1},
        {{"prog", "--backend", "sdl"}, "headless", BackendKind::Sdl, 1},
        {{"prog", "--disc", "x", "--backend=headless"}, nullptr, BackendKind::Headless, 3},
        {{"prog", "--backend", "bogus"}, nullptr, BackendKind::Headless, 1},
    };
    const char* saved = std::getenv("BRUMELOS_BACKEND");
    // The value is copied because setenv and unsetenv may invalidate the pointer from getenv;
    // afterwards saved only tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    for (const Case& c : cases) {
        if (c.env)
            setenv("BRUMELOS_BACKEND", c.env, 1);
        else
            unsetenv("BRUMELOS_BACKEND");
        std::vector<std::string> store = c.args;
        std::vector<char*> argv;
        // The pointers refer to the characters inside store, so store must not grow or be
        // reassigned while argv is in use.
        for (auto& s : store) argv.push_back(s.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(store.size());
        EXPECT_EQ(chooseBackend(argc, argv.data(), true), c.expected);
        // Removal takes the flag and its value, even an unknown one: "--backend bogus" shrinks
        // three arguments to one, while the single "--backend=headless" shrinks four to three.
        EXPECT_EQ(argc, c.argsLeft);
    }
    if (saved)
        setenv("BRUMELOS_BACKEND", keep.c_str(), 1);
    else
        unsetenv("BRUMELOS_BACKEND");
}

TEST(ScreenTest, PaletteChangesAndDirtyRectanglesForPresenting) {
    headless::reset();
    EXPECT_EQ(systemMetric(kMetricScreenWidth), screenRect().width());
    EXPECT_EQ(screenBitsPerPixel(), 8);
    EXPECT_EQ(screenPlanes(), 1);
    EXPECT_FALSE(setScreenSize(800, 600));  // only before start-up
    // Presenting empties the dirty list, so the areas measured below come only from the marks that
    // follow.
    presentScreen();
    EXPECT_TRUE(dirtyScreenRects().empty());
    markScreenDirty(Rect{-10, -10, 5, 5});
    markScreenDirty(Rect{3, 3, 8, 8});
    std::vector<Rect> d = dirtyScreenRects();
    long long area = 0;
    for (const Rect& r : d) area += static_cast<long long>(r.width()) * r.height();
    // The first mark is clipped to 5 by 5, the second is 5 by 5, and they share 2 by 2, giving 46.
    // A sum over the returned rectangles matches only if they do not overlap.
    EXPECT_EQ(area, 25 + 25 - 4);
    presentScreen();
    const PaletteEntry saved = displayPalette()[7];
    PaletteEntry red{255, 0, 0};
    setDisplayPalette(7, 1, &red);
    EXPECT_EQ(displayPalette()[7], red);
    // Any pixel may use the changed entry, so the whole screen must be presented again.
    EXPECT_EQ(dirtyScreenRects(), (std::vector<Rect>{screenRect()}));
    presentScreen();
    setDisplayPalette(7, 1, &red);  // no change, nothing to present
    EXPECT_TRUE(dirtyScreenRects().empty());
    setDisplayPalette(7, 1, &saved);
}

TEST(ScreenTest, ConversionThroughThePaletteIsClippedToTheScreen) {
    headless::reset();
    ScreenBuffer sb = screenBuffer();
    sb.pixels[0] = 5;
    sb.pixels[1] = 6;
    const PaletteEntry saved[2] = {displayPalette()[5], displayPalette()[6]};
    PaletteEntry e[2] = {{1, 2, 3}, {250, 251, 252}};
    setDisplayPalette(5, 2, e);
    uint32_t out[4] = {};
    // Clipping leaves 2 by 2 pixels, which just fill out at 2 per row; the output starts at the
    // first visible pixel, not at column -1.
    screenToArgb(Rect{-1, 0, 2, 2}, out, 2);  // the part left of the screen is cut off
    EXPECT_EQ(out[0], 0xFF010203u);
    EXPECT_EQ(out[1], 0xFFFAFBFCu);
    EXPECT_EQ(out[2] >> 24, 0xFFu);
    sb.pixels[0] = sb.pixels[1] = 0;
    setDisplayPalette(5, 2, saved);
}

// Inflates the stored blocks of a PNG written by encodePng8.
std::vector<uint8_t> storedPayload(const std::vector<uint8_t>& png) {
    std::vector<uint8_t> z;
    size_t pos = 8;
    // A chunk has 12 bytes besides its data: length, type and checksum, 4 each.
    while (pos + 12 <= png.size()) {
        const uint32_t len = (png[pos] << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        const std::string type(png.begin() + static_cast<long>(pos) + 4, png.begin() + static_cast<long>(pos) + 8);
        const uint32_t crc = (png[pos + 8 + len] << 24) | (png[pos + 9 + len] << 16) | (png[pos + 10 + len] << 8) | png[pos + 11 + len];
        // The checksum covers the type and the data but not the length field.
        EXPECT_EQ(crc32(png.data() + pos + 4, len + 4), crc) << type;
        if (type == "IDAT") z.insert(z.end(), png.begin() + static_cast<long>(pos) + 8, png.begin() + static_cast<long>(pos) + 8 + len);
        pos += 12 + len;
    }
    std::vector<uint8_t> raw;
    // The first two bytes are the zlib header, before the first block.
    size_t i = 2;
    for (;;) {
        const bool last = z.at(i) & 1;
        // Block lengths are little-endian, unlike the big-endian chunk lengths, and are followed
        // by their bitwise complement.
        const size_t n = z.at(i + 1) | (z.at(i + 2) << 8);
        EXPECT_EQ(n ^ 0xFFFF, static_cast<size_t>(z.at(i + 3) | (z.at(i + 4) << 8)));
        raw.insert(raw.end(), z.begin() + static_cast<long>(i) + 5, z.begin() + static_cast<long>(i + 5 + n));
        i += 5 + n;
        if (last) break;
    }
    // After the last block i points at the Adler-32 value, which is big-endian and covers the
    // uncompressed bytes.
    const uint32_t adler = (z[i] << 24) | (z[i + 1] << 16) | (z[i + 2] << 8) | z[i + 3];
    EXPECT_EQ(adler32(raw.data(), raw.size()), adler);
    return raw;
}

TEST(ScreenshotTest, PngHoldsThePixelsThroughThePalette) {
    PaletteEntry pal[256];
    pal[1] = PaletteEntry{10, 20, 30};
    pal[2] = PaletteEntry{200, 100, 50};
    // Big enough for more than one stored block.
    const int32_t w = 300, h = 100;
    // The raw image is 100 rows of 901 bytes, 90100 in all, and a stored block holds at most
    // 65535.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h, 1);
    px[0] = 2;
    px[static_cast<size_t>(w) * h - 1] = 2;
    std::vector<uint8_t> png = encodePng8(px.data(), w, h, w, pal);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8), (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    std::vector<uint8_t> raw = storedPayload(png);
    // Each row is one filter byte followed by three bytes per pixel.
    ASSERT_EQ(raw.size(), static_cast<size_t>(h) * (1 + 3 * w));
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 1, raw.begin() + 7), (std::vector<uint8_t>{200, 100, 50, 10, 20, 30}));
    EXPECT_EQ(std::vector<uint8_t>(raw.end() - 3, raw.end()), (std::vector<uint8_t>{200, 100, 50}));
    EXPECT_TRUE(encodePng8(nullptr, w, h, w, pal).empty());
    // A stride shorter than the width is refused with an empty result, as is a null pixel pointer.
    EXPECT_TRUE(encodePng8(px.data(), w, h, w - 1, pal).empty());
}

TEST(ScreenshotTest, BmpRowsAreBottomUpAndPadded) {
    PaletteEntry pal[256];
    pal[3] = PaletteEntry{1, 2, 3};
    const uint8_t px[6] = {3, 0, 0, 0, 0, 3};  // 3 x 2
    std::vector<uint8_t> bmp = encodeBmp8(px, 3, 2, 3, pal);
    // File header, info header and 256 colour entries of 4 bytes put the pixels at offset 1078.
    const size_t off = 14 + 40 + 1024;
    ASSERT_EQ(bmp.size(), off + 8);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[14 + 40 + 3 * 4], 3);  // blue first
    EXPECT_EQ(bmp[14 + 40 + 3 * 4 + 2], 1);
    // The lower row 0 0 3 comes first, and each row of 3 is padded to 4 bytes.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + off, bmp.end()), (std::vector<uint8_t>{0, 0, 3, 0, 3, 0, 0, 0}));
}

TEST(ScreenshotTest, HeadlessScreenshotWritesAFile) {
    headless::reset();
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-brumelos_shot.png";
    ASSERT_TRUE(headless::saveScreenshotPng(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(static_cast<size_t>(std::ftell(f)), headless::screenshotPng().size());
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_FALSE(headless::saveScreenshotBmp("/nonexistent-dir/x.bmp"));
}

}  // namespace
