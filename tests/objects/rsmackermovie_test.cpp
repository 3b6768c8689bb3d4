// RSmackerMovie: frames on the movie's own schedule into the off-screen
// canvas, changed rectangles to the screen, the end, palettes and the scene
// brought back, and what a movie that cannot be opened does.
#include "objects/rsmackermovie.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/media/qxbackground.h"
#include "framework/media/qxtrinket.h"
#include "movie_fixture.h"

using namespace movietest;
using objtest::EventCount;

namespace {

// A trinket that paints its rectangle in one colour and counts its ticks.
class Patch : public QXTrinket {
public:
    // The rectangle is set before markDirty, so the patch is marked for drawing with its own
    // bounds and not the base class's.
    Patch(const QXRect& r, uint8_t c) : QXTrinket(gameWindow, 2), colour(c) {
        rect = r;
        markDirty();
    }
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {}
    void draw() override {
        // The patch writes colour indices straight into the off-screen canvas with no clipping, so
        // its rectangle must lie inside the canvas. Right and bottom are exclusive, and rows are
        // rowBytes apart, which need not equal the width.
        QXMemCanvas* c = window->offscreen;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) c->pixels[size_t(y) * size_t(c->rowBytes) + size_t(x)] = colour;
    }
    void tick() override { ++ticks; }
    uint8_t colour;
    int ticks = 0;
};

class MovieObjectTest : public MovieFixture {
protected:
    // The caller owns the returned movie and deletes it. The object is made with new and not by
    // the script factory, so its class is set by hand here.
    RSmackerMovie* open(const std::string& name, int32_t usePalette = 0) {
        auto* m = new RSmackerMovie(name.c_str(), 0, 0, 0, usePalette);
        QXScriptableObject::setClass(m, "RSmackerMovie");
        return m;
    }
};

// Plays the same four frames with turns of 1 ms and of 50 ms and notes when each colour first
// reaches the canvas. Both runs must give the same times, because the frame period of 100 ms
// decides them and not the length of a turn.
TEST_F(MovieObjectTest, FramesShowOnTheMovieClockWhateverTheLoopStep) {
    saveMovie("m.smk", {16, 16, 100, 0}, solidFrames(16, 16, 4));
    std::vector<uint32_t> expected;
    for (uint32_t step : {1u, 50u}) {
        platform::headless::setTurnStep(step);
        RSmackerMovie* m = open("m.smk");
        ASSERT_TRUE(m->isOpen());
        const uint32_t start = milliseconds();
        m->start();
        std::map<uint8_t, uint32_t> seen;
        // The bound of 1000 turns keeps a movie that never ends from hanging the test.
        for (int i = 0; i < 1000 && m->playing; ++i) {
            // The clock is read before the turn, so the first frame counts as shown at 0 for
            // either step and not one turn late.
            const uint32_t before = milliseconds();
            turn();
            const uint8_t v = pixel(0, 0);
            // Just the first sighting counts. A frame stays on the canvas for many turns, and
            // later ones must not overwrite its time.
            if (!seen.count(v)) seen[v] = before - start;
        }
        std::vector<uint32_t> times;
        // A colour that was never seen becomes 9999, so a skipped frame fails the comparison
        // instead of passing as time 0.
        for (uint8_t k = 1; k <= 4; ++k) times.push_back(seen.count(k) ? seen[k] : 9999);
        // The 1 ms run supplies the reference for the 50 ms run. The absolute times are checked
        // once, after the loop.
        if (expected.empty()) expected = times;
        EXPECT_EQ(times, expected) << "step " << step;
        delete m;
    }
    EXPECT_EQ(expected, (std::vector<uint32_t>{0, 100, 200, 300}));
}

TEST_F(MovieObjectTest, DecodesThePixelsWrittenAndCopiesOnlyTheChangedSquare) {
    const uint32_t w = 64, h = 48;
    std::vector<SmkFrame> frames(3);
    frames[0].pixels.resize(w * h);
    // The values run from 20 to 69, so neither the 240 of the changed square nor the 3 scribbled
    // on the screen can be mistaken for picture data.
    for (size_t i = 0; i < frames[0].pixels.size(); ++i) frames[0].pixels[i] = uint8_t(20 + (i * 7) % 50);
    frames[1].pixels = frames[0].pixels;
    // The second frame differs from the first in one 16 x 16 square alone: columns 32 to 47, rows
    // 16 to 31.
    for (uint32_t y = 16; y < 32; ++y)
        for (uint32_t x = 32; x < 48; ++x) frames[1].pixels[y * w + x] = 240;
    // The third frame repeats the second, so moving on to it alters no pixel.
    frames[2].pixels = frames[1].pixels;
    saveMovie("sq.smk", {w, h, 100, 0}, frames);
    RSmackerMovie* m = open("sq.smk");
    m->start();
    turn();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(pixel(int32_t(x), int32_t(y)), frames[0].pixels[y * w + x]);
    EXPECT_EQ(screenPixel(5, 5), frames[0].pixels[5 * w + 5]);
    // Scribble on the screen: only the changed square is copied over it.
    platform::ScreenBuffer s = platform::screenBuffer();
    // Rows on the screen are pitch bytes apart, and just the 64 x 48 area of the movie is
    // overwritten. The canvas keeps its picture, so a copy of the whole frame would wipe out the
    // 3s.
    for (uint32_t y = 0; y < h; ++y) std::memset(s.pixels + y * size_t(s.pitch), 3, w);
    // Checked before the end hands the screen back to the window.
    ASSERT_TRUE(turnsUntil([&] { return m->movie->currentFrame == 2; }, 30));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool inSquare = x >= 32 && x < 48 && y >= 16 && y < 32;
            // A 3 inside the square means that the change was not copied; a picture value outside
            // it means that too much was.
            ASSERT_EQ(screenPixel(int32_t(x), int32_t(y)), inSquare ? 240 : 3) << x << "," << y;
        }
    delete m;
}

TEST_F(MovieObjectTest, EndsAtTheLastFrameAndAStartAfterShowsItAgain) {
    saveMovie("e.smk", {16, 16, 100, 0}, solidFrames(16, 16, 3));
    RSmackerMovie* m = open("e.smk");
    EventCount finished(m, "finished");
    m->start();
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 1; }, 100));
    EXPECT_EQ(m->playing, 0);
    EXPECT_EQ(pixel(0, 0), 3);
    // Frames count from 0, so the last of three is 2, and the movie stays on it after its end.
    EXPECT_EQ(m->movie->currentFrame, 2u);
    // The canvas already holds 3 from the first run. Filling it with 99 makes sure that the 3 read
    // below was drawn by the second start.
    std::memset(gameWindow->offscreen->pixels, 99, size_t(gameWindow->offscreen->rowBytes) * kH);
    m->start();
    turn();
    EXPECT_EQ(pixel(0, 0), 3);  // that frame again, then the end
    EXPECT_EQ(finished.count, 2);
    EXPECT_EQ(m->playing, 0);
    delete m;
}

TEST_F(MovieObjectTest, StopWhileNotPlayingFiresNothingAndDeletingAPlayingMovieRunsNoHandler) {
    saveMovie("s.smk", {16, 16, 100, 0}, solidFrames(16, 16, 5));
    RSmackerMovie* m = open("s.smk");
    EventCount finished(m, "finished");
    // Nothing has started yet, so this stop has no playing to end and must not fire the event.
    m->stop();
    EXPECT_EQ(finished.count, 0);
    m->start();
    turns(3);
    m->stop();
    // Stopping a movie that plays counts as its end and fires once; the repeated stop below finds
    // it already stopped.
    EXPECT_EQ(finished.count, 1);
    m->stop();
    EXPECT_EQ(finished.count, 1);
    m->start();  // goes on with the next frame
    turns(2);
    EXPECT_TRUE(m->playing);
    // The movie is still playing here. Its handler would raise the count to 2 if deletion went
    // through the normal end.
    delete m;
    EXPECT_EQ(finished.count, 1);
    // The window's own update task is back on the list.
    bool listed = false;
    // The result is gathered with "or", so tasks visited after the update task do not reset it.
    app->tasks.forEach([&](QXTask* t) { listed = listed || t == gameWindow->updateTask; });
    EXPECT_TRUE(listed);
}

TEST_F(MovieObjectTest, NoTrinketTicksWhileItPlaysAndThePositionChangesNothing) {
    auto* patch = new Patch(QXRect{40, 30, 50, 40}, 77);
    turns(2);
    saveMovie("t.smk", {16, 16, 100, 0}, solidFrames(16, 16, 4));
    // The position 30, 20 is given to show that it has no effect: the picture is looked for at 0,
    // 0 below.
    auto* m = new RSmackerMovie("t.smk", 30, 20, 0, 0);
    const int before = patch->ticks;
    m->start();
    for (int i = 0; i < 100 && m->playing; ++i) {
        turn();
        // The turn that ends the movie may already let trinkets tick again, so the count is
        // compared just while the movie still plays.
        if (m->playing) {
            EXPECT_EQ(patch->ticks, before);
        }
    }
    EXPECT_FALSE(m->playing);
    EXPECT_EQ(pixel(0, 0), 4);  // at the corner whatever x and y say
    EXPECT_EQ(pixel(15, 15), 4);
    EXPECT_NE(pixel(30, 20), 4);
    turns(2);
    // Ticking resumes after the end, which also shows that the patch was able to tick at all.
    EXPECT_GT(patch->ticks, before);
    delete m;
    delete patch;
}

// In these cases bit 0 selects 16-bit components, bit 1 puts blue first, and bit 2 adds a fourth
// component, which bit 3 moves to the front. Bit 3 without bit 2 changes nothing: type 8 reads
// like type 0. Bytes of 0xEE mark the extra component and must not reach the result. An 8-bit
// value fills both halves, so 0x11 becomes 0x1111.
TEST_F(MovieObjectTest, PaletteConversionFollowsTheTypeBits) {
    // Entry 1 of each layout holds red 0x11/0x1122, green 0x33/0x3344, blue 0x55/0x5566.
    struct Case {
        uint32_t type;
        std::vector<uint8_t> entry1;  // bytes of entry 1
        QXColor want;
    };
    // Low byte first: 0x1122 is stored as 22 11.
    auto w16 = [](uint16_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Case cases[] = {
        {0, {0x11, 0x33, 0x55}, QXColor(0x1111, 0x3333, 0x5555)},
        {2, {0x55, 0x33, 0x11}, QXColor(0x1111, 0x3333, 0x5555)},
        {4, {0x11, 0x33, 0x55, 0xEE}, QXColor(0x1111, 0x3333, 0x5555)},
        {12, {0xEE, 0x11, 0x33, 0x55}, QXColor(0x1111, 0x3333, 0x5555)},
        {8, {0x11, 0x33, 0x55}, QXColor(0x1111, 0x3333, 0x5555)},
        {14, {0xEE, 0x55, 0x33, 0x11}, QXColor(0x1111, 0x3333, 0x5555)},
        {1, cat({w16(0x1122), w16(0x3344), w16(0x5566)}), QXColor(0x1122, 0x3344, 0x5566)},
        {3, cat({w16(0x5566), w16(0x3344), w16(0x1122)}), QXColor(0x1122, 0x3344, 0x5566)},
        {5, cat({w16(0x1122), w16(0x3344), w16(0x5566), w16(0xEEEE)}), QXColor(0x1122, 0x3344, 0x5566)},
        {13, cat({w16(0xEEEE), w16(0x1122), w16(0x3344), w16(0x5566)}), QXColor(0x1122, 0x3344, 0x5566)},
        {15, cat({w16(0xEEEE), w16(0x5566), w16(0x3344), w16(0x1122)}), QXColor(0x1122, 0x3344, 0x5566)},
    };
    for (const Case& c : cases) {
        // 2048 bytes are enough for 256 entries of the widest layout, four components of two
        // bytes.
        std::vector<uint8_t> raw(2048, 0);
        // Entry 1 begins one entry length into the data, so the length of its bytes is also its
        // offset: 3 for type 0, 8 for type 5. Entry 0 stays zero and must come out black.
        std::copy(c.entry1.begin(), c.entry1.end(), raw.begin() + long(c.entry1.size()));
        QXColor out[kPaletteSize];
        RSmackerMovie::convertPalette(raw.data(), c.type, out);
        EXPECT_EQ(out[1], c.want) << "type " << c.type;
        EXPECT_EQ(out[0], QXColor(0, 0, 0, -1)) << "type " << c.type;
    }
}

TEST_F(MovieObjectTest, ColourRemapOnlyWithUsePaletteAndAPaletteChange) {
    const struct {
        int32_t usePalette;
        std::set<uint32_t> palettes;
        // Colours are remapped once for each frame that brings a palette, and just when usePalette
        // is set: frames 0 and 2 give 2 remaps, while either condition alone gives none.
        int remaps;
    } cases[] = {{0, {0, 2}, 0}, {1, {}, 0}, {1, {0, 2}, 2}};
    for (const auto& c : cases) {
        auto* fake = new FakeMovie(4, c.palettes);
        useFake(fake);
        RSmackerMovie* m = open("fake.smk", c.usePalette);
        m->start();
        ASSERT_TRUE(turnsUntil([&] { return !m->playing; }, 20));
        // The counters are read before the delete, because the fake is closed together with the
        // movie that uses it.
        EXPECT_EQ(fake->remaps, c.remaps) << c.usePalette << " " << c.palettes.size();
        EXPECT_EQ(fake->doneFrames, 4);
        delete m;
    }
}

TEST_F(MovieObjectTest, AFrameThatIsNeverDueShowsNothing) {
    auto* fake = new FakeMovie(3, {});
    // With no frame ever due, the movie must wait: it neither decodes a frame nor treats the wait
    // as its end.
    fake->neverDue = true;
    useFake(fake);
    RSmackerMovie* m = open("fake.smk");
    m->start();
    turns(20);
    EXPECT_EQ(fake->doneFrames, 0);
    EXPECT_TRUE(m->playing);
    delete m;
    EXPECT_EQ(FakeMovie::alive, nullptr);  // closed with the movie
}

TEST_F(MovieObjectTest, RestoreSceneBringsBackTheScenePaletteAndPicture) {
    for (int32_t restore : {1, 0}) {
        auto* bg = new AOBackground(kW, kH);
        std::memset(bg->picture->pixels, 12, size_t(bg->picture->rowBytes) * kH);
        gameWindow->setBackground(bg);
        QXColor scene[kPaletteSize];
        // Entry 100 of the scene gets red 100 and green 0x40, values that neither movie palette
        // below contains.
        for (int i = 0; i < kPaletteSize; ++i) scene[i] = QXColor(uint16_t(i << 8), 0x4000, 0x2000, -1);
        gameWindow->setPalette(scene);
        turns(2);
        std::vector<SmkFrame> frames = solidFrames(16, 16, 2);
        // The two frames are pure red and then pure green, with 63 as full strength. Without
        // restoring, entry 100 therefore ends with red 0 and green 0xFF, the palette of the last
        // frame.
        frames[0].palette = fixgen::smkUniformPalette(63, 0, 0);
        frames[1].palette = fixgen::smkUniformPalette(0, 63, 0);
        saveMovie("p.smk", {16, 16, 100, 0}, frames);
        RSmackerMovie* m = open("p.smk", 1);
        m->restoreScene = restore;
        m->start();
        ASSERT_TRUE(turnsUntil([&] { return !m->playing; }, 20));
        turns(2);
        QXColor now[kPaletteSize];
        gameWindow->offscreen->getPalette(now);
        if (restore) {
            EXPECT_EQ(QXColor::toByte(now[100].red), 100);
            EXPECT_EQ(QXColor::toByte(now[100].green), 0x40);
        } else {
            EXPECT_EQ(QXColor::toByte(now[100].red), 0);
            EXPECT_EQ(QXColor::toByte(now[100].green), 0xFF);
        }
        EXPECT_EQ(pixel(0, 0), 12);  // the scene's picture is back either way
        EXPECT_EQ(pixel(40, 40), 12);
        delete m;
    }
}

TEST_F(MovieObjectTest, AMissingFileIsReportedAndItsStartFinishesAtOnce) {
    RSmackerMovie* m = open("Movies\\none.smk");
    EXPECT_FALSE(m->isOpen());
    EXPECT_TRUE(boxShown("none.smk"));
    EventCount finished(m, "finished");
    // No turn runs between this start and the check, so the event must fire inside the call
    // itself. A script waiting for "finished" then goes on even without a movie.
    m->start();
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(m->playing, 0);
    delete m;
}

TEST_F(MovieObjectTest, ALargerMovieIsClippedToTheCanvas) {
    const uint32_t w = 128, h = 96;
    std::vector<SmkFrame> frames(1);
    frames[0].pixels.resize(w * h);
    for (size_t i = 0; i < frames[0].pixels.size(); ++i) frames[0].pixels[i] = uint8_t(i % 200 + 1);
    saveMovie("big.smk", {w, h, 100, 0}, frames);
    RSmackerMovie* m = open("big.smk");
    m->start();
    turn();
    // The source index uses the movie's width of 128 and not the canvas width. Rows must be cut at
    // the right edge; if they wrapped, the second row would already differ.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(pixel(x, y), frames[0].pixels[size_t(y) * w + size_t(x)]);
    delete m;
}

TEST_F(MovieObjectTest, ScriptClassReadsItsWords) {
    saveMovie("w.smk", {16, 16, 100, 0}, solidFrames(16, 16, 2));
    // The words follow the constructor's order: file, x, y, a fourth value, and usePalette last.
    auto* m = static_cast<RSmackerMovie*>(make("mv", "RSmackerMovie", {"w.smk", "7", "9", "0", "1"}));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isOpen());
    EXPECT_EQ(m->x, 7);
    EXPECT_EQ(m->y, 9);
    EXPECT_EQ(m->usePalette, 1);
    EXPECT_NE(m->savedPalette, nullptr);
    EventCount finished(m, "finished");
    call(m, "start");
    ASSERT_TRUE(turnsUntil([&] { return finished.count == 1; }, 30));
    // Release closes the movie and drops its task, but the script object itself lives on and still
    // answers calls.
    call(m, "release");
    EXPECT_FALSE(m->isOpen());
    EXPECT_EQ(m->task, nullptr);
    call(m, "start");  // released: finished at once, nothing plays
    EXPECT_EQ(finished.count, 2);
}

}  // namespace
