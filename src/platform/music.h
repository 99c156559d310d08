#pragma once
// MusicPlayer: the soundtrack module and its sync events.
//
//   musicStartup()          start the audio side (never fails; no device means silence, and
//                           one line on standard error: the audio libraries' own are hidden)
//   musicLoad(dir, name, failure)
//                           load the module; false with the failure's detail ("File not
//                           found: <name>." or "Not a module: <name>.") when it cannot be
//                           loaded: the show reports it as its error 38
//   musicOpenCapture()      create the --wav file, once the inputs are read; false when it
//                           cannot be created
//   musicCaptureError()     0, or the errno of the capture's first failure (creating it, a
//                           write, or completing it in musicStop); nothing more is written then
//   musicPlay(onSync)       play in the background; each sync command reaches onSync with its
//                           number when its row is heard (on the player's thread; headless, on
//                           the main thread as virtual time reaches the row)
//   musicStop()             stop, free, close; safe when nothing is loaded or playing
#include <cstdint>
#include <string>

struct MusicConfig {
    bool mute = false;   // play nothing, but keep the module (and its events) going
    std::string wavPath; // non-empty: also write the audio of the run to this WAV file
    int latencyMs = 30;  // output latency the sync events are delayed by
    bool record = false; // hand the sound played to the --record video (video_recorder.h)
};

void configureMusic(const MusicConfig& config);
void musicStartup();
bool musicLoad(const std::string& directory, const char* name, std::string& failure);
bool musicOpenCapture();
int musicCaptureError();
void musicPlay(void (*syncCallback)(uint32_t event));
void musicStop();
// The loaded module's length until it ends or loops back, in seconds (0 with none).
double musicLengthSeconds();
// Wall-clock ms spent so far playing the module along with virtual time, on the thread that
// presents (headless); the timedemo leaves it out of the scenes' times.
double musicFollowingMs();
