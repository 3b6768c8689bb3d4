// "ASEQ" validation, parsing and conversion; "RRGB" colour tables.
#include "framework/media/qxanimdata.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/core/qxres.h"
#include "framework/core/qxstream.h"

namespace {

// Reads in the block's own byte order.
struct OrderedReader {
    // False means little-endian, which animRead16 and animRead32 decode; callers set it from byte
    // 5 of the block header.
    bool big = false;
    int16_t i16(const uint8_t* p) const {
        // In big-endian order the bytes 01 02 read as 0x0102 = 258; the cast through uint16_t to
        // int16_t makes FF FE come out as -2.
        return big ? static_cast<int16_t>(static_cast<uint16_t>(p[1] | (p[0] << 8))) : animRead16(p);
    }
    uint32_t u32(const uint8_t* p) const {
        return big ? uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24
                   : animRead32(p);
    }
};

// Returns false so that a check can refuse and give its reason in one statement. The error pointer
// may be null when only the verdict is wanted.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// Walks `height` rows of `width` pixels from p; false when a code runs past
// end or a row does not add up to the width.
bool checkRows(const uint8_t* p, const uint8_t* end, int32_t width, int32_t height) {
    // Example for width 5: the codes 02 a b 00 03 copy two pixels and skip three, so left goes 5,
    // 3, 0 and the row ends. A width of 0 consumes no bytes.
    for (int32_t row = 0; row < height; ++row) {
        int32_t left = width;
        while (left > 0) {
            if (p >= end) return false;
            const uint8_t b = *p++;
            int32_t n;
            if (b == 0x00) {
                if (p >= end) return false;
                n = *p++;
            } else if (b == 0xFF) {
                // Comparing the bytes that remain avoids forming a pointer beyond end.
                if (end - p < 2) return false;
                n = p[1];
                p += 2;
            } else {
                n = b;
                if (end - p < n) return false;
                p += n;
            }
            // A run may not cross into the next row: skipRow and the row decoders trust the counts
            // and would lose their place in the codes.
            if (n > left) return false;
            left -= n;
        }
    }
    return true;
}

void swap16(uint8_t* p) { std::swap(p[0], p[1]); }
void swap32(uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// Converts a validated big-endian block to native order.
void convertToNative(uint8_t* data) {
    // The counts are swapped first because animRead16 reads them just below. Clearing byte 5 marks
    // the block little-endian for every later reader.
    swap16(data);
    swap16(data + 2);
    data[5] = 0;
    const int32_t s = animRead16(data);
    const int32_t c = animRead16(data + 2);
    uint8_t* offsets = data + kAnimHeaderSize;
    for (int32_t i = 0; i < c; ++i) swap32(offsets + 4 * i);
    // Registration records consist of single bytes, so they are stepped over unswapped.
    uint8_t* p = offsets + 4 * c + 4 * s;
    for (int32_t i = 0; i < s; ++i) {
        swap16(p);
        const int32_t n = animRead16(p);
        p += 2;
        // An entry is four 16-bit fields, so n = 3 gives 12 swaps over 24 bytes. Entries behind
        // the end entry are converted too.
        for (int32_t k = 0; k < 4 * n; ++k, p += 2) swap16(p);
    }
    // Cels shared by several offsets are converted once.
    std::vector<uint32_t> distinct;
    // Swapping a header twice would restore the old order. unique drops only neighbouring
    // duplicates, hence the sort: offsets 0, 40, 0 become 0, 0, 40 and then 0, 40.
    distinct.reserve(size_t(c));
    for (int32_t i = 0; i < c; ++i) distinct.push_back(animRead32(offsets + 4 * i));
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (uint32_t off : distinct) {
        // p has reached the cel area here. Width and height are swapped, the leading 16-bit kind
        // keeps its byte order, and row codes are plain bytes.
        swap16(p + off + 2);
        swap16(p + off + 4);
    }
}

// Needs a validated little-endian block, because the counts are followed without bounds checks.
// The stored pointers lead into data, so the block must outlive the layout and the sequence table.
void fillLayout(uint8_t* data, AnimLayout& out, AnimEntry** sequences) {
    out.sequenceCount = animRead16(data);
    out.celCount = animRead16(data + 2);
    // The rate byte is signed: 200 arrives as -56, and only 0 is replaced.
    out.frameRate = static_cast<int8_t>(data[4]);
    if (out.frameRate == 0) out.frameRate = 1;
    out.celOffsets = data + kAnimHeaderSize;
    // Only the first sequence's registration record is used.
    const uint8_t* reg = out.celOffsets + 4 * out.celCount;
    // The third byte carries the top four bits of both coordinates, x in its low half. With bytes
    // 10 05 28 (hex), x is 0x810 = 2064, decoded to -16, and y is 0x205 = 517.
    out.regX = decodeRegCoordinate(reg[0] | ((reg[2] & 0x0F) << 8));
    out.regY = decodeRegCoordinate(reg[1] | ((reg[2] & 0xF0) << 4));
    out.regZ = reg[3];
    uint8_t* p = out.celOffsets + 4 * out.celCount + 4 * out.sequenceCount;
    for (int32_t i = 0; i < out.sequenceCount; ++i) {
        const int32_t n = animRead16(p);
        // Entries are used in place, so a write through this pointer changes the block itself.
        if (sequences) sequences[i] = reinterpret_cast<AnimEntry*>(p + 2);
        p += 2 + 8 * n;
    }
    out.celArea = p;
}

}  // namespace

bool validateAnimData(const uint8_t* data, size_t size, std::string* error) {
    // The size test has to precede the read of data[5].
    if (!data || size < kAnimHeaderSize) return fail(error, "animation data shorter than its header");
    const OrderedReader r{data[5] != 0};
    const int32_t s = r.i16(data);
    const int32_t c = r.i16(data + 2);
    if (s < 1) return fail(error, "animation data without sequences");
    if (c < 1) return fail(error, "animation data without cels");
    // Each count is at most 32767, so the sum cannot exceed 262146 and does not overflow.
    const size_t tables = kAnimHeaderSize + 4 * size_t(c) + 4 * size_t(s);
    if (tables > size) return fail(error, "cel offset or registration table past the end of the data");
    const uint8_t* end = data + size;
    const uint8_t* p = data + tables;
    for (int32_t i = 0; i < s; ++i) {
        if (end - p < 2) return fail(error, "sequence header past the end of the data");
        const int32_t n = r.i16(p);
        p += 2;
        if (n < 1) return fail(error, "sequence without an end entry");
        if (size_t(end - p) < 8 * size_t(n)) return fail(error, "sequence entries past the end of the data");
        bool ended = false;
        // Checking stops at the first end entry; whatever follows it inside the count may hold any
        // cel index. Other negative values pass as commands.
        for (int32_t k = 0; k < n && !ended; ++k) {
            const int32_t cel = r.i16(p + 8 * k + 4);
            if (cel == kAnimEnd) ended = true;
            else if (cel >= c) return fail(error, "picture entry with a cel index out of range");
        }
        if (!ended) return fail(error, "sequence without an end entry");
        p += 8 * size_t(n);
    }
    const uint8_t* celArea = p;
    const size_t areaSize = size_t(end - celArea);
    for (int32_t i = 0; i < c; ++i) {
        const uint32_t off = r.u32(data + kAnimHeaderSize + 4 * size_t(i));
        // Testing off first keeps the unsigned subtraction from wrapping. With an area of 20
        // bytes, offset 14 just fits a header and 15 is refused.
        if (off > areaSize || areaSize - off < kCelHeaderSize) return fail(error, "cel header past the end of the data");
        const uint8_t* cel = celArea + off;
        const int32_t w = r.i16(cel + 2);
        const int32_t h = r.i16(cel + 4);
        if (w < 0 || h < 0) return fail(error, "cel with a negative size");
        // Rows are bounded by the end of the block, not by the next cel, so cels may overlap or
        // share bytes.
        if (!checkRows(cel + kCelHeaderSize, end, w, h))
            return fail(error, "cel rows that do not decode to the cel width inside the data");
    }
    return true;
}

bool parseAnimData(uint8_t* data, size_t size, AnimLayout& out, AnimEntry** sequences, std::string* error) {
    // Resetting first means a refused block leaves an empty layout with null pointers.
    out = AnimLayout{};
    if (!validateAnimData(data, size, error)) return false;
    if (data[5] != 0) {
        // Convert a copy and check it again in its final form: the headers
        // of one cel may lie inside the rows of another, so the conversion
        // could change what was checked. Only a sound result is written back.
        std::vector<uint8_t> copy(data, data + size);
        convertToNative(copy.data());
        if (!validateAnimData(copy.data(), size, error)) return false;
        std::memcpy(data, copy.data(), size);
    }
    // The layout is built on the caller's block, not on the temporary copy, so its pointers stay
    // valid after the return.
    fillLayout(data, out, sequences);
    return true;
}

// Runs the full validation, rows included, on each call, so its cost grows with the block.
int32_t animSequenceCount(const uint8_t* data, size_t size) {
    if (!validateAnimData(data, size, nullptr)) return 0;
    return OrderedReader{data[5] != 0}.i16(data);
}

const uint8_t* firstCelOfData(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    if (!validateAnimData(data, size, nullptr)) return nullptr;
    const OrderedReader r{data[5] != 0};
    const int32_t s = r.i16(data);
    const int32_t c = r.i16(data + 2);
    const uint8_t* p = data + kAnimHeaderSize + 4 * size_t(c) + 4 * size_t(s);
    // Sequences vary in length, so each count has to be read to find the cel area.
    for (int32_t i = 0; i < s; ++i) p += 2 + 8 * size_t(r.i16(p));
    // Takes entry 0 of the offset table, whatever cel the sequence shows first.
    const uint8_t* cel = p + r.u32(data + kAnimHeaderSize);
    if (width) *width = r.i16(cel + 2);
    if (height) *height = r.i16(cel + 4);
    // For a cel without pixels this may point just past the block; test width and height before
    // reading.
    return cel + kCelHeaderSize;
}

bool readColorTable(const uint8_t* data, size_t size, QXColor table[kPaletteSize], std::string* error) {
    // The test comes before any write, so short data leaves the table as it was. Bytes beyond 1536
    // are ignored.
    if (!data || size < kColorTableSize) return fail(error, "colour table shorter than 1536 bytes");
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint8_t* rec = data + 6 * i;
        // animRead16 is signed; the cast restores the full range, so FF FF gives 65535 instead of
        // -1.
        table[i] = QXColor(uint16_t(animRead16(rec)), uint16_t(animRead16(rec + 2)), uint16_t(animRead16(rec + 4)), -1);
    }
    return true;
}

bool loadColorTableFromStream(QXIStream* stream, QXColor table[kPaletteSize]) {
    if (!stream) return false;
    stream->seek(0);
    const int32_t n = stream->fill();
    std::string error;
    // When n is 0 or less, readColorTable is not called and error stays empty, which selects the
    // "no data" text below.
    const bool ok = n > 0 && readColorTable(stream->readPtr, size_t(n), table, &error);
    if (!ok) std::fprintf(stderr, "colour table: %s\n", error.empty() ? "no data" : error.c_str());
    // The stream is consumed on success and on failure, and only after the table has been read
    // from its buffer.
    delete stream;
    return ok;
}

bool loadColorTableFromRes(QXRes* res, QXColor table[kPaletteSize]) {
    if (!res) return false;
    const uint8_t* bytes = nullptr;
    bool ok = false;
    // Preset for a failed lock; readColorTable replaces it when the data is too short.
    std::string error = "resource not found";
    if (res->lock(&bytes) == kResOk && bytes) {
        ok = readColorTable(bytes, res->size, table, &error);
        res->unlock();
    }
    if (!ok) std::fprintf(stderr, "colour table resource: %s\n", error.c_str());
    delete res;
    return ok;
}
