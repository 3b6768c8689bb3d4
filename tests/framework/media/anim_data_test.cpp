// Animation data: layout, byte orders, validation of malformed blocks, the
// first cel of one-sequence data and colour tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixgen/aseq_writer.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxanimdata.h"

namespace {

using fixgen::Bytes;

// A 3x2 cel: row 0 literal {5, 6} then skip 1; row 1 run of 3 of colour 0.
Bytes smallCel() { return fixgen::cel(3, 2, {0x02, 5, 6, 0x00, 0x01, 0xFF, 0x00, 0x03}); }
// A 2x1 cel of kind 0.
Bytes tinyCel() { return fixgen::cel(2, 1, {0x02, 9, 8}, 0); }

// Builds the valid block that the tests start from, in either byte order. Sequence a has two
// pictures and an end entry. Sequence b mixes commands with a picture and carries one entry after
// its end entry, so the written entry count (5) is larger than the part that can be reached (4).
fixgen::AseqSpec twoSequenceSpec(bool big) {
    fixgen::AseqSpec s;
    s.bigEndian = big;
    s.frameRate = 12;
    s.cels = {smallCel(), tinyCel()};
    fixgen::AseqSequence a = fixgen::pictureSequence(2, 3, -4);
    a.registration = fixgen::regRecord(-5, 300, 7);
    fixgen::AseqSequence b;
    b.entries = {{1, 1, kAnimPause, 0}, {2, 2, 1, 0}, {0, 0, kAnimLoop, 0}, {0, 0, kAnimEnd, 0}, {9, 9, 1, 0}};
    s.sequences = {a, b};
    return s;
}

// Result of one parse. The layout and the sequence pointers refer into the parsed block, so the
// block must outlive this and must not be resized meanwhile.
struct Parsed {
    AnimLayout layout;
    std::vector<AnimEntry*> sequences;
    bool ok = false;
    std::string error;
};

// Takes the block by non-const reference because parsing converts big-endian data in place.
// parseAnimData is not told how many pointers fit in the array, so a test whose block parses with
// more than eight sequences must enlarge it.
Parsed parse(Bytes& block) {
    Parsed p;
    p.sequences.resize(8);
    p.ok = parseAnimData(block.data(), block.size(), p.layout, p.sequences.data(), &p.error);
    return p;
}

TEST(AnimDataTest, LittleEndianParsesInPlaceWithoutChangingAByte) {
    Bytes block = fixgen::aseq(twoSequenceSpec(false));
    const Bytes before = block;
    Parsed p = parse(block);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(block, before);
    EXPECT_EQ(p.layout.sequenceCount, 2);
    EXPECT_EQ(p.layout.celCount, 2);
    EXPECT_EQ(p.layout.frameRate, 12);
    EXPECT_EQ(p.layout.regX, -5);
    EXPECT_EQ(p.layout.regY, 300);
    EXPECT_EQ(p.layout.regZ, 7);
    // The first entries start at byte 28: a 10-byte header, two 8-byte tables and a 2-byte entry
    // count.
    EXPECT_EQ(p.sequences[0], reinterpret_cast<AnimEntry*>(block.data() + 10 + 8 + 8 + 2));
    EXPECT_EQ(p.sequences[0][1].dx, 3);
    EXPECT_EQ(p.sequences[0][1].dy, -4);
    EXPECT_EQ(p.sequences[1][1].cel, 1);
    // From byte 28 come three 8-byte entries (24), the second entry count (2) and five entries
    // (40), which puts the cels at byte 94. The entry after b's end entry takes up space like the
    // others.
    EXPECT_EQ(p.layout.celArea, block.data() + 10 + 8 + 8 + 2 + 24 + 2 + 40);
    EXPECT_EQ(celWidthOf(p.layout.celAt(0)), 3);
    EXPECT_EQ(celHeightOf(p.layout.celAt(1)), 1);
    // Cels are packed without padding, so the second starts right where the first ends.
    EXPECT_EQ(p.layout.celAt(1), p.layout.celArea + smallCel().size());
}

TEST(AnimDataTest, BigEndianTwinConvertsToTheLittleEndianBlockOnce) {
    Bytes little = fixgen::aseq(twoSequenceSpec(false));
    Bytes big = fixgen::aseq(twoSequenceSpec(true));
    ASSERT_NE(big, little);
    Parsed pl = parse(little);
    Parsed pb = parse(big);
    ASSERT_TRUE(pb.ok) << pb.error;
    // After conversion the block is the little-endian one, flag included.
    EXPECT_EQ(big, little);
    // Byte 5 is the byte order flag. Clearing it is what keeps a second parse from swapping the
    // data back.
    EXPECT_EQ(big[5], 0);
    EXPECT_EQ(pb.layout.regX, pl.layout.regX);
    EXPECT_EQ(pb.layout.regY, pl.layout.regY);
    EXPECT_EQ(pb.layout.frameRate, pl.layout.frameRate);
    // A second parse sees native data and changes nothing.
    const Bytes once = big;
    ASSERT_TRUE(parse(big).ok);
    EXPECT_EQ(big, once);
}

// Two cel table entries point at the same cel. Converting once per table entry would swap its
// header twice and leave it big-endian, so the result is compared with the block written as
// little-endian.
TEST(AnimDataTest, BigEndianCelSharedByTwoOffsetsIsConvertedOnce) {
    fixgen::AseqSpec s;
    s.bigEndian = true;
    s.cels = {smallCel()};
    s.celOffsets = {0, 0};
    s.sequences = {fixgen::pictureSequence(2)};
    Bytes big = fixgen::aseq(s);
    s.bigEndian = false;
    Bytes little = fixgen::aseq(s);
    ASSERT_TRUE(parse(big).ok);
    EXPECT_EQ(big, little);
}

// The record holds the low eight bits of x and y in bytes 0 and 1, and z in byte 3. Byte 2 gives x
// its low nibble and y its high one: three upper magnitude bits and a sign bit. In 10 20 43 05, x
// is 0x310 and y is 0x420. A set sign with magnitude 0 means 2048, so the range is -2047 to 2048.
// The rate is a signed byte: 0x90 reads as -112.
TEST(AnimDataTest, RegistrationRateAndCoordinateDecoding) {
    struct Case {
        std::array<uint8_t, 4> record;
        uint8_t rateByte;
        int32_t x, y, z, rate;
    };
    const Case cases[] = {
        {{0x01, 0x00, 0x08, 0xC8}, 8, -1, 0, 200, 8},
        {{0x00, 0x00, 0x08, 0x00}, 0x90, 2048, 0, 0, -112},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 1, -2047, -2047, 255, 1},
        {{0x00, 0x00, 0x80, 0x00}, 0, 0, 2048, 0, 1},  // a rate of 0 is made usable
        {{0x10, 0x20, 0x43, 0x05}, 30, 0x310, 0x420, 5, 30},
    };
    for (const Case& c : cases) {
        fixgen::AseqSpec s;
        s.cels = {tinyCel()};
        s.sequences = {fixgen::pictureSequence(1)};
        s.sequences[0].registration = c.record;
        s.frameRate = int8_t(c.rateByte);
        Bytes block = fixgen::aseq(s);
        Parsed p = parse(block);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.layout.regX, c.x) << int(c.record[0]);
        EXPECT_EQ(p.layout.regY, c.y) << int(c.record[1]);
        EXPECT_EQ(p.layout.regZ, c.z);
        EXPECT_EQ(p.layout.frameRate, c.rate);
    }
    // Ties the writer to bytes spelled out by hand, since the other tests rely on it to build
    // their records.
    EXPECT_EQ(fixgen::regRecord(-1, 0, 200), (std::array<uint8_t, 4>{0x01, 0x00, 0x08, 0xC8}));
}

// Malformed blocks: each is refused by the validator, by the parser (which
// leaves the block as it was) and by firstCelOfData, in both byte orders.
TEST(AnimDataTest, MalformedBlocksAreRefusedAndLeftUntouched) {
    using Mutate = std::function<void(fixgen::AseqSpec&)>;
    // A named change that breaks one thing in the otherwise valid two-sequence block, so a refusal
    // can be traced to that one rule.
    struct Case {
        const char* name;
        Mutate mutate;
    };
    // The counts are signed 16-bit values, so 0x8000 reads as -32768. Only cels 0 and 1 exist,
    // which makes index 2 the first bad one. The codes of a row must add up to exactly the cel's
    // width: two pixels in a row of three are refused just like three in a row of two. The literal
    // 0x14 announces 20 bytes where two follow.
    const Case cases[] = {
        {"no sequences", [](fixgen::AseqSpec& s) { s.overrideCounts = true; s.sequenceCount = 0; s.celCount = 2; }},
        {"no cels", [](fixgen::AseqSpec& s) { s.overrideCounts = true; s.sequenceCount = 2; s.celCount = 0; }},
        {"negative sequence count", [](fixgen::AseqSpec& s) { s.overrideCounts = true; s.sequenceCount = -3; s.celCount = 2; }},
        {"sequence count past the end", [](fixgen::AseqSpec& s) { s.overrideCounts = true; s.sequenceCount = 30000; s.celCount = 2; }},
        {"cel count past the end", [](fixgen::AseqSpec& s) { s.overrideCounts = true; s.sequenceCount = 2; s.celCount = 30000; }},
        {"entry count past the end", [](fixgen::AseqSpec& s) { s.sequences[1].writtenCount = 400; }},
        {"entry count negative", [](fixgen::AseqSpec& s) { s.sequences[1].writtenCount = 0x8000; }},
        {"missing end entry", [](fixgen::AseqSpec& s) { s.sequences[0].entries.back().cel = kAnimLoop; }},
        {"empty sequence", [](fixgen::AseqSpec& s) { s.sequences[0].entries.clear(); }},
        {"cel index out of range", [](fixgen::AseqSpec& s) { s.sequences[0].entries[0].cel = 2; }},
        {"cel offset past the end", [](fixgen::AseqSpec& s) { s.celOffsets = {0, 5000}; }},
        {"cel header cut short", [](fixgen::AseqSpec& s) { s.celOffsets = {0, uint32_t(smallCel().size() + tinyCel().size() - 3)}; }},
        {"row too long", [](fixgen::AseqSpec& s) { s.cels[1] = fixgen::cel(2, 1, {0x03, 1, 2, 3}); }},
        {"row too short", [](fixgen::AseqSpec& s) { s.cels[1] = fixgen::cel(3, 1, {0x02, 1, 2}); }},
        {"run too long", [](fixgen::AseqSpec& s) { s.cels[1] = fixgen::cel(2, 1, {0xFF, 7, 3}); }},
        {"skip too long", [](fixgen::AseqSpec& s) { s.cels[1] = fixgen::cel(2, 1, {0x00, 9}); }},
        {"literal past the end", [](fixgen::AseqSpec& s) { s.cels[1] = fixgen::cel(20, 1, {0x14, 1, 2}); }},
        {"negative width", [](fixgen::AseqSpec& s) { s.cels[1] = fixgen::cel(-2, 1, {}); }},
        {"negative height", [](fixgen::AseqSpec& s) { s.cels[1] = fixgen::cel(2, -1, {}); }},
    };
    for (bool big : {false, true}) {
        for (const Case& c : cases) {
            // Built afresh for each case, because the mutation changes the spec itself.
            fixgen::AseqSpec s = twoSequenceSpec(big);
            c.mutate(s);
            Bytes block = fixgen::aseq(s);
            const Bytes before = block;
            std::string error;
            EXPECT_FALSE(validateAnimData(block.data(), block.size(), &error)) << c.name;
            EXPECT_FALSE(error.empty()) << c.name;
            Parsed p = parse(block);
            EXPECT_FALSE(p.ok) << c.name;
            // For big-endian input this requires the whole block to be checked before the first
            // byte is swapped. Converting while checking would leave a refused block half
            // converted.
            EXPECT_EQ(block, before) << c.name << (big ? " (big-endian)" : "");
            EXPECT_EQ(firstCelOfData(block.data(), block.size(), nullptr, nullptr), nullptr) << c.name;
        }
    }
}

// Cuts the block at each length from 0 to one byte short, so the cut falls inside each table,
// entry and cel in turn. The full length must pass, which shows that the last refusal is due to
// the one missing byte.
TEST(AnimDataTest, EveryTruncationIsRefused) {
    for (bool big : {false, true}) {
        const Bytes full = fixgen::aseq(twoSequenceSpec(big));
        for (size_t n = 0; n < full.size(); ++n) {
            Bytes cut(full.begin(), full.begin() + ptrdiff_t(n));
            EXPECT_FALSE(validateAnimData(cut.data(), cut.size())) << n;
        }
        EXPECT_TRUE(validateAnimData(full.data(), full.size()));
    }
}

TEST(AnimDataTest, ZeroSizeCelAndEntriesAfterTheEndAreAccepted) {
    fixgen::AseqSpec s;
    // With a width or height of 0 there are no row codes at all, even for the cel that is four
    // rows high.
    s.cels = {fixgen::cel(0, 4, {}), fixgen::cel(5, 0, {})};
    s.sequences = {fixgen::pictureSequence(2)};
    s.sequences[0].entries.push_back({0, 0, 1, 0});  // after the end entry
    Bytes block = fixgen::aseq(s);
    EXPECT_TRUE(parse(block).ok);
    // Entries after the end entry are never reached, so their cels are not checked.
    s.sequences[0].entries.back().cel = 99;
    block = fixgen::aseq(s);
    EXPECT_TRUE(parse(block).ok);
}

// firstCelOfData must swap the values as it reads them, since its input is const and may be read
// again.
TEST(AnimDataTest, FirstCelReadsBigEndianDataWithoutWritingIt) {
    fixgen::AseqSpec s;
    s.bigEndian = true;
    s.cels = {smallCel()};
    s.sequences = {fixgen::pictureSequence(1)};
    const Bytes block = fixgen::aseq(s);
    // The second round would read wrong sizes if the first had converted the block without
    // updating it consistently.
    for (int round = 0; round < 2; ++round) {
        int32_t w = 0, h = 0;
        const uint8_t* rows = firstCelOfData(block.data(), block.size(), &w, &h);
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        // The returned pointer is past the cel header, at the row codes: a literal of two pixels,
        // the first of colour 5.
        EXPECT_EQ(rows[0], 0x02);
        EXPECT_EQ(rows[1], 5);
    }
    EXPECT_EQ(block, fixgen::aseq(s));
}

TEST(AnimDataTest, ColourTables) {
    Bytes table = fixgen::rrgb({{0x1234, 0xFF00, 0x0001}, {1, 2, 3}});
    QXColor colors[kPaletteSize];
    // The table holds 256 colours of three 16-bit components, 1536 bytes in all. Colours read from
    // it get -1 as their fourth value.
    ASSERT_TRUE(readColorTable(table.data(), table.size(), colors));
    EXPECT_EQ(colors[0], QXColor(0x1234, 0xFF00, 0x0001, -1));
    EXPECT_EQ(colors[1], QXColor(1, 2, 3, -1));
    EXPECT_EQ(colors[255], QXColor(0, 0, 0, -1));

    // Short data is refused and the table left alone.
    QXColor kept[kPaletteSize];
    // The fourth value is 3 rather than the -1 that reading stores, so a partial write would show
    // up there as well.
    kept[0] = QXColor(7, 7, 7, 3);
    std::string error;
    // One byte short of the full table. The error text must name the size that was needed.
    EXPECT_FALSE(readColorTable(table.data(), 1535, kept, &error));
    EXPECT_NE(error.find("1536"), std::string::npos);
    EXPECT_EQ(kept[0], QXColor(7, 7, 7, 3));

    QXColor fromStream[kPaletteSize];
    EXPECT_TRUE(loadColorTableFromStream(new QXIStreamMem(int32_t(table.size()), table.data()), fromStream));
    EXPECT_EQ(fromStream[0], colors[0]);
    // The stream loader applies the same size rule: 100 bytes cannot fill the table.
    EXPECT_FALSE(loadColorTableFromStream(new QXIStreamMem(100, table.data()), fromStream));
}

}  // namespace
