// Animation sequence editing (copy on growth, shared in-place edits,
// refusals) and stamping into the window background.
#include <gtest/gtest.h>

#include "framework/media/animplay_fixture.h"
#include "framework/media/qxbackground.h"

namespace animtest {
namespace {

// Edits animations while they are stopped or part way through, then checks the entry list, the
// indices and what the next steps show. Entries start out in a data block that copies of an
// animation share, and a sequence gets storage of its own once it has to grow. An edit must
// therefore keep the play position on the right entry and must not reach copies that have separate
// storage. The stamping tests build on the same fixture and paint cels into the window background,
// where the saved areas are put back in reverse order.
class AnimEditTest : public AnimFixture {
protected:
    // Lists the cel or command of each entry in the current sequence. The loop includes endIndex,
    // so the end entry is the last value, and anything stored after it is left out.
    static std::vector<int16_t> cels(QXAnimation* a) {
        std::vector<int16_t> out;
        for (int32_t i = 0; i <= a->endIndex; ++i) out.push_back(a->entries[i].cel);
        return out;
    }
};

TEST_F(AnimEditTest, AddedEmptySequenceStopsAndHidesAtTheFirstStep) {
    QXAnimation* a = make({pic(0), pic(1), kLoop, kEnd});
    a->addSequence(nullptr);
    EXPECT_EQ(a->sequenceCount, 2);
    EXPECT_EQ(a->ownedSequences[1], 1);
    EXPECT_EQ(a->sequenceIndex, 0);
    EXPECT_TRUE(a->isModified());
    a->setSequence(1, 0);
    // In these step strings the number is the cel shown, s marks a stopped animation and - a
    // hidden one. Cel 0 is still the current picture here, because the empty sequence has none of
    // its own.
    EXPECT_EQ(playSteps(a, 1), "0s-");
}

TEST_F(AnimEditTest, AddedSequenceIsCopiedUpToItsEndEntry) {
    QXAnimation* a = make({pic(0), kEnd});
    // The entry after the end entry must not be copied, so the new sequence has three entries.
    AnimEntry given[] = {{1, 2, 1, 0}, {0, 0, 2, 0}, {0, 0, kAnimEnd, 0}, {9, 9, 3, 0}};
    a->addSequence(given);
    given[0].cel = 3;  // the caller's array is not kept
    a->setSequence(1, 0);
    EXPECT_EQ(cels(a), (std::vector<int16_t>{1, 2, kAnimEnd}));
    EXPECT_EQ(playSteps(a, 3), "1 2 2s-");
    // A picture naming no cel is refused.
    const AnimEntry bad[] = {{0, 0, 4, 0}, {0, 0, kAnimEnd, 0}};
    a->addSequence(bad);
    EXPECT_EQ(a->sequenceCount, 2);
}

TEST_F(AnimEditTest, InsertingAtTheCurrentEntryRunsTheSameEntryNext) {
    QXAnimation* a = make({pic(0), pic(1), pic(2), kEnd});
    EXPECT_EQ(playSteps(a, 1), "0");
    ASSERT_EQ(a->entryIndex, 1);
    a->insertEntryFields(3, 0, 0, 0, 1);
    // The insertion at index 1 pushes the entry about to run to index 2, and entryIndex follows
    // it. Otherwise the new picture 3 would run next instead of picture 1.
    EXPECT_EQ(a->entryIndex, 2);
    EXPECT_EQ(a->endIndex, 4);
    EXPECT_EQ(cels(a), (std::vector<int16_t>{0, 3, 1, 2, kAnimEnd}));
    EXPECT_EQ(playSteps(a, 3), "1 2 2s-");
    // Inserting at the end index goes just before the end entry.
    a->insertEntryFields(3, 0, 0, 0, a->endIndex);
    EXPECT_EQ(cels(a), (std::vector<int16_t>{0, 3, 1, 2, 3, kAnimEnd}));
}

TEST_F(AnimEditTest, InPlaceEditsAreSharedWithCopiesWhileGrowthCopiesTheSequence) {
    QXAnimation* a = make({pic(0), pic(1), pic(2), kEnd});
    auto* copy = new QXAnimation(*a);
    // Replacing an entry needs no extra room, so it is written into the shared block and the copy
    // sees it too.
    a->setEntryFields(3, 0, 0, 0, 1);
    EXPECT_EQ(copy->entries[1].cel, 3) << "the data block is shared";
    // An extra entry does not fit the shared block, so a moves to storage of its own and the copy
    // keeps its three pictures.
    a->insertEntryFields(2, 0, 0, 0, 0);
    EXPECT_EQ(a->ownedSequences[0], 1);
    EXPECT_EQ(copy->ownedSequences[0], 0);
    EXPECT_EQ(cels(a), (std::vector<int16_t>{2, 0, 3, 2, kAnimEnd}));
    EXPECT_EQ(cels(copy), (std::vector<int16_t>{0, 3, 2, kAnimEnd}));
    // After the growth the edits stay apart; a copy of the grower owns its own block.
    a->setEntryFields(0, 0, 0, 0, 2);
    EXPECT_EQ(copy->entries[1].cel, 3);
    auto* second = new QXAnimation(*a);
    EXPECT_EQ(second->ownedSequences[0], 1);
    EXPECT_NE(second->entries, a->entries);
    EXPECT_EQ(cels(second), cels(a));
    // Deleting the original must not take the second copy's entries with it, which it would if
    // both pointed to the same owned storage.
    delete a;
    EXPECT_EQ(cels(second), (std::vector<int16_t>{2, 0, 0, 2, kAnimEnd}));
    delete second;
    delete copy;
}

TEST_F(AnimEditTest, RemovingEntries) {
    QXAnimation* a = make({pic(0), pic(1), pic(2), pic(3), kEnd});
    // The end entry and indices outside the sequence are ignored, and a refused removal does not
    // mark the animation as modified.
    a->removeEntry(a->endIndex);  // the end entry stays
    a->removeEntry(7);
    a->removeEntry(-2);
    EXPECT_EQ(cels(a), (std::vector<int16_t>{0, 1, 2, 3, kAnimEnd}));
    EXPECT_FALSE(a->isModified());

    EXPECT_EQ(playSteps(a, 2), "0 1");
    ASSERT_EQ(a->entryIndex, 2);
    a->removeEntry(2);  // the entry about to run: the animation moves on to the next first
    EXPECT_EQ(cels(a), (std::vector<int16_t>{0, 1, 3, kAnimEnd}));
    EXPECT_EQ(shown(a), 3);
    EXPECT_EQ(a->entryIndex, 2);
    EXPECT_EQ(a->shownIndex, 2);
    EXPECT_EQ(a->endIndex, 3);
    // Entry, shown and end positions each drop by one, so the animation still stands on picture 3,
    // now at index 1.
    a->removeEntry(0);  // before the current one: indices move down
    EXPECT_EQ(cels(a), (std::vector<int16_t>{1, 3, kAnimEnd}));
    EXPECT_EQ(a->entryIndex, 1);
    EXPECT_EQ(a->shownIndex, 1);
    EXPECT_EQ(playSteps(a, 2), "3 3s-");
}

// The frame number counts pictures from 1, so 2 puts the sound before the second picture. A number
// past the last picture puts it before the end entry. 0 and negative numbers other than -1 change
// nothing.
TEST_F(AnimEditTest, FrameSoundsGoBeforeTheNamedPicture) {
    const struct {
        int32_t frame;
        std::vector<int16_t> want;
    } cases[] = {
        {2, {0, kAnimFrameSound, 1, kAnimEnd}},
        {5, {0, 1, kAnimFrameSound, kAnimEnd}},
        {1, {kAnimFrameSound, 0, 1, kAnimEnd}},
        {0, {0, 1, kAnimEnd}},
        {-5, {0, 1, kAnimEnd}},
    };
    for (const auto& c : cases) {
        QXAnimation* a = make({pic(0), pic(1), kEnd});
        a->insertFrameSound(12, c.frame);
        EXPECT_EQ(cels(a), c.want) << "frame " << c.frame;
        if (c.frame > 0) {
            // Finds the inserted entry: at frame - 1 for the existing pictures, or at index 2,
            // after both pictures, when frame is 5.
            const AnimEntry* e = a->entryAt(c.frame == 5 ? 2 : c.frame - 1);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->param, 12);
        }
        delete a;
    }
    // -1: before the current frame.
    QXAnimation* a = make({pic(0), pic(1), pic(2), kEnd});
    // After two steps pictures 0 and 1 have run, so the sound belongs before picture 2, which is
    // next.
    playSteps(a, 2);
    a->insertFrameSound(7, -1);
    EXPECT_EQ(cels(a), (std::vector<int16_t>{0, 1, kAnimFrameSound, 2, kAnimEnd}));
}

TEST_F(AnimEditTest, EditsNeverMakePicturesOfMissingCelsOrOverwriteTheEnd) {
    QXAnimation* a = make({pic(0), pic(1), kEnd});
    // Both ways of writing an entry must refuse a picture number from 4 up, including the largest
    // 16-bit value.
    for (int16_t cel : {int16_t(4), int16_t(5), int16_t(1000), int16_t(32767)}) {
        a->setEntryFields(cel, 0, 0, 0, 0);
        a->insertEntryFields(cel, 0, 0, 0, 0);
    }
    a->setEntryFields(2, 0, 0, 0, a->endIndex);  // the end entry
    EXPECT_EQ(cels(a), (std::vector<int16_t>{0, 1, kAnimEnd}));
    EXPECT_FALSE(a->isModified());
    // Commands and cels in range are taken.
    a->setEntryFields(kAnimPause, 0, 0, 0, 0);
    a->insertEntryFields(3, 0, 0, 0, 0);
    EXPECT_EQ(cels(a), (std::vector<int16_t>{3, kAnimPause, 1, kAnimEnd}));
    // entryAt answers inside the sequence only.
    EXPECT_EQ(a->entryAt(-1), nullptr);
    EXPECT_EQ(a->entryAt(a->endIndex + 1), nullptr);
    EXPECT_EQ(a->entryAt(a->endIndex)->cel, kAnimEnd);
    // A picture entry written from outside with a bad cel is not shown.
    a->entries[0].cel = 9;
    a->seekEntry(0, 1);
    EXPECT_EQ(shown(a), 0);
}

TEST_F(AnimEditTest, RemovingSequences) {
    QXAnimation* a = makeMany({{pic(0), kEnd}, {pic(1), kEnd}, {pic(2), kEnd}});
    // The temporary vector lives only until the end of this statement, which is enough because
    // addSequence copies the entries.
    a->addSequence(std::vector<AnimEntry>{{0, 0, 3, 0}, {0, 0, kAnimEnd, 0}}.data());
    a->setSequence(1, 0);
    a->removeSequence(5);
    EXPECT_EQ(a->sequenceCount, 4);
    // Removing the current sequence moves the later ones down. Index 1 stays selected but now
    // holds the sequence showing cel 2.
    a->removeSequence(1);
    EXPECT_EQ(a->sequenceCount, 3);
    EXPECT_EQ(a->sequenceIndex, 1);
    EXPECT_EQ(a->entries[0].cel, 2);
    a->removeSequence(-1);  // the current one
    EXPECT_EQ(a->entries[0].cel, 3);
    a->removeSequence(1);  // the last, owned: the new last is selected
    EXPECT_EQ(a->sequenceCount, 1);
    EXPECT_EQ(a->entries[0].cel, 0);
    a->removeSequence(0);  // never the only one
    EXPECT_EQ(a->sequenceCount, 1);
    EXPECT_EQ(playSteps(a, 1), "0");
}

// ---- stamping ----------------------------------------------------------------------

class AnimStampTest : public AnimEditTest {
protected:
    // Reads one byte per pixel and steps by rowBytes, which can be wider than the picture. Only
    // valid once a test has set a background on the window.
    uint8_t backgroundAt(int32_t x, int32_t y) {
        auto* bg = static_cast<AOBackground*>(window->background);
        return bg->picture->pixels[size_t(y) * size_t(bg->picture->rowBytes) + size_t(x)];
    }
    // With registration switched off, (x, y) is the cel's top-left corner, so the tests can work
    // out the covered pixels directly.
    QXAnimation* at(int32_t x, int32_t y, int16_t cel) {
        QXAnimation* a = make({pic(cel), kEnd});
        a->useRegistration = 0;
        a->place(x, y);
        a->play();
        return a;
    }
};

TEST_F(AnimStampTest, WithoutABackgroundStampingOnlyHidesAndStops) {
    QXAnimation* a = at(4, 4, 1);
    passAt(0);
    a->play();
    fillOffscreen(0);
    a->stamp();
    EXPECT_EQ(a->state, kAnimStopped);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(a->isStamped());
    EXPECT_EQ(a->dirtyState, kTrinketClean);
    // Nothing was stamped, so unstamp must neither show the animation again nor change its state.
    a->unstamp();
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->state, kAnimStopped);
}

// The two pictures overlap at x and y 3 to 4. Each stamp saves the background it covers, and each
// unstamp puts back the latest saved area, whichever animation calls it.
TEST_F(AnimStampTest, StampsPaintTheBackgroundAndNestWhoeverMadeThem) {
    window->setBackground(patternBackground());
    QXAnimation* a = at(2, 2, 1);  // 3 x 3 of colour 11 at (2, 2)
    QXAnimation* b = at(3, 3, 2);  // 4 x 3 of colour 12 at (3, 3)
    passAt(0);
    a->stamp();
    EXPECT_TRUE(a->isStamped());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->state, kAnimStopped);
    EXPECT_EQ(backgroundAt(2, 2), 11);
    EXPECT_EQ(backgroundAt(4, 4), 11);
    passAt(10);
    EXPECT_EQ(pixel(2, 2), 11) << "the window shows the stamped background";
    b->stamp();
    EXPECT_EQ(backgroundAt(3, 3), 12);
    EXPECT_EQ(backgroundAt(2, 2), 11);

    a->unstamp();  // puts back the area saved for b: a's picture is under it
    EXPECT_FALSE(a->isStamped());
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->state, kAnimHalted);
    EXPECT_EQ(backgroundAt(3, 3), 11);
    // Only b covered (6, 5), so the original pattern must be back there, while (3, 3) shows a's
    // colour again.
    EXPECT_EQ(backgroundAt(6, 5), patternAt(6, 5));
    EXPECT_EQ(backgroundAt(2, 2), 11);
    b->unstamp();  // the area saved for a
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(backgroundAt(x, y), patternAt(x, y)) << x << "," << y;
    // Unstamping leaves the animation visible but halted, so it takes an explicit resume to run
    // again.
    a->resume();
    EXPECT_EQ(a->state, kAnimRunning);
}

}  // namespace
}  // namespace animtest
