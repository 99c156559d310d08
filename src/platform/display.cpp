#include "platform/display.h"

#include "platform/display_backend.h"
#include "platform/real_clock.h"
#include "platform/ticks.h"
#include "platform/timing_log.h"
#include "platform/video_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

int32_t quitRequested = 0;
int32_t appActive = 0;
uint32_t* FrameBuffer32 = nullptr;

namespace {
DisplayConfig config;
std::unique_ptr<DisplayBackend> backend;
int width = 0, height = 0;

void (*timerCallback)() = nullptr;
uint32_t timerPeriod = 10;
uint32_t lastTimerTick = 0;

// The viewer's time since the scenes started, for --quit-after and the key script. Unlike the
// tick source it runs on through a pause, so a scripted pause ends and a paused run still quits:
// live it is the real clock; headless, the virtual time plus the presentations made while the
// ticks were held, at fps.
std::vector<ScriptedKey> keyScript;
bool viewerArmed = false;
bool quitArmed = false;
size_t nextScripted = 0;
uint32_t viewerOrigin = 0;
uint32_t realOrigin = 0;
int64_t heldMs = 0;
uint32_t heldCarry = 0;

ViewerKeys viewerKeys;
FramePainter painter = nullptr;
std::vector<uint32_t> painted; // the copy the painter draws on
const uint32_t* shown = nullptr;

bool rehearsing = false;
uint32_t rehearsalFps = 60, rehearsalCarry = 0;

int presentations = 0;
int written = 0;
std::string frameFailure; // the first frame that could not be written, and why

void runTimer() {
    if (!timerCallback) return;
    uint32_t now = tickCount();
    if (now - lastTimerTick >= timerPeriod) {
        lastTimerTick = now;
        timerCallback();
    }
}

int64_t viewerTime() {
    if (!config.headless) return int64_t(uint32_t(realTickCount() - realOrigin));
    return int64_t(uint32_t(tickCount() - viewerOrigin)) + heldMs;
}

void countHeldPresentation() {
    if (!config.headless || !ticksHeld()) return;
    heldCarry += 1000;
    heldMs += heldCarry / uint32_t(config.fps);
    heldCarry %= uint32_t(config.fps);
}

void checkQuitAfter() {
    if (quitArmed && viewerTime() >= config.quitAfterMs) quitRequested = 1;
}

// The keys whose time has come go where the window's keys go.
void playKeyScript() {
    if (!viewerArmed) return;
    const int64_t now = viewerTime();
    for (; nextScripted < keyScript.size(); ++nextScripted) {
        const ScriptedKey& key = keyScript[nextScripted];
        if (key.atMs > now) break;
        if (key.escape) quitRequested = 1;
        addViewerKeys(key.keys);
    }
}

// After a failure no frame is written: the show ends the run and reports it.
void captureFrame(const uint32_t* frame) {
    if (config.framesDir.empty() || !config.writeFrame || !frameFailure.empty()) return;
    if (presentations++ % config.frameStep != 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame%06d.png", written);
    const std::string path = config.framesDir + name;
    if (config.writeFrame(path, frame, width, height)) {
        ++written;
    } else {
        frameFailure = path + ": " + std::strerror(errno);
    }
}
} // namespace

void configureDisplay(const DisplayConfig& c) {
    config = c;
    presentations = 0;
    written = 0;
    frameFailure.clear();
    quitArmed = false;
    viewerArmed = false;
    keyScript.clear();
    if (config.fps < 1) config.fps = 1;
    if (config.frameStep < 1) config.frameStep = 1;
    useVirtualTime(config.headless);
}

const DisplayConfig& displayConfig() {
    return config;
}

bool openDisplay(int w, int h, const char* title) {
    width = w;
    height = h;
    backend.reset(createDisplayBackend(config));
    if (!backend->open(w, h, title)) {
        backend.reset();
        return false;
    }
    return true;
}

void presentFrame(const uint32_t* frame) {
    if (rehearsing) {
        runTimer();
        rehearsalCarry += 1000;
        advanceVirtualTime(rehearsalCarry / rehearsalFps);
        rehearsalCarry %= rehearsalFps;
        return;
    }
    if (!backend) return; // never present to a display that is not open
    backend->pumpEvents();
    playKeyScript();
    runTimer();
    checkQuitAfter();
    if (!appActive) {
        sleepMilliseconds(1);
        return;
    }
    captureFrame(frame);
    recordFrame(frame); // the show's own frame, without the viewer's overlay
    shown = frame;
    if (painter) {
        painted.assign(frame, frame + size_t(width) * size_t(height));
        painter(painted.data(), width, height);
        shown = painted.data();
    }
    backend->show(shown);
    logPresented();
    backend->afterPresent();
    countHeldPresentation();
}

ViewerKeys takeViewerKeys() {
    ViewerKeys keys = viewerKeys;
    viewerKeys = ViewerKeys{};
    return keys;
}

void addViewerKeys(const ViewerKeys& keys) {
    viewerKeys.pause += keys.pause;
    viewerKeys.jump += keys.jump;
    viewerKeys.overlay += keys.overlay;
    viewerKeys.help += keys.help;
    viewerKeys.volume += keys.volume;
    viewerKeys.mute += keys.mute;
    viewerKeys.gentle += keys.gentle;
}

void setKeyScript(const std::vector<ScriptedKey>& keys) {
    keyScript = keys;
}

void setFramePainter(FramePainter p) {
    painter = p;
}

const uint32_t* lastShownFrame() {
    return shown;
}

void beginRehearsal(int fps) {
    rehearsing = true;
    rehearsalFps = uint32_t(fps < 1 ? 1 : fps);
    rehearsalCarry = 0;
}

void endRehearsal() {
    rehearsing = false;
}

bool inRehearsal() {
    return rehearsing;
}

void closeDisplay() {
    if (backend) backend->close();
    backend.reset();
    shown = nullptr;
}

double displayTurnMs() {
    return backend ? backend->turnMs() : 0.0;
}

int displayWidth() {
    return width;
}
int displayHeight() {
    return height;
}

void startDisplayTimer(uint32_t periodMs, void (*callback)()) {
    timerPeriod = periodMs;
    timerCallback = callback;
    lastTimerTick = tickCount();
}

void stopDisplayTimer() {
    timerCallback = nullptr;
}

void armQuitAfter() {
    viewerArmed = true;
    quitArmed = config.quitAfterMs >= 0;
    nextScripted = 0;
    viewerOrigin = tickCount();
    realOrigin = realTickCount();
    heldMs = 0;
    heldCarry = 0;
}

const std::string& frameWriteError() {
    return frameFailure;
}

int framesWritten() {
    return written;
}
