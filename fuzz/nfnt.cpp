// NFNT bitmap-font records: parsing, measuring every character and drawing
// text from the strike onto a small canvas. An empty corpus folder given on
// the command line is seeded with a small font and a blank one (a strike of
// no row words).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixgen/nfnt_writer.h"
#include "framework/core/qxstream.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxnfnt.h"
#include "seed_folder.h"

namespace {

fixgen::NfntFont smallFont() {
    fixgen::NfntFont f;
    f.lastChar = 90;
    f.ascent = 3;
    f.descent = 1;
    f.glyphs['A'] = {1, 4, {".#.", "#.#", "###", "#.#"}};
    f.glyphs[' '] = {0, 2, {}};
    return f;
}

void writeSeed(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string folder = emptyCorpusFolder(*argc, *argv);
    if (folder.empty()) return 0;
    writeSeed(std::filesystem::path(folder) / "small", fixgen::writeNfnt(smallFont()));
    writeSeed(std::filesystem::path(folder) / "blank", fixgen::writeNfnt(fixgen::blankNfntFont()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    QXIStreamMem stream(int32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    QXNFNTFont font(&stream);
    char all[256];
    for (int i = 0; i < 255; ++i) all[i] = char(i + 1);
    all[255] = 0;
    (void)font.textWidth(all);
    for (int i = 1; i < 256; ++i) {
        const char one[2] = {char(i), 0};
        (void)font.textBounds(one);
    }
    QXMemCanvas canvas(24, 16, 8);
    canvas.font = &font;
    canvas.textColor = QXColor(0, 0, 0, 9);
    canvas.drawText(-3, 10, all);
    canvas.drawText(2, 4, "Ab9 \xE3");
    return 0;
}
