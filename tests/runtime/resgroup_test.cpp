// Group files and loaded groups: byte orders, nesting, lookup rules, the
// checks of bad files and the lifetimes of the streams handed out.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>

#include "runtime/resgroup_fixture.h"

using namespace grouptest;

namespace {

// The WAVE numbers sit on both sides of 32767, the highest a signed 16-bit number can hold. ASEQ 7
// has no bytes, so that an empty resource can be told from a missing one.
std::vector<GroupResource> sample() {
    return {{"TEXT", 1, text("one")},        {"MPS ", 5, text("script five")}, {"WAVE", 0, text("zero")},
            {"WAVE", 32767, text("max")},    {"WAVE", 32768, text("above")},  {"WAVE", 65535, text("top")},
            {"ASEQ", 7, text("")},           {"TEXT", 2, text("two")}};
}

struct Query {
    const char* type;
    int number;
    // "<null>" stands for no stream, "" for a stream without bytes.
    const char* want;
};

// Numbers are cut to int16_t before the lookup: 32768 becomes -32768 and 65535 becomes -1. Both
// are stored in the sample, yet negative numbers find nothing. "MPS" misses the entry "MPS "
// because the trailing space is part of the type.
const Query kQueries[] = {
    {"TEXT", 1, "one"},      {"TEXT", 2, "two"},     {"MPS ", 5, "script five"}, {"MPS", 5, "<null>"},
    {"WAVE", 0, "zero"},     {"WAVE", 32767, "max"}, {"WAVE", 32768, "<null>"},  {"WAVE", 65535, "<null>"},
    {"WAVE", -1, "<null>"},  {"ASEQ", 7, ""},        {"AAAA", 1, "<null>"},      {"TEXT", 3, "<null>"},
    {"ZZZZ", 9, "<null>"},   {"", 0, "<null>"},
};

using Getter = std::function<QXIStream*(const char*, int16_t)>;

// Takes the lookup as a function so that one table checks files and groups alike; take deletes
// each stream it reads.
void expectSampleLookups(const Getter& get, const std::string& what) {
    for (const Query& q : kQueries)
        EXPECT_EQ(take(get(q.type, static_cast<int16_t>(q.number))), q.want)
            << what << ": '" << q.type << "' " << q.number;
}

}  // namespace

class ResGroupTest : public GroupFixture {};

TEST_F(ResGroupTest, BothByteOrdersAndNestingGiveTheSameLookups) {
    fixgen::GroupOptions big;
    big.bigEndian = true;
    const Bytes inner = fixgen::groupImage(sample(), big);
    const Bytes innerLittle = fixgen::groupImage(sample());
    const std::string le = saveGroup("le.grp", sample());
    const std::string be = saveGroup("be.grp", sample(), big);
    // Each nested group has the opposite byte order to the file around it, so the order must be
    // read from its own tag and not passed down.
    const std::string beInLe = saveGroup("nest1.grp", {{"TEXT", 1, text("outer")}, {"RGrp", 12, inner}});
    const std::string leInBe = saveGroup("nest2.grp", {{"RGrp", 12, innerLittle}}, big);

    // The tags read "prGR" and "RGrp".
    EXPECT_EQ(fixgen::groupImage(sample())[0], 'p');
    EXPECT_EQ(inner[0], 'R');

    for (const std::string& name : {le, be}) {
        ResourceGroupFile f(name.c_str());
        // The count takes in the two entries above 32767, which no lookup reaches.
        EXPECT_EQ(f.count(), sample().size());
        expectSampleLookups([&](const char* t, int16_t n) { return f.getResource(t, n); }, name);
        EXPECT_TRUE(f.hasResource("WAVE", 32767));
        EXPECT_FALSE(f.hasResource("WAVE", static_cast<int16_t>(32768)));
    }
    for (const std::string& name : {beInLe, leInBe}) {
        ResourceGroupFile f(name.c_str());
        ResourceGroup g(f.getResource("RGrp", 12), "nested");
        ASSERT_FALSE(g.isEmpty()) << name;
        expectSampleLookups([&](const char* t, int16_t n) { return g.getStream(t, n); }, name);
    }
    // front() is evaluated only when the check fails, that is, when there is a line to show.
    EXPECT_TRUE(diagnostics().empty()) << diagnostics().front();
}

// A big-endian group nested in a loaded group can be loaded again and
// again: its bytes are never converted in place.
TEST_F(ResGroupTest, NestedGroupOfALoadedGroupLoadsAnyNumberOfTimes) {
    fixgen::GroupOptions big;
    big.bigEndian = true;
    const Bytes inner = fixgen::groupImage(sample(), big);
    const Bytes outer = fixgen::groupImage({{"RGrp", 3, inner}, {"TEXT", 9, text("nine")}});
    QXIStreamMem src(static_cast<int32_t>(outer.size()), outer.data());
    // The group takes over its stream, so it gets a heap clone and not src, which is on the stack.
    auto* copy = src.clone();
    ResourceGroup loaded(copy, "outer");
    ASSERT_FALSE(loaded.isEmpty());
    for (int round = 0; round < 3; ++round) {
        ResourceGroup g(loaded.getStream("RGrp", 3), "inner");
        ASSERT_FALSE(g.isEmpty()) << round;
        expectSampleLookups([&](const char* t, int16_t n) { return g.getStream(t, n); },
                            "round " + std::to_string(round));
    }
    const GroupEntry* e = loaded.findEntry("RGrp", 3);
    ASSERT_NE(e, nullptr);
    // After three loads the stored bytes still equal the big-endian original; a conversion in
    // place would have changed them in the first round.
    EXPECT_EQ(Bytes(loaded.data + e->offset, loaded.data + e->offset + e->size), inner);
}

TEST_F(ResGroupTest, ReservedWordIsTestedAtTopLevelOnly) {
    fixgen::GroupOptions reserved;
    reserved.reserved = 7;
    const std::string top = saveGroup("top.grp", sample(), reserved);
    ResourceGroupFile f(top.c_str());
    // With the word at 7 the whole file is refused, not single entries, so the count is 0.
    EXPECT_EQ(f.count(), 0u);
    EXPECT_EQ(take(f.getResource("TEXT", 1)), "<null>");
    EXPECT_TRUE(diagnosed("top.grp")) << (diagnostics().empty() ? "" : diagnostics().back());
    EXPECT_TRUE(diagnosed("reserved"));

    const std::string nested =
        saveGroup("nested.grp", {{"RGrp", 4, fixgen::groupImage(sample(), reserved)}});
    ResourceGroupFile n(nested.c_str());
    ResourceGroup g(n.getResource("RGrp", 4));
    EXPECT_EQ(take(g.getStream("TEXT", 1)), "one");
}

TEST_F(ResGroupTest, EmptyIndexFindsNothingWithoutComplaint) {
    const std::string name = saveGroup("empty.grp", {});
    ResourceGroupFile f(name.c_str());
    EXPECT_NE(f.file, nullptr);
    EXPECT_EQ(f.count(), 0u);
    EXPECT_EQ(f.getResource("TEXT", 0), nullptr);
    const Bytes image = fixgen::groupImage({});
    ResourceGroup g(new QXIStreamMem(static_cast<int32_t>(image.size()), image.data()));
    // isEmpty means that there is no usable group. A valid image with zero entries is not empty in
    // that sense and leaves nothing to report.
    EXPECT_FALSE(g.isEmpty());
    EXPECT_FALSE(g.hasResource("TEXT", 0));
    EXPECT_TRUE(diagnostics().empty());
}

// Every damaged file opens as an object that finds nothing, and says why.
TEST_F(ResGroupTest, DamagedFilesFindNothingAndAreDiagnosed) {
    const Bytes good = fixgen::groupImage(sample());
    fixgen::GroupLayout layout;
    fixgen::groupImage(sample(), {}, &layout);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    // Each function damages a fresh copy of the good image, and reason is a word its diagnostic
    // must hold. Several values aim at 32-bit overflow: 0x10000000 entries of 16 bytes come to
    // 2^32, which is 0 in 32 bits, and an index at 0xFFFFFFF8 with its 128 bytes would end at 120.
    // Sums done in 32 bits would let such files through. cut_index leaves the 16-byte header and
    // three of the eight entries.
    const std::vector<Case> cases = {
        {"cut_header", [](Bytes& b) { b.resize(9); }, "header"},
        {"cut_index", [](Bytes& b) { b.resize(16 + 16 * 3); }, "index"},
        {"cut_data", [](Bytes& b) { b.resize(b.size() - 2); }, "outside"},
        {"past_end", [](Bytes& b) { fixgen::patchGroupEntry(b, 2, 3, static_cast<uint32_t>(b.size()), false); },
         "outside"},
        {"size_wraps", [](Bytes& b) { fixgen::patchGroupEntry(b, 1, 2, 0xFFFFFFF0u, false); }, "outside"},
        {"huge_count", [](Bytes& b) { fixgen::patchGroupHeader(b, 2, 0x10000000u, false); }, "index"},
        {"count_wraps", [](Bytes& b) { fixgen::patchGroupHeader(b, 2, 0xFFFFFFFFu, false); }, "index"},
        {"index_far", [](Bytes& b) { fixgen::patchGroupHeader(b, 3, 0xFFFFFFF8u, false); }, "index"},
        {"bad_tag", [](Bytes& b) { b[0] = 'x'; }, "tag"},
        {"empty_file", [](Bytes& b) { b.clear(); }, "header"},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        const std::string name = save(std::string(c.name) + ".grp", b);
        diagnostics().clear();
        ResourceGroupFile f(name.c_str());
        EXPECT_EQ(f.count(), 0u) << c.name;
        for (const Query& q : kQueries) EXPECT_EQ(f.getResource(q.type, static_cast<int16_t>(q.number)), nullptr) << c.name;
        // Counted after the lookups, so these add no lines of their own: a damaged file gives one
        // line in all, with its name and the reason.
        ASSERT_EQ(diagnostics().size(), 1u) << c.name;
        EXPECT_NE(diagnostics()[0].find(c.name), std::string::npos) << diagnostics()[0];
        EXPECT_NE(diagnostics()[0].find(c.reason), std::string::npos) << diagnostics()[0];

        // The same bytes as a group in memory (the reserved word aside).
        diagnostics().clear();
        ResourceGroup g(new QXIStreamMem(static_cast<int32_t>(b.size()), b.data()), c.name);
        EXPECT_TRUE(g.isEmpty()) << c.name;
        EXPECT_FALSE(g.hasResource("TEXT", 1));
        EXPECT_EQ(diagnostics().size(), 1u) << c.name;
    }
}

TEST_F(ResGroupTest, MissingFileFindsNothing) {
    ResourceGroupFile f("D:\\nowhere.grp");
    EXPECT_EQ(f.file, nullptr);
    EXPECT_EQ(f.getResource("TEXT", 1), nullptr);
    EXPECT_FALSE(f.hasResource("TEXT", 1));
    EXPECT_TRUE(diagnosed("nowhere.grp"));
    // A null stream is accepted and gives an empty group, so the result of a failed getResource
    // can go straight in.
    ResourceGroup none(nullptr);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.getStream("TEXT", 1), nullptr);
}

// Streams keep the bytes and the file they read: the group or the file
// object may go first.
TEST_F(ResGroupTest, StreamsOutliveTheirGroupAndFile) {
    const std::string name = saveGroup("life.grp", sample());
    auto* f = new ResourceGroupFile(name.c_str());
    QXIStream* fromFile = f->getResource("MPS ", 5);
    auto* g = new ResourceGroup(f->getResource("RGrp", 1));  // not there: empty
    EXPECT_TRUE(g->isEmpty());
    delete g;
    const Bytes image = fixgen::groupImage(sample());
    g = new ResourceGroup(new QXIStreamMem(static_cast<int32_t>(image.size()), image.data()));
    QXIStream* fromGroup = g->getStream("TEXT", 2);
    QXIStream* copy = fromGroup->clone();
    // None of the three streams has been read yet, so their bytes must come from what they hold
    // themselves, be it the open file or the group's data.
    delete g;
    delete f;
    EXPECT_EQ(take(fromFile), "script five");
    EXPECT_EQ(take(fromGroup), "two");
    EXPECT_EQ(take(copy), "two");
}

TEST_F(ResGroupTest, FileStreamsInWholeAndBlockMode) {
    std::string big(10000, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    const std::string name = saveGroup("modes.grp", {{"WAVE", 1, text(big)}});
    ResourceGroupFile f(name.c_str());
    QXIStream* whole = f.getResource("WAVE", 1);
    EXPECT_STREQ(whole->kindTag(), "ResGroupIStream");
    // Without setBuffer one fill hands out all 10000 bytes. After the seek to 9000 the next fill
    // gives the 1000 that are left.
    EXPECT_EQ(whole->fill(), 10000);
    EXPECT_EQ(whole->fill(), 0);
    whole->seek(9000);
    EXPECT_EQ(whole->fill(), 1000);
    delete whole;

    QXIStream* blocks = f.getResource("WAVE", 1);
    blocks->setBuffer(4096, nullptr);
    std::vector<int32_t> sizes;
    std::string got;
    // Each block is copied out before the next fill, which may reuse the buffer. 10000 bytes make
    // 4096 + 4096 + 1808; 4096 is no multiple of 26, so a block given twice would break the letter
    // pattern.
    for (int32_t n; (n = blocks->fill()) > 0;) {
        sizes.push_back(n);
        got.append(reinterpret_cast<const char*>(blocks->readPtr), static_cast<size_t>(n));
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{4096, 4096, 1808}));
    EXPECT_EQ(got, big);
    delete blocks;
}

// A file cut after it was opened: the resource yields nothing and the cut
// is reported, instead of handing out bytes that were never read.
TEST_F(ResGroupTest, ShortReadYieldsNothing) {
    const std::string name = saveGroup("shrink.grp", {{"TEXT", 1, text("hello")}, {"TEXT", 2, text("world")}});
    ResourceGroupFile f(name.c_str());
    // Cuts into the last resource while the file is open. The index was checked at opening, so
    // getResource still gives a stream and the loss shows only at fill.
    std::filesystem::resize_file(host("shrink.grp"), std::filesystem::file_size(host("shrink.grp")) - 3);
    QXIStream* s = f.getResource("TEXT", 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fill(), 0);
    EXPECT_TRUE(diagnosed("cut short"));
    delete s;
    // TEXT 1 lies before the cut and is read as usual.
    EXPECT_EQ(take(f.getResource("TEXT", 1)), "hello");
    ResourceGroup g(f.getResource("TEXT", 2));
    EXPECT_TRUE(g.isEmpty());
}

TEST_F(ResGroupTest, LoadedStreamHandsOutItsBytesOncePerRewind) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[3]{'a', 'b', 'c'});
    LoadedIStream s(std::move(bytes), 3);
    EXPECT_STREQ(s.kindTag(), "LoadedIStream");
    EXPECT_EQ(s.fill(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.readPtr), 3), "abc");
    EXPECT_EQ(s.fill(), 0);
    // Closing rewinds the stream, so the same three bytes come again.
    s.close();
    EXPECT_EQ(s.fill(), 3);
    EXPECT_EQ(s.clone(), nullptr);
}

TEST_F(ResGroupTest, TypeCodesPackFromTheFirstCharacter) {
    EXPECT_EQ(packResourceType("RGrp"), kGroupTag);
    // The first character takes the top byte: M, P and S are 4D, 50 and 53, and the missing fourth
    // is 00, where a space would be 20. Thus "MPS" and "MPS " are two types.
    EXPECT_EQ(packResourceType("MPS"), 0x4D505300u);
    EXPECT_EQ(packResourceType("MPS "), 0x4D505320u);
    // Characters after the fourth are dropped.
    EXPECT_EQ(packResourceType("ScIxTRAIL"), packResourceType("ScIx"));
    EXPECT_EQ(packResourceType(""), 0u);
    EXPECT_EQ(packResourceType(nullptr), 0u);
    // Plain char may be signed, which makes this character negative; it must still fill its own
    // byte and no other.
    EXPECT_EQ(packResourceType("\xff"), 0xFF000000u);
}
