// The file chooser on the real backend under a display (Xvfb in the test
// run): keys move through the folders and the matching files, Enter takes
// a file or enters a folder, Esc cancels; the screen under it comes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "display_lock.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/sdl_testhooks.h"
#include "platform/win.h"

using namespace platform;

namespace {

// USB HID keyboard usage codes, the form pushKey takes.
constexpr uint16_t kReturn = 0x28, kEscape = 0x29, kBackspace = 0x2A, kDown = 0x51;

class FileChooserSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // Skipping here leaves displayLock_ null, which tells TearDown that nothing was started.
        if (!display || !*display) GTEST_SKIP() << "no display (the test suite runs this under xvfb-run)";
        // Held from before the backend starts until after it stops, so tests that share the
        // display take turns.
        displayLock_ = std::make_unique<testsupport::DisplayLock>();
        ASSERT_TRUE(displayLock_->held());
        setenv("BRUMELOS_INSTANCE_SCOPE", ("choosertest" + std::to_string(getpid())).c_str(), 1);
        ASSERT_TRUE(startBackend(BackendKind::Sdl));
        sdl_test::ignoreRealFocus(true);
        WindowClass c;
        c.name = "ChooserTestFrame";
        c.proc = [](Window w, uint32_t m, WParam wp, LParam lp) { return defWindowProc(w, m, wp, lp); };
        ASSERT_TRUE(registerClass(c));
        const Rect s = screenRect();
        frame = createWindow(0, "ChooserTestFrame", "Script", kStylePopup | kStyleVisible, 0, 0, s.width(),
                             s.height(), nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        setFocus(frame);
        // mkdtemp fills in the X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qxchooserXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        for (const char* f : {"b.mps", "A.MPS", "notes.txt", "sub/c.mps"}) {
            std::filesystem::create_directories((root / f).parent_path());
            std::ofstream(root / f) << "wait\n";
        }
        std::filesystem::create_directories(root / "empty");
        // The drive must be mapped before the current folder can be set on it.
        ASSERT_TRUE(setDriveRoot('D', root.string()));
        ASSERT_TRUE(setCurrentFolder("D:\\"));
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, with the display lock released last.
        if (!displayLock_) return;
        resetFileSystemDefaults();
        stopBackend();
        std::filesystem::remove_all(root);
        displayLock_.reset();
    }
    // Queues a press and a release for each key. The events wait until chooseFile runs its own
    // loop, so a test pushes its keys before the call.
    static void keys(std::initializer_list<uint16_t> usages) {
        for (uint16_t k : usages) {
            sdl_test::pushKey(k, true);
            sdl_test::pushKey(k, false);
        }
    }

    std::unique_ptr<testsupport::DisplayLock> displayLock_;
    std::filesystem::path root;
    Window frame = nullptr;
};

// The selection starts on the first entry, so two Downs pass [empty] and [sub] and land on A.MPS.
// Going up with Backspace starts at the top again: two Downs then give A.MPS, not b.mps.
TEST_F(FileChooserSdlTest, KeysChooseAmongFoldersAndMatchingFiles) {
    // Listed: [empty] [sub] A.MPS b.mps (notes.txt does not match).
    const struct {
        // Must end with Enter on a file or with Esc, since the call returns only then.
        std::vector<uint16_t> typed;
        // An empty string stands for a cancelled choice.
        const char* want;
    } cases[] = {
        {{kDown, kDown, kReturn}, "D:\\A.MPS"},
        {{kDown, kDown, kDown, kReturn}, "D:\\b.mps"},
        {{kDown, kDown, kDown, kDown, kDown, kReturn}, "D:\\b.mps"},  // stops at the last
        {{kDown, kReturn, kDown, kReturn}, "D:\\sub\\c.mps"},       // into sub: .. then c.mps
        {{kDown, kReturn, kBackspace, kDown, kDown, kReturn}, "D:\\A.MPS"},
        {{kReturn, kReturn, kEscape}, ""},  // into the empty folder, then up, then cancel
        {{kEscape}, ""},
    };
    for (const auto& c : cases) {
        for (uint16_t k : c.typed) keys({k});
        EXPECT_EQ(dialog::chooseFile("Script", "*.mps"), c.want);
        EXPECT_EQ(currentFolder(), "D:\\") << "the chooser browses without changing the current folder";
    }
}

TEST_F(FileChooserSdlTest, TheScreenUnderTheChooserComesBack) {
    ScreenBuffer sb = screenBuffer();
    for (int32_t y = 0; y < sb.height; ++y)
        for (int32_t x = 0; x < sb.width; ++x) sb.pixels[y * sb.pitch + x] = uint8_t(40 + (x + y) % 7);
    // Copies whole rows of pitch bytes, so any padding past the visible width is compared as well.
    // The diagonal pattern differs between neighbouring pixels, so a shifted restore would show.
    const std::vector<uint8_t> before(sb.pixels, sb.pixels + size_t(sb.pitch) * size_t(sb.height));
    keys({kEscape});
    EXPECT_EQ(dialog::chooseFile("Script", "*.mps"), "");
    sb = screenBuffer();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), sb.pixels));
}

}  // namespace
