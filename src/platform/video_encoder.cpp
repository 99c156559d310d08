/*
 * Maps file names to a container and its encoders and, when built with FFmpeg, turns pictures and
 * sound into one file. Each picture is converted from RGB to YUV 4:4:4 at its own size, enlarged
 * to the video size as 4:2:0 and encoded. Sound goes through a resampler into a FIFO that is cut
 * into frames of the audio encoder's size. State owns every FFmpeg object and the failed flag;
 * open must succeed before addPicture, addSound and finish, and after any failure each of them
 * returns false at once.
 */
#include "platform/video_encoder.h"

#include "platform/pixel_repeats.h"

#include <cstring>

namespace {

// Every container is one that browsers and players read as they come.
constexpr VideoFormat Formats[] = {
    {".mp4", "mp4", "libx264", "aac"},
    {".mkv", "matroska", "libx264", "libopus,aac"},
    {".webm", "webm", "libvpx-vp9", "libopus"},
};

// Compares the last strlen(tail) characters with tail, folding ASCII capitals to lower case, so
// "show.MP4" matches ".mp4"; tail itself must be lower case.
bool endsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

} // namespace

// The first entry in table order whose extension ends the name.
const VideoFormat* videoFormatFor(const std::string& name) {
    for (const VideoFormat& f : Formats)
        if (endsWith(name, f.extension)) return &f;
    return nullptr;
}

const char* videoExtensions() {
    return ".mp4, .mkv or .webm";
}

#if VELMORA_RECORDING

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

namespace {

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// One encoder and its stream.
struct Track {
    // Freeing the codec context is all a Track does; its stream belongs to the container and goes
    // with it.
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    std::string label; // "the H.264 encoder (libx264)"
    ~Track() { avcodec_free_context(&codec); }
};

// Uses the descriptor's long name when FFmpeg has one, else the codec's short name.
std::string labelOf(const AVCodec* codec) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
    return std::string("the ") + (d ? d->long_name : codec->name) + " encoder (" + codec->name +
           ")";
}

// The sample rate nearest the sound's own among those the encoder takes (Opus only 48 kHz).
int rateFor(const AVCodec* codec, int wanted) {
    // An encoder with no list takes any rate, so the sound's own is kept.
    if (!codec->supported_samplerates) return wanted;
    // Walks the zero-terminated list: an exact match wins at once; otherwise best moves to the
    // smallest rate above wanted, and stays at the first entry if none is above. For wanted 44100
    // and a list {8000, 48000, 96000}, best goes from 8000 to 48000 and stays there.
    int best = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == wanted) return wanted;
        if (*r > wanted && (best < wanted || *r < best)) best = *r;
    }
    return best;
}

} // namespace

// Everything one recording needs; the destructor copes with any state a failed open leaves behind.
struct VideoEncoder::State {
    EncoderSettings settings;
    AVFormatContext* container = nullptr;
    Track video, audio;
    SwsContext* colours = nullptr;
    std::unique_ptr<PixelRepeats> repeats;
    AVFrame* small = nullptr; // the picture in YUV 4:4:4 at its own size
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    int64_t soundPts = 0; // samples sent to the audio encoder
    std::vector<uint8_t*> converted; // planes of resampled sound, one block at a time
    // How many samples per channel converted can hold; it only grows.
    int convertedCapacity = 0;
    // Set by fail and checked first by addPicture, addSound and finish.
    bool failed = false;

    // The file is closed before the container that holds pb is freed; every free call here accepts
    // a null pointer, and fifo is checked by hand.
    ~State() {
        if (container && container->pb) avio_closep(&container->pb);
        avformat_free_context(container);
        sws_freeContext(colours);
        swr_free(&resampler);
        if (fifo) av_audio_fifo_free(fifo);
        av_frame_free(&picture);
        av_frame_free(&small);
        av_frame_free(&sound);
        av_packet_free(&packet);
        // av_samples_alloc makes one block for all planes, so freeing the first pointer frees
        // both.
        if (!converted.empty()) av_freep(&converted[0]);
    }

    // Every error goes through here, so the message is set and the encoder refuses further work.
    bool fail(std::string& error, const std::string& why) {
        failed = true;
        error = why;
        return false;
    }
    bool writeFailed(std::string& error, int code) {
        return fail(error, "cannot write " + settings.name + ": " + describe(code));
    }

    // The container must exist first, since its muxer decides the global header flag; the stream
    // is added only after the encoder opens, so its parameters come from the opened context.
    bool openVideo(std::string& error) {
        const AVCodec* codec = avcodec_find_encoder_by_name(settings.format->video);
        if (!codec)
            return fail(error, std::string("the FFmpeg libraries have no ") +
                                   settings.format->video + " encoder");
        video.label = labelOf(codec);
        AVCodecContext* c = video.codec = avcodec_alloc_context3(codec);
        c->width = settings.width;
        c->height = settings.height;
        // A time base of 1/fps makes a picture's pts a frame count: pts 120 at 60 fps is two
        // seconds in.
        c->time_base = {1, settings.fps};
        c->framerate = {settings.fps, 1};
        c->sample_aspect_ratio = {1, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // The picture is converted once, from full-range RGB to limited-range BT.709, and
        // tagged so: a player converts it back with the same matrix.
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->thread_count = 0; // as many as the machine has
        // Key frames at most four seconds apart: 240 frames at 60 fps.
        c->gop_size = 4 * settings.fps;
        // A container that keeps codec headers in its own header gets them as extradata rather
        // than in the stream.
        if (container->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (codec->id == AV_CODEC_ID_H264) {
            // Twice as fast as "veryfast" for a file a third larger: the whole show records
            // faster than it plays on two cores, at a quality that keeps the pixels crisp.
            av_opt_set(c->priv_data, "preset", "superfast", 0);
            av_opt_set(c->priv_data, "crf", "21", 0);
        } else if (codec->id == AV_CODEC_ID_VP9) {
            // The realtime mode at its fastest: VP9 at its best would take hours for the show.
            av_opt_set(c->priv_data, "deadline", "realtime", 0);
            av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
            av_opt_set_int(c->priv_data, "row-mt", 1, 0);
            av_opt_set_int(c->priv_data, "crf", 28, 0);
            // With crf set, a bit rate of 0 leaves libvpx in constant-quality mode.
            c->bit_rate = 0;
        }
        if (int r = avcodec_open2(c, codec, nullptr); r < 0)
            return fail(error, video.label + " failed: " + describe(r));
        video.stream = avformat_new_stream(container, nullptr);
        avcodec_parameters_from_context(video.stream->codecpar, c);
        video.stream->time_base = c->time_base;
        video.stream->avg_frame_rate = c->framerate;
        video.stream->sample_aspect_ratio = c->sample_aspect_ratio;

        // The colours are converted at the picture's own size (a tenth of the work at
        // 960x720), then the planes are enlarged.
        const int pw = settings.pictureWidth, ph = settings.pictureHeight;
        // Source and destination sizes are equal, so SWS_POINT does no scaling and only the
        // colours change; 0RGB32 is the native 32-bit word with its top byte unused, as in the
        // 0x00RRGGBB pixels handed in.
        colours = sws_getContext(pw, ph, AV_PIX_FMT_0RGB32, pw, ph, AV_PIX_FMT_YUV444P,
                                 SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!colours) return fail(error, "the colour conversion cannot be set up");
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Source full range (1), destination limited (0); brightness 0, contrast and saturation
        // 1.0 in 16.16 fixed point, so only the BT.709 matrix and the range move the values.
        sws_setColorspaceDetails(colours, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        repeats = std::make_unique<PixelRepeats>(pw, ph, settings.width, settings.height);
        small = av_frame_alloc();
        picture = av_frame_alloc();
        if (!small || !picture) return fail(error, "out of memory");
        small->format = AV_PIX_FMT_YUV444P;
        small->width = pw;
        small->height = ph;
        // picture carries the encoder's format and the same colour tags, so every frame sent
        // matches the context.
        picture->format = c->pix_fmt;
        picture->width = c->width;
        picture->height = c->height;
        picture->color_range = c->color_range;
        picture->colorspace = c->colorspace;
        picture->color_primaries = c->color_primaries;
        picture->color_trc = c->color_trc;
        // Alignment 0 lets FFmpeg choose; linesize can be wider than a row of pixels.
        if (av_frame_get_buffer(small, 0) < 0 || av_frame_get_buffer(picture, 0) < 0)
            return fail(error, "out of memory");
        return true;
    }

    // Tries each comma-separated name in turn and returns the first encoder found. For
    // "libopus,aac": at 0 the comma is at 7, so "libopus" is tried; at 8 find gives npos, clamped
    // to 11, so "aac"; then at is 12 and the loop ends. A name without a comma is tried whole.
    const AVCodec* audioCodec() const {
        std::string names = settings.format->audio;
        for (size_t at = 0; at <= names.size();) {
            size_t comma = std::min(names.find(',', at), names.size());
            if (const AVCodec* c = avcodec_find_encoder_by_name(names.substr(at, comma - at).c_str()))
                return c;
            at = comma + 1;
        }
        return nullptr;
    }

    // Takes the encoder's first sample format (planar float when it lists none) and the nearest
    // rate it takes; the resampler then turns interleaved 16-bit stereo at soundRate into exactly
    // that, so the FIFO holds samples ready for the encoder.
    bool openAudio(std::string& error) {
        const AVCodec* codec = audioCodec();
        if (!codec)
            return fail(error, std::string("the FFmpeg libraries have no ") +
                                   settings.format->audio + " encoder");
        audio.label = labelOf(codec);
        AVCodecContext* c = audio.codec = avcodec_alloc_context3(codec);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        c->sample_rate = rateFor(codec, settings.soundRate);
        av_channel_layout_default(&c->ch_layout, 2);
        c->bit_rate = 192000;
        // A time base of one sample makes sound pts a sample count, as soundPts keeps it.
        c->time_base = {1, c->sample_rate};
        if (container->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int r = avcodec_open2(c, codec, nullptr); r < 0)
            return fail(error, audio.label + " failed: " + describe(r));
        audio.stream = avformat_new_stream(container, nullptr);
        avcodec_parameters_from_context(audio.stream->codecpar, c);
        audio.stream->time_base = c->time_base;

        AVChannelLayout stereo{};
        av_channel_layout_default(&stereo, 2);
        if (swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, c->sample_rate,
                                &stereo, AV_SAMPLE_FMT_S16, settings.soundRate, 0,
                                nullptr) < 0 ||
            swr_init(resampler) < 0)
            return fail(error, "the sound conversion cannot be set up");
        // Starts with room for 16384 samples per channel; writes grow it as needed.
        fifo = av_audio_fifo_alloc(c->sample_fmt, 2, 1 << 14);
        sound = av_frame_alloc();
        if (!fifo || !sound) return fail(error, "out of memory");
        return true;
    }

    // Takes every packet the encoder has ready into the container.
    bool drain(Track& track, std::string& error) {
        for (;;) {
            int r = avcodec_receive_packet(track.codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail(error, track.label + " failed: " + describe(r));
            // Packets come out in the codec's time base; the muxer may have changed the stream's
            // time base while writing the header, so they are rescaled.
            av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            // The muxer takes the packet's data and leaves it blank, so the same packet serves the
            // next turn.
            r = av_interleaved_write_frame(container, packet);
            if (r < 0) return writeFailed(error, r);
            // A write error in the I/O layer may not come back from the muxer, so the context's
            // error field is checked as well.
            if (container->pb && container->pb->error < 0)
                return writeFailed(error, container->pb->error);
        }
    }

    // A null frame starts the encoder's flush, and the drain then runs until EOF.
    bool encode(Track& track, AVFrame* frame, std::string& error) {
        if (int r = avcodec_send_frame(track.codec, frame); r < 0)
            return fail(error, track.label + " failed: " + describe(r));
        return drain(track, error);
    }

    // Sends whole frames of the encoder's size from the FIFO; at the end, the rest too.
    bool sendSound(bool last, std::string& error) {
        AVCodecContext* c = audio.codec;
        const int size = c->frame_size > 0 ? c->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= size || (last && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            // The encoder may keep a reference to the buffer it was sent, so each frame gets new
            // buffers instead of overwriting the last.
            av_frame_unref(sound);
            sound->nb_samples = n;
            sound->format = c->sample_fmt;
            sound->sample_rate = c->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &c->ch_layout);
            if (av_frame_get_buffer(sound, 0) < 0) return fail(error, "out of memory");
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n);
            // The first frame starts at 0 and each next one at the sum of the samples before it.
            sound->pts = soundPts;
            soundPts += n;
            if (!encode(audio, sound, error)) return false;
        }
        return true;
    }

    // Converts `count` frames (none: what the resampler still holds) into the FIFO.
    bool convert(const int16_t* frames, size_t count, std::string& error) {
        const int room = swr_get_out_samples(resampler, int(count));
        if (room > convertedCapacity) {
            if (!converted.empty()) av_freep(&converted[0]);
            // Two plane slots; a packed sample format uses only the first.
            converted.assign(2, nullptr);
            if (av_samples_alloc(converted.data(), nullptr, 2, room, audio.codec->sample_fmt,
                                 0) < 0)
                return fail(error, "out of memory");
            convertedCapacity = room;
        }
        const uint8_t* in = reinterpret_cast<const uint8_t*>(frames);
        int made = swr_convert(resampler, converted.data(), room, frames ? &in : nullptr,
                               int(count));
        if (made < 0) return fail(error, "the sound conversion failed: " + describe(made));
        // A short write means the FIFO could not grow.
        if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted.data()), made) < made)
            return fail(error, "out of memory");
        return true;
    }
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::available() {
    return true;
}

// Order: the container first (the encoders read its flags), then both encoders and their streams,
// then the file and the header. A failure at any step leaves State to free what exists, with
// failed set.
bool VideoEncoder::open(const EncoderSettings& settings, std::string& error) {
    // Each open makes a new State; one left from before is destroyed, closing its file.
    state = std::make_unique<State>();
    State& s = *state;
    s.settings = settings;
    // Quiets FFmpeg's own logging for the whole process.
    av_log_set_level(AV_LOG_QUIET); // a failure is reported once, by the show
    // The container is found by its FFmpeg short name from the format, not by the path.
    const AVOutputFormat* muxer = av_guess_format(settings.format->muxer, nullptr, nullptr);
    if (!muxer || avformat_alloc_output_context2(&s.container, muxer, nullptr,
                                                 settings.path.c_str()) < 0)
        return s.fail(error, std::string("the FFmpeg libraries have no ") +
                                 settings.format->muxer + " container");
    s.packet = av_packet_alloc();
    if (!s.packet) return s.fail(error, "out of memory");
    if (!s.openVideo(error) || !s.openAudio(error)) return false;
    if (int r = avio_open(&s.container->pb, settings.path.c_str(), AVIO_FLAG_WRITE); r < 0)
        return s.writeFailed(error, r);
    AVDictionary* options = nullptr;
    // The index goes first, so a player (or a browser) can start before the whole file is in.
    if (muxer->name == std::string("mp4")) av_dict_set(&options, "movflags", "+faststart", 0);
    // The header writer takes the options it knows; whatever is left in the dictionary is freed
    // here.
    int r = avformat_write_header(s.container, &options);
    av_dict_free(&options);
    if (r < 0) return s.writeFailed(error, r);
    return true;
}

// Converts at the picture's own size into small, then enlarges the luma plane by pixel repeats and
// the two chroma planes halved, giving 4:2:0 at the video size.
bool VideoEncoder::addPicture(const uint32_t* pixels, int64_t pts, std::string& error) {
    State& s = *state;
    if (s.failed) return false;
    // If the encoder still holds the previous picture's buffer, this gives picture a buffer of its
    // own, so the new picture does not overwrite a frame being encoded.
    if (av_frame_make_writable(s.picture) < 0) return s.fail(error, "out of memory");
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(pixels)};
    // Input rows are packed: four bytes a pixel, no padding.
    const int strides[1] = {s.settings.pictureWidth * 4};
    sws_scale(s.colours, planes, strides, 0, s.settings.pictureHeight, s.small->data,
              s.small->linesize);
    s.repeats->enlarge(s.small->data[0], s.small->linesize[0], s.picture->data[0],
                       s.picture->linesize[0]);
    for (int k = 1; k < 3; ++k)
        s.repeats->enlargeHalved(s.small->data[k], s.small->linesize[k], s.picture->data[k],
                                 s.picture->linesize[k]);
    s.picture->pts = pts;
    return s.encode(s.video, s.picture, error);
}

// Each block goes through the resampler into the FIFO, and whole encoder frames go out as soon as
// there are enough; the rest waits for the next call or for finish.
bool VideoEncoder::addSound(const int16_t* frames, size_t count, std::string& error) {
    State& s = *state;
    if (s.failed) return false;
    return s.convert(frames, count, error) && s.sendSound(false, error);
}

// Order matters: the resampler's tail goes into the FIFO, the FIFO's rest goes out as a short last
// frame, each encoder is flushed with a null frame, and only then are the trailer written and the
// file closed.
bool VideoEncoder::finish(std::string& error) {
    State& s = *state;
    if (s.failed) return false;
    if (!s.convert(nullptr, 0, error) || !s.sendSound(true, error) ||
        !s.encode(s.audio, nullptr, error) || !s.encode(s.video, nullptr, error))
        return false;
    if (int r = av_write_trailer(s.container); r < 0) return s.writeFailed(error, r);
    // avio_closep sets pb to null, so the destructor does not close the file a second time.
    if (int r = avio_closep(&s.container->pb); r < 0) return s.writeFailed(error, r);
    return true;
}

#else // built without the FFmpeg libraries

// Without FFmpeg, State is empty: open fails with a message, and the other calls return false
// without one.
struct VideoEncoder::State {};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::available() {
    return false;
}

bool VideoEncoder::open(const EncoderSettings&, std::string& error) {
    error = "this velmora was built without the FFmpeg libraries";
    return false;
}

bool VideoEncoder::addPicture(const uint32_t*, int64_t, std::string&) {
    return false;
}

bool VideoEncoder::addSound(const int16_t*, size_t, std::string&) {
    return false;
}

bool VideoEncoder::finish(std::string&) {
    return false;
}

#endif
