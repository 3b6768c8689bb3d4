// Movie decoding (Smacker files) for full-window movies.
//
// The decoding itself is done by the movie module (movie_decoder.h), a
// shared library beside the executable that is opened on the first movie;
// without it (missing or broken) every movie "cannot be opened".
//
// A Movie is opened from a Windows-style path through the file layer (or from
// memory), decodes one frame at a time into a caller's 8-bit buffer and plays
// its sound on a logical wave output of its own. The operations follow one
// frame step: wait (is the next frame due?), toBuffer (where frames go),
// colorRemap (movie colours to the indices of a palette), doFrame (write the
// current frame, queue its sound), toBufferRect (the changed rectangles, one
// per call, in lastRect), nextFrame. Record fields describe the current frame.
//
// Timing follows milliseconds() (the virtual clock in headless): frame k is due
// at the time frame 0 was shown plus k frame times; a movie held up by more
// than one frame time picks up its schedule from the late frame. Changed
// rectangles compare the frame with what the buffer holds; the whole frame
// counts as changed first, after a palette change, a new remap or a new
// buffer. Frames larger than the buffer are clipped to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::movie {

// Track flags of open: bit 13 + k plays sound track k; kAllTracks all seven.
constexpr uint32_t kTrack0 = 0x2000;
constexpr uint32_t kAllTracks = 0xFE000;

// Palette-type bits (the layout of `palette`).
enum : uint32_t {
    kPalWords = 0x01,     // 16-bit components (else bytes)
    kPalBgr = 0x02,       // blue, green, red (else red, green, blue)
    kPalFour = 0x04,      // four components per entry (else three)
    kPalSkipFirst = 0x08, // with kPalFour: the colour starts one component in
};

// toBuffer flags.
constexpr uint32_t kBottomUp = 1;

class Movie {
public:
    virtual ~Movie() = default;

    // Record fields.
    uint32_t frames = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameTimeUs = 0;
    uint32_t currentFrame = 0;
    uint32_t newPalette = 0;   // the current frame brings a palette
    uint32_t paletteType = 0;  // kPal* bits
    uint8_t palette[256 * 4 * 2] = {};
    int32_t lastRectX = 0, lastRectY = 0, lastRectW = 0, lastRectH = 0;

    // Nonzero while the current frame is not yet due.
    virtual int wait() = 0;
    virtual void toBuffer(uint32_t left, uint32_t top, uint32_t pitch, uint32_t height, uint8_t* pixels,
                          uint32_t flags) = 0;
    // `rgb`: count entries of {red, green, blue} 16-bit words; the movie's
    // colours map to the nearest of them (the graphics layer's rule).
    virtual void colorRemap(const uint16_t* rgb, uint32_t count, uint32_t flags) = 0;
    virtual void doFrame() = 0;
    // Nonzero while another changed rectangle of the last doFrame remains;
    // it is then in lastRect*.
    virtual int toBufferRect(uint32_t flags) = 0;
    // Advances to the next frame; stays on the last one.
    virtual void nextFrame() = 0;
};

// Null when the file cannot be opened or is no movie; `error` then says why.
// `extraBuffer` is a size hint, accepted and not needed.
Movie* open(const char* path, uint32_t trackFlags, uint32_t extraBuffer, std::string* error = nullptr);
// The same from bytes (copied).
Movie* openMemory(const uint8_t* data, size_t size, uint32_t trackFlags, std::string* error = nullptr);
void close(Movie* movie);

// Tests: while set, open() asks the hook instead of reading the file.
using OpenHook = std::function<Movie*(const char* path, uint32_t trackFlags, uint32_t extraBuffer)>;
void setOpenHook(OpenHook hook);
// Tests: the movie module is looked for at `path` from the next movie on
// (empty: beside the executable, as the game does).
void setModulePath(const std::string& path);

}  // namespace platform::movie
