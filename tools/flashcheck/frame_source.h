#pragma once
// Where the flash check's frames come from:
//
//   openFrameFolder(dir, fps)    the PNG files of a folder (a --frames run's frame000000.png
//                                ...), in the order of their names, 1/fps apart
//   openRawFrames(in, w, h, fps) frames of w x h RGB pixels, three bytes each, one after the
//                                other on a stream (`ffmpeg -f rawvideo -pix_fmt rgb24` writes
//                                them so)
//   openVideoFile(path)          a video, through the FFmpeg libraries, at its own times
//
// next() gives true with a frame, false at the end (error empty) or on a failure (error is one
// line naming the file and the cause). Every input is outside data: a damaged file, a picture
// too large or a stream that ends inside a frame is an error, never a crash.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace flashcheck {

constexpr int64_t kMaxFramePixels = int64_t(8192) * 8192;

struct Frame {
    int width = 0, height = 0;
    double seconds = 0.0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    virtual bool next(Frame& frame, std::string& error) = 0;
};

// nullptr with the reason when the source cannot be opened (a folder with no PNG file in it).
std::unique_ptr<FrameSource> openFrameFolder(const std::string& dir, double fps,
                                             std::string& error);
std::unique_ptr<FrameSource> openRawFrames(std::FILE* in, const std::string& name, int width,
                                           int height, double fps);
std::unique_ptr<FrameSource> openVideoFile(const std::string& path, std::string& error);

// One PNG picture from memory or a file into `frame` (its pixels and size); false with the
// reason ("not a PNG picture", "too large") otherwise.
bool readPngFrame(const std::string& path, Frame& frame, std::string& error);
bool readPngFrame(const uint8_t* bytes, size_t size, Frame& frame, std::string& error);

} // namespace flashcheck
