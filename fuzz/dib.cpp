// BMP data as device-independent bitmaps: reading, colours, the mask and
// drawing opaque and masked onto a small canvas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/qxstream.h"
#include "framework/media/qxcanvas.h"
#include "framework/media/qxdib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    QXIStreamMem stream(int32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    QXDib dib(&stream);
    QXColor colors[256];
    (void)dib.getColors(colors);
    QXMemCanvas canvas(20, 12, 8);
    canvas.drawDIB(-2, 3, &dib);
    canvas.maskOn = 1;
    canvas.drawDIB(5, -4, &dib);
    dib.setTransparentColor(QXColor(0, 0xFF00, 0, -1));
    dib.buildMask();
    canvas.drawDIB(0, 0, &dib);
    return 0;
}
