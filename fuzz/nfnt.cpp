// NFNT bitmap-font records: parsing, measuring every character and drawing
// text from the strike onto a small canvas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/qxstream.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxnfnt.h"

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
