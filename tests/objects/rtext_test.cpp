// Texts: captions, layout, fonts of both kinds, the text form, drawing and
// the canvas font after a text is gone.
#include <gtest/gtest.h>

#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "objects/ui_fixture.h"
#include "objects/rtext.h"

using namespace uitest;

namespace {

class TextTest : public UiFixture {
protected:
    // The library with bitmap font 400 is written after the base set-up and before a test makes
    // its first text.
    void SetUp() override {
        UiFixture::SetUp();
        writeFontLibrary(400);
    }
    // Builds the text from a line of words through the script factory. The caller owns it, and as
    // a local of the test it is gone before TearDown deletes the window.
    std::unique_ptr<RText> scriptText(const std::string& words) {
        return std::unique_ptr<RText>(static_cast<RText*>(make("RText", words)));
    }
    // A box-form text in the bitmap font (5 px a character).
    std::unique_ptr<RText> bitmapText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const std::string& caption,
                                      int32_t centring) {
        auto t = std::make_unique<RText>(x1, y1, x2, y2, 40, 12, caption.c_str(), 0, 0, "0", centring, window);
        QXScriptableObject::setClass(t.get(), "RText");
        // The constructor takes no bitmap font number, so the switch to kind 1 and number 400 is a
        // second step, which also lays the text out again.
        t->setFont("", 1, "", 400);
        return t;
    }
};

TEST_F(TextTest, CaptionsLoseSurroundingQuotesOnly) {
    // Quotes go just as a pair: a lone quote and an opening quote without its partner stay, while
    // two quotes alone leave an empty caption.
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {{"\"Ola\"", "Ola"}, {"\"", "\""}, {"\"\"", ""}, {"Ola", "Ola"}, {"\"Ola", "\"Ola"}};
    auto t = bitmapText(0, 0, 0, 0, "x", 0);
    for (const auto& c : cases) {
        t->setCaption(c.given);
        EXPECT_EQ(t->caption(), c.stored) << c.given;
        EXPECT_EQ(get(t.get(), "caption"), c.stored);
    }
}

TEST_F(TextTest, CentredLayoutOfBothForms) {
    // 20 characters of 5 pixels: 100 px centred on x 320.
    RText point(320, 40, 40, 12, "abcdefghijklmnopqrst", 0, 1, window);
    point.setFont("", 1, "", 400);
    // Half of the 100 px lies on each side of the given x: 320 - 50 = 270 and 320 + 50 = 370.
    EXPECT_EQ(point.rect.left, 270);
    EXPECT_EQ(point.rect.right, 370);
    EXPECT_EQ(point.rect.top, 40);
    EXPECT_EQ(point.rect.bottom, 50) << "ascent + descent + leading of the bitmap font";
    // Box {100, 50, 300, 90}: the caption is 51 px wide with a 1 px wider
    // last character, so measure a 10-character one and a trailing blank.
    auto box = bitmapText(100, 50, 300, 90, "abcdefghij", 1);
    // Ten characters take 50 px, so the left edge is (400 - 50) / 2 = 175.
    EXPECT_EQ(box->rect.left, (100 + 300 - 50) / 2);
    EXPECT_EQ(box->rect.top, 50) << "no vertical centring";
    auto left = bitmapText(100, 50, 300, 90, "abc", 0);
    EXPECT_EQ(left->rect.left, 100);
    // Three characters of 5 px end at 100 + 15, and the right edge of the box plays no part.
    EXPECT_EQ(left->rect.right, 115);
}

TEST_F(TextTest, CentringTruncatesTowardZero) {
    // (100 + 300 - 51) / 2 = 174.5 -> 174, as a 51 px caption would give.
    fixgen::NfntFont f = blockFont();
    f.glyphs['w'].advance = 6;  // "abcdefghiw" = 9 * 5 + 6 = 51
    fixgen::NeLibrary lib;
    lib.add("NFNT", 401, fixgen::writeNfnt(f));
    // This replaces the library from the set-up, so font.dll now holds number 401 and no longer
    // 400.
    write("fonts/font.dll", fixgen::neLibrary(lib));
    auto t = std::make_unique<RText>(100, 50, 300, 90, 40, 12, "abcdefghiw", 0, 0, "0", 1, window);
    t->setFont("", 1, "", 401);
    EXPECT_EQ(t->rect.right - t->rect.left, 51);
    EXPECT_EQ(t->rect.left, 174);
}

TEST_F(TextTest, PointFormSizeAndTrueTypeFaces) {
    RText t(10, 10, 40, 20, "Ola", 0, 0, window);
    ASSERT_NE(t.getFont(), nullptr);
    // The size given was 20. The extra 4 belongs to the point-form constructor alone, since
    // setFont below brings the size back to 20.
    EXPECT_EQ(t.getFont()->size(), 24) << "the point form adds 4";
    t.setFont("Arial", 0, "", 0);
    ASSERT_NE(t.getFont(), nullptr);
    EXPECT_EQ(t.getFont()->size(), 20);
    EXPECT_STREQ(t.faceName(), "Arial");
    EXPECT_EQ(t.fontKind(), 0);
}

TEST_F(TextTest, KindOneSwitchesToTheBitmapFontAndTheHeightFollows) {
    auto t = scriptText("10 10 0 0 40 20 \"Ola\" 0 0 Arial 0");
    EXPECT_EQ(t->fontKind(), 0);
    // The script call has its own word order: the kind is the third word here but the second
    // argument of the C++ setFont.
    call(t.get(), "setFont", {"x", "", "1", "400"});
    ASSERT_NE(t->getFont(), nullptr);
    // The tag confirms the font's class, which the unchecked cast on the next line relies on.
    EXPECT_EQ(std::string(t->getFont()->kindTag()), QXNFNTFont::classTag);
    EXPECT_TRUE(static_cast<QXNFNTFont*>(t->getFont())->hasRecord());
    // The height now comes from the font, 7 + 2 + 1 = 10, and no longer from the size of 20. Three
    // characters of 5 px make the width.
    EXPECT_EQ(t->rect.bottom - t->rect.top, 10);
    EXPECT_EQ(t->rect.right - t->rect.left, 15);
}

TEST_F(TextTest, FactoryWithNoFaceAndKindOneKeepsTheDefaultFace) {
    // The ninth word is the kind and the tenth the face, where "0" means none and reads back as an
    // empty name.
    auto t = scriptText("10 10 0 0 40 20 \"Ola\" 0 1 0 0");
    EXPECT_EQ(t->getFont(), nullptr) << "kind 1 without a bitmap font";
    // getFont gives the text's own font and may be null, while currentFont falls back to the
    // default face.
    ASSERT_NE(t->currentFont(), nullptr);
    EXPECT_EQ(std::string(t->currentFont()->kindTag()), QXTTFont::classTag);
    EXPECT_EQ(t->currentFont()->size(), 20) << "the factory adds nothing to the size";
    EXPECT_STREQ(t->faceName(), "");
}

TEST_F(TextTest, AnUnknownKindIsRefusedAndTheFontStays) {
    auto t = bitmapText(0, 0, 0, 0, "abc", 0);
    QXFont* before = t->currentFont();
    // The log is cleared so that the single box counted below is the one from the refused call.
    hl::clearMessageBoxLog();
    t->setFont("Arial", 2, "", 0);
    // The same pointer shows that the old font was kept and not rebuilt.
    EXPECT_EQ(t->currentFont(), before);
    EXPECT_EQ(t->fontKind(), 1);
    ASSERT_EQ(hl::messageBoxLog().size(), 1u);
}

TEST_F(TextTest, LongFaceNamesAreCut) {
    const std::string longFace(200, 'F');
    RText t(0, 0, 40, 12, "a", 0, 0, window);
    t.setFont(longFace.c_str(), 0, "", 0);
    // 127 characters and the terminator make 128 bytes; the rest of a longer name is dropped.
    EXPECT_EQ(std::strlen(t.faceName()), 127u);
}

TEST_F(TextTest, TextFormGivesTheElevenWords) {
    auto t = bitmapText(100, 50, 300, 90, "abc", 0);
    // toText is given no length, so the caller must provide enough room for the whole line,
    // caption included.
    char buffer[256];
    t->toText(buffer);
    // The size word reads 10, the height of the bitmap font, although the constructor was given
    // 12. The ninth word is the kind and the last the centring.
    EXPECT_STREQ(buffer, "100 50 300 90 40 10 \"abc\" 0 1 \"\" 0");
}

TEST_F(TextTest, DrawsTheCaptionInItsColourAndLeavesTheCanvasFont) {
    auto t = bitmapText(20, 30, 20, 30, "ab", 0);
    call(t.get(), "show");
    EXPECT_EQ(t->z, 999);
    update();
    EXPECT_EQ(pixel(20, 30), 40) << "ink from the top of the text";
    // The ink of the first character covers columns 20 to 23 and rows 30 to 36, so this is its
    // last pixel. Column 24 is the blank fifth column of its advance.
    EXPECT_EQ(pixel(23, 36), 40);
    EXPECT_NE(pixel(24, 30), 40) << "the gap between characters";
    EXPECT_EQ(window->offscreen->font, static_cast<QXFont*>(window->offscreen->defaultFont));
    window->offscreen->font = t->currentFont();  // as if it were the last one drawn
    // The canvas holds a plain pointer to its font. A text that goes away must put the default
    // font back, or the canvas would point at a deleted one.
    t.reset();
    EXPECT_EQ(window->offscreen->font, static_cast<QXFont*>(window->offscreen->defaultFont));
}

TEST_F(TextTest, MissingFontLibraryGivesAnEmptyBitmapFont) {
    // The file is removed before the text is made, so the font is looked for and not found.
    std::filesystem::remove(host("fonts/font.dll"));
    auto t = bitmapText(0, 0, 0, 0, "abc", 0);
    ASSERT_NE(t->getFont(), nullptr);
    EXPECT_FALSE(static_cast<QXNFNTFont*>(t->getFont())->hasRecord());
    // An update pass must also get through with a font object that has no record behind it.
    update();
}

}  // namespace
