/*
 * Builds sound files in memory by appending bytes to a growing vector, little-endian for RIFF and
 * big-endian for sound resources. The byte helpers do the appending, so the order of calls is the
 * layout of the file. Both writers can state a false length while still copying the real samples,
 * which lets tests feed readers inconsistent headers.
 */
#include "fixgen/wave_writer.h"

namespace fixgen {

namespace {

void le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void le16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void be32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void be16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void tag(Bytes& b, const std::string& id) {
    // Pads a short id with spaces and cuts a long one, so the tag is four bytes: "fmt" becomes
    // "fmt ".
    for (size_t i = 0; i < 4; ++i) b.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}
void chunk(Bytes& b, const RiffChunk& c) {
    tag(b, c.id);
    le32(b, uint32_t(c.body.size()));
    b.insert(b.end(), c.body.begin(), c.body.end());
    // The count written above leaves the pad out: a padded 3-byte body states 3 but takes 4 bytes.
    if (c.pad && (c.body.size() & 1)) b.push_back(0);
}

}  // namespace

Bytes riffWave(const Bytes& samples, const RiffOptions& o) {
    Bytes fmt;
    le16(fmt, o.formatTag);
    le16(fmt, o.channels);
    le32(fmt, o.rate);
    // Bytes per sample frame: 2 channels of 16 bits give 4. Depths below 8 bits count as one byte,
    // so the alignment doesn't fall to zero.
    const uint16_t align = uint16_t(o.channels * (o.bits / 8 ? o.bits / 8 : 1));
    le32(fmt, o.rate * align);
    le16(fmt, align);
    le16(fmt, o.bits);

    // Assembled without chunk(), whose count is always the body's real size.
    Bytes data;
    tag(data, "data");
    le32(data, o.overrideDataCount ? o.dataCount : uint32_t(samples.size()));
    data.insert(data.end(), samples.begin(), samples.end());

    Bytes b;
    tag(b, "RIFF");
    le32(b, 0);
    tag(b, "WAVE");
    if (o.dataFirst) b.insert(b.end(), data.begin(), data.end());
    chunk(b, RiffChunk{"fmt ", fmt});
    for (const RiffChunk& c : o.before) chunk(b, c);
    if (!o.dataFirst) b.insert(b.end(), data.begin(), data.end());
    for (const RiffChunk& c : o.after) chunk(b, c);
    // Fills in the zero written after "RIFF", now that the total is known. The tag and the size
    // field don't count: 100 samples without extra chunks make 144 bytes, stated as 136.
    const uint32_t riffSize = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riffSize >> (8 * i));
    return b;
}

Bytes soundResource(const Bytes& samples, const SoundResourceOptions& o) {
    Bytes b;
    be16(b, uint16_t(o.format));
    if (o.format == 2) {
        be16(b, 0);  // reference count
        be16(b, 1);  // one command
    } else {
        be16(b, 1);          // one data format
        be16(b, 5);          // sampled sound
        be32(b, 0x80);       // initialisation options
        be16(b, 1);          // one command
    }
    be16(b, 0x8051);  // buffer command
    be16(b, 0);
    be32(b, 0);  // offset of the header (not used by readers here)
    const uint32_t length = o.overrideLength ? o.length : uint32_t(samples.size());
    be32(b, 0);  // sample pointer
    // The extended header states its length further down, as frames.
    be32(b, o.extended ? 1 : length);  // channels for the extended header
    be32(b, o.rateFixed);
    be32(b, 0);  // loop start
    be32(b, 0);  // loop end
    b.push_back(o.extended ? 0xFF : 0x00);
    b.push_back(60);  // base frequency
    if (o.extended) {
        be32(b, length);  // frames
        for (int i = 0; i < 10; ++i) b.push_back(0);  // 80-bit rate
        be32(b, 0);  // markers
        be32(b, 0);  // instruments
        be32(b, 0);  // recording
        be16(b, 8);  // sample size
        // Fills the extended header up to 64 bytes, so samples start at 84 in format 1.
        for (int i = 0; i < 14; ++i) b.push_back(0);
    }
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

Bytes ramp(size_t n, uint8_t start, uint8_t step) {
    Bytes b(n);
    // The cast wraps modulo 256: start 250, step 3 gives 250, 253, 0.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(start + i * step);
    return b;
}

Bytes constant(size_t n, uint8_t value) { return Bytes(n, value); }

}  // namespace fixgen
