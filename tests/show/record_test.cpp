// --record run by the program on the data build and read back through libavformat: the
// container's streams and codecs, every presented frame at --fps, the sound ending with the
// pictures, a picture matching the PNG --frames writes for the same moment; the faults that end
// a recording with no file; the refusals that leave the inputs alone; SIGINT mid-run. Without
// the data build they skip, and so does everything without the FFmpeg libraries.
#include <gtest/gtest.h>

#if VELMORA_RECORDING

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include "support/read_png.h"
#include "support/scratch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path dataDir() {
    return dataBuildDir();
}

bool haveData() {
    return fs::exists(dataDir() / "velmora.dat") && fs::exists(dataDir() / "velmora.s3m");
}

// Names in `dir` other than `except`: what a run left behind.
std::vector<std::string> leftovers(const fs::path& dir, const std::string& except) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != except) names.push_back(e.path().filename());
    return names;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs velmora with `arguments` (headless on the data build); returns the exit status.
int runVelmora(const std::string& arguments, const fs::path& out, const fs::path& err) {
    const std::string command = std::string(VELMORA_BIN) + " --data " + dataDir().string() + " " +
                                arguments + " > " + out.string() + " 2> " + err.string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Stream {
    std::string codec;
    int width = 0, height = 0;
    AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    int64_t packets = 0;
    double firstStart = 1e9; // seconds: the earliest packet's time
    double lastStart = 0.0;  // seconds: the latest packet's time
    double end = 0.0;        // seconds: the latest packet's end
};

// Every packet of the file read; false when it cannot be read to its end.
bool probe(const fs::path& file, std::vector<Stream>& streams) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0;
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        const AVCodecParameters* p = in->streams[i]->codecpar;
        Stream s;
        s.codec = avcodec_get_name(p->codec_id);
        s.width = p->width;
        s.height = p->height;
        s.space = p->color_space;
        s.range = p->color_range;
        streams.push_back(s);
    }
    AVPacket* packet = av_packet_alloc();
    int r = 0;
    while (ok && (r = av_read_frame(in, packet)) >= 0) {
        Stream& s = streams[size_t(packet->stream_index)];
        const double tb = av_q2d(in->streams[packet->stream_index]->time_base);
        ++s.packets;
        s.firstStart = std::min(s.firstStart, double(packet->pts) * tb);
        s.lastStart = std::max(s.lastStart, double(packet->pts) * tb);
        s.end = std::max(s.end, double(packet->pts + packet->duration) * tb);
        av_packet_unref(packet);
    }
    ok = ok && r == AVERROR_EOF;
    av_packet_free(&packet);
    avformat_close_input(&in);
    return ok;
}

// Video frame `index` (presentation order) as packed RGB, converted with the matrix and range
// the stream is tagged with; empty when it cannot be decoded.
std::vector<uint8_t> decodeFrame(const fs::path& file, int index, int& width, int& height) {
    std::vector<uint8_t> rgb;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return rgb;
    avformat_find_stream_info(in, nullptr);
    const int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecParameters* p = in->streams[v]->codecpar;
    AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(p->codec_id));
    avcodec_parameters_to_context(codec, p);
    avcodec_open2(codec, codec->codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int seen = 0;
    bool draining = false;
    while (rgb.empty()) {
        if (!draining) {
            if (av_read_frame(in, packet) < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
            } else {
                if (packet->stream_index == v) avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
            }
        }
        int r = 0;
        while ((r = avcodec_receive_frame(codec, frame)) >= 0 && rgb.empty()) {
            if (seen++ != index) continue;
            width = frame->width;
            height = frame->height;
            SwsContext* sws = sws_getContext(width, height, AVPixelFormat(frame->format), width,
                                             height, AV_PIX_FMT_RGB24,
                                             SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                                             nullptr);
            const int* matrix = sws_getCoefficients(
                frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
            sws_setColorspaceDetails(sws, matrix, frame->color_range == AVCOL_RANGE_JPEG, matrix,
                                     1, 0, 1 << 16, 1 << 16);
            rgb.resize(size_t(width) * height * 3);
            uint8_t* planes[1] = {rgb.data()};
            const int strides[1] = {width * 3};
            sws_scale(sws, frame->data, frame->linesize, 0, height, planes, strides);
            sws_freeContext(sws);
        }
        if (draining && r == AVERROR_EOF) break;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&in);
    return rgb;
}

fs::path frameFile(const fs::path& dir, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", k);
    return dir / name;
}

int countFrames(const fs::path& dir) {
    int n = 0;
    while (fs::exists(frameFile(dir, n)))
        ++n;
    return n;
}

} // namespace

// Three short recordings, one per container, each with --frames of the same run: the video
// holds every presented frame at --fps, enlarged by whole pixel repeats, in the colours of the
// PNG frames; the sound ends with the pictures.
TEST(Record, EachContainerHoldsEveryFrameAndTheSoundtrack) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataDir();
    struct Case {
        const char* file;
        const char* options;
        int width, height;
        const char* video;
        const char* audio;
    };
    const Case cases[] = {
        {"show.mp4", "--resolution 320", 960, 720, "h264", "aac"},
        {"show.mkv", "--resolution 640", 640, 480, "h264", "opus"},
        {"show.webm", "--resolution 320 --record-size 640x480", 640, 480, "vp9", "opus"},
    };
    const int fps = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Scratch out("record");
        const fs::path video = out.path / c.file, frames = out.path / "frames";
        ASSERT_EQ(runVelmora(std::string(c.options) + " --quit-after 3 --record " +
                                 video.string() + " --frames " + frames.string(),
                             out.path / "out.txt", out.path / "err.txt"),
                  0)
            << readFile(out.path / "err.txt");
        // Not on a terminal: the summary alone.
        const std::string said = readFile(out.path / "out.txt");
        EXPECT_EQ(said.rfind("velmora: recorded ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

        std::vector<Stream> streams;
        ASSERT_TRUE(probe(video, streams));
        ASSERT_EQ(streams.size(), 2u);
        const Stream &v = streams[0], &a = streams[1];
        EXPECT_EQ(v.codec, c.video);
        EXPECT_EQ(a.codec, c.audio);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.space, AVCOL_SPC_BT709);
        EXPECT_EQ(v.range, AVCOL_RANGE_MPEG);
        // Every presentation is a frame, one every 1/fps: the last starts (count - 1) / fps
        // after the first (to the millisecond of WebM and Matroska; a container may move both
        // streams on by the sound encoder's delay).
        const int presented = countFrames(frames);
        EXPECT_GT(presented, 3 * fps);
        EXPECT_EQ(v.packets, presented);
        EXPECT_NEAR((v.lastStart - v.firstStart) * fps, double(presented - 1), 0.1);
        EXPECT_NEAR(a.end - v.firstStart, double(presented) / fps, 1.0 / fps);

        // A moment of GrupName, two seconds in.
        const int moment = 2 * fps;
        int w = 0, h = 0, pw = 0, ph = 0;
        const std::vector<uint8_t> got = decodeFrame(video, moment, w, h);
        std::vector<uint8_t> png;
        ASSERT_TRUE(readPng(frameFile(frames, moment).string(), pw, ph, png));
        ASSERT_FALSE(got.empty());
        ASSERT_EQ(w, c.width);
        // Compression and the halved colour planes blur the edges a little (and saturated
        // colours there clip, a slight darkening); a wrong matrix or range would move the
        // colours far one way.
        double error = 0.0, bias[3] = {};
        size_t far = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    const int want = png[(size_t(y * ph / h) * pw + x * pw / w) * 3 + k];
                    const int d = int(got[(size_t(y) * w + x) * 3 + k]) - want;
                    error += std::abs(d);
                    bias[k] += d;
                    far += std::abs(d) > 64;
                }
        const double pixels = double(w) * h;
        EXPECT_LT(error / (3 * pixels), 8.0); // the mean difference of a colour component
        EXPECT_LT(double(far) / (3 * pixels), 0.01);
        for (double b : bias)
            EXPECT_NEAR(b / pixels, 0.0, 3.0);
    }
}

// A file that cannot be written ends the run with status 1 and one line naming the cause, and
// leaves nothing behind (the device stays a device).
TEST(Record, AFileThatCannotBeWrittenEndsWithStatusOneAndNoFile) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataDir();
    Scratch out("record-fault");
    fs::create_directories(out.path / "dir");
    std::ofstream(out.path / "dir" / "plain") << "a file";
    fs::create_symlink("/dev/full", out.path / "dir" / "full.mp4");
    struct Case {
        const char* target;
        const char* cause;
    };
    const Case cases[] = {
        {"dir/missing/show.mp4", "No such file or directory"},
        {"dir/plain/show.mkv", "Not a directory"},
        {"dir/full.mp4", "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(runVelmora("--resolution 320 --quit-after 3 --record " +
                                 (out.path / c.target).string(),
                             out.path / "out.txt", out.path / "err.txt"),
                  1);
        const std::string err = readFile(out.path / "err.txt");
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(out.path / "dir"))
            left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"full.mp4", "plain"}));
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// Runs that cannot record are refused before anything is opened, and the inputs stay as they
// were.
TEST(Record, RefusedRunsLeaveTheInputsAlone) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataDir();
    Scratch out("record-refused");
    const fs::path module = dataDir() / "velmora.s3m";
    const std::string before = readFile(module);
    fs::create_symlink(module, out.path / "music.mp4");
    const std::string cases[] = {
        "--record " + module.string(),
        "--record " + (out.path / "music.mp4").string(),
        "--record " + (dataDir() / "show.mp4").string(),
        "--timedemo --record " + (out.path / "show.mp4").string(),
        "--record " + (out.path / "show.avi").string(),
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(runVelmora(c, out.path / "out.txt", out.path / "err.txt"), 2);
        EXPECT_EQ(readFile(out.path / "err.txt").rfind("velmora: refused: ", 0), 0u);
        EXPECT_EQ(readFile(module), before);
    }
    EXPECT_FALSE(fs::exists(dataDir() / "show.mp4"));
    EXPECT_FALSE(fs::exists(out.path / "show.mp4"));
    EXPECT_FALSE(fs::exists(out.path / "show.avi"));
}

// A file already there is kept: refused with status 2 and a line naming it, unless --overwrite
// says it may go; the show's own inputs stay refused even with --overwrite.
TEST(Record, AFileAlreadyThereNeedsOverwrite) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataDir();
    Scratch out("record-overwrite");
    const fs::path video = out.path / "notes.mp4";
    std::ofstream(video) << "not a video";
    const std::string run = "--resolution 320 --quit-after 0.5 --record " + video.string();
    EXPECT_EQ(runVelmora(run, out.path / "out.txt", out.path / "err.txt"), 2);
    const std::string err = readFile(out.path / "err.txt");
    EXPECT_EQ(err, "velmora: refused: --record " + video.string() +
                       " is already there; add --overwrite to replace it\n");
    EXPECT_EQ(readFile(video), "not a video");

    EXPECT_EQ(runVelmora(run + " --overwrite", out.path / "out.txt", out.path / "err.txt"), 0)
        << readFile(out.path / "err.txt");
    const std::string replaced = readFile(video);
    EXPECT_GT(replaced.size(), 1000u);
    EXPECT_EQ(replaced.substr(4, 4), "ftyp"); // an MP4 file now

    const fs::path module = dataDir() / "velmora.s3m";
    const std::string before = readFile(module);
    EXPECT_EQ(runVelmora("--overwrite --record " + module.string(), out.path / "out.txt",
                         out.path / "err.txt"),
              2);
    EXPECT_NE(readFile(out.path / "err.txt").find("is the module the show reads"),
              std::string::npos);
    EXPECT_EQ(readFile(module), before);
}

// SIGINT while the show is recorded stops it as Escape would: the file is complete (both
// streams, every packet readable) and nothing else is left.
TEST(Record, SigintMidRunLeavesACompleteFile) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataDir();
    Scratch out("record-sigint");
    const fs::path video = out.path / "show.mkv";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(VELMORA_BIN, VELMORA_BIN, "--data", dataDir().c_str(), "--resolution", "320",
              "--record", video.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the temporary file has some video in it, the signal comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& e : fs::directory_iterator(out.path))
            writing = writing || fs::file_size(e.path()) > 100000;
    }
    EXPECT_TRUE(writing);
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<Stream> streams;
    ASSERT_TRUE(probe(video, streams));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_GT(streams[0].packets, 60);
    EXPECT_NEAR(streams[1].end, streams[0].lastStart + 1.0 / 60, 1.0 / 60);
    EXPECT_EQ(leftovers(out.path, "show.mkv"), std::vector<std::string>{});
}

#else

TEST(Record, NeedsTheFfmpegLibraries) {
    GTEST_SKIP() << "built without the FFmpeg libraries: --record is refused";
}

#endif
