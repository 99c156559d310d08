#include "platform/music.h"

#include "platform/module_file.h"
#include "platform/module_renderer.h"
#include "platform/quiet_sdl.h"
#include "platform/ticks.h"
#include "platform/timing_log.h"
#include "platform/video_recorder.h"
#include "platform/volume.h"
#include "platform/wav_writer.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

// Three ways to play, one renderer:
// - an audio device: the player thread keeps SDL's queue filled and releases each sync event
//   when the output has played its frame (the queue, SDL's device buffer and the configured
//   latency still lie ahead of the last rendered frame). If the device goes away (its sound
//   server ended), the thread says so once and plays on as without a device, from the frame
//   being heard then;
// - no device, or --mute: the player thread renders at real time and discards (or only
//   captures) the sound, so the events keep coming at the times of their rows;
// - virtual time (headless): nothing runs in the background; each advance of virtual time
//   renders up to the new time on the main thread and fires the events due by then.
// The player thread takes no lock the main thread waits on: the main thread only starts it and
// joins it.
namespace {
constexpr uint32_t kDeviceBufferFrames = 2048; // SDL's callback size: 46 ms
constexpr uint32_t kQueueFrames = 4096;       // kept queued ahead of the device: 93 ms,
constexpr uint32_t kMaxQueueFrames = 16384;   // more after each time it ran dry, up to 372 ms
constexpr size_t kBlockFrames = 512;          // rendered per step of the player thread

MusicConfig config;

std::unique_ptr<ModuleRenderer> module; // the module handle: null when none is loaded
bool playing = false;                   // the play handle
void (*syncCallback)(uint32_t) = nullptr;
std::atomic<bool> playedThrough{false}; // the song's end has been heard

bool audioStarted = false; // SDL's audio subsystem is ours to quit
SDL_AudioDeviceID device = 0;
uint32_t deviceFrames = 0;
WavWriter wav;
std::atomic<int> captureFailure{0}; // the capture's errno, set by whichever thread writes it
std::vector<int16_t> block;         // one rendered block, for the device or the capture
uint32_t virtualStart = 0;
uint32_t virtualBaseMs = 0; // the music's time at virtualStart: 0, or where a seek put it
bool followingVirtualTime = false;
bool paused = false;
std::atomic<int32_t> heardOrder{-1}, heardRow{-1}; // for the viewer's overlay
bool recordingSound = false; // a --record video takes the sound from musicPlay on
std::atomic<int> volumePercent{100}; // the viewer's level, applied to what the device plays
std::atomic<bool> deviceLost{false}; // the device stopped by itself: play on the clock

// Stops the thread even when the process ends without musicStop.
struct PlayerThread {
    std::thread thread;
    std::atomic<bool> running{false};
    void stop() {
        running.store(false);
        if (thread.joinable()) thread.join();
    }
    ~PlayerThread() { stop(); }
} player;

uint64_t framesOf(uint64_t milliseconds) {
    return milliseconds * kMusicRate / 1000;
}

// The rendered sound goes to the --wav file and to the --record video alike.
bool capturing() {
    return wav.isOpen() || recordingSound;
}

void capture(size_t frames) {
    if (recordingSound) recordSound(block.data(), frames);
    if (!wav.isOpen()) return;
    wav.write(block.data(), frames);
    if (wav.error() != 0) captureFailure.store(wav.error());
}

void notePosition() {
    heardOrder.store(module->order(), std::memory_order_relaxed);
    heardRow.store(module->row(), std::memory_order_relaxed);
}

void releaseSyncs(uint64_t heardFrame) {
    QueuedSync event{};
    while (module->takeSync(heardFrame, event)) {
        logSyncReleased(event.number, event.frame);
        if (syncCallback) syncCallback(event.number);
    }
    if (heardFrame >= module->endFrame()) playedThrough.store(true, std::memory_order_relaxed);
}

// Renders through the slice that holds frame `due` (so a row that began by then has been
// seen), in blocks, into the capture when there is one, else discarding. Then fires the events
// of every row that began by `due`.
void playUpTo(uint64_t due) {
    const uint64_t end = (due / kSliceFrames + 1) * kSliceFrames;
    while (module->position() < end) {
        size_t n = size_t(std::min<uint64_t>(end - module->position(), kBlockFrames));
        if (capturing()) {
            module->render(block.data(), n);
            capture(n);
        } else {
            module->render(nullptr, n);
        }
    }
    notePosition();
    releaseSyncs(due);
}

void playToClock(uint64_t origin);

// SDL stops a device whose output went away; what it had queued is never played.
bool deviceGone() {
    return SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

// Where the output is: SDL takes the queued sound in whole device buffers, so the frames it
// has taken move in steps of one buffer. Right after a step the buffer just taken starts to play
// once the one before it has (the device buffer, then the set latency); from there the frame
// heard moves on at real time until the next step, never further than that buffer.
class HeardFrame {
  public:
    explicit HeardFrame(uint64_t behindFrames) : behind(behindFrames) {}
    // 0 while the first frame is still ahead.
    uint64_t at(uint64_t taken) {
        const auto now = std::chrono::steady_clock::now();
        if (taken != lastTaken) {
            lastTaken = taken;
            stepTime = now;
        }
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(now - stepTime);
        const uint64_t moved =
            std::min<uint64_t>(uint64_t(since.count()) * kMusicRate / 1000000, deviceFrames);
        return taken + moved > behind ? taken + moved - behind : 0;
    }

  private:
    uint64_t behind; // the device buffer and the set latency
    uint64_t lastTaken = UINT64_MAX;
    std::chrono::steady_clock::time_point stepTime{};
};

void playToDevice() {
    // Like SDL's own audio thread: it must come back within the queue's time, whatever else
    // runs. Where raising it is not allowed, it stays as it was.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    HeardFrame heard(deviceFrames + framesOf(uint64_t(std::max(config.latencyMs, 0))));
    float gain = volumeGain(volumePercent.load(std::memory_order_relaxed));
    bool started = false; // the queue ran dry before the first block: not an underrun
    uint32_t target = kQueueFrames; // frames kept queued
    while (player.running.load(std::memory_order_relaxed)) {
        uint32_t queued = SDL_GetQueuedAudioSize(device) / 4;
        const uint64_t taken = module->position() - std::min<uint64_t>(queued, module->position());
        if (deviceGone()) {
            deviceLost.store(true);
            logOutputLost();
            std::fprintf(stderr, "velmora: the sound device is gone; the show goes on muted on "
                                 "the real clock\n");
            playToClock(heard.at(taken));
            return;
        }
        // Dry: SDL played silence. A busy machine can keep this thread away that long again,
        // so more is kept queued from now on (the events' timing counts the queue).
        if (queued == 0 && started) {
            logUnderrun();
            target = std::min(target + kDeviceBufferFrames, kMaxQueueFrames);
        }
        while (queued < target) {
            module->render(block.data(), kBlockFrames);
            capture(kBlockFrames); // the soundtrack itself, whatever the volume
            const float wanted = volumeGain(volumePercent.load(std::memory_order_relaxed));
            scaleBlock(block.data(), kBlockFrames, gain, wanted);
            gain = wanted;
            SDL_QueueAudio(device, block.data(), uint32_t(kBlockFrames * 4));
            queued += kBlockFrames;
            started = true;
        }
        notePosition();
        if (const uint64_t frame = heard.at(taken); frame > 0) releaseSyncs(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// `origin` is the frame heard now; the rows up to the last rendered one are not rendered again.
void playToClock(uint64_t origin) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while (player.running.load(std::memory_order_relaxed)) {
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        uint64_t due = origin + uint64_t(elapsed.count()) * kMusicRate / 1000000;
        playUpTo(due);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::chrono::duration<double, std::milli> followingTime{0};

void followVirtualTime(uint32_t now) {
    if (!playing) return;
    const auto t0 = std::chrono::steady_clock::now();
    playUpTo(framesOf(uint64_t(virtualBaseMs) + uint32_t(now - virtualStart)));
    followingTime += std::chrono::steady_clock::now() - t0;
}

// The audio libraries print their own lines when no device answers (ALSA a dozen of them):
// they are kept off the terminal while the device is looked for, so the user reads only the
// show's one line.
void openDevice() {
    routeSdlMessages();
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        audioStarted = true;
        SDL_AudioSpec want{};
        want.freq = kMusicRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = uint16_t(kDeviceBufferFrames);
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device wants.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device) deviceFrames = have.samples;
    }
}

// The player thread has a name of its own, for a look with top -H and for the tests.
void nameThread() {
    pthread_setname_np(pthread_self(), "velmora-music");
}

void startPlayer() {
    player.running.store(true);
    if (device && !deviceLost.load()) {
        SDL_PauseAudioDevice(device, 0);
        player.thread = std::thread([] {
            nameThread();
            playToDevice();
        });
    } else {
        // A pause or a seek starts the thread again: on from the last rendered frame.
        player.thread = std::thread([origin = module->position()] {
            nameThread();
            playToClock(origin);
        });
    }
}

} // namespace

void configureMusic(const MusicConfig& c) {
    config = c;
}

void musicStartup() {
    block.assign(2 * kBlockFrames, 0);
    captureFailure.store(0);
    deviceLost.store(false);
    // Headless opens no device; a muted show needs none.
    if (virtualTimeActive() || config.mute) return;
    openDevice();
    if (!device)
        std::fprintf(stderr, "velmora: no sound device; the show plays muted on the real clock\n");
}

bool musicOpenCapture() {
    if (config.wavPath.empty()) return true;
    if (wav.open(config.wavPath, kMusicRate)) return true;
    captureFailure.store(wav.error());
    return false;
}

int musicCaptureError() {
    return captureFailure.load();
}

bool musicLoad(const std::string& directory, const char* name, std::string& failure) {
    auto loaded = loadModuleFile(directory, name, failure);
    if (!loaded) return false;
    module = std::move(loaded);
    return true;
}

std::vector<uint8_t> musicSyncNumbers() {
    return module ? syncNumbersOf(module->syncs()) : std::vector<uint8_t>{};
}

bool musicPlayedThrough() {
    return playedThrough.load(std::memory_order_relaxed);
}

void musicPlay(void (*callback)(uint32_t)) {
    if (!module || playing) return;
    syncCallback = callback;
    playing = true;
    playedThrough.store(false, std::memory_order_relaxed);
    recordingSound = config.record;
    if (recordingSound) recordSoundStarts();
    logMusicStart(module->position());
    if (virtualTimeActive()) {
        virtualStart = tickCount();
        setVirtualTimeListener(followVirtualTime);
        followingVirtualTime = true;
        followVirtualTime(virtualStart); // the first row is heard now
        return;
    }
    startPlayer();
}

void musicPause(bool on) {
    if (!playing || on == paused) return;
    paused = on;
    if (followingVirtualTime) return; // held virtual time holds the music with it
    if (on) {
        player.stop();
        if (device) SDL_PauseAudioDevice(device, 1); // what is queued plays on resuming
    } else {
        startPlayer();
    }
}

bool musicSeek(int order, uint64_t frame, uint32_t songMs) {
    if (!module) return false;
    if (!followingVirtualTime) player.stop();
    if (device) SDL_ClearQueuedAudio(device);
    const bool found = module->seek(order, frame);
    if (playing) logMusicStart(module->position());
    virtualBaseMs = songMs;
    if (followingVirtualTime) {
        virtualStart = tickCount();
        followVirtualTime(virtualStart);
    } else if (playing && !paused) {
        startPlayer();
    }
    return found;
}

void musicSetVolume(int percent) {
    volumePercent.store(percent, std::memory_order_relaxed);
}

void musicPosition(int32_t& order, int32_t& row) {
    order = heardOrder.load(std::memory_order_relaxed);
    row = heardRow.load(std::memory_order_relaxed);
}

double musicLengthSeconds() {
    return module ? module->lengthSeconds() : 0.0;
}

double musicFollowingMs() {
    return followingTime.count();
}

// Compiled ahead of time, the library has nothing to warm.
void musicWarmUp(uint32_t) {}

void musicStop() {
    player.stop();
    if (followingVirtualTime) setVirtualTimeListener(nullptr);
    followingVirtualTime = false;
    recordingSound = false;
    playing = false;
    playedThrough.store(false, std::memory_order_relaxed);
    paused = false;
    virtualBaseMs = 0;
    if (device) SDL_CloseAudioDevice(device);
    device = 0;
    module.reset();
    if (wav.isOpen() && !wav.close()) captureFailure.store(wav.error());
    if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
}
