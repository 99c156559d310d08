#pragma once
// MusicPlayer: the soundtrack module and its sync events.
//
//   musicStartup()          start the audio side (never fails; no device means the show plays
//                           muted on the real clock, said in one line on standard error: the
//                           audio libraries' own lines are hidden)
//   musicLoad(dir, name, failure)
//                           load the module; false with the failure's detail ("File not
//                           found: <name>." or "Not a module: <name> (<why>).") when it cannot
//                           be loaded: the show reports it as its error 38
//   musicSyncNumbers()      the distinct sync numbers the loaded module's cells carry, sorted
//   musicPlayedThrough()    true once the song has been heard to its end (or to where it loops
//                           back); it goes on playing, looping
//   musicOpenCapture()      create the --wav file, once the inputs are read; false when it
//                           cannot be created
//   musicCaptureError()     0, or the errno of the capture's first failure (creating it, a
//                           write, or completing it in musicStop); nothing more is written then
//   musicPlay(onSync)       play in the background; each sync command reaches onSync with its
//                           number when its row is heard (on the player's thread; headless, on
//                           the main thread as virtual time reaches the row)
//   musicPause(on)          hold the music where it is, or go on (headless, held virtual time
//                           holds it already)
//   musicSeek(order, frame, songMs)
//                           play on from the first row of `order`, whose place in a run from
//                           the start is sample frame `frame`; headless, the music's time is
//                           then `songMs` (at or after that row: the rows between are played
//                           at once). False when the module has no such order
//   musicSetVolume(percent) the level (0..100, 100 at start) the device plays the music at
//                           (platform/volume.h); the module, its events and the capture stay
//                           as they are. No device, nothing to hear
//   musicPosition(order, row)
//                           the order and row last played (-1 before any)
//   musicStop()             stop, free, close; safe when nothing is loaded or playing
#include <cstdint>
#include <string>
#include <vector>

struct MusicConfig {
    bool mute = false;   // play nothing, but keep the module (and its events) going
    std::string wavPath; // non-empty: also write the audio of the run to this WAV file
    int latencyMs = 0;   // more output latency the sync events are delayed by
    bool record = false; // hand the sound played to the --record video (video_recorder.h)
};

void configureMusic(const MusicConfig& config);
void musicStartup();
bool musicLoad(const std::string& directory, const char* name, std::string& failure);
std::vector<uint8_t> musicSyncNumbers();
bool musicPlayedThrough();
bool musicOpenCapture();
int musicCaptureError();
void musicPlay(void (*syncCallback)(uint32_t event));
void musicPause(bool on);
bool musicSeek(int order, uint64_t frame, uint32_t songMs);
void musicSetVolume(int percent);
void musicPosition(int32_t& order, int32_t& row);
void musicStop();
// The loaded module's length until it ends or loops back, in seconds (0 with none).
double musicLengthSeconds();
// Wall-clock ms spent so far playing the module along with virtual time, on the thread that
// presents (headless); the timedemo leaves it out of the scenes' times.
double musicFollowingMs();
// Where the music library's code is compiled as it first runs (the page, on virtual time):
// renders the loaded module's first `ms` on a copy of it, heard by no one, so that the code is
// ready when the show's music starts. The module itself is untouched. Elsewhere nothing.
void musicWarmUp(uint32_t ms);
