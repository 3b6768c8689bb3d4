// The movie module's interface: decoding of a Smacker movie's pictures and
// sound, behind one factory symbol. The game opens the module
// (kMovieModuleName, beside the executable) on its first movie; the module
// links FFmpeg, the game does not. Everything else a movie does (timing,
// colour remap, changed rectangles, the wave output) stays in movie.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::movie {

inline constexpr const char* kMovieModuleName = "libbrumelos-movie.so";
inline constexpr const char* kDecoderFactorySymbol = "brumelos_movie_decoder";
// Raised with every change of the classes below.
inline constexpr int kDecoderInterfaceVersion = 1;

// The movie's bytes, read through the calls of the game.
struct DecoderInput {
    void* opaque = nullptr;
    // Bytes read into `out` (at most n); 0 at the end or on a failure.
    int (*read)(void* opaque, uint8_t* out, int n) = nullptr;
    // SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1.
    int64_t (*seek)(void* opaque, int64_t offset, int whence) = nullptr;
    int64_t size = 0;
};

// One decoded picture, valid until the next call of the decoder.
struct DecodedPicture {
    const uint8_t* pixels = nullptr;  // 8-bit colour indices, `pitch` bytes a row
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* palette = nullptr;  // 256 colours as 0x??RRGGBB, or null
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // Opens the picture stream and, of the tracks asked for in trackFlags
    // (kTrack0 << k) whose rate in `trackRates` is not 0, the first whose
    // sound decodes. False with the reason in *error.
    virtual bool open(const DecoderInput& input, const uint32_t trackRates[7], uint32_t trackFlags,
                      std::string* error) = 0;
    // The sample rate of the sound decoded; 0 without sound.
    virtual int soundRate() const = 0;
    // Decodes up to the next picture; the sound met on the way is appended
    // to `sound` (8-bit unsigned mono at soundRate). False when no picture
    // came (the end, or a damaged frame).
    virtual bool nextPicture(DecodedPicture& picture, std::vector<uint8_t>& sound) = 0;
};

// The factory the module exports under kDecoderFactorySymbol: a new decoder,
// or null when `version` is not the module's kDecoderInterfaceVersion.
using DecoderFactory = Decoder* (*)(int version);

}  // namespace platform::movie
