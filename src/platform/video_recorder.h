#pragma once
// The recording of a run into one video file with its soundtrack (--record). The display hands
// over every presented frame and the music every sample it plays; a thread of the recorder's
// own has them encoded (enlarged by whole pixel repeats to the video's size) while the show
// draws on.
//
//   recordingRefusal(path)        "" when `path` can be recorded by this build, else why not
//                                 (no FFmpeg libraries, an extension without codecs)
//   openRecording(config, error)  creates the file under a temporary name beside it and
//                                 starts the encoder; false with the reason. Until the
//                                 recording ends, SIGINT and SIGTERM stop the show as Escape
//                                 does (a second one ends the process and removes the file)
//   recordFrame(frame)            a presented frame of the picture's size (the display calls it)
//   recordSoundStarts()           the music's first sample belongs to this moment
//   recordSound(frames, count)    the music's next stereo frames; from any thread
//   recordingFailed()             the file or an encoder failed: the show should stop
//   finishRecording(error)        after the last frame: completes the file and gives it its
//                                 name; false (nothing left behind) with the reason
//   abandonRecording()            ends a recording without a file (a run that failed)
//
// Frames are stamped by their number on virtual time (every presentation one frame of 1/fps)
// and by the time of their presentation on real time (a frame held until the next; one that
// falls on the moment of the frame before, or comes while the encoder is six frames behind, is
// left out). The sound is cut or padded with silence to
// end with the last frame.
#include <cstddef>
#include <cstdint>
#include <string>

struct RecordingConfig {
    std::string path;
    int pictureWidth = 0, pictureHeight = 0; // the presented frames
    int width = 0, height = 0;               // the video: each at least the picture's
    int fps = 60;
    bool realTime = false; // frames taken at the display's own rate
};

std::string recordingRefusal(const std::string& path);
bool openRecording(const RecordingConfig& config, std::string& error);
void recordFrame(const uint32_t* frame);
void recordSoundStarts();
void recordSound(const int16_t* frames, size_t count);
bool recordingFailed();
bool finishRecording(std::string& error);
void abandonRecording();
// Frames recorded so far (or by the last recording) and the video time they fill, in seconds;
// read on the presenting thread.
int64_t recordedFrames();
double recordedSeconds();
