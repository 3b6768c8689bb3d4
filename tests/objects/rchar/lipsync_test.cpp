// Mouth tracks and lip sequences, against tracks from the project's writer.
#include "objects/rchar/lipsync.h"

#include <gtest/gtest.h>

#include "fixgen/aseq_writer.h"
#include "fixgen/lip_writer.h"
#include "framework/media/qxanim.h"

namespace {

using fixgen::lipTrack;
using fixgen::LipTrackOptions;

// Sequence 0 of the usual head data: entry 0 the still picture, entry k + 1
// cel k at its own offset, for six mouths.
std::vector<AnimEntry> usualSequence() {
    // The offsets differ from cel to cel, 10 + k across and 20 - k down, so a test can tell from
    // dx and dy which entry was copied.
    std::vector<AnimEntry> s{{0, 0, 0, 0}};
    for (int16_t k = 0; k < 6; ++k) s.push_back({int16_t(10 + k), int16_t(20 - k), k, 0});
    s.push_back({0, 0, kAnimEnd, 0});
    return s;
}

TEST(LipTrack, ReadsTheMouthsOfAllButTheLastEntry) {
    // Six entries give five mouths; the closing 0 is not a frame.
    const fixgen::Bytes t = lipTrack({3, 1, 4, 1, 5, 0});
    EXPECT_EQ(lipsync::readTrack(t.data(), t.size()), (std::vector<int16_t>{3, 1, 4, 1, 5}));
}

TEST(LipTrack, KeepsInsideTheBytes) {
    struct Case {
        const char* what;
        fixgen::Bytes bytes;
        std::vector<int16_t> mouths;
    };
    LipTrackOptions big, zero, negative, cut;
    // Claims far more entries than there are bytes. The reader goes by the three that are present
    // and still leaves out the last, giving {2, 3}.
    big.count = 30000;
    zero.count = 0;
    negative.count = -7;
    // 6 bytes of header, two entries of 6 and 4 stray bytes make 22. The second whole entry then
    // counts as the last one, so only mouth 5 is left.
    cut.cutTo = 6 + 6 * 2 + 4;  // two whole entries and part of a third
    const std::vector<Case> cases = {
        {"count past the end", lipTrack({2, 3, 4}, big), {2, 3}},
        {"count 0", lipTrack({2, 3}, zero), {}},
        {"negative count", lipTrack({2, 3}, negative), {}},
        {"count 1", lipTrack({2}), {}},
        {"cut inside an entry", lipTrack({5, 4, 3, 2}, cut), {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lipsync::readTrack(c.bytes.data(), c.bytes.size()), c.mouths);
    }
    // Resources of 0 to 7 bytes hold no whole entry.
    const fixgen::Bytes full = lipTrack({1, 2, 3});
    // The 6 byte header leaves at most one byte here, which is too little for an entry.
    for (size_t n = 0; n < 8; ++n) {
        fixgen::Bytes shortOne(full.begin(), full.begin() + long(n));
        EXPECT_TRUE(lipsync::readTrack(shortOne.data(), shortOne.size()).empty()) << n;
    }
    // A null pointer gives no mouths even when the size claims 12 bytes.
    EXPECT_TRUE(lipsync::readTrack(nullptr, 12).empty());
}

TEST(LipTrack, ReadingLeavesTheBytesAlone) {
    const fixgen::Bytes t = lipTrack({1, -2, 3, 0});
    const fixgen::Bytes copy = t;
    // Reading twice must give the same mouths, which would fail if the reader changed the data in
    // place.
    EXPECT_EQ(lipsync::readTrack(t.data(), t.size()), lipsync::readTrack(t.data(), t.size()));
    EXPECT_EQ(t, copy);
}

TEST(LipSequence, MouthValuesPickTheirPictures) {
    const auto s0 = usualSequence();
    struct Case {
        int16_t mouth;
        int16_t cel;
    };
    // -1 names entry 0; values without a picture entry count as 0.
    const Case cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 0}, {-1, 0}, {-2, 0}, {-32768, 0}, {32767, 0}};
    // Mouth m looks at entry m + 1: 5 finds entry 6 with cel 5, while 6 finds the end entry and
    // falls back to 0. The extreme values check that m + 1 neither wraps in 16 bits nor reaches
    // outside the sequence.
    for (const Case& c : cases)
        EXPECT_EQ(lipsync::celsForMouths(s0.data(), {c.mouth}), std::vector<int16_t>{c.cel}) << c.mouth;
}

TEST(LipSequence, BuildsPicturesThenPauseRestLoopEnd) {
    const auto s0 = usualSequence();
    const auto built = lipsync::buildEntries(s0.data(), {2, 0, 5});
    // Three pictures plus the closing pause, rest picture, loop and end.
    ASSERT_EQ(built.size(), 7u);
    for (int i = 0; i < 3; ++i) {
        // Cel c is copied from entry c + 1, so cels 2, 0 and 5 come from entries 3, 1 and 6.
        const AnimEntry& want = s0[size_t(std::vector<int>{3, 1, 6}[size_t(i)])];
        EXPECT_EQ(built[size_t(i)].cel, want.cel);
        EXPECT_EQ(built[size_t(i)].dx, want.dx);
        EXPECT_EQ(built[size_t(i)].dy, want.dy);
        EXPECT_EQ(built[size_t(i)].param, 0);
    }
    EXPECT_EQ(built[3].cel, kAnimPause);
    EXPECT_EQ(built[4].cel, 0);
    // The rest picture takes its offset from entry 1, not from the still picture in entry 0.
    EXPECT_EQ(built[4].dx, s0[1].dx);
    EXPECT_EQ(built[4].dy, s0[1].dy);
    EXPECT_EQ(built[5].cel, kAnimLoop);
    EXPECT_EQ(built[6].cel, kAnimEnd);
}

TEST(LipSequence, CelsBeyondSequenceZeroCopyEntryOne) {
    // Entry 2 shows cel 9, whose entry 10 does not exist.
    std::vector<AnimEntry> s0{{0, 0, 0, 0}, {4, 5, 0, 0}, {7, 7, 9, 0}, {0, 0, kAnimEnd, 0}};
    // Mouth 1 picks entry 2, which names cel 9. The copy would have to come from entry 10, so
    // entry 1 with offset (4, 5) stands in.
    const auto built = lipsync::buildEntries(s0.data(), lipsync::celsForMouths(s0.data(), {1}));
    ASSERT_EQ(built.size(), 5u);
    EXPECT_EQ(built[0].cel, 0);
    EXPECT_EQ(built[0].dx, 4);
    EXPECT_EQ(built[0].dy, 5);
}

TEST(LipSequence, CommandsInSequenceZeroAreNoPictures) {
    std::vector<AnimEntry> s0{{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, kAnimPause, 0}, {2, 2, 1, 0}, {0, 0, kAnimEnd, 0}};
    EXPECT_FALSE(lipsync::hasPictureEntry(s0.data(), 2));
    EXPECT_TRUE(lipsync::hasPictureEntry(s0.data(), 3));
    EXPECT_FALSE(lipsync::hasPictureEntry(s0.data(), 4));
    // Mouth 1 meets the pause in entry 2 and counts as 0; mouth 2 finds cel 1 in entry 3.
    EXPECT_EQ(lipsync::celsForMouths(s0.data(), {1, 2}), (std::vector<int16_t>{0, 1}));
}

TEST(LipSequence, NoPictureEntryOneBuildsNothing) {
    std::vector<AnimEntry> onlyOne{{0, 0, 0, 0}, {0, 0, kAnimEnd, 0}};
    // Entry 2 is a picture, but that does not help: entry 1 has to be one, because the rest
    // picture and the fallback use it.
    std::vector<AnimEntry> commandFirst{{0, 0, 0, 0}, {0, 0, kAnimPause, 0}, {0, 0, 1, 0}, {0, 0, kAnimEnd, 0}};
    EXPECT_TRUE(lipsync::buildEntries(onlyOne.data(), {0}).empty());
    EXPECT_TRUE(lipsync::buildEntries(commandFirst.data(), {0}).empty());
    EXPECT_TRUE(lipsync::defaultEntries(onlyOne.data()).empty());
}

TEST(LipSequence, DefaultShowsEntryOneThenRests) {
    const auto s0 = usualSequence();
    const auto built = lipsync::defaultEntries(s0.data());
    // One picture, then the same four closing entries as in a built sequence.
    ASSERT_EQ(built.size(), 5u);
    EXPECT_EQ(built[0].cel, s0[1].cel);
    EXPECT_EQ(built[0].dx, s0[1].dx);
    EXPECT_EQ(built[1].cel, kAnimPause);
}

// An animation of the usual head data, six cels.
struct HeadAnimation {
    // Held as a member so that the data lives as long as the animation made from it; the
    // destructor deletes the animation before this goes.
    fixgen::Bytes bytes;
    QXAnimation* anim = nullptr;
    explicit HeadAnimation(std::vector<AnimEntry> s0 = usualSequence(), int sequences = 1) {
        fixgen::AseqSpec layout;
        fixgen::AseqSequence seq;
        // Written by field name, as the entry here is ordered dx, dy, cel, param.
        for (const AnimEntry& e : s0) seq.entries.push_back({e.dx, e.dy, e.cel, e.param});
        for (int i = 0; i < sequences; ++i) layout.sequences.push_back(seq);
        for (int c = 0; c < 6; ++c) layout.cels.push_back(fixgen::cel(1, 1, {1, uint8_t(c + 1)}));
        bytes = fixgen::aseq(layout);
        anim = new QXAnimation(bytes.data(), bytes.size(), 0, 0, nullptr);
    }
    ~HeadAnimation() { delete anim; }
};

TEST(LipSequence, AddedAtItsOwnIndexAndSelected) {
    // With one and with three sequences, to show that the new index is the old count and not a
    // fixed 1.
    for (int sequences : {1, 3}) {
        HeadAnimation head(usualSequence(), sequences);
        const fixgen::Bytes t = lipTrack({4, 4, 0});
        const int32_t index = lipsync::addLipSequence(head.anim, t.data(), t.size());
        EXPECT_EQ(index, sequences);
        EXPECT_EQ(head.anim->sequenceIndex, index);
        EXPECT_EQ(head.anim->sequences[index][0].cel, 4);
        // Two mouths come from the three entries, so the pause stands at position 2.
        EXPECT_EQ(head.anim->sequences[index][2].cel, kAnimPause);
    }
}

TEST(LipSequence, RefusedHeadKeepsSequenceZero) {
    HeadAnimation head({{0, 0, 0, 0}, {0, 0, kAnimEnd, 0}});
    const fixgen::Bytes t = lipTrack({1, 0});
    EXPECT_EQ(lipsync::addLipSequence(head.anim, t.data(), t.size()), -1);
    // A refusal must leave both the count and the selected sequence as they were, so the head goes
    // on with sequence 0.
    EXPECT_EQ(head.anim->sequenceCount, 1);
    EXPECT_EQ(head.anim->sequenceIndex, 0);
    EXPECT_EQ(lipsync::addLipSequence(nullptr, t.data(), t.size()), -1);
    EXPECT_EQ(lipsync::addDefaultLipSequence(head.anim), -1);
}

TEST(LipSequence, AnEmptyTrackDrivesNoFrameWhileNoTrackShowsEntryOne) {
    HeadAnimation head;
    // An empty track is not refused: it adds a sequence that begins with the pause, so no mouth
    // picture is shown for it.
    EXPECT_EQ(lipsync::addLipSequence(head.anim, nullptr, 0), 1);
    EXPECT_EQ(head.anim->sequences[1][0].cel, kAnimPause);
    EXPECT_EQ(lipsync::addDefaultLipSequence(head.anim), 2);
    EXPECT_EQ(head.anim->sequences[2][0].cel, 0);
    EXPECT_EQ(head.anim->sequences[2][1].cel, kAnimPause);
}

TEST(LipWriter, MouthsFollowLoudness) {
    const std::vector<double> loud{0.0, 0.01, 0.5, 1.0, 0.25};
    const auto m = fixgen::mouthsFromLoudness(loud, 6);
    // One entry more than there are loudness values: the closing 0, which readTrack leaves out
    // again.
    ASSERT_EQ(m.size(), loud.size() + 1);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 0);
    // Full loudness gives the highest of six mouths, numbered 0 to 5.
    EXPECT_EQ(m[3], 5);
    EXPECT_GT(m[2], m[4]);
    EXPECT_EQ(m.back(), 0);
    fixgen::Bytes samples(1000, 128);
    // Swings 100 to either side of the middle value 128, about 0.78 of full scale, which is why
    // the limit below is 0.7.
    for (size_t i = 500; i < 1000; ++i) samples[i] = i % 2 ? 228 : 28;
    const auto frames = fixgen::loudnessFrames(samples, 1000, 111);
    // 1000 samples at 111 to a frame fill nine frames and leave one sample over for a tenth. Frame
    // 6 begins at sample 666, well inside the loud half.
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_DOUBLE_EQ(frames[0], 0.0);
    EXPECT_GT(frames[6], 0.7);
}

}  // namespace
