// Smacker movies: the decoding is the movie module's (movie_decoder.h),
// opened on the first movie; timing, colour remap, changed rectangles and
// sound output are here. The file's header and frame table are checked here
// first, so that a file that is no movie, or one that promises more than it
// holds, is refused with one line saying why.
#include "platform/movie.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/movie_decoder.h"
#include "platform/win.h"

namespace platform::movie {

namespace {

// A function-local static, so the hook is built on first use whatever the order of static
// initialisation. While it holds a callable, open() hands the request to it and builds no Source;
// an empty hook brings file opening back.
OpenHook& openHook() {
    static OpenHook hook;
    return hook;
}

// readHeader refuses larger values before anything is allocated from them. At the limits a picture
// of one byte per pixel takes 4 MiB (2048 x 2048), and so does the table of four-byte frame sizes.
constexpr uint32_t kMaxSide = 2048;
constexpr uint32_t kMaxFrames = 1u << 20;
constexpr size_t kHeaderSize = 104;

// Where the bytes come from: a file of the file layer or a copy in memory.
struct Source {
    FileHandle file = kInvalidFile;
    std::vector<uint8_t> bytes;
    // Read position in either mode. For a file it mirrors the file layer's own position, so read
    // and seek must move both together; SEEK_CUR is worked out from this field alone.
    int64_t pos = 0;
    int64_t size = 0;

    ~Source() {
        if (file != kInvalidFile) closeFile(file);
    }
    // Returns the bytes delivered, which may be fewer than n. End of data and a failed file read
    // both come back as 0, so a caller cannot tell them apart.
    int read(uint8_t* out, int n) {
        if (file != kInvalidFile) {
            const int64_t got = readFile(file, out, size_t(n));
            if (got > 0) pos += got;
            return got > 0 ? int(got) : 0;
        }
        const int64_t left = size - pos;
        if (left <= 0) return 0;
        const int take = int(std::min<int64_t>(left, n));
        std::memcpy(out, bytes.data() + pos, size_t(take));
        pos += take;
        return take;
    }
    int64_t seek(int64_t offset, int whence) {
        int64_t to = offset;
        if (whence == SEEK_CUR) to = pos + offset;
        else if (whence == SEEK_END) to = size + offset;
        // A target equal to size is allowed and leaves nothing to read. A refused or failed seek
        // returns -1 with pos unchanged.
        if (to < 0 || to > size) return -1;
        if (file != kInvalidFile && !seekFile(file, to)) return -1;
        pos = to;
        return to;
    }
    // Succeeds only when n bytes were delivered. read may return less than asked, hence the loop;
    // the 1 MiB cap per turn keeps the size_t count within read's int parameter.
    bool readAt(int64_t at, uint8_t* out, size_t n) {
        if (seek(at, SEEK_SET) != at) return false;
        size_t got = 0;
        while (got < n) {
            const int r = read(out + got, int(std::min<size_t>(n - got, 1 << 20)));
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
};

// Plain functions for the DecoderInput callbacks; opaque is the Source that start() puts into
// input.opaque, so that Source has to outlive the decoder.
int sourceRead(void* opaque, uint8_t* buf, int n) { return static_cast<Source*>(opaque)->read(buf, n); }
int64_t sourceSeek(void* opaque, int64_t offset, int whence) {
    return static_cast<Source*>(opaque)->seek(offset, whence);
}

// The movie module, opened once on the first movie.
struct Module {
    std::string path;  // empty: beside the executable
    // Set before loading is attempted, so a failure is remembered too: later calls return the null
    // factory without another dlopen or message. setModulePath clears it.
    bool tried = false;
    DecoderFactory factory = nullptr;
};

Module& module() {
    static Module m;
    return m;
}

std::string besideExecutable(const char* name) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure the bare name is returned, and dlopen then looks for it along the library search
    // path.
    if (n <= 0) return name;
    std::string path(self, size_t(n));
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

// The module's factory; null (said once on stderr) when the module is
// missing or is not one.
DecoderFactory decoderFactory() {
    Module& m = module();
    if (m.tried) return m.factory;
    m.tried = true;
    const std::string path = m.path.empty() ? besideExecutable(kMovieModuleName) : m.path;
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and not in the
    // middle of a movie. RTLD_LOCAL keeps the module's symbols from resolving references in
    // libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        std::fprintf(stderr, "brumelos: movies cannot be played: %s\n", why ? why : path.c_str());
        return nullptr;
    }
    // Kept loaded for the rest of the process.
    auto factory = reinterpret_cast<DecoderFactory>(dlsym(handle, kDecoderFactorySymbol));
    if (!factory) {
        std::fprintf(stderr, "brumelos: movies cannot be played: %s has no %s\n", path.c_str(), kDecoderFactorySymbol);
        return nullptr;
    }
    m.factory = factory;
    return factory;
}

// A new decoder of the module; null when there is none.
std::unique_ptr<Decoder> newDecoder() {
    const DecoderFactory factory = decoderFactory();
    if (!factory) return nullptr;
    // The factory is told which interface version this side was built with and may answer null;
    // play() then reports that the movie cannot be opened.
    std::unique_ptr<Decoder> d(factory(kDecoderInterfaceVersion));
    if (!d && !module().path.empty()) std::fprintf(stderr, "brumelos: the movie module is of another version\n");
    return d;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Header {
    uint32_t width = 0, height = 0, frames = 0, frameTimeUs = 0;
    uint32_t trackRates[7] = {};
};

// Always returns false, so that a check can store its reason and leave in one statement. error may
// be null.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The header and the frame table, checked whole against the file size.
bool readHeader(Source& src, Header& h, std::string* error) {
    uint8_t b[kHeaderSize];
    if (src.size < int64_t(kHeaderSize) || !src.readAt(0, b, kHeaderSize))
        return fail(error, "too short for a movie header");
    if (std::memcmp(b, "SMK2", 4) != 0 && std::memcmp(b, "SMK4", 4) != 0) return fail(error, "not a Smacker movie");
    h.width = le32(b + 4);
    h.height = le32(b + 8);
    h.frames = le32(b + 12);
    const int32_t rate = int32_t(le32(b + 16));
    const uint32_t flags = le32(b + 20);
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide)
        return fail(error, "picture size out of range");
    // The ring frame is counted as one more frame and has its own table entry. A count of
    // 0xFFFFFFFF wraps to 0 here and is caught by the next check.
    if (flags & 1) ++h.frames;  // ring frame
    if (h.frames == 0 || h.frames > kMaxFrames) return fail(error, "frame count out of range");
    if (rate > 60000 || rate < -6000000) return fail(error, "frame rate out of range");
    // A positive rate is milliseconds per frame, a negative one counts units of 10 microseconds,
    // and 0 means 100 ms. So 100 gives 100000 us and -6667 gives 66670 us. The range check before
    // bounds both forms at 60 seconds, which keeps the products and the negation from overflowing.
    h.frameTimeUs = rate > 0 ? uint32_t(rate) * 1000u : rate < 0 ? uint32_t(-rate) * 10u : 100000u;
    if (h.frameTimeUs == 0) h.frameTimeUs = 10;
    const uint32_t treeSize = le32(b + 52);
    for (int i = 0; i < 7; ++i) h.trackRates[i] = le32(b + 72 + 4 * i) & 0xFFFFFF;
    // Five table bytes per frame: four of size, then one more in a second run after the sizes.
    // With 10 frames and 1000 bytes of trees the frame data starts at 104 + 50 + 1000 = 1154. The
    // sum is 64-bit because treeSize may be any 32-bit value.
    const int64_t tableEnd = int64_t(kHeaderSize) + int64_t(h.frames) * 5 + int64_t(treeSize);
    if (tableEnd > src.size) return fail(error, "truncated (frame table and trees)");
    std::vector<uint8_t> sizes(size_t(h.frames) * 4);
    if (!src.readAt(int64_t(kHeaderSize), sizes.data(), sizes.size())) return fail(error, "truncated frame table");
    int64_t total = tableEnd;
    // The two low bits of a size entry are not part of the length and are masked off: an entry of
    // 4097 counts as 4096 bytes.
    for (uint32_t i = 0; i < h.frames; ++i) total += le32(sizes.data() + 4 * i) & ~3u;
    if (total > src.size) return fail(error, "truncated (frames end past the file)");
    // The decoder is handed this same Source and so finds it at the start of the file.
    return src.seek(0, SEEK_SET) == 0;
}

// Held by unique_ptr in `sounds`, so the address of the header given to the wave output stays the
// same while the queue grows and shrinks. The header points into `data`, which must not be resized
// once queued.
struct SoundBuffer {
    std::vector<uint8_t> data;
    WaveBuffer header;
};

struct Rect {
    int32_t x, y, w, h;
};

class PlayedMovie final : public Movie {
public:
    // The order matters. The output is closed before the buffers it may still be playing from are
    // freed. The decoder goes before the members are destroyed, because src is declared after it
    // and would otherwise be gone first, leaving the decoder with a dangling opaque pointer.
    ~PlayedMovie() override {
        if (out) closeWaveOut(out);
        sounds.clear();
        decoder.reset();
    }

    bool start(std::unique_ptr<Decoder> d, std::unique_ptr<Source> s, uint32_t trackFlags, std::string* error) {
        decoder = std::move(d);
        src = std::move(s);
        Header h;
        if (!readHeader(*src, h, error)) return false;
        frames = h.frames;
        width = h.width;
        height = h.height;
        frameTimeUs = h.frameTimeUs;
        DecoderInput input;
        input.opaque = src.get();
        input.read = sourceRead;
        input.seek = sourceSeek;
        input.size = src->size;
        if (!decoder->open(input, h.trackRates, trackFlags, error)) return false;
        // takePicture writes into both arrays, so they must have their full size before the first
        // decodeNext. The block counts round up: a width of 322 gives 81 blocks, the last one two
        // pixels wide.
        pixels.assign(size_t(width) * height, 0);
        blocksWide = (width + 3) / 4;
        blocksHigh = (height + 3) / 4;
        pictureChanged.assign(size_t(blocksWide) * blocksHigh, 1);
        if (!decodeNext()) return fail(error, "the first frame does not decode");
        const int rate = decoder->soundRate();
        // With a rate outside this range `out` stays null and the movie plays silently; queueSound
        // then discards what the decoder delivers.
        if (rate >= 1000 && rate <= 96000) out = openWaveOut(uint32_t(rate));
        return true;
    }

    // Returns 1 while the current frame is still early, 0 when it may be shown. Before the first
    // doFrame there is no time base, so the answer is 0. The signed difference stays right when
    // the millisecond counter wraps.
    int wait() override {
        if (!based) return 0;
        const int32_t late = int32_t(milliseconds() - dueTime());
        return late < 0 ? 1 : 0;
    }

    // Only notes the destination; doFrame does the drawing. Any changed argument means the buffer
    // may not hold the previous picture, so the next frame is written whole. Repeating the same
    // call costs nothing.
    void toBuffer(uint32_t left, uint32_t top, uint32_t pitch, uint32_t h, uint8_t* p, uint32_t flags) override {
        if (p != dst || left != dLeft || top != dTop || pitch != dPitch || h != dHeight || flags != dFlags)
            forceWhole = true;
        dst = p;
        dLeft = left;
        dTop = top;
        dPitch = pitch;
        dHeight = h;
        dFlags = flags;
    }

    void colorRemap(const uint16_t* rgb, uint32_t count, uint32_t) override {
        if (!rgb || count == 0) return;
        // Three 16-bit values per colour, of which the high byte is kept: 0xFF00 becomes 255. The
        // map itself is built in the next doFrame, where the movie's own palette is known as well.
        target.resize(std::min<uint32_t>(count, 256));
        for (size_t i = 0; i < target.size(); ++i)
            target[i] = gfx::Rgb{uint8_t(rgb[i * 3] >> 8), uint8_t(rgb[i * 3 + 1] >> 8), uint8_t(rgb[i * 3 + 2] >> 8)};
        remapDirty = true;
    }

    // Shows the frame decoded last: settles the time base, brings the colour map and mapped
    // picture up to date, writes to the buffer, then queues the sound. Showing the same frame
    // twice is allowed and writes it whole.
    void doFrame() override {
        const uint32_t now = milliseconds();
        if (!based || int32_t(shown) == int32_t(currentFrame) || int32_t(now - dueTime()) > int32_t(frameTimeUs / 1000)) {
            // Moves the base so that the current frame is due exactly now. This happens at the
            // start, when a frame is shown again, and when it is more than one frame time late, so
            // that a stall is not followed by a burst of hurried frames.
            base = now - uint32_t(uint64_t(currentFrame) * frameTimeUs / 1000);
            based = true;
        }
        bool whole = forceWhole || newPalette || shown < 0 || int32_t(shown) == int32_t(currentFrame);
        if (remapDirty) {
            identity = true;
            for (int i = 0; i < 256; ++i) {
                // Without a target palette the indices pass through unchanged. The map depends on
                // both palettes, so a new movie palette in takePicture marks it dirty just as
                // colorRemap does.
                map[i] = target.empty() ? uint8_t(i)
                                        : uint8_t(gfx::nearestIndex(target.data(), int(target.size()), colours[i]));
                identity = identity && map[i] == i;
            }
            remapDirty = false;
            mappedStale = true;
            whole = true;
        }
        // Must run before pictureChanged is cleared below, since the flags tell it which blocks to
        // redo. `mapped` may go stale while the map is the identity; identity changes only in the
        // block above, which also sets mappedStale and so forces a full rebuild.
        if (!identity) updateMapped();
        mappedStale = false;
        std::fill(pictureChanged.begin(), pictureChanged.end(), 0);
        forceWhole = false;
        shown = int32_t(currentFrame);
        rects.clear();
        rectAt = 0;
        if (dst) writeFrame(whole);
        queueSound();
    }

    // Hands out the rectangles of the last doFrame one per call through the lastRect fields,
    // returning 0 once they are used up.
    int toBufferRect(uint32_t) override {
        if (rectAt >= rects.size()) return 0;
        const Rect& r = rects[rectAt++];
        lastRectX = r.x;
        lastRectY = r.y;
        lastRectW = r.w;
        lastRectH = r.h;
        return 1;
    }

    void nextFrame() override {
        // The last frame stays current; there is no wrap to the first.
        if (currentFrame + 1 >= frames) return;
        ++currentFrame;
        if (!decodeNext()) newPalette = 0;  // the picture stays as it was
    }

private:
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Source> src;

    std::vector<uint8_t> pixels;  // the current frame's movie indices
    gfx::Rgb colours[256] = {};
    bool haveColours = false;
    std::vector<gfx::Rgb> target;
    uint8_t map[256] = {};
    bool remapDirty = true;
    bool identity = true;       // map[i] == i for all i
    bool mappedStale = true;    // `mapped` does not show the current picture
    std::vector<uint8_t> mapped;  // the picture through the map (when not identity)
    uint32_t blocksWide = 0, blocksHigh = 0;
    // Flags add up over several nextFrame calls, so frames decoded but not shown still reach
    // `mapped` at the next doFrame.
    std::vector<uint8_t> pictureChanged;  // 4 x 4 blocks of `pixels` changed since the last doFrame

    // Brings `mapped` up to date: whole after a new map, else the blocks
    // whose picture changed.
    void updateMapped() {
        const uint8_t* m = map;
        const uint8_t* src = pixels.data();
        if (mapped.size() != pixels.size()) {
            mapped.resize(pixels.size());
            mappedStale = true;
        }
        uint8_t* out = mapped.data();
        if (mappedStale) {
            for (size_t i = 0, n = pixels.size(); i < n; ++i) out[i] = m[src[i]];
            return;
        }
        for (uint32_t by = 0; by < blocksHigh; ++by)
            for (uint32_t bx = 0; bx < blocksWide; ++bx) {
                if (!pictureChanged[size_t(by) * blocksWide + bx]) continue;
                const uint32_t x0 = bx * 4, x1 = std::min(x0 + 4, width);
                for (uint32_t y = by * 4; y < std::min(by * 4 + 4, height); ++y)
                    for (uint32_t x = x0; x < x1; ++x) out[size_t(y) * width + x] = m[src[size_t(y) * width + x]];
            }
    }

    uint8_t* dst = nullptr;
    uint32_t dLeft = 0, dTop = 0, dPitch = 0, dHeight = 0, dFlags = 0;
    bool forceWhole = true;
    // Frame number of the last doFrame, -1 before the first.
    int32_t shown = -1;
    std::vector<Rect> rects;
    size_t rectAt = 0;

    bool based = false;
    uint32_t base = 0;

    WaveOut* out = nullptr;
    std::vector<uint8_t> pendingSound;
    std::deque<std::unique_ptr<SoundBuffer>> sounds;

    // Multiplies before dividing so that rounding does not add up: at 66670 us, frame 30 is due
    // 2000 ms after base, where 30 steps of 66 ms would give 1980. The 64-bit product keeps late
    // frames of long movies from overflowing.
    uint32_t dueTime() const { return base + uint32_t(uint64_t(currentFrame) * frameTimeUs / 1000); }

    // The next picture; its sound is kept for doFrame. False when no
    // picture came (the frame keeps the previous one).
    bool decodeNext() {
        DecodedPicture picture;
        if (!decoder->nextPicture(picture, pendingSound)) return false;
        takePicture(picture);
        return true;
    }

    // Copies what differs into `pixels` and flags the blocks touched. The decoder's picture is
    // clipped to the size from the header, and a negative size counts as 0; pixels outside the
    // delivered area keep their old value.
    void takePicture(const DecodedPicture& picture) {
        const uint32_t w = std::min<uint32_t>(width, uint32_t(std::max(picture.width, 0)));
        const uint32_t h = std::min<uint32_t>(height, uint32_t(std::max(picture.height, 0)));
        if (picture.pixels && picture.pitch > 0)
            for (uint32_t y = 0; y < h; ++y) {
                uint8_t* d = pixels.data() + size_t(y) * width;
                const uint8_t* s = picture.pixels + size_t(y) * size_t(picture.pitch);
                uint8_t* changedRow = pictureChanged.data() + size_t(y / 4) * blocksWide;
                uint32_t x = 0;
                for (; x + 4 <= w; x += 4) {
                    uint32_t a, b;
                    std::memcpy(&a, d + x, 4);
                    std::memcpy(&b, s + x, 4);
                    if (a != b) {
                        changedRow[x / 4] = 1;
                        std::memcpy(d + x, &b, 4);
                    }
                }
                // The rest of a row whose width is no multiple of four: with w = 10 the loop stops
                // at x = 8 and these two pixels belong to block 2.
                if (x < w && std::memcmp(d + x, s + x, w - x) != 0) {
                    changedRow[x / 4] = 1;
                    std::memcpy(d + x, s + x, w - x);
                }
            }
        gfx::Rgb c[256];
        if (picture.palette) {
            const uint32_t* pal = picture.palette;
            for (int i = 0; i < 256; ++i) c[i] = gfx::Rgb{uint8_t(pal[i] >> 16), uint8_t(pal[i] >> 8), uint8_t(pal[i])};
        } else {
            std::copy(colours, colours + 256, c);
        }
        // The first picture counts as a palette change even if its colours equal the zeroed
        // initial ones. A picture without a palette keeps the current colours.
        newPalette = !haveColours || !std::equal(c, c + 256, colours);
        if (newPalette) {
            std::copy(c, c + 256, colours);
            haveColours = true;
            remapDirty = true;
            paletteType = 0;
            for (int i = 0; i < 256; ++i) {
                palette[i * 3] = c[i].r;
                palette[i * 3 + 1] = c[i].g;
                palette[i * 3 + 2] = c[i].b;
            }
        }
    }

    void queueSound() {
        // Buffers are released from the front, oldest first, stopping at the first one still in
        // use.
        while (!sounds.empty() && waveBufferDone(&sounds.front()->header)) {
            unprepareWaveBuffer(out, &sounds.front()->header);
            sounds.pop_front();
        }
        if (!out || pendingSound.empty()) {
            pendingSound.clear();
            return;
        }
        auto b = std::make_unique<SoundBuffer>();
        // The swap hands over the samples without a copy and leaves pendingSound empty for the
        // next frame. The header is filled afterwards, when the data has its final address.
        b->data.swap(pendingSound);
        b->header.data = b->data.data();
        b->header.length = uint32_t(b->data.size());
        if (prepareWaveBuffer(out, &b->header) && writeWaveBuffer(out, &b->header)) sounds.push_back(std::move(b));
    }

    uint8_t* row(uint32_t y) const {
        const uint32_t line = (dFlags & kBottomUp) ? dHeight - 1 - y : y;
        return dst + size_t(line) * dPitch;
    }

    // Writes the 4 x 4 blocks that differ from the buffer (all with `whole`)
    // and collects them as rectangles: runs of blocks per band of four rows,
    // joined with the run above when both span the same columns. Blocks are
    // compared a row of four bytes at a time.
    void writeFrame(bool whole) {
        // Also keeps the unsigned subtractions below from wrapping. With a pitch of 640 and a left
        // edge of 600, a 320 pixel wide movie is clipped to 40 pixels.
        if (dLeft >= dPitch || dTop >= dHeight) return;
        const uint32_t w = std::min(width, dPitch - dLeft);
        const uint32_t h = std::min(height, dHeight - dTop);
        const uint8_t* picture = identity ? pixels.data() : mapped.data();
        if (whole) {
            for (uint32_t y = 0; y < h; ++y) std::memcpy(row(dTop + y) + dLeft, picture + size_t(y) * width, w);
            rects.push_back(Rect{int32_t(dLeft), int32_t(dTop), int32_t(w), int32_t(h)});
            return;
        }
        const uint32_t bw = (w + 3) / 4;
        std::vector<uint8_t> changed(bw);
        // Indices and not pointers, because rects may reallocate as it grows.
        std::vector<size_t> open, nowOpen;  // rects reaching down to this band
        for (uint32_t by = 0; by < h; by += 4) {
            const uint32_t bandH = std::min<uint32_t>(4, h - by);
            std::fill(changed.begin(), changed.end(), 0);
            bool any = false;
            for (uint32_t y = by; y < by + bandH; ++y) {
                const uint8_t* s = picture + size_t(y) * width;
                const uint8_t* d = row(dTop + y) + dLeft;
                const uint32_t whole4 = w / 4;
                for (uint32_t bx = 0; bx < whole4; ++bx) {
                    uint32_t a, b;
                    std::memcpy(&a, s + bx * 4, 4);
                    std::memcpy(&b, d + bx * 4, 4);
                    if (a != b) changed[bx] = 1, any = true;
                }
                if (whole4 < bw && std::memcmp(s + whole4 * 4, d + whole4 * 4, w - whole4 * 4) != 0)
                    changed[whole4] = 1, any = true;
            }
            nowOpen.clear();
            for (uint32_t bx = 0; any && bx < bw;) {
                if (!changed[bx]) {
                    ++bx;
                    continue;
                }
                // Extends over neighbouring changed blocks. Flags 0 1 1 0 give bx = 1 and ex = 3,
                // so columns 4 to 11 are copied; x1 is cut at w for a narrow last block.
                uint32_t ex = bx;
                while (ex < bw && changed[ex]) ++ex;
                const uint32_t x0 = bx * 4, x1 = std::min(ex * 4, w);
                for (uint32_t y = by; y < by + bandH; ++y)
                    std::memcpy(row(dTop + y) + dLeft + x0, picture + size_t(y) * width + x0, x1 - x0);
                const int32_t rx = int32_t(dLeft + x0), rw = int32_t(x1 - x0);
                // rects.size() stands for "nothing to join". Two equal runs in the bands at 0 and
                // 4 become one rectangle of height 8.
                size_t joined = rects.size();
                for (size_t o : open)
                    if (rects[o].x == rx && rects[o].w == rw) joined = o;
                if (joined < rects.size()) {
                    rects[joined].h += int32_t(bandH);
                } else {
                    rects.push_back(Rect{rx, int32_t(dTop + by), rw, int32_t(bandH)});
                    joined = rects.size() - 1;
                }
                nowOpen.push_back(joined);
                bx = ex;
            }
            // A band without changes leaves this list empty, so a run further down starts a new
            // rectangle instead of bridging the gap.
            open.swap(nowOpen);
        }
    }
};

// The movie of a source; without the movie module it cannot be opened.
Movie* play(std::unique_ptr<Source> src, uint32_t trackFlags, std::string* error) {
    // Comes before the header check, so without a module the error is "cannot be opened" whatever
    // the file holds.
    std::unique_ptr<Decoder> decoder = newDecoder();
    if (!decoder) {
        if (error) *error = "cannot be opened";
        return nullptr;
    }
    auto m = std::make_unique<PlayedMovie>();
    if (!m->start(std::move(decoder), std::move(src), trackFlags, error)) return nullptr;
    // Ownership passes to the caller, who ends it with close(). On the failure path above, the
    // unique_ptr frees the movie and its Source closes the file.
    return m.release();
}

}  // namespace

void setOpenHook(OpenHook hook) { openHook() = std::move(hook); }

// Forgets the previous factory, so the next movie loads from the new path. An empty path means
// beside the executable.
void setModulePath(const std::string& path) {
    module().path = path;
    module().tried = false;
    module().factory = nullptr;
}

Movie* open(const char* path, uint32_t trackFlags, uint32_t extraBuffer, std::string* error) {
    if (openHook()) {
        Movie* m = openHook()(path, trackFlags, extraBuffer);
        if (!m && error) *error = "cannot be opened";
        return m;
    }
    auto src = std::make_unique<Source>();
    src->file = openRead(path ? path : "", true);
    if (src->file == kInvalidFile) {
        if (error) *error = "cannot be opened";
        return nullptr;
    }
    src->size = fileSize(src->file);
    return play(std::move(src), trackFlags, error);
}

Movie* openMemory(const uint8_t* data, size_t size, uint32_t trackFlags, std::string* error) {
    auto src = std::make_unique<Source>();
    // The bytes are copied, so the caller may free its buffer on return. Null or empty data leaves
    // size 0, which readHeader refuses as too short.
    if (data && size) src->bytes.assign(data, data + size);
    src->size = int64_t(src->bytes.size());
    return play(std::move(src), trackFlags, error);
}

// Movies from the open hook end here too, so they must have been created with new. Null is
// allowed.
void close(Movie* movie) { delete movie; }

}  // namespace platform::movie
