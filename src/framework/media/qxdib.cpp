// Device-independent bitmap object and its drawing.
#include "framework/media/qxdib.h"

#include <cstring>

#include "framework/core/qxstream.h"
#include "framework/media/qxcanvas.h"

namespace gfx = platform::gfx;

namespace {

// Reads little-endian values byte by byte, so p needs no alignment: 28 00 00 00 (hex) gives 40.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

QXDib::QXDib(uint16_t resourceNumber, QXResFile* file) {
    QXIStreamRes stream(resourceNumber, "BITMAP", file, QXIStream::kWhole);
    read(&stream);
}

QXDib::QXDib(QXIStream* stream) {
    if (stream && stream->whole) read(stream);
}

// Offsets 32 and 20 are fields of the 40-byte bitmap header. An empty object gives 0 instead of
// reading past the buffer.
uint32_t QXDib::colorsUsed() const { return info.size() >= 40 ? get32(info.data() + 32) : 0; }
uint32_t QXDib::imageSize() const { return info.size() >= 40 ? get32(info.data() + 20) : 0; }
// Pixels follow the header and a table of 4-byte entries: with 256 colours they start at 40 + 1024
// = 1064. This relies on read() having stored the actual colour count in the header.
size_t QXDib::pixelOffset() const { return 40 + 4 * size_t(colorsUsed()); }
size_t QXDib::rowStride() const { return gfx::dibStride(dibWidth, bitCount); }

void QXDib::read(QXIStream* stream) {
    info.clear();
    mask.clear();
    dibHeight = dibWidth = bitCount = 0;
    if (!stream) return;
    stream->seek(0);
    const int32_t n = stream->fill();
    if (n <= 0 || !stream->readPtr) return;
    read(stream->readPtr, size_t(n));
}

bool QXDib::read(const uint8_t* data, size_t size) {
    // State is cleared before any check, so input that is refused leaves an empty object rather
    // than the previous bitmap.
    info.clear();
    mask.clear();
    dibHeight = dibWidth = bitCount = 0;
    if (!data) return false;
    size_t skip = 0;
    // A bitmap file has a 14-byte file header before the information header; resource data starts
    // with the latter directly.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') skip = 14;
    if (size < skip + 40) return false;
    const uint8_t* h = data + skip;
    if (get32(h) != 40) return false;
    const int32_t width = int32_t(get32(h + 4));
    const int32_t height = int32_t(get32(h + 8));
    const uint16_t bits = get16(h + 14);
    const uint32_t compression = get32(h + 16);
    uint32_t colors = get32(h + 32);
    // A negative height means rows stored top-down. The limits also keep the negation and the size
    // computation below within range.
    if (width <= 0 || width > 32767 || height == 0 || height < -32767 || height > 32767) return false;
    if (bits != 1 && bits != 8 && bits != 16 && bits != 24) return false;
    if (compression != 0 || colors > 256) return false;
    // A count of 0 means a full table: 2 entries for 1 bit, 256 for 8 bits.
    if (colors == 0 && bits <= 8) colors = 1u << bits;
    const size_t rows = size_t(height < 0 ? -height : height);
    // For example, 10 x 5 pixels at 8 bits with a full table need 40 + 1024 + 12 * 5 = 1124 bytes,
    // as each row is padded to 4 bytes.
    const size_t need = 40 + 4 * size_t(colors) + gfx::dibStride(width, bits) * rows;
    if (size - skip < need) return false;

    dibWidth = width;
    dibHeight = height;
    bitCount = bits;
    info.assign(h, data + size);
    // Writes the resolved count into the private copy, so colorsUsed() and pixelOffset() need no
    // special case for 0.
    put32(info.data() + 32, colors);
    // Only a full table lines up with the display palette; its entries 0..9 and 246..255 are
    // replaced by the system colours. Table entries are stored blue, green, red.
    if (bitCount == 8 && colors == 256) {
        QXColor sys[kPaletteSize];
        systemColors(sys);
        for (int i = 0; i < kPaletteSize; ++i) {
            if (!isStaticEntry(i)) continue;
            uint8_t* q = info.data() + 40 + 4 * i;
            q[0] = QXColor::toByte(sys[i].blue);
            q[1] = QXColor::toByte(sys[i].green);
            q[2] = QXColor::toByte(sys[i].red);
        }
    }
    // 8-bit pixels are matched by index, the other depths by components, with full blue as the
    // default.
    transparentColor = bitCount == 8 ? QXColor(0, 0, 0, 252) : QXColor(0, 0, 0xFF00, -1);
    return true;
}

// The caller must supply room for colorsUsed() entries; the index of each is left untouched.
bool QXDib::getColors(QXColor* out) const {
    const uint32_t n = colorsUsed();
    if (!out || n == 0) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* q = info.data() + 40 + 4 * i;
        out[i].red = QXColor::fromByte(q[2]);
        out[i].green = QXColor::fromByte(q[1]);
        out[i].blue = QXColor::fromByte(q[0]);
    }
    return true;
}

// Builds a 1-bit bitmap of the same size in which a set bit marks a transparent pixel. It consists
// of a 40-byte header, two 4-byte colours and the rows, hence the offset 48.
void QXDib::buildMask() {
    const int32_t rows = dibHeight < 0 ? -dibHeight : dibHeight;
    // Rows of whole bytes rounded up to 4: width 10 takes 2 bytes and is padded to 4, width 33
    // takes 5 and is padded to 8.
    const size_t m = size_t(((dibWidth + 7) / 8 + 3) / 4 * 4);
    mask.assign(48 + m * size_t(rows), 0);
    uint8_t* hd = mask.data();
    put32(hd, 40);
    put32(hd + 4, uint32_t(dibWidth));
    // The sign is kept, so mask rows run in the same direction as the image rows.
    put32(hd + 8, uint32_t(dibHeight));
    put16(hd + 12, 1);
    put16(hd + 14, 1);
    put32(hd + 20, uint32_t(m * size_t(rows)));
    put32(hd + 32, 2);
    hd[44] = hd[45] = hd[46] = 255;  // colour 1 white; colour 0 stays black
    if (info.empty() || rows == 0) return;

    // Source rows: image size / height when the header gives a usable one.
    size_t s = rowStride();
    const size_t fromHeader = imageSize() / size_t(rows);
    if (fromHeader >= s && pixelOffset() + fromHeader * size_t(rows) <= info.size()) s = fromHeader;
    const uint8_t* px = info.data() + pixelOffset();
    const QXColor& t = transparentColor;
    uint32_t match = 0, bitsMask = 0xFFFFFF;
    if (bitCount == 8) {
        match = uint32_t(t.index) & 0xFF;
        bitsMask = 0xFF;
    } else if (bitCount == 16) {
        // Packs the colour as 5-5-5 bits; the default blue gives 0x001F. The unused top bit of
        // each pixel is masked off before comparing.
        match = uint32_t(t.red >> 11) << 10 | (uint32_t(t.green >> 6) & ~0x1Fu) | uint32_t(t.blue >> 11);
        bitsMask = 0x7FFF;
    } else {
        match = uint32_t(t.red >> 8) << 16 | (t.green & 0xFF00u) | uint32_t(t.blue >> 8);
    }
    uint8_t* out = mask.data() + 48;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = px + s * size_t(y);
        for (int32_t x = 0; x < dibWidth; ++x) {
            uint32_t v = 0;
            if (bitCount == 1) {
                // The bit's colour-table entry compared by its components.
                const int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
                const uint8_t* q = info.data() + 40 + 4 * bit;
                v = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            } else {
                const int bytes = bitCount / 8;
                for (int k = 0; k < bytes; ++k) v |= uint32_t(row[size_t(x) * size_t(bytes) + size_t(k)]) << (8 * k);
            }
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if ((v & bitsMask) == match) out[m * size_t(y) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    }
}

void QXCanvas::drawDIB(int32_t x, int32_t y, QXDib* dib) {
    if (!dib || dib->empty()) return;
    // An 8-bit canvas takes only 8-bit bitmaps; deeper canvases take every depth that read()
    // accepts.
    if (!(depth > 8 || (depth == 8 && dib->bitCount == 8))) return;
    gfx::DibView image;
    image.width = dib->dibWidth;
    image.height = dib->dibHeight;
    image.bitCount = dib->bitCount;
    image.colors = dib->info.data() + 40;
    image.colorCount = int32_t(dib->colorsUsed());
    image.bits = dib->info.data() + dib->pixelOffset();
    image.bitsSize = dib->info.size() - dib->pixelOffset();
    beginDraw();
    if (!maskOn) {
        gfx::drawDib(dc, x, y, image, gfx::kSrcCopy);
    } else {
        // The mask is built on the first masked drawing and reused until read() clears it.
        if (dib->mask.empty()) dib->buildMask();
        gfx::DibView m;
        m.width = dib->dibWidth;
        m.height = dib->dibHeight;
        m.bitCount = 1;
        m.colors = dib->mask.data() + 40;
        m.colorCount = 2;
        m.bits = dib->mask.data() + 48;
        m.bitsSize = dib->mask.size() - 48;
        // Three passes leave out the transparent pixels. Where the mask is white, the two
        // inversions cancel and the destination returns: 0x0F ^ 0x33 = 0x3C, then 0x3C ^ 0x33 =
        // 0x0F. Where it is black, the AND clears the pixel and the last pass writes the image
        // value, 0x33. The order must not change.
        gfx::drawDib(dc, x, y, image, gfx::kSrcInvert);
        gfx::drawDib(dc, x, y, m, gfx::kSrcAnd);
        gfx::drawDib(dc, x, y, image, gfx::kSrcInvert);
    }
    endDraw();
}
