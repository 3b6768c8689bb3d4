/*
 * Builds player files in memory and reads fields back, byte by byte, so the result does not depend
 * on the host's byte order. The record setters chain and end in i16, i32 or text20, which write
 * into one zero-filled buffer. playerFile then joins the header and the records.
 */
#include "fixgen/player_writer.h"

#include <cstring>

namespace fixgen {

PlayerRecordBytes::PlayerRecordBytes(const std::string& n, bool defaults) : bytes_(kPlayerRecordBytes, 0) {
    name(n);
    if (!defaults) return;
    scriptName("Hub.mps");
    for (int g = 0; g < 5; ++g) {
        puzzleLevel(g, 1);
        practicePuzzleLevel(g, 1);
    }
}

PlayerRecordBytes& PlayerRecordBytes::i16(size_t offset, int16_t v) {
    // The unsigned cast gives negative values their two's complement bytes: -2 becomes 0xFFFE,
    // stored as FE FF.
    const auto u = static_cast<uint16_t>(v);
    bytes_.at(offset) = static_cast<uint8_t>(u & 0xFF);
    bytes_.at(offset + 1) = static_cast<uint8_t>(u >> 8);
    return *this;
}

PlayerRecordBytes& PlayerRecordBytes::i32(size_t offset, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) bytes_.at(offset + b) = static_cast<uint8_t>((u >> (8 * b)) & 0xFF);
    return *this;
}

PlayerRecordBytes& PlayerRecordBytes::text20(size_t offset, const std::string& text) {
    // Clearing the field first removes the tail of a longer earlier text; the copy stops at 19, so
    // byte 19 stays zero.
    for (size_t i = 0; i < 20; ++i) bytes_.at(offset + i) = 0;
    for (size_t i = 0; i < text.size() && i < 19; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(text[i]);
    return *this;
}

PlayerRecordBytes deletedSlot() { return PlayerRecordBytes(kDeletedSlotName, false); }

Bytes playerFile(const std::vector<PlayerRecordBytes>& slots, const PlayerFileOptions& options) {
    int32_t live = 0;
    for (const PlayerRecordBytes& r : slots)
        if (readText(r.bytes(), 0) != kDeletedSlotName) ++live;
    // A given count is stored as it is, even when it disagrees with the slots.
    const int32_t count = options.count ? *options.count : live;
    Bytes out(8, 0);
    for (int b = 0; b < 4; ++b) {
        out[b] = static_cast<uint8_t>((options.version >> (8 * b)) & 0xFF);
        out[4 + b] = static_cast<uint8_t>((static_cast<uint32_t>(count) >> (8 * b)) & 0xFF);
    }
    for (const PlayerRecordBytes& r : slots) out.insert(out.end(), r.bytes().begin(), r.bytes().end());
    // A cut at or beyond the full size changes nothing.
    if (options.cutTo && *options.cutTo < out.size()) out.resize(*options.cutTo);
    return out;
}

int16_t readI16(const Bytes& bytes, size_t offset) {
    return static_cast<int16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

int32_t readI32(const Bytes& bytes, size_t offset) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes.at(offset + b)) << (8 * b);
    return static_cast<int32_t>(v);
}

// Ends at a zero byte, the width or the end of the data, so a cut file gives a shorter text, not
// an exception.
std::string readText(const Bytes& bytes, size_t offset, size_t width) {
    std::string s;
    for (size_t i = 0; i < width && offset + i < bytes.size() && bytes[offset + i]; ++i)
        s += static_cast<char>(bytes[offset + i]);
    return s;
}

}  // namespace fixgen
