// The movie module: Smacker pictures and sound through FFmpeg's demuxer and
// decoders, behind the decoder interface (platform/movie_decoder.h). Built
// as a shared library of its own, so that only a game that plays a movie
// loads FFmpeg and its dependencies.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "platform/movie_decoder.h"

namespace platform::movie {

namespace {

// Track k is tested with kTrack0 shifted left by k, so track 0 is 0x2000, track 2 is 0x8000 and
// track 6 is 0x80000.
constexpr uint32_t kTrack0 = 0x2000;

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// FFmpeg's log level is one setting for the whole process, so it is set once however many decoders
// are opened.
void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg expects an error code rather than 0 at the end of the data, so a zero or negative count
// becomes AVERROR_EOF.
int ioRead(void* opaque, uint8_t* buf, int n) {
    const auto* in = static_cast<const DecoderInput*>(opaque);
    const int got = in->read(in->opaque, buf, n);
    return got > 0 ? got : AVERROR_EOF;
}

// AVSEEK_SIZE asks for the length and moves nothing. AVSEEK_FORCE is a hint mixed into whence,
// taken out so that the input's own seek sees only the plain origin.
int64_t ioSeek(void* opaque, int64_t offset, int whence) {
    const auto* in = static_cast<const DecoderInput*>(opaque);
    if (whence == AVSEEK_SIZE) return in->size;
    return in->seek(in->opaque, offset, whence & ~AVSEEK_FORCE);
}

class FfDecoder final : public Decoder {
public:
    // Also cleans up after an open that failed halfway, since these free functions accept null
    // members. The format goes before io, which it reads through. The buffer is freed through io
    // because FFmpeg may have replaced the one allocated in open.
    ~FfDecoder() override {
        swr_free(&swr);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_frame_free(&soundFrame);
        av_packet_free(&packet);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool open(const DecoderInput& in, const uint32_t trackRates[7], uint32_t trackFlags, std::string* error) override {
        quietLibraries();
        // FFmpeg keeps the address passed as opaque for later reads, so it must be that of the
        // member and not of the caller's argument.
        input = in;
        constexpr int kIoSize = 32768;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoSize));
        if (!buffer) return fail(error, "out of memory");
        io = avio_alloc_context(buffer, kIoSize, 0, &input, ioRead, nullptr, ioSeek);
        if (!io) {
            // Until a context exists nothing else owns the buffer. After that the destructor frees
            // both.
            av_free(buffer);
            return fail(error, "out of memory");
        }
        format = avformat_alloc_context();
        if (!format) return fail(error, "out of memory");
        format->pb = io;
        // Keeps avformat_close_input from closing pb, which the destructor frees itself.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&format, nullptr, av_find_input_format("smk"), nullptr) < 0) {
            format = nullptr;  // freed by the failed open
            return fail(error, "the movie's header is refused");
        }
        // Streams: the picture first, then one per present sound track.
        int streamOfTrack[7];
        // Stream numbers skip absent tracks: rates of 22050, 0, 11025 and then zeros give tracks
        // 0, 1 and 2 the streams 1, -1 and 2.
        int next = 1;
        for (int k = 0; k < 7; ++k) streamOfTrack[k] = trackRates[k] ? next++ : -1;
        if (format->nb_streams < 1 || format->streams[0]->codecpar->codec_id != AV_CODEC_ID_SMACKVIDEO)
            return fail(error, "no Smacker picture stream");
        if (!openDecoder(format->streams[0], video)) return fail(error, "the picture decoder refuses the movie");
        // The first flagged track whose decoder opens is the one heard. If none does, audioStream
        // stays -1 and the movie plays without sound, which is no error.
        for (int k = 0; k < 7 && audioStream < 0; ++k) {
            const int si = streamOfTrack[k];
            if (!(trackFlags & (kTrack0 << k)) || si < 0 || si >= int(format->nb_streams)) continue;
            if (format->streams[si]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
            if (openDecoder(format->streams[si], audio)) audioStream = si;
        }
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return fail(error, "out of memory");
        return true;
    }

    int soundRate() const override {
        return audioStream >= 0 ? format->streams[audioStream]->codecpar->sample_rate : 0;
    }

    // Reads packets until one picture comes out, appending the sound met on the way to what the
    // vector already holds. The picture's pointers lead into frame, so they hold only until the
    // next call or the decoder's destruction.
    bool nextPicture(DecodedPicture& picture, std::vector<uint8_t>& sound) override {
        av_frame_unref(frame);
        // Sound packets use up turns too, so one call reads at most 64 packets before it gives up.
        for (int guard = 0; guard < 64; ++guard) {
            if (!ended) {
                const int r = av_read_frame(format, packet);
                if (r == AVERROR_EOF) {
                    ended = true;
                    // A null packet switches the decoder to draining: it takes no more input and
                    // hands out the pictures it still holds. The ended flag makes sure this is
                    // sent once.
                    avcodec_send_packet(video, nullptr);
                } else if (r < 0) {
                    return false;  // a damaged frame: skipped by the reader
                } else {
                    const int si = packet->stream_index;
                    // Must come before the unref below, as decodeSound takes its data from the
                    // packet member.
                    if (si == audioStream) decodeSound(sound);
                    const bool isPicture = si == 0;
                    const bool sent = isPicture && avcodec_send_packet(video, packet) >= 0;
                    av_packet_unref(packet);
                    if (!isPicture) continue;
                    if (!sent) return false;
                }
            }
            const int got = avcodec_receive_frame(video, frame);
            if (got == 0) {
                // A frame in another pixel format still counts as a picture, but is returned with
                // the default fields.
                picture = DecodedPicture{};
                if (frame->format == AV_PIX_FMT_PAL8 && frame->data[0] && frame->linesize[0] > 0) {
                    picture.pixels = frame->data[0];
                    picture.pitch = frame->linesize[0];
                    picture.width = frame->width;
                    picture.height = frame->height;
                }
                // In PAL8 frames the second plane is the palette, one 32-bit entry per colour.
                if (frame->format == AV_PIX_FMT_PAL8 && frame->data[1])
                    picture.palette = reinterpret_cast<const uint32_t*>(frame->data[1]);
                return true;
            }
            if (ended) return false;
            // EAGAIN means the decoder wants another packet before it can give a picture, so the
            // loop reads on.
            if (got != AVERROR(EAGAIN)) return false;
        }
        return false;
    }

private:
    DecoderInput input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // Made from the first decoded sound frame, which tells the sample format and channel layout,
    // and kept for the frames after it.
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* soundFrame = nullptr;
    int audioStream = -1;
    bool ended = false;

    // On failure ctx is null again, so open can try the next sound track with the same member.
    static bool openDecoder(AVStream* st, AVCodecContext*& ctx) {
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return false;
        ctx = avcodec_alloc_context3(codec);
        if (!ctx || avcodec_parameters_to_context(ctx, st->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return false;
        }
        return true;
    }

    // Appends the current packet's sound as unsigned 8-bit mono at the source's own rate. A packet
    // that cannot be decoded adds nothing and does not stop the picture.
    void decodeSound(std::vector<uint8_t>& sound) {
        if (!soundFrame) soundFrame = av_frame_alloc();
        if (!soundFrame || avcodec_send_packet(audio, packet) < 0) return;
        AVFrame* f = soundFrame;
        while (avcodec_receive_frame(audio, f) == 0) {
            if (!swr) {
                AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
                if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_U8, f->sample_rate, &f->ch_layout,
                                        AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
                    swr_init(swr) < 0) {
                    swr_free(&swr);
                    av_frame_unref(f);
                    return;
                }
            }
            // An upper bound on the samples to come. At one byte per sample it is also the byte
            // count: with 1000 bytes present, room 800 and 735 converted, the vector grows to 1800
            // and is cut to 1735.
            const int room = swr_get_out_samples(swr, f->nb_samples);
            if (room > 0 && room < (1 << 22)) {
                const size_t at = sound.size();
                sound.resize(at + size_t(room));
                uint8_t* outp = sound.data() + at;
                const int n =
                    swr_convert(swr, &outp, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
                sound.resize(at + size_t(n > 0 ? n : 0));
            }
            av_frame_unref(f);
        }
    }
};

}  // namespace

}  // namespace platform::movie

// C linkage and default visibility let the library's user find this by its plain name. Null means
// another interface version or no memory.
extern "C" __attribute__((visibility("default"))) platform::movie::Decoder* brumelos_movie_decoder(int version) {
    if (version != platform::movie::kDecoderInterfaceVersion) return nullptr;
    return new (std::nothrow) platform::movie::FfDecoder;
}
