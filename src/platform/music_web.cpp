#include "platform/music.h"

#include "platform/module_file.h"
#include "platform/module_renderer.h"
#include "platform/sync_follower.h"
#include "platform/ticks.h"
#include "platform/volume.h"
#include "platform/web_music_pump.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <memory>

// Two ways to play on the page:
// - real time: the page's player (libopenmpt in an AudioWorklet) plays the module with its sync
//   cells emptied and reports its order, pattern and row for every block it renders. Each
//   report is stamped with the page's time at which that block will be heard (its arrival plus
//   the output latency the browser states); the follower turns a new row into its events and
//   the display's pump releases them once that time has come;
// - virtual time (headless): no sound; the module is rendered along with virtual time, as the
//   native headless run does, by the same renderer (its library calls answered by the page's
//   copy of libopenmpt), so the events fall on the same frames.

// clang-format off
EM_JS(void, webPlayerStart, (), {
    Module.velmoraPage.music.start();
});
EM_JS(void, webPlayerStop, (), {
    Module.velmoraPage.music.stop();
});
EM_JS(void, webPlayerPause, (int on), {
    Module.velmoraPage.music.pause(on);
});
// The page's pause control shows whether the show is held (by Space, a tap or the control).
EM_JS(void, webNotePaused, (int on), {
    Module.velmoraPage.notePaused(on);
});
EM_JS(void, webPlayerSeek, (int order), {
    Module.velmoraPage.music.seek(order);
});
EM_JS(void, webPlayerVolume, (double gain), {
    Module.velmoraPage.music.volume(gain);
});
// Takes the oldest waiting report: order, pattern, row, the ms it will be heard at (page time)
// and 1 when it lies at or past the song's end. Returns 0 when none waits.
EM_JS(int, webNextReport, (int32_t* out), {
    const report = Module.velmoraPage.music.reports.shift();
    if (!report) return 0;
    HEAP32[out >> 2] = report.order;
    HEAP32[(out >> 2) + 1] = report.pattern;
    HEAP32[(out >> 2) + 2] = report.row;
    HEAP32[(out >> 2) + 3] = report.heardAt;
    HEAP32[(out >> 2) + 4] = report.end ? 1 : 0;
    return 1;
});
// clang-format on

namespace {

constexpr size_t kBlockFrames = 512;

MusicConfig config;
std::unique_ptr<ModuleRenderer> module;
bool playing = false;
bool followingVirtualTime = false;
void (*syncCallback)(uint32_t) = nullptr;
bool playedThrough = false;
bool paused = false;
uint32_t virtualStart = 0;
uint32_t virtualBaseMs = 0; // the music's time at virtualStart: 0, or where a seek put it
SyncFollower heard; // real time: rows at the page time they are heard
std::string moduleDirectory, moduleName; // where musicLoad found the module
double followingTime = 0.0;

uint64_t framesOf(uint64_t milliseconds) {
    return milliseconds * kMusicRate / 1000;
}

// As the native headless player: render through the slice that holds frame `due`, then fire
// the events of every row begun by then.
void playUpTo(uint64_t due) {
    const uint64_t end = (due / kSliceFrames + 1) * kSliceFrames;
    while (module->position() < end)
        module->render(nullptr, size_t(std::min<uint64_t>(end - module->position(), kBlockFrames)));
    QueuedSync event{};
    while (module->takeSync(due, event))
        if (syncCallback) syncCallback(event.number);
    if (due >= module->endFrame()) playedThrough = true;
}

void followVirtualTime(uint32_t now) {
    if (!playing) return;
    const double t0 = emscripten_get_now();
    playUpTo(framesOf(uint64_t(virtualBaseMs) + uint32_t(now - virtualStart)));
    followingTime += emscripten_get_now() - t0;
}

} // namespace

void webMusicPump() {
    if (!playing || followingVirtualTime) return;
    int32_t report[5];
    while (webNextReport(report)) {
        heard.notePosition(report[0], report[1], report[2], uint32_t(report[3]));
        if (report[4]) playedThrough = true;
    }
    const uint32_t now = uint32_t(uint64_t(emscripten_get_now()));
    QueuedSync event{};
    while (heard.take(now, event))
        if (syncCallback) syncCallback(event.number);
}

void configureMusic(const MusicConfig& c) {
    config = c;
}

// The page's audio starts with the click that starts the show; nothing to open here.
void musicStartup() {}

bool musicLoad(const std::string& directory, const char* name, std::string& failure) {
    auto loaded = loadModuleFile(directory, name, failure);
    if (!loaded) return false;
    module = std::move(loaded);
    if (virtualTimeActive()) module->mixWithoutInterpolation(); // heard by no one
    moduleDirectory = directory;
    moduleName = name;
    return true;
}

// Only on virtual time does the show's music run on the page's copy of the library; in real
// time the player's own copy plays it, in the worklet.
void musicWarmUp(uint32_t ms) {
    if (!module || !virtualTimeActive()) return;
    std::string failure;
    const auto copy = loadModuleFile(moduleDirectory, moduleName.c_str(), failure);
    if (!copy) return;
    copy->mixWithoutInterpolation();
    for (uint64_t left = framesOf(ms); left > 0;) {
        const size_t block = size_t(std::min<uint64_t>(left, kBlockFrames));
        copy->render(nullptr, block);
        left -= block;
    }
}

std::vector<uint8_t> musicSyncNumbers() {
    return module ? syncNumbersOf(module->syncs()) : std::vector<uint8_t>{};
}

bool musicPlayedThrough() {
    return playedThrough;
}

// The page writes no sound file.
bool musicOpenCapture() {
    return config.wavPath.empty();
}

int musicCaptureError() {
    return config.wavPath.empty() ? 0 : ENOTSUP;
}

void musicPlay(void (*callback)(uint32_t)) {
    if (!module || playing) return;
    syncCallback = callback;
    playing = true;
    playedThrough = false;
    if (virtualTimeActive()) {
        virtualStart = tickCount();
        setVirtualTimeListener(followVirtualTime);
        followingVirtualTime = true;
        followVirtualTime(virtualStart); // the first row is heard now
        return;
    }
    heard.reset(&module->syncs());
    // Muted, the player still runs (silently) for its reports.
    webPlayerStart();
}

void musicPause(bool on) {
    if (!playing || on == paused) return;
    paused = on;
    if (!followingVirtualTime) webPlayerPause(on); // held virtual time holds the music with it
    webNotePaused(on);
}

bool musicSeek(int order, uint64_t frame, uint32_t songMs) {
    if (!module) return false;
    const bool found = module->seek(order, frame);
    virtualBaseMs = songMs;
    if (followingVirtualTime) {
        virtualStart = tickCount();
        followVirtualTime(virtualStart);
    } else if (found && playing) {
        heard.restartAt(order, module->pattern(), 0);
        webPlayerSeek(order);
    }
    return found;
}

// The worklet's gain: the page's own player, so nothing rendered here changes.
void musicSetVolume(int percent) {
    webPlayerVolume(double(volumeGain(percent)));
}

void musicPosition(int32_t& order, int32_t& row) {
    const bool rendered = followingVirtualTime || !module;
    order = rendered && module ? module->order() : heard.order();
    row = rendered && module ? module->row() : heard.row();
}

double musicLengthSeconds() {
    return module ? module->lengthSeconds() : 0.0;
}

double musicFollowingMs() {
    return followingTime;
}

void musicStop() {
    if (playing && !followingVirtualTime) webPlayerStop();
    if (followingVirtualTime) setVirtualTimeListener(nullptr);
    followingVirtualTime = false;
    playing = false;
    playedThrough = false;
    paused = false;
    virtualBaseMs = 0;
    heard.reset(nullptr);
    module.reset();
}
