// Fuzz target: "ASEQ" validation, in-place parsing of both byte orders, the
// first-cel reader, every decoder and the colour-table reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/media/qxanimdata.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxrle.h"

namespace {

// Checks a block the way a reader meets it: validation, parsing (refused
// blocks must stay untouched) and every decoder on every cel.
void exercise(std::vector<uint8_t>& block, int8_t shift) {
    static QXMemCanvas canvas(37, 23, 8);
    int32_t w = 0, h = 0;
    if (const uint8_t* rows = firstCelOfData(block.data(), block.size(), &w, &h))
        drawRowsClipped(-3, 2, w, h, rows, &canvas, QXRect{0, 0, 37, 23});
    std::string error;
    const bool valid = validateAnimData(block.data(), block.size(), &error);
    const std::vector<uint8_t> before = block;
    AnimLayout layout;
    std::vector<AnimEntry*> sequences(size_t(valid ? animSequenceCount(block.data(), block.size()) : 0));
    const bool parsed = parseAnimData(block.data(), block.size(), layout, sequences.data(), &error);
    if (parsed && !valid) __builtin_trap();
    if (!parsed && block != before) __builtin_trap();
    if (!parsed) return;
    for (int32_t i = 0; i < layout.celCount; ++i) {
        uint8_t* cel = layout.celAt(i);
        drawCel(shift, shift / 2, cel, &canvas);
        drawCelClipped(-shift, 3, cel, &canvas, QXRect{2, 1, 30, 20});
        for (int32_t y = -1; y <= celHeightOf(cel) && y < 64; ++y)
            for (int32_t x = -1; x <= celWidthOf(cel) && x < 64; ++x) (void)celPixelHit(cel, x, y);
        const uint8_t from[2] = {uint8_t(i), 0};
        const uint8_t to[2] = {1, uint8_t(shift)};
        remapCelColors(cel, 2, from, to);
    }
    for (int32_t s = 0; s < layout.sequenceCount; ++s)
        for (int32_t n = 0; sequences[size_t(s)][n].cel != kAnimEnd; ++n)
            if (sequences[size_t(s)][n].cel >= layout.celCount) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    exercise(block, size ? int8_t(data[0]) : 0);

    // A picture made from the input, encoded by both encoders: it must be
    // accepted and decode to the same pixels; then byte changes named by the
    // input's tail are tried on the made block.
    if (size >= 4) {
        const int32_t w = 1 + data[0] % 40, h = 1 + data[1] % 20;
        QXMemCanvas source(w, h, 8);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                source.pixels[size_t(y) * size_t(source.rowBytes) + size_t(x)] =
                    data[2 + size_t(y * w + x) % (size - 2)];
        size_t length = 0;
        uint8_t* made = makeAnimationData(length, &source, QXRect::emptyRect, 255);
        std::vector<uint8_t> madeBlock(made, made + length);
        delete[] made;
        std::vector<uint8_t> cel(transparentRLEBound(w, h));
        cel.resize(encodeTransparentRLE(&source, 255, cel.data()));
        for (const uint8_t* c : {madeBlock.data() + 52, cel.data()}) {
            QXMemCanvas target(w, h, 8);
            std::memset(target.pixels, 255, size_t(target.rowBytes) * size_t(h));
            drawCel(0, 0, c, &target);
            for (int32_t y = 0; y < h; ++y)
                if (std::memcmp(target.pixels + size_t(y) * size_t(target.rowBytes),
                                source.pixels + size_t(y) * size_t(source.rowBytes), size_t(w)) != 0)
                    __builtin_trap();
        }
        if (!validateAnimData(madeBlock.data(), madeBlock.size())) __builtin_trap();
        for (size_t k = 2; k + 1 < size && k < 10; k += 2)
            madeBlock[data[k] % madeBlock.size()] = data[k + 1];
        if (size > 2 && data[2] & 1) madeBlock[5] = 1;  // as big-endian
        exercise(madeBlock, int8_t(data[1]));
    }

    QXColor table[kPaletteSize];
    readColorTable(data, size, table);
    return 0;
}
