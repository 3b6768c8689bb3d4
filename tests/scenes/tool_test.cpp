// Tools: the count drawn as shadows and a number, the count operations, the
// rectangle, and the drag of toolkit tools and treasures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/rsound.h"
#include "scenes/toolkit_fixture.h"

namespace scenetest {
namespace {

// Has to differ from 0, the colour in which the digits are looked for, and from kEdge, or the
// pixel checks would take bare ground for a drawing.
constexpr uint8_t kPaper = 100;   // what lies under the tools
constexpr uint8_t kEdge = fixgen::kArtDarkGrey;  // the outline of every tool card
constexpr int32_t kW0 = fixgen::kToolArtW, kH0 = fixgen::kToolArtH;

class ToolTest : public ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        toolkitFile(true);
        paper();
    }
    void TearDown() override {
        // The tools draw in the game window, so they have to be gone before the fixture takes its
        // surroundings down.
        tools.clear();
        ToolkitFixture::TearDown();
    }
    static void paper() {
        QXMemCanvas* c = gameWindow->offscreen;
        std::memset(c->pixels, kPaper, size_t(c->rowBytes) * size_t(c->bmHeight));
    }
    // The vector owns the tool. Since it holds pointers, later tools do not move earlier ones, and
    // the result stays valid until tools.clear().
    Tool* tool(int32_t id = 0, int32_t sound = 0, int32_t treasure = 0, int32_t x = 100, int32_t y = 100) {
        tools.push_back(std::make_unique<Tool>(fixgen::toolArtPicture(id), id, x, y, 10, sound, treasure));
        return tools.back().get();
    }
    std::vector<std::unique_ptr<Tool>> tools;
};

TEST_F(ToolTest, CountsDrawAsShadowsAndARightAlignedNumber) {
    struct Case {
        int32_t count;
        int32_t shadows;
        const char* number;
    };
    // One shadow for each piece beyond the first, at most three: 2 gives one, 4 and 12 both give
    // three. A single piece shows no number.
    const Case cases[] = {{1, 0, ""}, {2, 1, "2"}, {3, 2, "3"}, {4, 3, "4"}, {9, 3, "9"}, {12, 3, "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        paper();
        Tool* t = tool(0);
        t->setCount(c.count);
        turn();
        // Label offset of tool 0 is (4, 0): the rectangle is the picture's
        // widened by 4 + 9 to the right and 9 downward.
        EXPECT_EQ(t->rect.right, 100 + kW0 + 13);
        EXPECT_EQ(t->rect.bottom, 100 + kH0 + 9);
        for (int32_t k = 1; k <= 3; ++k) {
            // The bottom left corner of shadow k, below the picture.
            const bool drawn = pixel(100 + 3 * k, 100 + 3 * k + kH0 - 1) == kEdge;
            EXPECT_EQ(drawn, k <= c.shadows) << "shadow " << k;
        }
        // The rectangle always has room for three shadows, and the number moves in by 3 pixels for
        // each one missing. A count of 2 has one shadow, so the inset is 3 * (3 - 1) = 6.
        const int32_t inset = 3 * (3 - c.shadows);
        const int32_t right = t->rect.right - inset, baseline = t->rect.bottom - inset;
        // Each digit takes 6 pixels including its spacing, and the last spacing is not counted:
        // "12" is 2 * 6 - 1 = 11 wide.
        const int32_t width = int32_t(std::strlen(c.number)) * 6 - (*c.number ? 1 : 0);
        if (*c.number) {
            // The digits end one pixel of spacing before the right edge.
            EXPECT_TRUE(hasColour(right - width - 1, baseline - 7, right, baseline, 0));
            EXPECT_FALSE(hasColour(right, baseline - 8, right + 4, baseline + 1, 0));
            EXPECT_FALSE(hasColour(100, baseline - 7, right - width - 1, baseline, 0));
        } else {
            EXPECT_FALSE(hasColour(100, 100, t->rect.right, t->rect.bottom, 0));
        }
        // The next case puts its tool in the same place, where this one would be drawn as well.
        tools.clear();
    }
}

TEST_F(ToolTest, TheRectangleIsWidenedByTheLabelOffsetPlusNine) {
    struct Case {
        int32_t id, dx, dy;
    };
    for (const Case& c : {Case{0, 4, 0}, Case{7, 8, 0}, Case{12, 0, 2}, Case{16, 0, 0}, Case{18, 2, 0},
                          Case{19, 10, 0}, Case{20, 6, 0}, Case{21, 8, 0}}) {
        Tool* t = tool(c.id, 0, 0, 30, 40);
        // For tool 7 with offset (8, 0) the right edge is 30 + kW0 + 8 + 9 and the bottom edge 40
        // + kH0 + 0 + 9.
        EXPECT_EQ(t->rect, (QXRect{30, 40, 30 + kW0 + c.dx + 9, 40 + kH0 + c.dy + 9})) << c.id;
        EXPECT_EQ(t->getZ(), 10);
        EXPECT_EQ(t->picture->getZ(), 11);
        EXPECT_EQ(t->touchy, 0);
        EXPECT_EQ(t->count, 1);
    }
}

TEST_F(ToolTest, CountOperationsShowAndHideThePicture) {
    Tool* t = tool(3);
    EXPECT_TRUE(t->picture->isVisible());
    // A negative count is held at 0, and takeOne at 0 stays there too, so the count never drops
    // below the point where the picture is hidden.
    t->setCount(-3);
    EXPECT_EQ(t->count, 0);
    EXPECT_FALSE(t->picture->isVisible());
    t->takeOne();
    EXPECT_EQ(t->count, 0);
    EXPECT_FALSE(t->picture->isVisible());
    t->add(2);
    EXPECT_EQ(t->count, 2);
    EXPECT_TRUE(t->picture->isVisible());
    t->takeOne();
    t->takeOne();
    EXPECT_EQ(t->count, 0);
    EXPECT_FALSE(t->picture->isVisible());
    // Show leaves a picture of count 0 hidden; hide takes both.
    t->show();
    EXPECT_TRUE(t->isVisible());
    EXPECT_FALSE(t->picture->isVisible());
    t->setCount(5);
    t->hide();
    EXPECT_FALSE(t->isVisible());
    EXPECT_FALSE(t->picture->isVisible());
    t->show();
    EXPECT_TRUE(t->picture->isVisible());
}

TEST_F(ToolTest, PositionAndDepthMoveToolAndPictureTogether) {
    Tool* t = tool(5);
    t->moveTo(200, 150);
    EXPECT_EQ(t->x(), 200);
    EXPECT_EQ(t->picture->x(), 200);
    EXPECT_EQ(t->picture->y(), 150);
    int32_t dx = 7, dy = -5;
    t->moveBy(dx, dy);
    EXPECT_EQ(t->pictureBounds().left, 207);
    EXPECT_EQ(t->pictureBounds().top, 145);
    EXPECT_EQ(t->y(), 145);
    t->setZ(40);
    EXPECT_EQ(t->getZ(), 40);
    // The picture keeps its place one above the tool after a change of depth, as it had when it
    // was made.
    EXPECT_EQ(t->picture->getZ(), 41);
}

struct LinkLog {
    std::vector<std::string> calls;
    Tool* tool = nullptr;
    // The depth is noted at the moment of the call, which shows whether the picture was raised
    // before the start link and lowered before the drop link.
    void start() { calls.push_back("start z" + std::to_string(tool->picture->getZ())); }
    void step() { calls.push_back("step " + std::to_string(tool->x())); }
    void drop() { calls.push_back("drop z" + std::to_string(tool->picture->getZ())); }
};

TEST_F(ToolTest, APickUpStopsOnFrameOneRaisesThePictureSoundsAndCallsTheLinksInOrder) {
    Tool* t = tool(1, 10427);
    LinkLog log;
    log.tool = t;
    const QXLinkToObj<LinkLog> start(&log, &LinkLog::start), step(&log, &LinkLog::step), drop(&log, &LinkLog::drop);
    t->setDragStartLink(&start);
    t->setDragLink(&step);
    t->setDropLink(&drop);
    // The picture animates in its slot until it is picked up.
    EXPECT_TRUE(turnsUntil([&] { return t->picture->currentCel == t->picture->celAt(1); }, 100));
    EXPECT_EQ(t->pickupSound, nullptr);
    // The pointer goes from (105, 105) to (145, 125), which is 40 to the right, so the picture's
    // left edge ends at 100 + 40 = 140.
    drag(105, 105, 145, 125);
    // The start link already sees the picture raised to 32767 and the drop link sees it back at
    // 11. The four steps all read 100 because a toolkit tool does not move with its picture.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"start z32767", "step 100", "step 100", "step 100", "step 100",
                                                   "drop z11"}));
    EXPECT_NE(t->picture->state, kAnimRunning);
    EXPECT_EQ(t->picture->currentCel, t->picture->celAt(0));
    // A toolkit tool stays in place; its picture went where it was dropped.
    EXPECT_EQ(t->x(), 100);
    EXPECT_EQ(t->pictureBounds().left, 140);
    EXPECT_EQ(t->getZ(), 10);
    ASSERT_NE(t->pickupSound, nullptr);
    RSound* first = t->pickupSound;
    turns(10);
    EXPECT_EQ(t->picture->currentCel, t->picture->celAt(0)) << "stays stopped after the drop";
    EXPECT_NE(t->picture->state, kAnimRunning);
    // The second drag has to begin where the first one left the picture, not at the tool's own
    // place.
    drag(145, 125, 150, 130, 1);
    EXPECT_EQ(t->pickupSound, first) << "the pickup sound is made once";
}

TEST_F(ToolTest, ADraggedTreasureFollowsOneStepBehindWithoutItsNumber) {
    // The last argument, 1, makes this a treasure, which unlike a toolkit tool moves along when it
    // is dragged.
    Tool* t = tool(2, 0, 1);
    t->setCount(3);
    turn();
    // A count of 3 has two shadows, so the number sits 3 * (3 - 2) = 3 pixels in from the edges.
    const int32_t right = t->rect.right - 3, baseline = t->rect.bottom - 3;
    EXPECT_TRUE(hasColour(right - 6, baseline - 7, right, baseline, 0));
    press(105, 105);
    EXPECT_EQ(t->getZ(), kDraggedTreasureZ);
    EXPECT_EQ(t->picture->getZ(), kDraggedToolPictureZ);
    dragTo(115, 105);
    EXPECT_EQ(t->x(), 100) << "moved to the picture before the picture's step";
    EXPECT_EQ(t->picture->x(), 110);
    dragTo(125, 105);
    // The tool takes the place the picture had before this step: the picture goes from 100 to 110
    // to 120, the tool from 100 to 100 to 110.
    EXPECT_EQ(t->x(), 110);
    // Wipes what was drawn before the drag, since the old number would otherwise still be found by
    // the colour check below.
    paper();
    gameWindow->invalidate(QXRect{0, 0, 640, 480});
    t->markDirty();
    turn();
    // Two shadows travel behind the picture, the number does not show.
    EXPECT_EQ(pixel(110 + 3, 100 + 3 + kH0 - 1), kEdge);
    EXPECT_EQ(pixel(110 + 6, 100 + 6 + kH0 - 1), kEdge);
    EXPECT_FALSE(hasColour(100, 100, 200, 160, 0));
    release(125, 105);
    EXPECT_EQ(t->dragging, 0);
    EXPECT_EQ(t->getZ(), 10);
    EXPECT_EQ(t->picture->getZ(), 11);
}

TEST_F(ToolTest, APickupSoundOfZeroPlaysAndRequestsNothing) {
    Tool* t = tool(4, 0);
    drag(105, 105, 120, 120);
    EXPECT_EQ(t->pickupSound, nullptr);
    // No alert came up either, so a sound number of 0 is not looked up as if it were a resource.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ToolTest, TheCountFontIsBitmapFont302MadeOnce) {
    tool(0);
    QXFont* f = Tool::countFont();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kindTag(), QXNFNTFont::classTag);
    // Two digits of 6 pixels each, with the spacing after the last one included. The width worked
    // out in the count test leaves that pixel off.
    EXPECT_EQ(f->textWidth("12"), 12);
    tool(1);
    // The font is shared by all tools: a further tool gets the same object and does not make its
    // own.
    EXPECT_EQ(Tool::countFont(), f);
}

}  // namespace
}  // namespace scenetest
