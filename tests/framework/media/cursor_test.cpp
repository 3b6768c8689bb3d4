// Cursors and the current event.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixgen/cursor_writer.h"
#include "framework/core/app_fixture.h"
#include "framework/core/qxapp.h"
#include "framework/core/qxres.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcursor.h"
#include "framework/media/qxwindow.h"
#include "platform/headless.h"
#include "platform/respack.h"

namespace hl = platform::headless;
using namespace platform;

namespace {

// A 16 x 16 opaque black cursor with its hot spot.
std::vector<uint8_t> cursorData(int16_t hotX, int16_t hotY) {
    return fixgen::cursorResource(std::vector<std::string>(16, std::string(16, 'X')), hotX, hotY);
}

// Resets the simulated platform on both sides of a test, so that keys, messages and windows of one
// do not reach the next.
class CursorTest : public ::testing::Test {
protected:
    void SetUp() override { hl::reset(); }
    void TearDown() override { hl::reset(); }
};

// Cursor resources 1 and 2 in a pack file on disk.
class CursorFileTest : public CursorTest {
protected:
    void SetUp() override {
        CursorTest::SetUp();
        ResPackBuilder b;
        b.add(ResId::num(kResTypeCursor), ResId::num(1), cursorData(3, 4));
        b.add(ResId::num(kResTypeCursor), ResId::num(2), std::vector<uint8_t>{9, 9});  // malformed
        pack = std::make_unique<qxtest::PackFile>("cursor_test.pak", b.bytes());
        file = pack->file;
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the file again.
        ASSERT_EQ(file->error, kResOk);
    }
    void TearDown() override {
        // The pack file is given up before the platform under it is reset. From here on the file
        // pointer, which is merely borrowed from the pack, is no longer valid.
        pack.reset();
        CursorTest::TearDown();
    }
    std::unique_ptr<qxtest::PackFile> pack;
    QXResFile* file = nullptr;
};

}  // namespace

TEST_F(CursorTest, CursorSystemNumbers) {
    const struct {
        int16_t id;
        int standard;
    } table[] = {{-1, kCursorArrow}, {-2, kCursorWait}, {-3, kCursorIBeam}, {-4, kCursorCross}, {-7, kCursorArrow}};
    // -7 is no known system number. It gets the arrow, but the cursor still reports the id it was
    // asked for.
    for (const auto& row : table) {
        QXCursor c(row.id, nullptr);
        EXPECT_EQ(c.id, row.id);
        EXPECT_EQ(c.res, nullptr);
        EXPECT_TRUE(isSystemCursor(c.handle));
        EXPECT_EQ(cursorNumber(c.handle), row.standard) << row.id;
    }
}

TEST_F(CursorTest, CursorMissingResourceFallsBackToArrow) {
    Cursor arrow = loadSystemCursor(kCursorArrow);
    {
        // With no resource to be found the id becomes -1, that of the arrow, and the handle is the
        // shared system one. The inner block makes the destructor run before the last check.
        QXCursor c(1900, nullptr);
        EXPECT_EQ(c.id, -1);
        EXPECT_EQ(c.res, nullptr);
        EXPECT_EQ(c.handle, arrow);
    }
    // Destroying it destroyed nothing: the arrow still works.
    EXPECT_EQ(cursorNumber(arrow), kCursorArrow);
}

TEST_F(CursorFileTest, CursorFromResource) {
    // On the heap, so that it can be deleted before the check of the file's resource count.
    auto* c = new QXCursor(1, file);
    EXPECT_EQ(c->id, 1);
    ASSERT_NE(c->res, nullptr);
    ASSERT_NE(c->handle, nullptr);
    EXPECT_FALSE(isSystemCursor(c->handle));
    EXPECT_EQ(cursorNumber(c->handle), 1);
    EXPECT_EQ(cursorHotSpot(c->handle), (Point{3, 4}));
    delete c;

    // Two bytes are too few for a cursor, so this one ends up like a missing resource, as the
    // arrow with id -1.
    QXCursor bad(2, file);
    EXPECT_EQ(bad.id, -1);
    EXPECT_EQ(bad.res, nullptr);
    EXPECT_EQ(cursorNumber(bad.handle), kCursorArrow);
    // The first cursor has released its resource and the failed one holds none, even though it
    // still exists here.
    EXPECT_EQ(file->resources.count, 0);
}

TEST_F(CursorTest, CursorDestroyedCursorLeavesEveryCanvas) {
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto* app = new QXApp(2, &screen, &black);
    auto* a = new QXWindow(QXRect{0, 0, 100, 100}, 0, 1);
    auto* b = new QXWindow(QXRect{200, 0, 300, 100}, 0, 1);
    auto* c = new QXCursor(-3, nullptr);
    a->canvas->setCursor(c);
    b->canvas->setCursor(c);
    // One of the windows is modal when the cursor goes. The canvas of the other one behind it must
    // be cleared as well.
    b->beginModal();
    // Both canvases point to the cursor without owning it, so its destructor has to clear those
    // pointers or they would dangle.
    delete c;
    EXPECT_EQ(a->canvas->cursor, nullptr);
    EXPECT_EQ(b->canvas->cursor, nullptr);
    delete b;
    delete a;
    delete app;
}

TEST_F(CursorTest, CursorCurrentEventPointAndChar) {
    Message m;
    m.message = kMsgKeyDown;
    // The character is the low byte alone: 0x1241 gives 0x41.
    m.wParam = 0x1241;
    m.lParam = pointLParam(20, -10);
    setCurrentEvent(m);
    // The message carries a point, but a key message has no position, so the result is (0, 0).
    EXPECT_EQ(currentEventPoint(), (QXPoint{0, 0}));
    EXPECT_EQ(currentEventChar(), 0x41);
    for (uint32_t msg : {kMsgMouseMove, kMsgLButtonDown, kMsgMButtonDblClk}) {
        m.message = msg;
        // The low word 0x0014 is 20, and the high word 0xFFF6 is -10 when read as a signed 16-bit
        // value. Read as unsigned, it would come out as 65526.
        m.lParam = static_cast<LParam>(0xFFF60014);
        setCurrentEvent(m);
        EXPECT_EQ(currentEventPoint(), (QXPoint{20, -10})) << msg;
    }
    // Also a mouse message with the same point, but one for the window frame. It is not taken as a
    // position.
    m.message = kMsgNcLButtonDown;
    setCurrentEvent(m);
    EXPECT_EQ(currentEventPoint(), (QXPoint{0, 0}));
    Message copy;
    getCurrentEvent(copy);
    EXPECT_EQ(copy.message, kMsgNcLButtonDown);
    EXPECT_EQ(copy.wParam, 0x1241u);
}

TEST_F(CursorTest, CursorFlushInputKeepsOtherMessagesAndEndsCapture) {
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto* app = new QXApp(2, &screen, &black);
    auto* w = new QXWindow(QXRect{0, 0, 100, 100}, 0, 1);
    w->show();
    w->setCapture();
    ASSERT_TRUE(mouseCaptured);
    Message m;
    // Paint messages repeat until painted: dispatch them.
    while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) dispatchMessage(m);
    // Input of four kinds around one message that is no input, so that flushInput has to pick and
    // cannot simply empty the queue.
    postMessage(w->hwnd, kMsgLButtonDown, 0, 0);
    postMessage(w->hwnd, kMsgUser, 0, 0);
    postMessage(w->hwnd, kMsgKeyDown, kVkA, 0);
    postMessage(w->hwnd, kMsgNcMouseMove, 0, 0);
    postMessage(w->hwnd, kMsgChar, 'a', 0);
    flushInput();
    EXPECT_FALSE(mouseCaptured);
    EXPECT_EQ(captureWindow(), nullptr);
    std::vector<uint32_t> left;
    while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
        // A paint message may still turn up here. It is handled and not counted, as it has nothing
        // to do with the flush.
        if (m.message == kMsgPaint) dispatchMessage(m);
        else left.push_back(m.message);
    }
    EXPECT_EQ(left, std::vector<uint32_t>{kMsgUser});
    delete w;
    delete app;
}

// Control as of the message being handled, not of the keyboard now: a
// letter typed with Control and released before the loop takes it still
// reads as typed with Control.
TEST_F(CursorTest, ControlIsReadAsOfTheCurrentEvent) {
    const QXRect screen{0, 0, 640, 480};
    const QXColor black(0, 0, 0, -1);
    auto* app = new QXApp(2, &screen, &black);
    auto* w = new QXWindow(QXRect{0, 0, 100, 100}, 0, 1);
    w->show();
    // The four injections are made before the loop reads anything, so the keyboard is already in
    // its final state when the first message is taken.
    hl::injectKey(kVkControl, true);
    hl::injectKeyPress('A');
    hl::injectKey(kVkControl, false);
    hl::injectKeyPress('A');
    std::vector<std::pair<uint32_t, bool>> seen;
    Message m;
    while (peekMessage(m, nullptr, 0, 0, kPeekRemove)) {
        // Has to come before isControlKeyDown(), which answers for the event set here.
        setCurrentEvent(m);
        if (m.message >= kMsgFirstKey && m.message <= kMsgLastKey) seen.emplace_back(m.message, isControlKeyDown());
        else if (m.message == kMsgPaint) dispatchMessage(m);
        // Puts the character message for a key press in the queue, so the loop meets it right
        // after the press.
        translateMessage(m);
    }
    EXPECT_FALSE(isKeyDown(kVkControl));
    // Control goes down, then A with its character, then A goes up, and these four read as held.
    // The release of Control itself already reads as not held, like the second A after it.
    const std::vector<std::pair<uint32_t, bool>> want = {
        {kMsgKeyDown, true}, {kMsgKeyDown, true}, {kMsgChar, true},  {kMsgKeyUp, true},
        {kMsgKeyUp, false},  {kMsgKeyDown, false}, {kMsgChar, false}, {kMsgKeyUp, false},
    };
    EXPECT_EQ(seen, want);
    // An empty message is no key event, so no Control state may be left over from the one before.
    setCurrentEvent(Message{});
    EXPECT_FALSE(isControlKeyDown());
    delete w;
    delete app;
}
