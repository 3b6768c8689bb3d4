// Writer of player files ("kolvex.dat"): a header {u32 version, i32 count}
// and 2902-byte records, little-endian, set field by field at their offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixgen {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kPlayerRecordBytes = 2902;
inline constexpr char kDeletedSlotName[] = "0123456789";

// One record. A new one is what signing a new player in stores: the name,
// "Hub.mps", every puzzle level 1, the rest 0.
class PlayerRecordBytes {
public:
    explicit PlayerRecordBytes(const std::string& name = "", bool defaults = true);

    PlayerRecordBytes& name(const std::string& text) { return text20(0, text); }
    PlayerRecordBytes& scriptName(const std::string& text) { return text20(20, text); }
    PlayerRecordBytes& puzzleLevel(int game, int16_t v) { return i16(40 + 2 * game, v); }
    PlayerRecordBytes& practicePuzzleLevel(int game, int16_t v) { return i16(50 + 2 * game, v); }
    PlayerRecordBytes& numTools(int kind, int16_t v) { return i16(60 + 2 * kind, v); }
    PlayerRecordBytes& ambientOff(int16_t v) { return i16(104, v); }
    PlayerRecordBytes& puzzleRight(int pair, int16_t v) { return i16(106 + 4 * pair, v); }
    PlayerRecordBytes& puzzleWrong(int pair, int16_t v) { return i16(108 + 4 * pair, v); }
    PlayerRecordBytes& bridgeUp(int stage, int32_t v) { return i32(152 + 50 * stage, v); }
    PlayerRecordBytes& armsDown(int area, int32_t v) { return i32(464 + 256 * (area - 1), v); }
    PlayerRecordBytes& wallInProgress(int area, int32_t v) { return i32(472 + 256 * (area - 1), v); }
    PlayerRecordBytes& bridgeInProgress(int area, int32_t v) { return i32(1770 + 122 * (area - 1), v); }
    PlayerRecordBytes& bridgeSealed(int area, int32_t v) { return i32(1774 + 122 * (area - 1), v); }
    PlayerRecordBytes& scriptInt(int i, int16_t v) { return i16(2396 + 2 * i, v); }
    PlayerRecordBytes& playerWon(int32_t v) { return i32(2896, v); }
    PlayerRecordBytes& characterChoice(int16_t v) { return i16(2900, v); }

    PlayerRecordBytes& i16(size_t offset, int16_t v);
    PlayerRecordBytes& i32(size_t offset, int32_t v);
    // A zero-terminated text in a 20-byte field (cut to 19 characters).
    PlayerRecordBytes& text20(size_t offset, const std::string& text);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A deleted slot: all zero, named "0123456789".
PlayerRecordBytes deletedSlot();

struct PlayerFileOptions {
    uint32_t version = 30;
    // The stored count; unset: the number of live slots.
    std::optional<int32_t> count;
    // Cut the file to this many bytes (after everything is written).
    std::optional<size_t> cutTo;
};

// The file of these slots, in order.
Bytes playerFile(const std::vector<PlayerRecordBytes>& slots, const PlayerFileOptions& options = {});

// Little-endian fields of a file image (tests read records back with these).
int16_t readI16(const Bytes& bytes, size_t offset);
int32_t readI32(const Bytes& bytes, size_t offset);
std::string readText(const Bytes& bytes, size_t offset, size_t width = 20);

}  // namespace fixgen
