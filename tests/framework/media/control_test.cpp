// Native controls: Tab order, colours, fonts, geometry, text and the
// notifications the window procedure forwards, with a small test control.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/app_fixture.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxcontrol.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "framework/media/qxwindow.h"

namespace {

using namespace platform;

// One message as it reached the test control's own window procedure.
struct Seen {
    uint32_t message;
    WParam wParam;
};
// Where testControlWndProc records. It is a global because a window procedure has no other way to
// the fixture, and while it is null nothing is recorded.
std::vector<Seen>* gSeen = nullptr;

// The procedure that stood before QXNControlProc was put in front of it. It sees just what that
// one passes on, so a message that was sent but is not recorded here was swallowed.
LResult testControlWndProc(Window w, uint32_t m, WParam wp, LParam lp) {
    if (gSeen) gSeen->push_back({m, wp});
    return defWindowProc(w, m, wp, lp);
}

// A control over a plain child window of its own class.
class TestControl : public QXNControl {
public:
    TestControl(QXWindow* owner, const QXRect& r, int32_t tab)
        : QXNControl(owner, &r, tab, nullptr, nullptr, nullptr) {
        WindowClass wc;
        // The class stays registered after the first control, so later ones find it and do not
        // register it again.
        if (!getClassInfo("QXTestControl", wc)) {
            wc.name = "QXTestControl";
            wc.proc = &testControlWndProc;
            registerClass(wc);
        }
        hwnd = createWindow(0, "QXTestControl", "", kStyleChild | kStyleVisible, r.left, r.top, r.width(),
                            r.height(), owner->hwnd, nullptr, nullptr);
        // The object is stored before the procedure is replaced, so that QXNControlProc can find
        // it from its first message on.
        setWindowUserData(hwnd, reinterpret_cast<std::intptr_t>(this));
        // The replaced procedure is kept, because previousProc() has to name it for the messages
        // that are passed on.
        previous_ = setWindowProc(hwnd, &QXNControlProc);
    }
    ~TestControl() override {
        // The window may be gone already, for instance destroyed along with its parent, so it is
        // destroyed here only if it still exists.
        if (isWindow(hwnd)) destroyWindow(hwnd);
    }
    WindowProc previousProc() override { return previous_; }
    // Keeps the raw pair of values, so that tests can check just what the window forwarded.
    void notify(intptr_t a, intptr_t b) override { notes.push_back({a, b}); }

    std::vector<std::pair<intptr_t, intptr_t>> notes;

private:
    WindowProc previous_ = nullptr;
};

class ControlTest : public qxtest::AppFixture {
protected:
    void SetUp() override {
        qxtest::AppFixture::SetUp();
        // Set before the window and its controls exist, so their first messages are recorded too.
        gSeen = &seen;
        window = std::make_unique<QXWindow>(QXRect{0, 0, 200, 100}, 0, 1);
        window->show();
    }
    void TearDown() override {
        // The window goes while gSeen still points to the live list, because destroying windows
        // sends further messages. It also has to go before the application fixture is taken down.
        window.reset();
        gSeen = nullptr;
        qxtest::AppFixture::TearDown();
    }
    // Sends the character straight to the control. The call returns when it has been handled, so
    // the focus can be checked at once.
    void tab(TestControl* c) { sendMessage(c->hwnd, kMsgChar, '\t', 0); }

    std::vector<Seen> seen;
    std::unique_ptr<QXWindow> window;
};

bool sawTab(const std::vector<Seen>& s) {
    for (const Seen& x : s)
        if (x.message == kMsgChar && x.wParam == '\t') return true;
    return false;
}

TEST_F(ControlTest, TabMovesTheFocusToTheNextStopAndWraps) {
    auto* c1 = new TestControl(window.get(), QXRect{0, 0, 10, 10}, kTabStop);
    auto* c2 = new TestControl(window.get(), QXRect{20, 0, 30, 10}, kTabSkip);
    auto* c3 = new TestControl(window.get(), QXRect{40, 0, 50, 10}, kTabStop);
    // Constructing a control with an owner enters it in the window's list. The test keeps no
    // ownership.
    EXPECT_EQ(window->controls.count, 3);
    c1->focus();
    ASSERT_TRUE(c1->hasFocus());
    tab(c1);
    EXPECT_TRUE(c3->hasFocus()) << "a control with tabMode 0 is skipped";
    // c3 is the last stop, so the search goes on from the start of the list and finds c1.
    tab(c3);
    EXPECT_TRUE(c1->hasFocus()) << "the walk wraps";
    // With c3 disabled and c2 skipped no other stop is left, and the search has to end at c1
    // instead of going round for ever.
    c3->enable(0);
    tab(c1);
    EXPECT_TRUE(c1->hasFocus()) << "the only usable stop keeps the focus";
    // Covers the three Tabs sent above, the last of which moved nothing.
    EXPECT_FALSE(sawTab(seen)) << "Tab is swallowed";
    (void)c2;
    window.reset();  // deletes its controls
}

TEST_F(ControlTest, ControlThatReceivesTabSeesIt) {
    auto* c = new TestControl(window.get(), QXRect{0, 0, 10, 10}, kTabReceive);
    // Gives the focus somewhere to go. If it stays on the first control, that is due to the mode
    // and not to the lack of another stop.
    new TestControl(window.get(), QXRect{20, 0, 30, 10}, kTabStop);
    c->focus();
    tab(c);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_TRUE(sawTab(seen));
}

TEST_F(ControlTest, ColoursFontsAndGeometry) {
    QXColor pal[kPaletteSize];
    // Entry i has i as its red byte, so entry 12 is 0x0C00 in the check below.
    for (int i = 0; i < kPaletteSize; ++i) pal[i] = QXColor(uint16_t(i << 8), 0x6400, 0x3200);
    window->canvas->setPalette(pal);
    window->canvas->textColor = QXColor(0x1200, 0x3400, 0x5600, -1);
    auto* c = new TestControl(window.get(), QXRect{5, 5, 25, 15}, kTabStop);
    // Two colours given by index: 12 names a palette entry, and -2 as the text colour takes over
    // the text colour of the window's canvas. Both are stored resolved, with index -1.
    QXColor twelve(0, 0, 0, 12), fromCanvas(0, 0, 0, -2);
    c->setColors(&fromCanvas, &twelve);
    EXPECT_EQ(c->textColor, QXColor(0x1200, 0x3400, 0x5600, -1));
    EXPECT_EQ(c->backColor, QXColor(0x0C00, 0x6400, 0x3200, -1)) << "entry 12 of the window canvas's palette";
    platform::DrawContext dc = platform::gfx::DrawContext::forSurface(nullptr);
    // The control's colour request goes to the window, which sets the text colour in the context
    // and answers with the control's own brush for the background.
    gfx::Brush* brush = reinterpret_cast<gfx::Brush*>(
        sendMessage(window->hwnd, kMsgCtlColorEdit, reinterpret_cast<WParam>(dc), reinterpret_cast<LParam>(c->hwnd)));
    ASSERT_EQ(brush, c->brush);
    EXPECT_EQ(brush->color, gfx::rgb(12, 0x64, 0x32));
    EXPECT_EQ(dc->textColor, gfx::rgb(0x12, 0x34, 0x56));
    gfx::deleteContext(dc);

    QXNFNTFont bitmap(nullptr);
    c->setFont(&bitmap);
    EXPECT_EQ(c->font, nullptr) << "bitmap fonts are ignored";
    QXSysFont sys;
    c->setFont(&sys);
    EXPECT_EQ(c->font, &sys);

    // Moving keeps the size of 20 x 10, and the native window has to follow the stored rectangle.
    c->moveTo(50, 60);
    EXPECT_EQ(*c->rect(), (QXRect{50, 60, 70, 70}));
    EXPECT_EQ(windowRectInParent(c->hwnd), (Rect{50, 60, 70, 70}));
    c->moveBy(-10, 5);
    EXPECT_EQ(*c->rect(), (QXRect{40, 65, 60, 75}));
    // Changes width and height and keeps the top left corner at (40, 65).
    c->setSize(4, 3);
    EXPECT_EQ(*c->rect(), (QXRect{40, 65, 44, 68}));
    QXRect empty = QXRect::emptyRect;
    c->setRect(&empty);
    // An empty rectangle has no place to move from. Moved, it would no longer equal emptyRect.
    c->moveTo(7, 7);
    EXPECT_EQ(*c->rect(), QXRect::emptyRect) << "an empty rectangle is not moved";
    QXPoint p{0, 0};
    EXPECT_FALSE(c->containsPoint(&p));
}

TEST_F(ControlTest, TextIsAnOwnedCopy) {
    auto* a = new TestControl(window.get(), QXRect{0, 0, 10, 10}, kTabStop);
    auto* b = new TestControl(window.get(), QXRect{20, 0, 30, 10}, kTabStop);
    // Longer than text() returns: the result is cut to 255 characters.
    a->setText(std::string(300, 'x').c_str());
    const std::string t = a->text();
    EXPECT_EQ(t.size(), 255u);
    delete b;  // destroying a control leaves earlier texts alone
    EXPECT_EQ(t, std::string(255, 'x'));
    b = nullptr;
    a->setText("ok");
    EXPECT_EQ(a->text(), "ok");
}

TEST_F(ControlTest, WindowProcedureForwardsNotifications) {
    auto* c = new TestControl(window.get(), QXRect{10, 10, 30, 20}, kTabStop);
    // The high word holds the notification code 5 and the low word the id 7. The control gets its
    // window handle and the undivided value.
    sendMessage(window->hwnd, kMsgCommand, 0x00050007, reinterpret_cast<LParam>(c->hwnd));
    ASSERT_EQ(c->notes.size(), 1u);
    EXPECT_EQ(c->notes[0], (std::pair<intptr_t, intptr_t>{reinterpret_cast<intptr_t>(c->hwnd), 0x00050007}));
    // For this message the key is passed in both values, with no handle.
    sendMessage(window->hwnd, kMsgVKeyToCharItem, 0x0D, reinterpret_cast<LParam>(c->hwnd));
    EXPECT_EQ(c->notes.back(), (std::pair<intptr_t, intptr_t>{0x0D, 0x0D}));
    // The message comes with a point, not with a control's handle. The window has to find the
    // control itself, and (15, 12) lies within {10,10,30,20}.
    sendMessage(window->hwnd, kMsgParentNotify, kMsgLButtonDown, pointLParam(15, 12));
    EXPECT_EQ(c->notes.back(), (std::pair<intptr_t, intptr_t>{kControlPressA, kControlPressB | kMsgLButtonDown}));
    const size_t before = c->notes.size();
    sendMessage(window->hwnd, kMsgParentNotify, kMsgLButtonDown, pointLParam(50, 50));
    EXPECT_EQ(c->notes.size(), before) << "a press outside every control";
    // Scroll messages are passed on like commands, the handle first and then the value.
    sendMessage(window->hwnd, kMsgHScroll, 3, reinterpret_cast<LParam>(c->hwnd));
    EXPECT_EQ(c->notes.back(), (std::pair<intptr_t, intptr_t>{reinterpret_cast<intptr_t>(c->hwnd), 3}));
}

}  // namespace
