// Run-length cel encoders: canvas pixels to the cel layout of qxanimdata.h.
//
// Pixels equal to the transparent colour become skip codes, every other
// pixel keeps its palette index. Rows are encoded top row first whatever the
// canvas's storage order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/qxrect.h"

class QXMemCanvas;

// Largest output of encodeTransparentRLE for a width x height canvas.
constexpr size_t transparentRLEBound(int32_t width, int32_t height) {
    return 6 + 2 * size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
}

// Whole canvas into a cel of kind 4 (codes of at most 251 pixels; three
// equal bytes at the end of a literal turn into a run). `out` must hold
// transparentRLEBound bytes. Returns the bytes written, header included.
size_t encodeTransparentRLE(QXMemCanvas* canvas, uint8_t transparent, uint8_t* out);

// One row of `width` pixels (codes of at most 250 pixels; a run opens only
// where three equal pixels start and more than three pixels remain).
size_t encodeRLERow(uint8_t* out, const uint8_t* src, int32_t width, uint8_t transparent);

// A one-sequence "ASEQ" block {pause, picture 0, loop, end} holding one cel
// of kind 0 made with encodeRLERow; the caller frees it with delete[]. With
// the empty rectangle the whole canvas is encoded, otherwise the part of the
// canvas under the rectangle.
uint8_t* makeAnimationData(size_t& outSize, QXMemCanvas* canvas, const QXRect& rect, uint8_t transparent);
