// Writer of "CURSOR" resource data (hot spot, then a 1-bit device-independent
// bitmap of twice the height: colour image, then mask) from a picture given
// as text rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixgen {

// One character a pixel: '.' transparent, 'X' black, 'o' white, 'i' the
// screen inverted. All rows have the same length.
std::vector<uint8_t> cursorResource(const std::vector<std::string>& rows, int16_t hotX, int16_t hotY);

// The bitmap part alone, as a 1-bit "ICON" resource holds it.
std::vector<uint8_t> monoIconResource(const std::vector<std::string>& rows);

}  // namespace fixgen
