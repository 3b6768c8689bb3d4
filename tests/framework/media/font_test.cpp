// TrueType and system fonts, installation by file, and the font factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixgen/ne_writer.h"
#include "fixgen/nfnt_writer.h"
#include "fixgen/ttf_writer.h"
#include "framework/core/drive_fixture.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"
#include "framework/media/qxnfnt.h"
#include "platform/font.h"

namespace {

// Checks fonts end to end: installing a TrueType file for as long as its installer object lives,
// measuring, drawing on a memory canvas, and making fonts from a spec. The fixture copies one real
// serif file to the test drive as SerifT.ttf, and most tests install it from there. Installed
// families, the fonts folder and the record of what was already reported outlive a single font
// object, so tests depend on objects being destroyed in time and on names not used elsewhere in
// the run. Drawn text is judged by which canvas pixels changed from 255.
const char* const kSerifFile = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

class FontTest : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // Skipping here leaves SetUp at once and the test body does not run, but TearDown still
        // does, so it must cope with a fonts folder that was not set.
        if (!std::filesystem::exists(kSerifFile)) GTEST_SKIP() << "fonts-liberation2 is not installed";
        std::filesystem::create_directories(host("fonts"));
        std::filesystem::copy_file(kSerifFile, host("fonts/SerifT.ttf"));
        setFontsFolder("D:\\fonts");
    }
    void TearDown() override {
        // The folder setting is shared by the whole process, so it is cleared before the drive it
        // points to is taken down.
        setFontsFolder(nullptr);
        DriveFixture::TearDown();
    }
};

TEST_F(FontTest, SystemFontMeasures) {
    QXSysFont f;
    EXPECT_EQ(f.kindTag(), QXSysFont::classTag);
    EXPECT_STREQ(f.face, "System font");
    EXPECT_EQ(f.size(), f.ascent() + f.descent() + f.leading());
    EXPECT_EQ(f.style(), 0);
    EXPECT_GT(f.ascent(), f.descent());
    EXPECT_GT(f.textWidth("Olá"), 0);
    // The box is relative to the pen on the baseline, with y growing downwards: the top is minus
    // the ascent. For the system font the right edge is the full advance width.
    EXPECT_EQ(f.textBounds("Olá"), (QXRect{0, -f.ascent(), f.textWidth("Olá"), f.descent()}));
}

TEST_F(FontTest, InstalledFamilyIsFoundUntilItsInstallerGoes) {
    EXPECT_FALSE(QXTTFont::faceInstalled("Liberation Serif"));
    // Made with new so that the test decides when it dies, since its destructor is what removes
    // the family. A non-null fotPath marks the font that did the installing, even though no such
    // file appears on disk.
    auto* installer = new QXTTFont("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    ASSERT_NE(installer->fotPath, nullptr);
    EXPECT_STREQ(installer->fotPath, "D:\\fonts\\SerifT.fot");
    EXPECT_FALSE(std::filesystem::exists(host("fonts/SerifT.fot"))) << "no resource file is written";
    EXPECT_TRUE(QXTTFont::faceInstalled("Liberation Serif"));
    EXPECT_FALSE(QXTTFont::faceInstalled("liberation serif")) << "case counts";
    ASSERT_STREQ(installer->face, "Liberation Serif");
    EXPECT_EQ(platform::font::resolvedFamily(installer->handle), "Liberation Serif");
    {
        // This font ends with the block, while the installer is still alive, which shows that its
        // destructor leaves the family alone.
        QXTTFont second("Liberation Serif", nullptr, nullptr, nullptr);
        EXPECT_EQ(second.fotPath, nullptr) << "a font made by face installs nothing";
        EXPECT_STREQ(second.face, "Liberation Serif");
    }
    EXPECT_TRUE(QXTTFont::faceInstalled("Liberation Serif")) << "only the installer removes the family";
    delete installer;
    EXPECT_FALSE(QXTTFont::faceInstalled("Liberation Serif"));
    QXTTFont after("Liberation Serif", nullptr, nullptr, nullptr);
    EXPECT_EQ(after.face, nullptr) << "the default face is used";
    EXPECT_GT(after.ascent(), 0);
}

TEST_F(FontTest, MeasuresByCharacterHeightAndAdvances) {
    QXTTFont f("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    EXPECT_EQ(f.size(), 16);
    f.setSize(15);
    EXPECT_EQ(f.size(), 15);
    const platform::font::Metrics m = platform::font::metrics(f.handle);
    // Ascent plus descent is the cell height. Taking off the internal leading leaves the character
    // height, so a size of 15 gives a cell taller than 15.
    EXPECT_EQ(m.ascent + m.descent - m.internalLeading, 15) << "the size is the character height, not the cell";
    EXPECT_EQ(f.ascent(), m.ascent);
    EXPECT_GT(f.ascent() + f.descent(), 15);
    // Widths are plain sums of advances. Kerning between A and B would break this equality.
    EXPECT_EQ(f.textWidth("AB"), f.textWidth("A") + f.textWidth("B"));
    EXPECT_EQ(f.textWidth(""), 0);
    EXPECT_EQ(f.textBounds(""), (QXRect{0, -f.ascent(), 0, f.descent()}));
    const QXRect r = f.textBounds("Hi");
    EXPECT_EQ(r.top, -f.ascent());
    EXPECT_EQ(r.bottom, f.descent());
    // The right edge of the box may stop short of the advance width.
    EXPECT_LE(r.right, f.textWidth("Hi"));
    // "j" hangs to the left of its pen position in this face.
    const platform::font::Abc j = platform::font::abcWidths(f.handle, 'j');
    EXPECT_EQ(f.textBounds("j").left, j.a);
    if (j.a < 0) {
        EXPECT_LT(f.textBounds("jo").left, 0);
    }
    // A leading accented character is measured by its own glyph.
    const platform::font::Abc e = platform::font::abcWidths(f.handle, 0xC9);
    // The escape ends before the t, which is not a hex digit. Where char is signed the byte reads
    // as -55, so it has to be taken as unsigned 0xC9 to find the right glyph.
    EXPECT_EQ(f.textBounds("\xC9t").left, e.a);
    EXPECT_GT(e.b, 0);
    f.setStyle(kFontBold | kFontItalic);
    EXPECT_EQ(f.style(), 3);
    QXTTFont plain("Liberation Serif", nullptr, nullptr, nullptr);
    plain.setSize(15);
    EXPECT_GT(f.textWidth("MMMMMMMM"), plain.textWidth("MMMMMMMM")) << "bold is wider";
}

TEST_F(FontTest, MissingFileOrLeftoverResourceInstallsNothing) {
    testing::internal::CaptureStderr();
    // Diagnostics are written while the font is being constructed, so the capture has to start
    // first. Each is given once per run, so this face and file name must not have been asked for
    // by an earlier test.
    QXTTFont missing("Face Sem Arquivo", "NoSuch", "D:\\fonts", "D:\\fonts");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("D:\\fonts\\NoSuch.ttf"), std::string::npos) << "the diagnostic names the file: " << said;
    EXPECT_NE(said.find("Face Sem Arquivo"), std::string::npos) << "and the face it could not use";
    EXPECT_EQ(missing.fotPath, nullptr);
    EXPECT_EQ(missing.face, nullptr);
    EXPECT_GT(missing.textWidth("abc"), 0) << "the object still works with the default face";
    // The TrueType file is present and good here. The leftover .fot file alone stops the
    // installation.
    write("fonts/SerifT.fot", {1, 2, 3});
    QXTTFont blocked("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    EXPECT_EQ(blocked.fotPath, nullptr);
    EXPECT_FALSE(QXTTFont::faceInstalled("Liberation Serif"));
}

// A run says once that a face or a file is missing, however often it is
// asked for; a second font of a file that another font holds installed
// says nothing and uses the face.
TEST_F(FontTest, AMissingFaceOrFileIsReportedOncePerRun) {
    auto count = [](const std::string& text, const std::string& word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    };
    testing::internal::CaptureStderr();
    // Six fonts ask for the same missing face, three of them by way of a missing file. One mention
    // of the face in total also means that the message about the file must not repeat the face
    // name.
    for (int k = 0; k < 3; ++k) {
        QXTTFont face("Face Que Falta", nullptr, nullptr, nullptr);
        QXTTFont file("Face Que Falta", "Ausente", "D:\\fonts", "D:\\fonts");
        EXPECT_EQ(file.face, nullptr);
    }
    // The installer must stay alive while the sharer is made. Otherwise the second font would
    // install the file itself and its fotPath would not be null.
    QXTTFont installer("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    QXTTFont sharer("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "Face Que Falta"), 1u) << said;
    EXPECT_EQ(count(said, "Ausente.ttf"), 1u) << said;
    EXPECT_EQ(count(said, "SerifT"), 0u) << said;
    ASSERT_NE(installer.fotPath, nullptr);
    EXPECT_EQ(sharer.fotPath, nullptr) << "only the installer removes the family";
    EXPECT_STREQ(sharer.face, "Liberation Serif");
}

// The sample disc's faces: an installed file renamed is installed under its
// new family and draws as the old one; what is not a font file gives none.
TEST_F(FontTest, ARenamedFontFileInstallsUnderItsNewFamily) {
    std::ifstream in(kSerifFile, std::ios::binary);
    const fixgen::Bytes original{std::istreambuf_iterator<char>(in), {}};
    const fixgen::Bytes renamed = fixgen::renamedFont(original, "Nome Novo");
    ASSERT_FALSE(renamed.empty());
    write("fonts/Novo.ttf", renamed);
    QXTTFont installer("Nome Novo", "Novo", "D:\\fonts", "D:\\fonts");
    ASSERT_NE(installer.fotPath, nullptr);
    EXPECT_STREQ(installer.face, "Nome Novo");
    // The original is installed beside the renamed copy, so the two families are measured at the
    // same size from separate files.
    QXTTFont old("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    for (QXTTFont* f : {&installer, &old}) f->setSize(20);
    EXPECT_EQ(installer.textWidth("Brumelos 123"), old.textWidth("Brumelos 123"));
    EXPECT_EQ(installer.ascent(), old.ascent());
    // The bad inputs are no bytes at all, 40 zero bytes, and a real font cut off after its first
    // 200 bytes.
    for (const fixgen::Bytes& bad : {fixgen::Bytes{}, fixgen::Bytes(40, 0), fixgen::Bytes(renamed.begin(), renamed.begin() + 200)})
        EXPECT_TRUE(fixgen::renamedFont(bad, "X").empty());
}

TEST_F(FontTest, StandardFacesResolveToMetricCompatibleFonts) {
    EXPECT_TRUE(QXTTFont::faceInstalled("Arial"));
    EXPECT_TRUE(QXTTFont::faceInstalled("Times New Roman"));
    QXTTFont arial("Arial", nullptr, nullptr, nullptr);
    ASSERT_STREQ(arial.face, "Arial");
    // The family behind the face comes from the system's own fonts, as this test installs nothing.
    // The font keeps the name it was asked for in face, and resolvedFamily tells what is really
    // used.
    EXPECT_EQ(platform::font::resolvedFamily(arial.handle), "Liberation Sans");
    QXTTFont times("Times New Roman", nullptr, nullptr, nullptr);
    EXPECT_EQ(platform::font::resolvedFamily(times.handle), "Liberation Serif");
}

// Shutting the font layer down releases fontconfig; fonts made before it
// keep measuring the same, from their installed file or a standard face.
TEST_F(FontTest, ShutdownReleasesFontconfigAndFontsComeBack) {
    QXTTFont serif("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    QXTTFont arial("Arial", nullptr, nullptr, nullptr);
    QXSysFont sys;
    // Taken before the shutdown, as the values that the same objects must give again afterwards.
    const int32_t serifAscent = serif.ascent(), serifWidth = serif.textWidth("Olá, mundo");
    const int32_t arialWidth = arial.textWidth("Olá"), sysWidth = sys.textWidth("Olá");
    EXPECT_TRUE(platform::font::fontconfigActive());
    platform::font::shutdown();
    EXPECT_FALSE(platform::font::fontconfigActive());
    // The first call after the shutdown has to bring the font layer back by itself. The handles
    // held by the three fonts stay usable throughout.
    EXPECT_EQ(serif.ascent(), serifAscent);
    EXPECT_EQ(serif.textWidth("Olá, mundo"), serifWidth);
    EXPECT_EQ(platform::font::resolvedFamily(serif.handle), "Liberation Serif") << "the installation is kept";
    EXPECT_EQ(arial.textWidth("Olá"), arialWidth);
    EXPECT_EQ(sys.textWidth("Olá"), sysWidth);
    EXPECT_TRUE(platform::font::fontconfigActive()) << "set up again on demand";
    platform::font::shutdown();
    platform::font::shutdown();  // a second one finds nothing to release
    EXPECT_EQ(platform::font::resolvedFamily(arial.handle), "Liberation Sans");
}

TEST_F(FontTest, TrueTypeTextSitsOnTheBaseline) {
    QXTTFont f("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    f.setSize(20);
    QXMemCanvas canvas(80, 40, 8);
    canvas.font = &f;
    canvas.textColor = QXColor(0, 0, 0, 252);
    const int32_t baseline = 30;
    canvas.drawText(5, baseline, "HH");
    // The starting values lie outside the canvas of 80 by 40, so the first inked pixel replaces
    // each of them.
    int top = 1000, bottom = -1, left = 1000, ink = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const uint8_t v = canvas.pixels[y * canvas.rowBytes + x];
            ASSERT_TRUE(v == 255 || v == 252) << "monochrome: only the text colour is painted";
            if (v != 252) continue;
            ++ink;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
        }
    EXPECT_GT(ink, 20);
    // The baseline is the upper edge of row 30, so the lowest ink of a letter without a descender
    // is in row 29.
    EXPECT_EQ(bottom, baseline - 1) << "an H stands on the baseline";
    EXPECT_GE(top, baseline - f.ascent());
    EXPECT_GE(left, 5);
}

// Ink rows of "HH" drawn at baseline 30 in the given style.
std::vector<std::string> inkOf(QXTTFont& f, int32_t style) {
    // The style stays set on the font after the call, so a caller must not count on the earlier
    // one. Untouched pixels are 255 and the text is painted with index 0, which keeps ink and
    // background apart.
    f.setStyle(style);
    QXMemCanvas canvas(80, 40, 8);
    canvas.font = &f;
    canvas.textColor = QXColor(0, 0, 0, 0);
    canvas.drawText(5, 30, "HH");
    std::vector<std::string> rows;
    for (int32_t y = 0; y < 40; ++y) {
        std::string r;
        for (int32_t x = 0; x < 80; ++x) r += canvas.pixels[y * canvas.rowBytes + x] == 0 ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

TEST_F(FontTest, MissingStylesAreSynthesised) {
    QXTTFont f("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    f.setSize(20);
    const auto plain = inkOf(f, 0);
    const auto italic = inkOf(f, kFontItalic);
    const auto underlined = inkOf(f, kFontUnderline);
    EXPECT_NE(plain, italic) << "only a regular file is installed: italic is slanted from it";
    // The underline: a row below the baseline inked across the text.
    bool lineBelow = false;
    // Ten inked pixels side by side cannot come from the letters, because the plain text has no
    // ink at all from row 30 down, as the last check shows.
    for (int32_t y = 30; y < 40; ++y) lineBelow = lineBelow || underlined[size_t(y)].find("##########") != std::string::npos;
    EXPECT_TRUE(lineBelow);
    for (int32_t y = 30; y < 40; ++y) EXPECT_EQ(plain[size_t(y)].find('#'), std::string::npos);
}

// Condensed cuts (outlines narrowed, room added beside each glyph, as the
// sample disc writes its table face): as tall as the source, narrower, each
// glyph still drawn; a cut of the figures alone leaves the letters as they
// were.
TEST_F(FontTest, ACondensedCutDrawsNarrowerAtTheSameHeight) {
    std::ifstream in(kSerifFile, std::ios::binary);
    const fixgen::Bytes original{std::istreambuf_iterator<char>(in), {}};
    // Both cuts narrow the outlines to 0.7 of their width and add 40 of room. The second one names
    // the ten digits, so its letters must keep their old widths.
    write("fonts/Estreito.ttf", fixgen::renamedFont(original, "Estreito", fixgen::FontCut{0.7, 40, ""}));
    write("fonts/Cifras.ttf", fixgen::renamedFont(original, "Cifras", fixgen::FontCut{0.7, 40, "0123456789"}));
    QXTTFont narrow("Estreito", "Estreito", "D:\\fonts", "D:\\fonts");
    QXTTFont figures("Cifras", "Cifras", "D:\\fonts", "D:\\fonts");
    ASSERT_STREQ(narrow.face, "Estreito");
    ASSERT_STREQ(figures.face, "Cifras");
    QXTTFont old("Liberation Serif", "SerifT", "D:\\fonts", "D:\\fonts");
    for (QXTTFont* f : {&narrow, &figures, &old}) f->setSize(20);
    const int32_t digits = old.textWidth("0123456789");
    for (QXTTFont* f : {&narrow, &figures}) {
        EXPECT_EQ(f->ascent(), old.ascent());
        // The added room makes the result wider than a bare 0.7. For an old width of 100 the new
        // one must lie strictly between 65 and 85.
        EXPECT_LT(f->textWidth("0123456789"), digits * 85 / 100);
        EXPECT_GT(f->textWidth("0123456789"), digits * 65 / 100);
    }
    EXPECT_LT(narrow.textWidth("HH"), old.textWidth("HH") * 85 / 100);
    EXPECT_EQ(figures.textWidth("HH"), old.textWidth("HH"));
    auto extent = [](const std::vector<std::string>& rows, int& columns, int& top, int& bottom) {
        // Collects every column that has ink in some row. Blank columns between strokes are not
        // counted, so the result measures the strokes and not the spacing. Without any ink, top is
        // -1 and bottom keeps the caller's value.
        std::string any(rows[0].size(), '.');
        top = -1;
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#') {
                    any[x] = '#';
                    if (top < 0) top = int(y);
                    bottom = int(y);
                }
        columns = int(std::count(any.begin(), any.end(), '#'));
    };
    int narrowColumns = 0, narrowTop = 0, narrowBottom = 0, oldColumns = 0, oldTop = 0, oldBottom = 0;
    extent(inkOf(narrow, 0), narrowColumns, narrowTop, narrowBottom);
    extent(inkOf(old, 0), oldColumns, oldTop, oldBottom);
    EXPECT_GT(narrowColumns, oldColumns / 2);
    EXPECT_LT(narrowColumns, oldColumns * 85 / 100);
    // The top may shift by one row when the narrowed outline is turned into pixels. The bottom
    // stands on the baseline and must match exactly.
    EXPECT_NEAR(narrowTop, oldTop, 1);
    EXPECT_EQ(narrowBottom, oldBottom);
}

TEST_F(FontTest, FactoryMakesBothKinds) {
    // The first field picks the kind: 1 gives a TrueType font, 0 a bitmap font from font.dll, and
    // 2 gives null. The spec names no folder, so files are looked up in the one set by the
    // fixture.
    EXPECT_EQ(makeFontFromSpec(QXFontSpec{2, 0, nullptr, nullptr, 0}), nullptr);
    QXFont* tt = makeFontFromSpec(QXFontSpec{1, 0, "Liberation Serif", "SerifT", 15});
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->kindTag(), QXTTFont::classTag);
    EXPECT_EQ(tt->size(), 15);
    EXPECT_STREQ(tt->face, "Liberation Serif");
    delete tt;

    fixgen::NfntFont nf;
    nf.lastChar = 60;
    // The glyph has two columns of ink but an advance of 4, which is why two of them measure 8
    // below.
    nf.glyphs['1'] = {0, 4, {"##", ".#", ".#", ".#", ".#", ".#", ".#", "##"}};
    fixgen::NeLibrary lib;
    lib.add("NFNT", 302, fixgen::writeNfnt(nf));
    ASSERT_TRUE(fixgen::writeNeLibraryFile(host("fonts/font.dll"), lib));
    QXFont* bm = makeFontFromSpec(QXFontSpec{0, 302, nullptr, nullptr, 0});
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->kindTag(), QXNFNTFont::classTag);
    EXPECT_TRUE(static_cast<QXNFNTFont*>(bm)->hasRecord());
    EXPECT_EQ(bm->textWidth("11"), 8);
    // Drawn from the library: the glyph's two columns at the pen.
    QXMemCanvas canvas(10, 10, 8);
    canvas.font = bm;
    canvas.textColor = QXColor(0, 0, 0, 0);
    canvas.drawText(2, 7, "1");
    // With the baseline at 7 the glyph's first row falls on row 1, where both columns are inked.
    // The next row has ink in its second column alone, so column 2 stays 255.
    EXPECT_EQ(canvas.pixels[(7 - 6) * canvas.rowBytes + 2], 0);
    EXPECT_EQ(canvas.pixels[(7 - 6) * canvas.rowBytes + 3], 0);
    EXPECT_EQ(canvas.pixels[(7 - 5) * canvas.rowBytes + 2], 255);
    delete bm;
    // A fonts folder far longer than any fixed path buffer.
    std::string deep = "fonts";
    while (deep.size() < 400) deep += "/pasta_de_fontes";
    std::filesystem::create_directories(host(deep));
    ASSERT_TRUE(fixgen::writeNeLibraryFile(host(deep + "/font.dll"), lib));
    std::string windowsDeep = "D:\\" + deep;
    for (char& ch : windowsDeep)
        if (ch == '/') ch = '\\';
    setFontsFolder(windowsDeep.c_str());
    QXFont* far = makeFontFromSpec(QXFontSpec{0, 302, nullptr, nullptr, 0});
    EXPECT_TRUE(static_cast<QXNFNTFont*>(far)->hasRecord()) << "no length limit on the library path";
    delete far;
    // Set back before the failing request, because the diagnostic checked below must name the
    // library in this folder.
    setFontsFolder("D:\\fonts");
    testing::internal::CaptureStderr();
    // An unknown resource number differs from an unknown kind: the caller gets a font object
    // without a record, which it still has to delete.
    QXFont* none = makeFontFromSpec(QXFontSpec{0, 999, nullptr, nullptr, 0});
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(static_cast<QXNFNTFont*>(none)->hasRecord());
    EXPECT_NE(said.find("999"), std::string::npos) << "the diagnostic names the resource: " << said;
    EXPECT_NE(said.find("D:\\fonts\\font.dll"), std::string::npos) << "and the library: " << said;
    delete none;
}

}  // namespace
