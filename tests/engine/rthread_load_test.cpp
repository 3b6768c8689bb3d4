// Script loading, load failures and the compiled script format.
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/rthread.h"
#include "engine/rvar.h"
#include "framework/core/qxstream.h"
#include "engine/support/script_driver.h"

using scripttest::ScriptDriver;

namespace {

// Little-endian field writers for expected bytes.
void le32(std::string& out, uint32_t v) {
    // Byte i is v shifted down by 8*i, so the lowest byte comes first whatever the host's order: 4
    // is appended as 04 00 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void le16(std::string& out, int16_t v) {
    // Going through the unsigned type keeps the shift free of sign bits: -1 becomes 0xFFFF and is
    // appended as FF FF.
    auto u = static_cast<uint16_t>(v);
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

// Reverses every 16- and 32-bit field of a compiled file and sets tag 1.
class Swapper {
public:
    explicit Swapper(std::string bytes) : b_(std::move(bytes)) {}

    // Walks the layout once from front to back and swaps in place: the tag, a counted table of
    // cells, a counted table of 16-bit indices, then the variable records. Each count steers the
    // walk, so its value is needed in host order although its bytes end up reversed. The input
    // must therefore be in the host's order, and a second run on the same object would misread the
    // counts.
    std::string run() {
        b_[0] = 1;
        p_ = 1;
        uint32_t n = u32();
        for (uint32_t i = 0; i < n; ++i) {
            // A cell is one command byte, which has no byte order and is stepped over, followed by
            // a 16-bit list field.
            ++p_;
            u16();
        }
        uint32_t m = u32();
        for (uint32_t i = 0; i < m; ++i) u16();
        uint32_t v = u32();
        // The stored count includes SYSTEM and RECEIVER, which have no record in the file, so a
        // count of 3 means a single record follows.
        for (uint32_t i = 2; i < v; ++i) record();
        // Ending exactly on the last byte shows that the walk agreed with the writer about every
        // field. A field added to the format but not to record() would show up here.
        EXPECT_EQ(p_, b_.size());
        return b_;
    }

private:
    // Names and texts of odd length leave later fields unaligned, so the value is copied out
    // rather than read through a cast pointer.
    uint32_t read32() const {
        uint32_t v = 0;
        std::memcpy(&v, b_.data() + p_, 4);
        return v;
    }
    // The value is read before the bytes are exchanged; callers use it as a count or type, which
    // the swapped bytes would no longer give.
    uint32_t u32() {
        uint32_t v = read32();
        std::swap(b_[p_], b_[p_ + 3]);
        std::swap(b_[p_ + 1], b_[p_ + 2]);
        p_ += 4;
        return v;
    }
    int16_t u16() {
        int16_t v = 0;
        std::memcpy(&v, b_.data() + p_, 2);
        std::swap(b_[p_], b_[p_ + 1]);
        p_ += 2;
        return v;
    }
    // Follows one variable record. The value type decides what comes next: 3 has a 32-bit integer,
    // 4 a 16-bit length and that many bytes, and other types go straight on to elementCount. The
    // bytes of strings are skipped, not swapped.
    void record() {
        u32();  // type
        uint32_t valueType = u32();
        if (valueType == 3) u32();
        if (valueType == 4) {
            int16_t length = u16();
            p_ += static_cast<size_t>(length);
        }
        u32();  // elementCount
        u32();  // link
        u32();  // size
        u32();  // mode
        // Lengths are compared as signed because -1 stands for an absent string. Taken as unsigned
        // it would push p_ far out of the buffer. A count of -1 likewise leaves the index loop
        // below without a pass.
        auto name = static_cast<int32_t>(u32());
        if (name > 0) p_ += static_cast<size_t>(name);
        auto text = static_cast<int32_t>(u32());
        if (text > 0) p_ += static_cast<size_t>(text);
        auto count = static_cast<int32_t>(u32());
        for (int32_t i = 0; i < count; ++i) u16();
    }

    std::string b_;
    // Offset of the next field not yet swapped; the readers advance it, and record() moves it past
    // raw bytes.
    size_t p_ = 0;
};

// Mixes an integer, a fraction, a text, a loop and a procedure call, so that a round trip has to
// preserve several kinds of value. The loop speaks three times, and the call adds 4*2.25, which is
// 9.
const char* kProgram =
    "n= 3\nd= 2.25\nt= 'text'\nfor i 1 n\n[\nsay i d t\n]\ncall p 4\nprocedure p x\n[\nsay x*d\n]\n";
const char* kProgramSaid = "1 2.25 text|2 2.25 text|3 2.25 text|9";

}  // namespace

TEST(RthreadLoadTest, LooseFileComesBeforeTheProvider) {
    ScriptDriver d;
    scripttest::providerAdd("s.mps", scripttest::crlf("say provided\n"));
    d.writeScript("s.mps", "say loose\n");
    d.start("s.mps", scripttest::memoryProvider);
    d.runToEnd();
    EXPECT_EQ(d.sayText(), "loose");
    // An empty request list shows that the provider was not even asked, which the spoken text
    // alone would not prove.
    EXPECT_TRUE(scripttest::providerRequests.empty());
}

TEST(RthreadLoadTest, ProviderServesMissingFiles) {
    ScriptDriver d;
    scripttest::providerAdd("s.mps", scripttest::crlf("say provided\ninclude i.mps\n"));
    // The included script exists in the provider alone, so the include has to go through the same
    // lookup as the main script.
    scripttest::providerAdd("i.mps", scripttest::crlf("say included\n"));
    d.start("s.mps", scripttest::memoryProvider);
    d.runToEnd();
    EXPECT_EQ(d.sayText(), "provided|included");
}

// One failing start: the script name, whether a provider is passed, and the exact text expected in
// the last alert.
struct FailureCase {
    const char* name;
    bool withProvider;
    const char* box;
};

class RthreadLoadFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RthreadLoadFailureTest, AlertsAndExitsWithCodeOne) {
    ScriptDriver d;
    YThread* t = d.start(GetParam().name, GetParam().withProvider ? scripttest::memoryProvider : nullptr);
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    EXPECT_EQ(ScriptDriver::alerts.back(), GetParam().box);
    EXPECT_EQ(ScriptDriver::exitCodes, std::vector<int>{1});
    // A failed thread must not stay in the shared list, although its object can still be asked for
    // loaded.
    EXPECT_EQ(YThread::threads.count, 0);
}

// Both cases use the same name; the provider alone changes which message appears.
INSTANTIATE_TEST_SUITE_P(Failures, RthreadLoadFailureTest,
                         ::testing::Values(FailureCase{"missing.mps", false, "can't find missing.mps"},
                                           FailureCase{"missing.mps", true, "unknown script"}));

TEST(RthreadLoadTest, ScriptOf64KiBIsTooLong) {
    // The two sizes sit on either side of the limit: 65535 is the longest text accepted and 65536
    // the first refused. Blanks alone give the compiler nothing to object to, so size is what
    // decides.
    for (size_t size : {65535u, 65536u}) {
        ScriptDriver d;
        std::string text(size, ' ');
        d.writeFile("big.mps", text);
        YThread* t = d.start("big.mps");
        if (size == 65535u) {
            EXPECT_TRUE(t->loaded);
            EXPECT_TRUE(ScriptDriver::alerts.empty());
        } else {
            EXPECT_FALSE(t->loaded);
            ASSERT_FALSE(ScriptDriver::alerts.empty());
            EXPECT_EQ(ScriptDriver::alerts.back(), "Script too long");
            EXPECT_EQ(ScriptDriver::exitCodes, std::vector<int>{1});
        }
    }
}

TEST(RthreadLoadTest, NameOf128CharactersIsRefused) {
    ScriptDriver d;
    std::string name(128, 'a');
    YThread* t = d.start(name);
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    // The alert has to repeat the long name in full, not cut short.
    EXPECT_EQ(ScriptDriver::alerts.back(), "can't find " + name);
    EXPECT_EQ(ScriptDriver::exitCodes, std::vector<int>{1});
}

TEST(RthreadLoadTest, CompiledRoundTripInBothByteOrders) {
    std::string compiled;
    {
        ScriptDriver d;
        YThread* t = d.run(kProgram);
        ASSERT_TRUE(t->loaded);
        // Saved before the program takes its turns, so the file holds the freshly compiled state.
        // The original then runs to give the output that both loaded copies must match.
        ASSERT_TRUE(t->saveCompiled("prog.mpc"));
        compiled = d.readFile("prog.mpc");
        d.runToEnd();
        EXPECT_EQ(d.sayText(), kProgramSaid);
    }
    ASSERT_FALSE(compiled.empty());
    EXPECT_EQ(compiled[0], 2);
    std::string swapped = Swapper(compiled).run();
    // The saved file has tag 2 and the swapped one tag 1. The tag is printed with a failure to
    // tell which byte order went wrong.
    for (const std::string& bytes : {compiled, swapped}) {
        ScriptDriver d;
        d.writeFile("prog.mpc", bytes);
        YThread* t = d.start("prog.mpc");
        ASSERT_TRUE(t->loaded) << static_cast<int>(bytes[0]);
        d.runToEnd();
        EXPECT_EQ(d.sayText(), kProgramSaid) << static_cast<int>(bytes[0]);
        EXPECT_TRUE(ScriptDriver::alerts.empty());
    }
}

// Pins the file format byte by byte, 65 bytes in all for this script. A change to the order or
// width of a field fails here, even if saving and loading still agree with each other.
TEST(RthreadLoadTest, CompiledBytesOfASmallScript) {
    ScriptDriver d;
    YThread* t = d.run("say 5\n");
    ASSERT_TRUE(t->loaded);
    ASSERT_TRUE(t->saveCompiled("small.mpc"));
    std::string want;
    want += '\x02';
    le32(want, 1);         // one cell
    want += '\x0E';        // say
    le16(want, 2);         // its list
    le32(want, 4);         // indices 0 1 2 -1
    le16(want, 0);
    le16(want, 1);
    le16(want, 2);
    le16(want, -1);
    le32(want, 3);         // SYSTEM, RECEIVER and the literal
    le32(want, 1);         // type literal
    le32(want, 3);         // value type integer
    le32(want, 5);         // the integer
    le32(want, 0);         // elementCount
    le32(want, 0);         // link
    le32(want, 1);         // size: the word's length
    le32(want, 0);         // mode owner
    le32(want, 1);         // name "5"
    want += '5';
    // An absent string is stored as length -1, four FF bytes with nothing after them, which
    // differs from an empty string of length 0.
    le32(want, static_cast<uint32_t>(-1));  // no value text
    le32(want, static_cast<uint32_t>(-1));  // no indices
    EXPECT_EQ(d.readFile("small.mpc"), want);
}

TEST(RthreadLoadTest, ObjectsLoadAsUndefinedAndNumbersKeepTheirValues) {
    std::string bytes;
    {
        ScriptDriver d;
        YThread* t = d.run("x= 0.1\nn= 12\nt= TestThing\nsay x\n");
        // The script must finish before saving, so that t really holds an object and x and n have
        // their values.
        d.runToEnd();
        ASSERT_TRUE(t->saveCompiled("v.mpc"));
        bytes = d.readFile("v.mpc");
    }
    ScriptDriver e;
    e.writeFile("v.mpc", bytes);
    YThread* u = e.start("v.mpc");
    ASSERT_TRUE(u->loaded) << (ScriptDriver::alerts.empty() ? "" : ScriptDriver::alerts.back());
    // The loaded thread has not been given a turn, so these values come from the file's records
    // and not from running the assignments again.
    EXPECT_EQ(e.var("x"), "0.1");
    EXPECT_EQ(e.var("n"), "12");
    YVariable* t = theHeap.at(theHeap.find("t", 1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->valueType(), kYUndefined);
}

TEST(RthreadLoadTest, TextStartingWithATagByteIsReadAsCompiled) {
    ScriptDriver d;
    // The first byte decides the format, not the file name. Read as a little-endian cell count,
    // the next four bytes "say " would be 544825715, far beyond what the file holds.
    d.writeFile("odd.mps", std::string("\x02say a\r\n"));
    YThread* t = d.start("odd.mps");
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    EXPECT_EQ(ScriptDriver::alerts.back(), "damaged script odd.mps");
    EXPECT_EQ(ScriptDriver::exitCodes, std::vector<int>{1});
}

TEST(RthreadLoadTest, TruncatedCompiledFilesAreRefusedCleanly) {
    std::string compiled;
    {
        ScriptDriver d;
        YThread* t = d.run(kProgram);
        ASSERT_TRUE(t->saveCompiled("prog.mpc"));
        compiled = d.readFile("prog.mpc");
    }
    // Starts at 1 so that the tag is present. A step of 7 shares no factor with the 2- and 4-byte
    // fields, so the cuts fall at varying places within them.
    for (size_t cut = 1; cut < compiled.size(); cut += 7) {
        ScriptDriver d;
        d.writeFile("cut.mpc", compiled.substr(0, cut));
        YThread* t = d.start("cut.mpc");
        EXPECT_FALSE(t->loaded) << cut;
        // The two variables left are SYSTEM and RECEIVER; records read before the cut must not
        // stay in the shared heap.
        EXPECT_EQ(theHeap.count(), 2) << cut;
    }
}

TEST(RthreadLoadTest, CompiledFileThroughIncludeIsACompileError) {
    ScriptDriver d;
    {
        YThread* t = d.run("say inner\n");
        ASSERT_TRUE(t->saveCompiled("inner.mpc"));
    }
    YThread* t = d.run("say a\ninclude inner.mpc\nsay b\n");
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    // The leading 2 is the line of the include in the outer script. The rest of the message is
    // left open.
    EXPECT_THAT(ScriptDriver::alerts.back(), ::testing::StartsWith("2: include inner.mpc"));
}

TEST(RthreadLoadTest, ScriptStackSavesAndLoads) {
    ScriptDriver d;
    for (const char* name : {"a.mps", "b.mps"}) {
        auto* entry = new ThreadStack;
        entry->scriptName = new char[std::strlen(name) + 1];
        std::strcpy(entry->scriptName, name);
        YThread::scriptStack.append(entry);
    }
    YThread::saveScriptStack("stack.txt");
    EXPECT_EQ(d.readFile("stack.txt"), "a.mps\nb.mps\n");
    // Emptied first, so that the two entries counted below can come from the file alone.
    YThread::scriptStack.clear(true);
    YThread::loadScriptStack("stack.txt");
    ASSERT_EQ(YThread::scriptStack.count, 2);
    EXPECT_STREQ(YThread::scriptStack.tail->item->scriptName, "b.mps");
}

TEST(RthreadLoadTest, CompiledFileLargerThanATextLoads) {
    std::string script;
    // The source is 48890 characters, below the text limit, while its compiled form exceeds 65536
    // bytes. The limit for texts must therefore not be applied to compiled files.
    for (int i = 0; i < 5000; ++i) script += "say v" + std::to_string(i) + "\n";
    std::string bytes;
    {
        ScriptDriver d;
        YThread* t = d.run(script);
        ASSERT_TRUE(t->saveCompiled("big.mpc"));
        bytes = d.readFile("big.mpc");
    }
    ASSERT_GT(bytes.size(), 65536u);
    ScriptDriver d;
    d.writeFile("big.mpc", bytes);
    YThread* t = d.start("big.mpc");
    ASSERT_TRUE(t->loaded);
    EXPECT_EQ(t->cellCount, 5000);
}

TEST(RthreadLoadTest, ThreadFromAStreamTakesTextOrCompiledForm) {
    std::string compiled;
    {
        ScriptDriver d;
        YThread* t = d.run("say from compiled\n");
        ASSERT_TRUE(t->saveCompiled("s.mpc"));
        compiled = d.readFile("s.mpc");
    }
    for (const std::string& bytes : {scripttest::crlf("say from text\n"), compiled}) {
        ScriptDriver d;
        QXIStreamMem stream(static_cast<int32_t>(bytes.size()), bytes.data());
        auto* t = new YThread(&stream);
        ASSERT_TRUE(t->loaded);
        // The thread is built directly rather than through the driver's start, so the test marks
        // it running, gives it turns and deletes it itself.
        t->running = 1;
        for (int i = 0; i < 3; ++i) YThread::runAll();
        EXPECT_EQ(d.sayText(), bytes[0] == 2 ? "from compiled" : "from text");
        delete t;
    }
}

TEST(RthreadLoadTest, RecordsThatReferToThemselvesAreRefused) {
    // An element "a.b" whose part is the element itself: evaluating it would
    // never end.
    std::string bytes;
    bytes += '\x02';
    le32(bytes, 1);
    bytes += '\x0E';
    le16(bytes, 2);
    le32(bytes, 4);
    // Indices 0 and 1 are SYSTEM and RECEIVER, so 2 is the first record in the file, the element
    // built below.
    for (int16_t v : {0, 1, 2, -1}) le16(bytes, v);
    le32(bytes, 3);
    le32(bytes, 2);  // element
    le32(bytes, 0);  // undefined
    le32(bytes, 0);  // elementCount
    le32(bytes, 0);  // link
    le32(bytes, 1);  // size: one part
    le32(bytes, 0);  // mode
    le32(bytes, 3);
    bytes += "a.b";
    le32(bytes, static_cast<uint32_t>(-1));
    le32(bytes, 1);
    le16(bytes, 2);  // the part: itself
    ScriptDriver d;
    d.writeFile("loop.mpc", bytes);
    YThread* t = d.start("loop.mpc");
    EXPECT_FALSE(t->loaded);
    ASSERT_FALSE(ScriptDriver::alerts.empty());
    EXPECT_EQ(ScriptDriver::alerts.back(), "damaged script loop.mpc");
    EXPECT_EQ(theHeap.count(), 2);
}
