/*
 * Checks QXIStreamDLL16, which finds resources in 16-bit NE libraries, lists their types and
 * numbers, and reads them as streams. The fixture builds a small library in memory, writes it as
 * font.dll and keeps its layout, so that tests can patch single words and compare results with the
 * bytes they put in. The class may keep one library open between lookups; that library, the switch
 * for it and the count of openings are static and shared by lookups and streams. Later tests cover
 * how the kept library works with cached copies, and what damaged tables lead to.
 */
#include "framework/core/qxdll16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "drive_fixture.h"
#include "fixgen/ne_writer.h"
#include "framework/core/qxcache.h"

namespace {

class Dll16Test : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // The kept library outlives a test. dropLibrary also turns keepLibraryOpen off, so a test
        // that wants a kept library has to set the switch itself.
        QXIStreamDLL16::dropLibrary();
        QXIStreamDLL16::libraryOpens = 0;
        big_ = pattern(10000);
        lib_.shift = 4;
        // Shift 4 means units of 16 bytes: 10000 is exactly 625 units, while the 40 bytes of
        // number 301 are stored as 48. Type 14 is the one looked up as ICON.
        lib_.add("NFNT", 300, big_).add("NFNT", 301, pattern(40, 1)).add(14, 2, pattern(64, 2));
        lib_.types[0].resources.push_back(fixgen::NeResource{7, "NAMEDFONT", pattern(16, 3)});
        bytes_ = fixgen::neLibrary(lib_, &layout_);
        write("font.dll", bytes_);
    }
    void TearDown() override {
        QXIStreamDLL16::dropLibrary();
        DriveFixture::TearDown();
    }
    void rewrite(const fixgen::Bytes& b) { write("font.dll", b); }
    // Position of resource entry k of type entry t in the file (no name table).
    size_t entryAt(size_t t, size_t k) const {
        // The table starts with the 2-byte shift, then each type has an 8-byte header followed by
        // 12 bytes per resource. With three NFNT resources, entryAt(0, 2) is resTable + 34 and
        // entryAt(1, 0) is resTable + 2 + 44 + 8, which is resTable + 54.
        size_t at = layout_.resTable + 2;
        for (size_t i = 0; i < t; ++i) at += 8 + 12 * lib_.types[i].resources.size();
        return at + 8 + 12 * k;
    }
    static void put16(fixgen::Bytes& b, size_t at, uint16_t v) {
        // NE words are stored low byte first, so 0x0123 becomes 23 01.
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    // The directory iterator holds a descriptor of its own while it counts. That adds the same
    // amount to each call, so only differences between two results mean anything.
    static size_t openFds() {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                 std::filesystem::directory_iterator()));
    }

    fixgen::NeLibrary lib_;
    fixgen::NeLayout layout_;
    fixgen::Bytes bytes_;
    std::vector<uint8_t> big_;
};

TEST_F(Dll16Test, LocatesNamedAndNumericTypes) {
    const auto nfnt = QXIStreamDLL16::locate(300, "NFNT", "font.dll");
    EXPECT_EQ(nfnt.found, 1);
    EXPECT_EQ(nfnt.size, 10000);
    EXPECT_EQ(nfnt.offset % 16, 0);
    EXPECT_EQ(std::memcmp(bytes_.data() + nfnt.offset, big_.data(), big_.size()), 0);
    // "ICON" is numeric (14), a stored "nfnt" does not match "NFNT" and a
    // longer name with the stored name as its start does.
    EXPECT_EQ(QXIStreamDLL16::locate(2, "ICON", "font.dll").size, 64);
    EXPECT_EQ(QXIStreamDLL16::locate(300, "nfnt", "font.dll").found, 0);
    EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNTX", "font.dll").found, 1);
    EXPECT_EQ(QXIStreamDLL16::locate(302, "NFNT", "font.dll").found, 0);
    EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "missing.dll").found, 0);
    // Ids match with the high bit cleared, so the name offset of a named id
    // finds that resource too.
    const size_t named = entryAt(0, 2) + 6;
    const uint16_t nameOffset = static_cast<uint16_t>(bytes_[named] | (bytes_[named + 1] << 8));
    ASSERT_EQ(nameOffset & 0x8000, 0);
    EXPECT_EQ(QXIStreamDLL16::locate(nameOffset, "NFNT", "font.dll").size, 16);
}

TEST_F(Dll16Test, OffsetsAndLengthsScaleByShift) {
    fixgen::Bytes b = bytes_;
    // The entry holds offset and length in units of 16 bytes: 0x0123 becomes 0x1230 and 0x0040
    // becomes 0x400. The file is then cut to 0x1630 bytes, so the moved resource ends exactly at
    // its end.
    put16(b, entryAt(0, 0), 0x0123);
    put16(b, entryAt(0, 0) + 2, 0x0040);
    b.resize(0x1230 + 0x400, 0xAB);
    rewrite(b);
    const auto loc = QXIStreamDLL16::locate(300, "NFNT", "font.dll");
    EXPECT_EQ(loc.offset, 0x1230);
    EXPECT_EQ(loc.size, 0x400);
}

TEST_F(Dll16Test, StreamBlocksWholeAndClone) {
    QXIStreamDLL16 s(300, "NFNT", "font.dll", 0);
    EXPECT_EQ(s.length, 10000);
    EXPECT_EQ(drain(s, big_), (std::vector<int32_t>{4096, 4096, 1808, 0}));

    QXIStreamDLL16 w(300, "NFNT", "font.dll", QXIStream::kWhole);
    EXPECT_EQ(drain(w, big_), (std::vector<int32_t>{10000, 0}));
    w.seek(9000);
    EXPECT_EQ(w.fill(), 1000);
    EXPECT_EQ(w.readPtr, w.buffer + 9000);

    QXIStreamDLL16 b(300, "NFNT", "font.dll", 3000);
    ASSERT_EQ(b.fill(), 3000);
    std::unique_ptr<QXIStream> c(b.clone());
    EXPECT_STREQ(c->kindTag(), "QXIStreamDLL16");
    EXPECT_EQ(c->blockStart, 0);
    EXPECT_EQ(std::memcmp(c->readPtr, b.readPtr, 3000), 0);
    // The clone starts behind the block that b had already read, with its own copy of those bytes.
    // That leaves 7000 of the 10000 bytes: 3000, 3000 and 1000.
    EXPECT_EQ(drain(*c, big_), (std::vector<int32_t>{3000, 3000, 1000, 0}));
}

// Numbers run from 1 to 32767, since bit 15 is a flag in the file, so 0 and 32768 are refused. The
// last case has valid arguments but no resource 9. All of them give a stream of length 0 that can
// still be filled without harm.
TEST_F(Dll16Test, InvalidArgumentsGiveEmptyStreams) {
    const struct {
        uint16_t number;
        const char* type;
        const char* path;
        int32_t block;
    } cases[] = {{0, "NFNT", "font.dll", 0},   {32768, "NFNT", "font.dll", 0}, {300, "", "font.dll", 0},
                 {300, nullptr, "font.dll", 0}, {300, "NFNT", "", 0},          {300, "NFNT", nullptr, 0},
                 {300, "NFNT", "font.dll", -2}, {9, "NFNT", "font.dll", 0}};
    for (const auto& c : cases) {
        QXIStreamDLL16 s(c.number, c.type, c.path, c.block);
        EXPECT_EQ(s.length, 0);
        EXPECT_EQ(s.fill(), 0);
    }
}

TEST_F(Dll16Test, EnumeratesNamesAndTypes) {
    const uint16_t* numbers = nullptr;
    int32_t count = 0;
    QXIStreamDLL16::enumerateNames("font.dll", "NFNT", &numbers, &count);
    ASSERT_EQ(count, 2);  // the named id is left out
    EXPECT_EQ(numbers[0], 300);
    EXPECT_EQ(numbers[1], 301);
    // numbers still points to the NFNT list here, so the null check proves that an empty result
    // overwrites the caller's pointer.
    QXIStream::enumerateDLL16Names("font.dll", "WAVE", &numbers, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(numbers, nullptr);

    const char* const* types = nullptr;
    QXIStream::enumerateDLL16Types("font.dll", &types, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(types[0], "NFNT");
    EXPECT_STREQ(types[1], "ICON");
    EXPECT_EQ(types[2], nullptr);
    QXIStreamDLL16::enumerateTypes("missing.dll", &types, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(types, nullptr);
}

TEST_F(Dll16Test, NameTableTypes) {
    fixgen::NeLibrary lib;
    lib.nameTable = true;
    // Shift 3 means units of 8 bytes, so 100 bytes are stored as 13 units or 104 bytes, and 20 as
    // 24. The name table is itself a resource type in the file, but enumerateTypes does not list
    // it.
    lib.shift = 3;
    lib.add("NFNT", 10, pattern(100)).add(14, 3, pattern(8)).add("FOND", 11, pattern(20));
    fixgen::NeLayout layout;
    write("named.dll", fixgen::neLibrary(lib, &layout));
    const auto loc = QXIStreamDLL16::locate(10, "NFNT", "named.dll");
    EXPECT_EQ(loc.found, 1);
    EXPECT_EQ(loc.size, 104);  // the alignment fill counts
    EXPECT_EQ(QXIStreamDLL16::locate(11, "FOND", "named.dll").size, 24);
    // With a name table, names must match exactly.
    EXPECT_EQ(QXIStreamDLL16::locate(10, "NFNTX", "named.dll").found, 0);
    EXPECT_EQ(QXIStreamDLL16::locate(3, "ICON", "named.dll").size, 8);

    const char* const* types = nullptr;
    int32_t count = 0;
    QXIStreamDLL16::enumerateTypes("named.dll", &types, &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(types[0], "NFNT");
    EXPECT_STREQ(types[1], "ICON");
    EXPECT_STREQ(types[2], "FOND");
    const uint16_t* numbers = nullptr;
    QXIStreamDLL16::enumerateNames("named.dll", "FOND", &numbers, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(numbers[0], 11);
}

TEST_F(Dll16Test, KeptLibraryIsOpenedOnce) {
    QXIStreamDLL16::keepLibraryOpen = true;
    {
        QXIStreamDLL16 a(300, "NFNT", "font.dll", 0);
        QXIStreamDLL16 b(301, "NFNT", "font.dll", QXIStream::kWhole);
        EXPECT_EQ(a.fill(), 4096);  // takes the kept file over
        EXPECT_EQ(b.fill(), 48);    // opens its own (40 bytes and the alignment fill)
        // The counter covers openings for the kept library, so the file that b opens for itself is
        // not in it.
        EXPECT_EQ(QXIStreamDLL16::libraryOpens, 1);
    }
    EXPECT_EQ(QXIStreamDLL16::locate(2, "ICON", "font.dll").size, 64);
    EXPECT_EQ(QXIStreamDLL16::libraryOpens, 1);
    // Another library makes the module forget the first.
    write("other.dll", bytes_);
    // Only one library is kept: other.dll replaces font.dll, which makes 2 openings, and going
    // back to font.dll makes 3.
    EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "other.dll").found, 1);
    EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "font.dll").found, 1);
    EXPECT_EQ(QXIStreamDLL16::libraryOpens, 3);
    EXPECT_TRUE(QXIStreamDLL16::keepLibraryOpen);
    QXIStreamDLL16::dropLibrary();
    EXPECT_FALSE(QXIStreamDLL16::keepLibraryOpen);
}

TEST_F(Dll16Test, WithTheSwitchOffEveryLookupOpensAndCloses) {
    const size_t fds = openFds();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "font.dll").found, 1);
        EXPECT_EQ(QXIStreamDLL16::libraryOpens, i);
        EXPECT_EQ(openFds(), fds);
    }
}

// A library that failed to open is forgotten, so it is tried again.
TEST_F(Dll16Test, FailedOpenIsNotKept) {
    QXIStreamDLL16::keepLibraryOpen = true;
    EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "late.dll").found, 0);
    write("late.dll", bytes_);
    EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "late.dll").found, 1);
    EXPECT_TRUE(QXIStreamDLL16::keepLibraryOpen);
}

TEST_F(Dll16Test, CachedMemoryIsReadInPlace) {
    QXCachedFile::cacheInMemory("font.dll");
    QXCachedFile* f = QXCachedFile::find("font.dll");
    ASSERT_NE(f, nullptr);
    std::filesystem::remove(host("font.dll"));  // only the copy is left
    {
        QXIStreamDLL16 s(300, "NFNT", "font.dll", 0);
        EXPECT_EQ(s.inMemory, 1);
        EXPECT_EQ(s.open, 1);
        // The resource lies inside the cached library, so the buffer is the start of that copy
        // plus the resource's offset, and nothing is copied.
        EXPECT_EQ(s.buffer, f->memory + s.offset);
        EXPECT_EQ(s.readPtr, s.buffer);
        EXPECT_EQ(s.position, 10000);
        EXPECT_EQ(f->streamLocks, 1);
        std::unique_ptr<QXIStream> c(s.clone());
        EXPECT_EQ(f->streamLocks, 2);
        uint8_t mine[500];
        QXIStreamDLL16 b(300, "NFNT", "font.dll", 500, mine);
        // 10000 bytes in blocks of 500 give 20 fills, and the closing 0 makes 21.
        EXPECT_EQ(drain(b, big_).size(), 21u);
    }
    EXPECT_EQ(f->streamLocks, 0);
    QXCachedFile::release("font.dll");
    EXPECT_FALSE(QXCachedFile::isCached("font.dll"));
}

// The kept library takes no lock on a cached copy in memory: once the copy
// is released it opens the file again instead of reading freed memory.
TEST_F(Dll16Test, KeptLibraryLetsGoOfReleasedMemoryCopy) {
    QXIStreamDLL16::keepLibraryOpen = true;
    QXCachedFile::cacheInMemory("font.dll");
    ASSERT_TRUE(QXCachedFile::isCached("font.dll"));
    EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "font.dll").size, 10000);
    EXPECT_EQ(QXIStreamDLL16::libraryOpens, 1);
    QXCachedFile::release("font.dll");
    ASSERT_FALSE(QXCachedFile::isCached("font.dll"));
    // The same size but different bytes: if the kept library still pointed at the old memory, it
    // would read this pattern as its resource table and not find number 301.
    write("other.dll", pattern(bytes_.size(), 9));  // may reuse the freed memory
    QXCachedFile::cacheInMemory("other.dll");
    EXPECT_EQ(QXIStreamDLL16::locate(301, "NFNT", "font.dll").size, 48);
    EXPECT_EQ(QXIStreamDLL16::libraryOpens, 2);
    QXIStreamDLL16 s(300, "NFNT", "font.dll", QXIStream::kWhole);
    EXPECT_EQ(drain(s, big_), (std::vector<int32_t>{10000, 0}));
    QXCachedFile::release("other.dll");
}

// A stream over a cached copy on disk lets the kept library close that copy
// when it is the last stream on it, so the copy can be released.
TEST_F(Dll16Test, LastStreamOnDiskCopyClosesTheKeptLibrary) {
    ASSERT_TRUE(platform::makeFolder("D:\\cache"));
    QXCachedFile::cacheToFile("font.dll", "D:\\cache\\font.dll");
    ASSERT_TRUE(QXCachedFile::isCached("font.dll"));
    std::filesystem::remove(host("font.dll"));  // only the copy is left
    QXIStreamDLL16::keepLibraryOpen = true;
    const size_t fds = openFds();
    {
        QXIStreamDLL16 s(300, "NFNT", "font.dll", QXIStream::kWhole);
        EXPECT_EQ(QXCachedFile::find("font.dll")->streamLocks, 1);
        EXPECT_EQ(drain(s, big_), (std::vector<int32_t>{10000, 0}));
        EXPECT_EQ(openFds(), fds + 1);  // the kept library holds the copy open
    }
    // The end of the last stream closed the kept file but left the switch on, so the locate below
    // opens the copy again and the count becomes 2.
    EXPECT_EQ(openFds(), fds);
    EXPECT_TRUE(QXIStreamDLL16::keepLibraryOpen);
    EXPECT_EQ(QXIStreamDLL16::locate(301, "NFNT", "font.dll").size, 48);
    EXPECT_EQ(QXIStreamDLL16::libraryOpens, 2);
    // That locate made no stream whose end could close the copy, so the library is dropped by hand
    // before the release deletes the cache file.
    QXIStreamDLL16::dropLibrary();
    QXCachedFile::release("font.dll");
    EXPECT_FALSE(platform::fileExists("D:\\cache\\font.dll"));
}

// Cut and corrupted libraries find nothing, or only the bytes that exist.
TEST_F(Dll16Test, MalformedLibrariesNeverReadOutOfBounds) {
    std::vector<std::pair<std::string, fixgen::Bytes>> variants;
    // Cuts are tried at every byte through the headers, the tables and the first 64 bytes of data,
    // where a cut changes what is parsed, and then in steps of 997 bytes.
    for (size_t n = 0; n < bytes_.size(); n += (n < layout_.firstData + 64 ? 1 : 997))
        variants.emplace_back("cut at " + std::to_string(n), fixgen::Bytes(bytes_.begin(), bytes_.begin() + n));
    auto patched = [&](const std::string& what, size_t at, uint16_t v) {
        fixgen::Bytes b = bytes_;
        put16(b, at, v);
        variants.emplace_back(what, b);
    };
    const size_t ne = layout_.neHeader, rt = layout_.resTable;
    patched("relocation offset below 0x40", 0x18, 0x3F);
    patched("NE signature", ne, 0x4C4E);
    patched("NE header past the end", 0x3C, 0xFFF0);
    // The header word at 0x26 is where the table after the resource table starts, so it also fixes
    // where the resource table ends. These three values make its length negative, too small and
    // too large.
    patched("table ends before it starts", ne + 0x26, 0x10);
    patched("table too short for its shift", ne + 0x26, 0x41);
    patched("table past the end", ne + 0x26, 0xFFFF);
    patched("resource count past the table", rt + 4, 0x7FFF);
    patched("type name offset past the table", rt + 2, 0x7FF0);
    patched("type name length past the table", rt + 2, static_cast<uint16_t>(layout_.resTableSize - 1));
    // With shift 31 an offset of 1 already becomes 2147483648, one more than an int32_t can hold.
    patched("shift overflows", rt, 31);
    patched("huge shift", rt, 0xFFFF);
    patched("zero-size entry", entryAt(0, 0) + 2, 0);
    patched("data past the end", entryAt(0, 0), 0xFFFF);
    patched("no terminating type", static_cast<size_t>(rt + layout_.resTableSize) - 2, 0);
    for (const auto& [what, b] : variants) {
        rewrite(b);
        for (int mode : {0, QXIStream::kWhole}) {
            QXIStreamDLL16 s(300, "NFNT", "font.dll", mode);
            int64_t total = 0;
            for (int32_t n; (n = s.fill()) > 0;) {
                ASSERT_GE(s.blockStart, 0);
                // The end of each block, counted from the start of the file, must lie within the
                // damaged file. A stream may deliver less than its stated length, but not more, as
                // the total below checks.
                ASSERT_LE(static_cast<size_t>(s.offset) + s.blockStart + n, b.size()) << what;
                total += n;
            }
            EXPECT_LE(total, s.length) << what;
        }
        const uint16_t* numbers;
        int32_t count;
        QXIStreamDLL16::enumerateNames("font.dll", "NFNT", &numbers, &count);
        const char* const* types;
        QXIStreamDLL16::enumerateTypes("font.dll", &types, &count);
    }
    // Spot checks of what must give nothing at all.
    for (const char* what : {"relocation offset below 0x40", "NE signature", "shift overflows", "zero-size entry"}) {
        // keepLibraryOpen is off in this test, so the lookup below opens the rewritten file and
        // not an earlier variant.
        for (const auto& [w, b] : variants)
            if (w == what) rewrite(b);
        EXPECT_EQ(QXIStreamDLL16::locate(300, "NFNT", "font.dll").found, 0) << what;
    }
}

TEST_F(Dll16Test, MalformedNameTables) {
    fixgen::NeLibrary lib;
    lib.nameTable = true;
    lib.add("NFNT", 10, pattern(100));
    fixgen::NeLayout layout;
    const fixgen::Bytes good = fixgen::neLibrary(lib, &layout);
    // The name table is the first type here: its header is at resTable + 2, with the resource
    // count 2 bytes in, and its only entry follows at + 8, offset first and length at + 10. At nt
    // itself, the first word is the size of the first name entry.
    const size_t nt = layout.nameTableData;
    const struct {
        const char* what;
        size_t at;
        uint16_t value;
    } cases[] = {{"entry size 0", nt, 0},
                 {"entry size too small", nt, 3},
                 {"entry size past the table", nt, 0x7FFF},
                 {"table data past the end", layout.resTable + 2 + 8, 0xFFFF},
                 {"table length past the end", layout.resTable + 2 + 10, 0xFFFF},
                 {"name-table type without resources", layout.resTable + 2 + 2, 0}};
    for (const auto& c : cases) {
        fixgen::Bytes b = good;
        put16(b, c.at, c.value);
        write("named.dll", b);
        EXPECT_EQ(QXIStreamDLL16::locate(10, "NFNT", "named.dll").found, 0) << c.what;
        const char* const* types;
        int32_t count;
        QXIStreamDLL16::enumerateTypes("named.dll", &types, &count);
    }
    // An unterminated type name is read only up to the end of its entry.
    fixgen::Bytes b = good;
    // The type name starts at nt + 6. Filling six bytes from there overwrites the zero that ends
    // NFNT, so a reader that looked only for a zero would run on past the entry.
    for (size_t i = nt + 6; i < nt + 12; ++i) b[i] = 'N';
    write("named.dll", b);
    EXPECT_EQ(QXIStreamDLL16::locate(10, "NFNT", "named.dll").found, 0);
}

}  // namespace
