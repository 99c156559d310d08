/*
 * Decodes a video file's pictures with FFmpeg into 0x00RRGGBB pixels. open() fills a State with
 * the demuxer, the chosen video stream and its decoder. next() alternates between receiving frames
 * and reading and sending packets until a frame comes out, and State::convert turns that frame
 * into a VideoPicture stamped in seconds. Every failure goes through State::fail, which marks the
 * State ended, so later calls to next() return false with an empty error.
 */
#include "platform/video_reader.h"

#if VELMORA_RECORDING

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Holds everything one open file needs. swsWidth, swsHeight and swsFormat record what the current
// conversion context was built for, lastPts is the previous picture's stamp, and count is the
// number of pictures converted so far.
struct VideoReader::State {
    std::string path;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* colours = nullptr;
    int swsWidth = 0, swsHeight = 0, swsFormat = -1;
    bool draining = false, ended = false;
    int64_t lastPts = AV_NOPTS_VALUE;
    int64_t count = 0;

    ~State() {
        sws_freeContext(colours);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&container);
    }

    // Builds the one-line message naming the file and marks the State ended, so next() stops from
    // then on. It always returns false, so callers can return its result directly.
    bool fail(std::string& error, const std::string& why) {
        error = path + ": " + why;
        ended = true;
        return false;
    }

    // The frame just decoded, converted.
    bool convert(VideoPicture& picture, std::string& error) {
        // The int64_t product keeps this check from overflowing. With w*h at most kMaxPixels, the
        // w*4 stride used below also fits in an int.
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels)
            return fail(error, "a picture of " + std::to_string(w) + "x" + std::to_string(h) +
                                   " pixels is not taken");
        // The conversion context is rebuilt only when the frame's size or pixel format differs
        // from the one it was made for.
        if (!colours || w != swsWidth || h != swsHeight || frame->format != swsFormat) {
            sws_freeContext(colours);
            colours = sws_getContext(w, h, AVPixelFormat(frame->format), w, h,
                                     AV_PIX_FMT_0RGB32, SWS_POINT, nullptr,
                                     nullptr, nullptr);
            if (!colours) return fail(error, "the colour conversion cannot be set up");
            // The matrix and range the picture is tagged with (BT.601 when untagged).
            const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709
                                                                   : SWS_CS_DEFAULT;
            const int* matrix = sws_getCoefficients(space);
            const int full = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
            // The source uses the tagged matrix and range, and the RGB side is full range.
            // Brightness 0 and contrast and saturation of 1<<16 (1.0 in 16.16 fixed point) leave
            // the colours unchanged.
            sws_setColorspaceDetails(colours, matrix, full, matrix, 1, 0, 1 << 16, 1 << 16);
            swsWidth = w;
            swsHeight = h;
            swsFormat = frame->format;
        }
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(size_t(w) * size_t(h));
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.pixels.data()), nullptr,
                              nullptr, nullptr};
        int strides[4] = {w * 4, 0, 0, 0};
        if (sws_scale(colours, frame->data, frame->linesize, 0, h, planes, strides) != h)
            return fail(error, "a picture cannot be converted");
        // Clears the top byte, which AV_PIX_FMT_0RGB32 leaves unspecified, so every pixel is
        // exactly 0x00RRGGBB.
        for (uint32_t& p : picture.pixels)
            p &= 0xFFFFFF;
        // The time: the frame's own stamp, else one frame after the one before.
        const AVStream* s = container->streams[stream];
        int64_t pts = frame->best_effort_timestamp;
        // Example: after a picture stamped 41, an unstamped one gets 42; an unstamped first
        // picture gets 0.
        if (pts == AV_NOPTS_VALUE) pts = lastPts == AV_NOPTS_VALUE ? 0 : lastPts + 1;
        lastPts = pts;
        const int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        // Example: pts 3003, start_time 0 and a time base of 1/90000 give 0.03337 seconds. A
        // missing start_time counts as 0.
        picture.seconds = double(pts - start) * av_q2d(s->time_base);
        ++count;
        return true;
    }
};

VideoReader::VideoReader() = default;
VideoReader::~VideoReader() = default;

bool VideoReader::available() {
    return true;
}

bool VideoReader::open(const std::string& path, std::string& error) {
    state = std::make_unique<State>();
    State& s = *state;
    s.path = path;
    // Silences FFmpeg's logging for the whole process; failures reach the caller only through the
    // error strings.
    av_log_set_level(AV_LOG_QUIET);
    if (int r = avformat_open_input(&s.container, path.c_str(), nullptr, nullptr); r < 0)
        return s.fail(error, "cannot read it as a video: " + describe(r));
    if (int r = avformat_find_stream_info(s.container, nullptr); r < 0)
        return s.fail(error, "cannot read it as a video: " + describe(r));
    const AVCodec* decoder = nullptr;
    // Also yields the stream's decoder; a negative index or no decoder means there is nothing to
    // decode.
    s.stream = av_find_best_stream(s.container, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || !decoder) return s.fail(error, "holds no video this build can decode");
    s.codec = avcodec_alloc_context3(decoder);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.codec || !s.packet || !s.frame) return s.fail(error, "out of memory");
    avcodec_parameters_to_context(s.codec, s.container->streams[s.stream]->codecpar);
    s.codec->thread_count = 0;
    // The check measures means over regions of dozens of pixels: the deblocking filter's
    // smoothing of block edges changes them by next to nothing. It is skipped on the pictures
    // no other picture is predicted from (so no error builds up), which makes H.264 decode a
    // good part faster.
    s.codec->skip_loop_filter = AVDISCARD_NONREF;
    s.codec->flags2 |= AV_CODEC_FLAG2_FAST;
    if (int r = avcodec_open2(s.codec, decoder, nullptr); r < 0)
        return s.fail(error, "the decoder cannot start: " + describe(r));
    return true;
}

bool VideoReader::next(VideoPicture& picture, std::string& error) {
    error.clear();
    if (!state || state->ended) return false;
    State& s = *state;
    while (true) {
        // Takes what the decoder already holds before any more input is read; EAGAIN means it
        // needs another packet.
        const int got = avcodec_receive_frame(s.codec, s.frame);
        if (got == 0) {
            const bool ok = s.convert(picture, error);
            // The frame is released after every conversion, whether it succeeded or not, so it can
            // be received into again.
            av_frame_unref(s.frame);
            return ok;
        }
        if (got == AVERROR_EOF) {
            s.ended = true;
            return false;
        }
        if (got != AVERROR(EAGAIN)) return s.fail(error, "cannot decode: " + describe(got));
        if (s.draining) { // the decoder wants more, but there is no more
            s.ended = true;
            return false;
        }
        const int read = av_read_frame(s.container, s.packet);
        if (read < 0) {
            // EOF and EIO always count as the end of the file, and so does any read error once at
            // least one picture was converted; only other errors before the first picture fail.
            if (read != AVERROR_EOF && read != AVERROR(EIO) && s.count == 0)
                return s.fail(error, "cannot read it: " + describe(read));
            s.draining = true;
            // A null packet puts the decoder into draining, so it hands out the frames it still
            // holds.
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream) {
            const int sent = avcodec_send_packet(s.codec, s.packet);
            // A damaged packet is skipped, as a player would; the decoder goes on.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(s.packet);
                return s.fail(error, "cannot decode: " + describe(sent));
            }
        }
        av_packet_unref(s.packet);
    }
}

double VideoReader::framesPerSecond() const {
    if (!state || !state->container || state->stream < 0) return 0.0;
    const AVStream* st = state->container->streams[state->stream];
    return st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0.0;
}

#else

struct VideoReader::State {};

VideoReader::VideoReader() = default;
VideoReader::~VideoReader() = default;

bool VideoReader::available() {
    return false;
}

bool VideoReader::open(const std::string& path, std::string& error) {
    error = path + ": this build reads no video (it was made without the FFmpeg libraries)";
    return false;
}

// Always false with an empty error, the same answer as at the end of a video.
bool VideoReader::next(VideoPicture&, std::string& error) {
    error.clear();
    return false;
}

double VideoReader::framesPerSecond() const {
    return 0.0;
}

#endif
