// Short Portuguese labels painted into the disc's pictures when the disc is
// written: a TrueType face of the machine ("Arial", Liberation Sans here) in
// one palette index, centred on a point, text in code page 1252.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/media/qxcanvas.h"
#include "framework/media/qxfont.h"

namespace sampledisc {

// Paints `text` into `canvas`, its middle at (cx, cy), `size` pixels high.
// The canvas gets a palette of 256 distinct greys, so that the ink lands on
// `index` itself.
inline void drawLabel(QXMemCanvas& canvas, const std::string& text, int32_t cx, int32_t cy, uint8_t index,
                      int32_t size, bool bold = true) {
    QXColor greys[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint16_t v = QXColor::fromByte(uint8_t(i));
        greys[i] = QXColor(v, v, v, -1);
    }
    canvas.setPalette(greys);
    QXTTFont font("Arial", nullptr, nullptr, nullptr);
    font.setSize(size);
    font.setStyle(bold ? kFontBold : 0);
    QXFont* previous = canvas.font;
    canvas.font = &font;
    canvas.textColor = QXColor::fromIndex(index);
    const int32_t ascent = font.ascent(), descent = font.descent();
    canvas.drawText(cx - font.textWidth(text.c_str()) / 2, cy + (ascent - descent) / 2, text.c_str());
    canvas.font = previous;
}

// The same over the pixels `px` of a w x h picture, row-major.
inline void drawLabel(std::vector<uint8_t>& px, int32_t w, int32_t h, const std::string& text, int32_t cx,
                      int32_t cy, uint8_t index, int32_t size, bool bold = true) {
    QXMemCanvas canvas(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        std::copy(px.begin() + y * w, px.begin() + (y + 1) * w, canvas.pixels + y * canvas.rowBytes);
    drawLabel(canvas, text, cx, cy, index, size, bold);
    for (int32_t y = 0; y < h; ++y)
        std::copy(canvas.pixels + y * canvas.rowBytes, canvas.pixels + y * canvas.rowBytes + w, px.begin() + y * w);
}

}  // namespace sampledisc
