/*
 * Checks the input streams that read files, memory and resources behind the common QXIStream
 * interface. A stream learns its length when constructed; fill then opens it if necessary, puts
 * readPtr at the next block and returns its size, with 0 at the end. Block mode reads a piece at a
 * time, and whole mode delivers everything from the position in one go. The fixtures put the same
 * 10000 bytes in a file and in a resource pack, so results can be compared byte by byte with
 * data_.
 */
#include "framework/core/qxstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drive_fixture.h"
#include "framework/core/qxcache.h"
#include "framework/core/qxdll16.h"
#include "framework/core/qxres.h"
#include "platform/respack.h"

namespace {

class StreamTest : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        data_ = pattern(10000);
        write("data.bin", data_);
    }
    // Reads every block, checking each against the data; returns the sizes.
    std::vector<uint8_t> data_;
};

// Size 0 selects blocks of 4096, so 10000 bytes come as 4096 + 4096 + 1808. The length is known
// before the first fill, while the stream is still closed.
TEST_F(StreamTest, FileBlocksOfDefaultSizeThenEnd) {
    QXIStreamFile s("data.bin", 0);
    EXPECT_EQ(s.length, 10000);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(drain(s, data_), (std::vector<int32_t>{4096, 4096, 1808, 0}));
    EXPECT_EQ(s.blockSize, 4096);
    EXPECT_EQ(s.fill(), 0);  // stays at the end
}

TEST_F(StreamTest, FileWholeModeAndSeek) {
    // The file was written as data.bin, so names are matched without regard to case.
    QXIStreamFile s("DATA.BIN", QXIStream::kWhole);
    EXPECT_EQ(drain(s, data_), (std::vector<int32_t>{10000, 0}));
    s.seek(9000);
    ASSERT_EQ(s.fill(), 1000);
    // In whole mode the buffer holds the entire file, so a seek just moves the start within it:
    // 10000 - 9000 leaves 1000 bytes.
    EXPECT_EQ(s.readPtr, s.buffer + 9000);
    EXPECT_EQ(s.blockStart, 9000);
    EXPECT_EQ(s.fill(), 0);
    // Closing returns to the start; the next fill reads again.
    s.close();
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(s.fill(), 10000);
}

// Targets are clamped to the range 0 to 10000. A seek discards the current block, so readPtr is
// null until the next fill.
TEST_F(StreamTest, SeekClampsToLength) {
    QXIStreamFile s("data.bin", 100);
    const struct {
        int32_t to, expect;
    } cases[] = {{-5, 0}, {10001, 10000}, {5000, 5000}, {INT32_MIN, 0}, {INT32_MAX, 10000}};
    for (const auto& c : cases) {
        s.seek(c.to);
        EXPECT_EQ(s.position, c.expect) << c.to;
        EXPECT_EQ(s.readPtr, nullptr);
    }
    s.seek(9950);
    // The last block is short: 50 bytes remain of a possible 100.
    ASSERT_EQ(s.fill(), 50);
    EXPECT_EQ(s.readPtr[0], data_[9950]);
}

// The stream reads the caller's bytes in place, without copying, so the data must outlive it and
// its clones. It counts as open and whole from construction, and fill gives the rest once and then
// 0 until a seek or close.
TEST_F(StreamTest, MemoryStreamGivesRestOncePerSeek) {
    QXIStreamMem m(static_cast<int32_t>(data_.size()), data_.data());
    EXPECT_EQ(m.open, 1);
    EXPECT_EQ(m.whole, 1);
    EXPECT_EQ(m.callerOwned, 1);
    EXPECT_EQ(m.fill(), 10000);
    EXPECT_EQ(m.readPtr, data_.data());
    EXPECT_EQ(m.fill(), 0);
    m.seek(9990);
    EXPECT_EQ(m.fill(), 10);
    EXPECT_EQ(m.readPtr, data_.data() + 9990);
    EXPECT_EQ(m.fill(), 0);
    // A clone keeps the position and delivers the rest from there.
    m.seek(400);
    std::unique_ptr<QXIStream> c(m.clone());
    EXPECT_STREQ(c->kindTag(), "QXIStreamMem");
    EXPECT_EQ(c->fill(), 9600);
    EXPECT_EQ(c->readPtr, data_.data() + 400);
    m.close();
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(m.fill(), 10000);
}

TEST_F(StreamTest, SetBufferRules) {
    // Open in block mode: size 0 gives 4096-byte blocks, -1 is refused.
    QXIStreamFile s("data.bin", 1000);
    ASSERT_EQ(s.fill(), 1000);
    // Changing the buffer drops the current block but not the position, so the next block starts
    // at 1000.
    s.setBuffer(0, nullptr);
    EXPECT_EQ(s.readPtr, nullptr);
    ASSERT_EQ(s.fill(), 4096);
    EXPECT_EQ(s.blockStart, 1000);
    // Whole mode cannot be chosen while the stream is open in block mode, and the earlier settings
    // remain.
    s.setBuffer(QXIStream::kWhole, nullptr);
    EXPECT_EQ(s.whole, 0);
    EXPECT_EQ(s.blockSize, 4096);
    uint8_t mine[300];
    s.setBuffer(300, mine);
    ASSERT_EQ(s.fill(), 300);
    EXPECT_EQ(s.readPtr, mine);
    // The block of 4096 that began at 1000 ended at 5096, where this one starts.
    EXPECT_EQ(mine[0], data_[5096]);
    s.close();  // a caller's buffer survives closing
    ASSERT_EQ(s.fill(), 300);
    EXPECT_EQ(s.readPtr, mine);

    // Open in whole mode: nothing changes.
    QXIStreamFile w("data.bin", QXIStream::kWhole);
    ASSERT_EQ(w.fill(), 10000);
    uint8_t* held = w.buffer;
    w.setBuffer(0, nullptr);
    EXPECT_EQ(w.buffer, held);
    EXPECT_EQ(w.whole, 1);

    // Not open: the mode follows the size, allocation waits for the opening.
    QXIStreamFile n("data.bin", 100);
    n.setBuffer(QXIStream::kWhole, nullptr);
    EXPECT_EQ(n.whole, 1);
    EXPECT_EQ(n.buffer, nullptr);
    EXPECT_EQ(n.fill(), 10000);
}

// Constructors report no error; a bad argument gives a stream of length 0 whose fill returns 0.
// Covered are null, empty and missing names, sizes below kWhole, the resource numbers 0 and 32768,
// and memory with a negative length or no data.
TEST_F(StreamTest, InvalidArgumentsGiveEmptyStreams) {
    std::vector<std::unique_ptr<QXIStream>> streams;
    streams.emplace_back(new QXIStreamFile(nullptr));
    streams.emplace_back(new QXIStreamFile(""));
    streams.emplace_back(new QXIStreamFile("data.bin", -2));
    streams.emplace_back(new QXIStreamFile("missing.bin"));
    streams.emplace_back(new QXIStreamRes(0, "WAVE"));
    streams.emplace_back(new QXIStreamRes(32768, "WAVE"));
    streams.emplace_back(new QXIStreamRes(1, ""));
    streams.emplace_back(new QXIStreamRes(1, nullptr));
    streams.emplace_back(new QXIStreamRes(1, "WAVE", nullptr, -7));
    streams.emplace_back(new QXIStreamMem(-1, data_.data()));
    streams.emplace_back(new QXIStreamMem(10, nullptr));
    for (size_t i = 0; i < streams.size(); ++i) {
        EXPECT_EQ(streams[i]->length, 0) << i;
        EXPECT_EQ(streams[i]->fill(), 0) << i;
        EXPECT_EQ(streams[i]->readPtr, nullptr) << i;
    }
}

// The tag depends on the class alone, so the named files and resources need not exist.
TEST_F(StreamTest, KindTags) {
    QXIStreamMem m(0, nullptr);
    QXIStreamFile f("x");
    QXIStreamRes r(1, "X");
    QXIStreamDLL16 d(1, "X", "x.dll");
    const QXIStream* all[] = {&m, &f, &r, &d};
    const char* tags[] = {"QXIStreamMem", "QXIStreamFile", "QXIStreamRes", "QXIStreamDLL16"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(all[i]->kindTag(), tags[i]);
}

// The length was taken at construction, but the file is not opened until fill. A failed opening
// leaves the position and the closed state as they were.
TEST_F(StreamTest, FileVanishedBeforeFirstFillYieldsNothing) {
    QXIStreamFile s("data.bin", 0);
    s.seek(100);
    std::filesystem::remove(host("data.bin"));
    EXPECT_EQ(s.fill(), 0);
    EXPECT_EQ(s.position, 100);
    EXPECT_EQ(s.open, 0);
}

// A file that shrank after statFile delivers only the bytes actually read.
TEST_F(StreamTest, ShrunkFileDeliversOnlyBytesRead) {
    // Both streams must be built before the file is cut, so that each still expects 10000 bytes.
    QXIStreamFile w("data.bin", QXIStream::kWhole);
    QXIStreamFile b("data.bin", 4096);
    truncateTo("data.bin", 5000);
    EXPECT_EQ(drain(w, data_), (std::vector<int32_t>{5000, 0}));
    // The short read corrects the length. In block mode the second block gives 5000 - 4096 = 904
    // bytes.
    EXPECT_EQ(w.length, 5000);
    EXPECT_EQ(drain(b, data_), (std::vector<int32_t>{4096, 904, 0}));
    EXPECT_EQ(b.position, 5000);
}

TEST_F(StreamTest, ClonesHoldTheSameBlockAndGoOnAlone) {
    QXIStreamFile s("data.bin", 1000);
    ASSERT_EQ(s.fill(), 1000);
    ASSERT_EQ(s.fill(), 1000);  // block 1000..1999
    std::unique_ptr<QXIStream> c(s.clone());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->blockStart, 1000);
    EXPECT_EQ(c->position, 2000);
    EXPECT_EQ(std::memcmp(c->readPtr, s.readPtr, 1000), 0);
    // The clone has its own copy of the block, so refilling one stream does not overwrite what the
    // other is reading.
    EXPECT_NE(c->readPtr, s.readPtr);
    ASSERT_EQ(c->fill(), 1000);
    EXPECT_EQ(c->readPtr[0], data_[2000]);
    EXPECT_EQ(s.position, 2000);  // the source did not move
    ASSERT_EQ(s.fill(), 1000);
    EXPECT_EQ(s.blockStart, 2000);

    // A clone of a stream not yet open is not open either.
    QXIStreamFile fresh("data.bin", QXIStream::kWhole);
    // The clone takes over the position set before opening: 10000 - 30 = 9970.
    fresh.seek(30);
    std::unique_ptr<QXIStream> fc(fresh.clone());
    EXPECT_EQ(fc->open, 0);
    EXPECT_EQ(fc->position, 30);
    EXPECT_EQ(fc->fill(), 9970);
}

TEST_F(StreamTest, CallerBufferInWholeModeIsFilled) {
    std::vector<uint8_t> mine(10000);
    {
        QXIStreamFile s("data.bin", QXIStream::kWhole, mine.data());
        ASSERT_EQ(s.fill(), 10000);
        EXPECT_EQ(s.readPtr, mine.data());
    }
    EXPECT_EQ(mine, data_);  // still ours after the stream is gone
}

// ---- resource streams --------------------------------------------------------

class StreamResTest : public StreamTest {
protected:
    // Packs the base fixture's data as resource 7, so data_ must exist before the pack is built.
    void SetUp() override {
        StreamTest::SetUp();
        platform::ResPackBuilder b;
        b.add(platform::ResId::text("WAVE"), platform::ResId::num(7), data_);
        b.add(platform::ResId::text("WAVE"), platform::ResId::num(8), "tiny", 4);
        write("sounds.qxrp", b.bytes());
        file_ = std::make_unique<QXResFile>("sounds.qxrp");
        ASSERT_EQ(file_->error, kResOk);
    }
    // The resource file is closed before the base fixture removes its drive.
    void TearDown() override {
        file_.reset();
        StreamTest::TearDown();
    }
    std::unique_ptr<QXResFile> file_;
};

// In block mode the stream keeps its resource registered with the file, even at the end, until
// close releases it. In whole mode the buffer is the locked resource's own memory, so it is valid
// just as long as heldRes is, and close clears both.
TEST_F(StreamResTest, BlocksAndWholeInPlace) {
    QXIStreamRes b(7, "WAVE", file_.get(), 0);
    EXPECT_EQ(b.length, 10000);
    EXPECT_EQ(drain(b, data_), (std::vector<int32_t>{4096, 4096, 1808, 0}));
    EXPECT_EQ(file_->resources.count, 1);
    b.close();
    EXPECT_EQ(file_->resources.count, 0);

    QXIStreamRes w(7, "wave", file_.get(), QXIStream::kWhole);
    ASSERT_EQ(w.fill(), 10000);
    ASSERT_NE(w.heldRes, nullptr);  // read in place while held
    EXPECT_EQ(w.buffer, w.heldRes->bytes());
    EXPECT_EQ(w.heldRes->lockCount, 1);
    EXPECT_EQ(std::memcmp(w.readPtr, data_.data(), 10000), 0);
    w.close();
    EXPECT_EQ(w.heldRes, nullptr);
    EXPECT_EQ(w.buffer, nullptr);
    EXPECT_EQ(file_->resources.count, 0);
    EXPECT_EQ(w.fill(), 10000);  // opens again
}

// The bytes are copied into the caller's array, so nothing needs to stay locked and the resource
// is released within fill.
TEST_F(StreamResTest, WholeIntoCallerBufferReleasesAtOnce) {
    uint8_t mine[4];
    QXIStreamRes w(8, "WAVE", file_.get(), QXIStream::kWhole, mine);
    ASSERT_EQ(w.fill(), 4);
    EXPECT_EQ(w.heldRes, nullptr);
    EXPECT_EQ(file_->resources.count, 0);
    EXPECT_EQ(std::memcmp(mine, "tiny", 4), 0);
}

TEST_F(StreamResTest, MissingResourceAndClone) {
    QXIStreamRes missing(9, "WAVE", file_.get());
    EXPECT_EQ(missing.length, 0);
    EXPECT_EQ(missing.fill(), 0);
    EXPECT_EQ(QXIStreamRes::statResource(7, "WAVE", file_.get()).size, 10000);

    QXIStreamRes s(7, "WAVE", file_.get(), 3000);
    ASSERT_EQ(s.fill(), 3000);
    ASSERT_EQ(s.fill(), 3000);
    std::unique_ptr<QXIStream> c(s.clone());
    EXPECT_EQ(c->blockStart, 3000);
    EXPECT_EQ(std::memcmp(c->readPtr, s.readPtr, 3000), 0);
    // The clone was made after two blocks of 3000, at position 6000, so 4000 bytes remain: 3000,
    // 1000 and then the end.
    EXPECT_EQ(drain(*c, data_), (std::vector<int32_t>{3000, 1000, 0}));
}

// The static functions on QXIStream must give the same lists as the file itself, including the
// null pointer that ends the types.
TEST_F(StreamResTest, EnumerationForwarders) {
    const uint16_t* numbers = nullptr;
    int32_t count = 0;
    QXIStream::enumerateResNames(file_.get(), "WAVE", &numbers, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(numbers[0], 7);
    EXPECT_EQ(numbers[1], 8);
    const char* const* types = nullptr;
    QXIStream::enumerateResTypes(file_.get(), &types, &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(types[0], "WAVE");
    EXPECT_EQ(types[1], nullptr);
}

}  // namespace
