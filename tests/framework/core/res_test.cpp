/*
 * Checks how resource types, resource files and single resources are looked up, locked and listed.
 * ResTest writes a small pack to the fixture's drive and opens it as a QXResFile; each QXRes then
 * finds its entry by number and type and registers with that file while it lives. Lookup failures
 * are kept in error fields instead of being thrown, so the tests read error, size and lockCount
 * after each step. Other tests cover file name resolution through the shared directory list and
 * the program's own resources.
 */
#include "framework/core/qxres.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drive_fixture.h"

using platform::ResId;

namespace {

// Each row is checked in both directions, from name to number and back.
TEST(ResTypeTest, TableInBothDirections) {
    const struct {
        const char* name;
        uint16_t number;
    } rows[] = {{"CURSOR", 12}, {"BITMAP", 2}, {"ICON", 14},        {"MENU", 4},    {"DIALOG", 5},
                {"STRING", 6},  {"FONTDIR", 7}, {"FONT", 8}, {"ACCELERATOR", 9}, {"RCDATA", 10}};
    for (const auto& r : rows) {
        EXPECT_EQ(resTypeFromName(r.name), ResId::num(r.number)) << r.name;
        EXPECT_EQ(resTypeToName(ResId::num(r.number)), ResId::text(r.name)) << r.number;
    }
    // Case counts; other names pass through as names.
    for (const char* name : {"cursor", "Icon", "WAVE", "NFNT", "FONTS"}) {
        const ResId t = resTypeFromName(name);
        EXPECT_FALSE(t.isNumber) << name;
        EXPECT_EQ(t.name, name);
    }
    // Numbers without a row, and names, come back unchanged.
    EXPECT_EQ(resTypeToName(ResId::num(3)), ResId::num(3));
    EXPECT_EQ(resTypeToName(ResId::num(1)), ResId::num(1));
    EXPECT_EQ(resTypeToName(ResId::text("WAVE")), ResId::text("WAVE"));
}

class ResTest : public DriveFixture {
protected:
    // The base set-up comes first because write needs its drive. The entries cover the special
    // cases: a number with the high bit set (0x8006), an entry with a name instead of a number,
    // and numeric types both with and without a row in the type table.
    void SetUp() override {
        DriveFixture::SetUp();
        platform::ResPackBuilder b;
        b.add(ResId::text("WAVE"), ResId::num(5), "hello", 5);
        b.add(ResId::text("WAVE"), ResId::num(0x8006), "x", 1);
        b.add(ResId::text("WAVE"), ResId::text("NAMED"), "n", 1);
        b.add(ResId::num(12), ResId::num(1924), "cursor", 6);
        b.add(ResId::num(3), ResId::num(1), "single icon", 11);
        b.add(ResId::num(16), ResId::num(1), "version", 7);
        b.add(ResId::text("NFNT"), ResId::num(200), "font", 4);
        write("mod.qxrp", b.bytes());
        file_ = std::make_unique<QXResFile>("mod.qxrp");
        ASSERT_EQ(file_->error, kResOk);
    }
    // The file is closed before the fixture takes its drive away.
    void TearDown() override {
        file_.reset();
        DriveFixture::TearDown();
    }
    // Owned by the fixture; a test may reset it early to see what outlives the file.
    std::unique_ptr<QXResFile> file_;
};

// Locks nest: two locks and one unlock leave the count at 1, and the resource stays locked until
// the count reaches 0.
TEST_F(ResTest, FindsLocksAndCounts) {
    QXRes r(5, "WAVE", file_.get());
    ASSERT_EQ(r.error, kResOk);
    EXPECT_EQ(r.size, 5u);
    EXPECT_EQ(r.file, file_.get());
    // The resource is listed with its file for as long as it exists.
    EXPECT_EQ(file_->resources.count, 1);
    const uint8_t* data = nullptr;
    EXPECT_EQ(r.lock(&data), kResOk);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "hello", 5), 0);
    EXPECT_EQ(r.lock(), kResOk);
    EXPECT_EQ(r.unlock(), kResOk);
    EXPECT_EQ(r.lockCount, 1);
    EXPECT_TRUE(r.isLocked());
    EXPECT_EQ(r.unlock(), kResOk);
    EXPECT_FALSE(r.isLocked());
    // An unlock without a lock answers 4 and the count goes negative.
    EXPECT_EQ(r.unlock(), kResBadUnlock);
    EXPECT_EQ(r.lockCount, -1);
    EXPECT_EQ(r.unlock(), kResBadUnlock);
    EXPECT_EQ(r.lockCount, -2);
    EXPECT_FALSE(r.isLocked());
    // A refused unlock is reported by its return value and does not touch the stored error.
    EXPECT_EQ(r.error, kResOk);
}

// Number 6 is not found although the pack holds 0x8006: lookup compares the full number, while
// enumeration reports it as 6. Lower-case "cursor" is not translated to type 12, so it is searched
// for as a name and misses.
TEST_F(ResTest, MissingResourcesAndProbe) {
    const struct {
        uint16_t number;
        const char* type;
    } missing[] = {{6, "WAVE"}, {5, "wave2"}, {1924, "cursor"}, {5, nullptr}, {6, "wave"}};
    for (const auto& m : missing) {
        QXRes r(m.number, m.type, file_.get());
        EXPECT_EQ(r.error, kResNotFound) << m.number;
        EXPECT_EQ(r.size, 0u);
        // Starts as a non-null pointer to show that a failed lock overwrites it with null.
        const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
        EXPECT_EQ(r.lock(&data), kResLockFailed);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(r.lockCount, 0);
        EXPECT_EQ(r.unlock(), kResBadUnlock);
        // Unlike a found resource, a missing one does not let its count go below zero.
        EXPECT_EQ(r.lockCount, 0);
        EXPECT_FALSE(r.isLocked());
        // The failed lock replaced the earlier kResNotFound, and the refused unlock changed
        // nothing.
        EXPECT_EQ(r.error, kResLockFailed);
    }
    EXPECT_EQ(QXRes::probe(1924, "CURSOR", file_.get()).found, 1);
    EXPECT_EQ(QXRes::probe(1924, "CURSOR", file_.get()).size, 6u);
    EXPECT_EQ(QXRes::probe(1925, "CURSOR", file_.get()).found, 0);
    EXPECT_EQ(QXRes::probe(1925, "CURSOR", file_.get()).size, 0u);
    EXPECT_EQ(file_->resources.count, 0);  // the probes did not stay
    // Names match case-insensitively in the module, as module resources do.
    EXPECT_EQ(QXRes::probe(200, "nfnt", file_.get()).found, 1);
}

TEST_F(ResTest, EnumerationKeepsNumbersReducedTo15Bits) {
    const uint16_t* numbers = nullptr;
    int32_t count = -1;
    file_->enumerateNames("WAVE", &numbers, &count);
    ASSERT_EQ(count, 2);  // the named one is skipped
    EXPECT_EQ(numbers[0], 5);
    // 0x8006 without its top bit is 6.
    EXPECT_EQ(numbers[1], 6);
    file_->enumerateNames("CURSOR", &numbers, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(numbers[0], 1924);
    file_->enumerateNames("MISSING", &numbers, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(numbers, nullptr);

    const char* const* types = nullptr;
    file_->enumerateTypes(&types, &count);
    // The three WAVE entries yield one name, type 12 is translated back to CURSOR, and the list
    // ends with a null pointer.
    ASSERT_EQ(count, 3);  // types 3 and 16 have no name in the table
    EXPECT_STREQ(types[0], "WAVE");
    EXPECT_STREQ(types[1], "CURSOR");
    EXPECT_STREQ(types[2], "NFNT");
    EXPECT_EQ(types[3], nullptr);
}

// A file that failed to load still works as an object: its path is empty, lookups in it find
// nothing, and enumeration gives a null array with count 0.
TEST_F(ResTest, NamedModulesAndTheirFailures) {
    QXResFile missing("nothere.qxrp");
    EXPECT_EQ(missing.error, kResLoadFailed);
    EXPECT_TRUE(missing.path.empty());
    QXRes r(5, "WAVE", &missing);
    EXPECT_EQ(r.error, kResNotFound);
    const uint16_t* numbers = reinterpret_cast<const uint16_t*>(1);
    int32_t count = -1;
    missing.enumerateNames("WAVE", &numbers, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(numbers, nullptr);

    // This file begins with the same four letters as the good pack below but ends after one more
    // byte, so the name and opening letters alone are not enough.
    write("bad.qxrp", {'Q', 'X', 'R', 'P', 9});
    EXPECT_EQ(QXResFile("bad.qxrp").error, kResLoadFailed);
    EXPECT_EQ(file_->path, "mod.qxrp");

    // A name with a backslash goes through the search path.
    write("sub/inner.qxrp", {'Q', 'X', 'R', 'P', 1, 0, 0, 0, 0, 0, 0, 0});
    QXPathDirectory::add("D:\\");
    QXResFile inner("sub\\inner.qxrp");
    EXPECT_EQ(inner.error, kResOk);
}

// The directory list must be empty at the start, so entries added by another test must not remain.
// A bare name goes to the drive's root whatever the list holds. A name with a backslash is joined
// to a listed directory; neither folder holds the file here, and the result uses the one added
// last.
TEST_F(ResTest, ResolveResFileName) {
    EXPECT_EQ(resolveResFileName("font.dll"), "D:\\font.dll");
    EXPECT_EQ(resolveResFileName("fonts\\font.dll"), "fonts\\font.dll");  // empty path: as given
    QXPathDirectory::add("D:\\first");
    QXPathDirectory::add("D:\\last");
    EXPECT_EQ(resolveResFileName("fonts\\font.dll"), "D:\\last\\fonts\\font.dll");
    EXPECT_EQ(resolveResFileName(""), "");
    EXPECT_EQ(resolveResFileName(nullptr), "");
    // Long names are never cut down to the folder.
    const std::string longName(300, 'n');
    EXPECT_EQ(resolveResFileName(longName.c_str()), "D:\\" + longName);
}

// A resource destroyed while locked keeps its data readable even after its
// file is gone.
TEST_F(ResTest, LockedResourceOutlivesItsFile) {
    auto* r = new QXRes(5, "WAVE", file_.get());
    const uint8_t* data = nullptr;
    ASSERT_EQ(r->lock(&data), kResOk);
    // Two locks and one unlock leave one lock held when the resource is deleted.
    ASSERT_EQ(r->lock(), kResOk);
    ASSERT_EQ(r->unlock(), kResOk);
    EXPECT_EQ(r->lockCount, 1);
    file_.reset();
    // The closing file clears the pointer back to itself, so deleting the resource later does not
    // reach a destroyed file.
    EXPECT_EQ(r->file, nullptr);
    delete r;
    EXPECT_EQ(std::memcmp(data, "hello", 5), 0);
}

TEST_F(ResTest, ProgramResources) {
    // Without a file argument the resource is looked up in the program itself.
    QXRes none(1, "WAVE");
    EXPECT_EQ(none.file, QXResFile::program());
    EXPECT_EQ(none.error, kResNotFound);
    const char* const* types = nullptr;
    int32_t count = 0;
    QXResFile::program()->enumerateTypes(&types, &count);
    bool icon = false;
    // Searches the whole list, because the position of ICON among the program's types is not
    // fixed.
    for (int32_t i = 0; i < count; ++i) icon = icon || std::strcmp(types[i], "ICON") == 0;
    EXPECT_TRUE(icon);
}

}  // namespace
