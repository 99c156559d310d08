#pragma once
// VideoReader: the pictures of a video file, decoded through the FFmpeg libraries into
// 0x00RRGGBB pixels (the flash check reads recordings with it; the show itself does not link
// it).
//
//   open(path, error)       opens the file and the decoder of its first video stream
//   next(picture, error)    the next picture in presentation order: true with it; false at
//                           the end (error empty) or on a failure (error says why)
//
// Pictures are decoded for measuring, not for watching: without the deblocking filter on
// pictures no other is predicted from (means over regions stay the same to a fraction of a
// level) and with the decoders' fast flags.
// A file that is no video, has no video stream or a codec this build cannot decode gives
// false with one line naming the file and the cause. Pictures larger than kMaxPixels are
// refused. Without the FFmpeg libraries open() always fails.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VideoPicture {
    int width = 0, height = 0;
    double seconds = 0.0;          // presentation time from the stream's start
    std::vector<uint32_t> pixels;  // width x height, 0x00RRGGBB
};

class VideoReader {
  public:
    static constexpr int64_t kMaxPixels = int64_t(8192) * 8192;

    VideoReader();
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    static bool available();

    bool open(const std::string& path, std::string& error);
    bool next(VideoPicture& picture, std::string& error);
    // The stream's nominal frames per second (0 when unknown).
    double framesPerSecond() const;

  private:
    struct State;
    std::unique_ptr<State> state;
};
