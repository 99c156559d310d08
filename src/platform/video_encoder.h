#pragma once
// VideoEncoder: pictures and sound into one video file through the FFmpeg libraries.
// Internal to the platform layer: the recorder (video_recorder.cpp) runs it on its own thread.
//
//   open(settings, error)          creates the file and starts both encoders
//   addPicture(pixels, pts, error) one picture of 0x00RRGGBB pixels (pictureWidth x
//                                  pictureHeight), shown from pts (in frames of 1/fps) on; pts
//                                  only increases. It is converted to YUV at its own size and
//                                  then enlarged by whole pixel repeats (pixel_repeats.h)
//   addSound(frames, n, error)     the next n stereo frames (interleaved 16-bit) of the sound
//   finish(error)                  flushes both encoders, writes the container's index, closes
//
// Every failure gives false and one line naming the cause ("cannot write NAME: reason" or
// "the ... encoder failed: reason"); after one the encoder takes nothing more. Destroying an
// encoder that was not finished closes the file as it is (the recorder then removes it).
// Without the FFmpeg libraries (a build made without them) open() always fails.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The codecs a file gets, chosen by its extension.
struct VideoFormat {
    const char* extension; // ".mp4"
    const char* muxer;     // the FFmpeg name of the container
    const char* video;     // the encoder's FFmpeg name
    const char* audio;     // the encoders to try in turn, separated by commas
};

// The format of a file name, or nullptr when its extension has none.
const VideoFormat* videoFormatFor(const std::string& name);
// The extensions that have one, for messages: ".mp4, .mkv or .webm".
const char* videoExtensions();

struct EncoderSettings {
    std::string name;      // the file name as the user gave it, for messages
    std::string path;      // where the bytes go
    const VideoFormat* format = nullptr;
    int pictureWidth = 0, pictureHeight = 0; // of the pictures handed in
    int width = 0, height = 0, fps = 60;     // of the video
    int soundRate = 44100; // of the sound handed in
};

class VideoEncoder {
  public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // True when this build has the FFmpeg libraries.
    static bool available();

    bool open(const EncoderSettings& settings, std::string& error);
    bool addPicture(const uint32_t* pixels, int64_t pts, std::string& error);
    bool addSound(const int16_t* frames, size_t count, std::string& error);
    bool finish(std::string& error);

  private:
    struct State;
    std::unique_ptr<State> state;
};
