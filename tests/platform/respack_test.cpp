/*
 * Builds resource packs in memory with ResPackBuilder and checks that ResPack reads them back,
 * finds entries by type and name, and refuses damaged input. The tests on packs share samplePack,
 * whose order of entries matters: a lookup takes the first match and enumeration follows pack
 * order. The program's own pack is read through versionString, ResPack::program and decodeIcon
 * instead. The disk test writes the sample to a temporary directory mapped as drive D and loads it
 * by a drive path.
 */
#include "platform/respack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"

using namespace platform;

namespace {

// The entries overlap on purpose: "WAVE" and "wave" are one type in two spellings, number 5 occurs
// twice with different data, "Named" has no data, and 0x8007 is a number with its top bit set.
std::vector<uint8_t> samplePack() {
    ResPackBuilder b;
    b.add(ResId::text("WAVE"), ResId::num(5), "abc", 3);
    b.add(ResId::num(kResTypeCursor), ResId::num(1924), "cur", 3);
    b.add(ResId::text("wave"), ResId::num(0x8007), "d", 1);
    b.add(ResId::text("WAVE"), ResId::text("Named"), "", 0);
    b.add(ResId::text("WAVE"), ResId::num(5), "dup", 3);
    return b.bytes();
}

}  // namespace

TEST(ResPackTest, FindsByNumberAndCaseInsensitiveName) {
    const std::vector<uint8_t> bytes = samplePack();
    ResPack pack;
    ASSERT_TRUE(pack.parse(bytes.data(), bytes.size()));
    ASSERT_EQ(pack.entries().size(), 5u);
    const ResEntry* e = pack.find(ResId::text("wave"), ResId::num(5));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->data), e->size), "abc");  // first wins
    EXPECT_NE(pack.find(ResId::num(12), ResId::num(1924)), nullptr);
    EXPECT_EQ(pack.find(ResId::text("CURSOR"), ResId::num(1924)), nullptr);  // a name is not a number
    EXPECT_EQ(pack.find(ResId::num(12), ResId::num(1925)), nullptr);
    const ResEntry* named = pack.find(ResId::text("WAVE"), ResId::text("NAMED"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->size, 0u);
}

// Types are merged but names are not: the five entries give two types, while WAVE lists four names
// because the second number 5 stays in. An absent type gives an empty list.
TEST(ResPackTest, EnumeratesTypesAndNamesInPackOrder) {
    const std::vector<uint8_t> bytes = samplePack();
    ResPack pack;
    ASSERT_TRUE(pack.parse(bytes.data(), bytes.size(), false));
    const std::vector<ResId> types = pack.types();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], ResId::text("WAVE"));
    EXPECT_EQ(types[1], ResId::num(12));
    const std::vector<ResId> names = pack.names(ResId::text("WAVE"));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[1], ResId::num(0x8007));
    EXPECT_EQ(names[2], ResId::text("named"));
    EXPECT_TRUE(pack.names(ResId::text("NFNT")).empty());
}

TEST(ResPackTest, RejectsEveryCutAndCorruption) {
    const std::vector<uint8_t> good = samplePack();
    // A failed parse must leave no entries behind, wherever the data stops.
    for (size_t n = 0; n < good.size(); ++n) {
        ResPack pack;
        EXPECT_FALSE(pack.parse(good.data(), n)) << "cut at " << n;
        EXPECT_TRUE(pack.entries().empty());
    }
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"magic", 0, 'X'},
        {"version", 4, 2},
        {"count too high", 8, 6},
        {"count huge", 11, 0xFF},
        {"key kind", 12, 7},
        {"empty name", 13, 0},
    };
    // Each case changes one byte of a good pack. The count is little-endian at offset 8, so 6
    // there claims one entry more than the five present, and 0xFF at offset 11 turns 5 into
    // 0xFF000005.
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        ResPack pack;
        EXPECT_FALSE(pack.parse(bad.data(), bad.size())) << c.what;
    }
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    ResPack pack;
    EXPECT_FALSE(pack.parse(trailing.data(), trailing.size()));
    EXPECT_FALSE(pack.parse(nullptr, 0));
}

TEST(ResPackTest, ProgramPackHoldsVersionAndIcons) {
    std::string name, version;
    ASSERT_TRUE(versionString("ProductName", &name));
    EXPECT_EQ(name, "Os Brumelos - 3\xAA S\xE9rie");  // code page 1252
    ASSERT_TRUE(versionString("ProductVersion", &version));
    EXPECT_EQ(version, "1.0.0");
    // Keys are case-sensitive here, unlike pack names, and a failed lookup empties the output
    // string.
    EXPECT_FALSE(versionString("productname", &name));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(versionString(nullptr, &name));

    const ResPack& pack = ResPack::program();
    const struct {
        const char* id;
        int size;
    } icons[] = {{"QX_APP_ICON", 32}, {"QX_APP_ICON_SMALL", 16}};
    for (const auto& ic : icons) {
        const ResEntry* e = pack.find(ResId::num(kResTypeIcon), ResId::text(ic.id));
        ASSERT_NE(e, nullptr) << ic.id;
        IconImage img;
        ASSERT_TRUE(decodeIcon(e->data, e->size, &img)) << ic.id;
        EXPECT_EQ(img.width, ic.size);
        EXPECT_EQ(img.height, ic.size);
        bool opaque = false, clear = false;
        // Alpha is the fourth byte of each pixel; an icon with both extremes has a drawn shape and
        // a see-through background.
        for (size_t i = 3; i < img.rgba.size(); i += 4) {
            opaque = opaque || img.rgba[i] == 255;
            clear = clear || img.rgba[i] == 0;
        }
        EXPECT_TRUE(opaque && clear) << ic.id;
    }
    const uint8_t bad[] = {2, 0, 2, 0, 1, 2, 3};
    EXPECT_FALSE(decodeIcon(bad, sizeof bad, nullptr));
}

TEST(ResPackTest, LoadsPackFilesFromDisk) {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/qxpackXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    resetFileSystemDefaults();
    setDriveRoot('D', dir);
    const std::vector<uint8_t> bytes = samplePack();
    std::ofstream(dir + "/Mod.qxrp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(dir + "/bad.qxrp", std::ios::binary) << "QXRP junk";

    // The path differs in case from Mod.qxrp on disk, so the lookup has to ignore case.
    std::unique_ptr<ResPack> pack = ResPack::loadFile("D:\\mod.QXRP");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->entries().size(), 5u);
    EXPECT_EQ(ResPack::loadFile("D:\\bad.qxrp"), nullptr);
    EXPECT_EQ(ResPack::loadFile("D:\\missing.qxrp"), nullptr);
    resetFileSystemDefaults();
    std::filesystem::remove_all(dir);
}
