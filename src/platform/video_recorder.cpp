#include "platform/video_recorder.h"

#include "platform/display.h"
#include "platform/module_renderer.h"
#include "platform/ticks.h"
#include "platform/video_encoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

// The show's thread presents and the music's thread (on real time) plays; the worker encodes.
// They meet in one lock: the presenting thread puts each frame into a ring of slots, waiting
// only when all are full, and the sound into one growing list. The worker takes a frame's slot
// without the lock (the presenting thread writes only the free slots) and gives it back when
// the encoder has it.
namespace {

constexpr int kSlots = 6; // frames the show may draw ahead of the encoder

struct Slot {
    std::vector<uint32_t> pixels;
    int64_t pts = 0;
};

struct Recording {
    RecordingConfig config;
    std::string tempPath; // empty: written in place (a device such as /dev/full)
    VideoEncoder encoder;
    std::thread worker;

    std::mutex lock;
    std::condition_variable wake; // a frame, sound the frames have reached, or the end
    std::condition_variable room; // a slot is free again
    Slot slots[kSlots];
    int head = 0, queued = 0;
    std::vector<int16_t> sound; // interleaved, not yet taken
    int64_t soundTaken = 0;     // stereo frames taken by the worker
    int64_t soundLimit = 0;     // the sound is taken up to the end of the frames queued
    bool ending = false;
    std::atomic<bool> failed{false};
    std::string failure; // the first failure

    // The presenting thread's own.
    bool started = false;
    uint32_t firstTick = 0;
    int64_t lastPts = -1;

    void fail(const std::string& why) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failed) failure = why;
        failed = true;
        room.notify_all();
    }

    int64_t soundFramesFor(int64_t videoFrames) const {
        return videoFrames * kMusicRate / config.fps;
    }
};

std::unique_ptr<Recording> active;

// What the last recording took in, kept after it ends for its summary.
int64_t framesTaken = 0;
double secondsTaken = 0.0;

// What a signal handler may touch: the temporary file's name and a count.
char temporaryName[4096];
volatile std::sig_atomic_t signalsSeen = 0;
struct sigaction previousInterrupt, previousTerminate;

void onSignal(int signal) {
    const int seen = signalsSeen;
    signalsSeen = seen + 1;
    if (seen == 0) {
        quitRequested = 1; // the show winds down as after Escape and completes the file
        return;
    }
    if (temporaryName[0]) unlink(temporaryName);
    _exit(128 + signal);
}

void catchSignals(const std::string& temp) {
    std::snprintf(temporaryName, sizeof temporaryName, "%s", temp.c_str());
    signalsSeen = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

void releaseSignals() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    temporaryName[0] = 0;
}

// The sound the frames queued so far have reached; false when there is nothing to take.
bool takeSound(Recording& r, std::vector<int16_t>& out) {
    const int64_t n =
        std::min<int64_t>(int64_t(r.sound.size() / 2), r.soundLimit - r.soundTaken);
    if (n <= 0) return false;
    out.assign(r.sound.begin(), r.sound.begin() + 2 * n);
    r.sound.erase(r.sound.begin(), r.sound.begin() + 2 * n);
    r.soundTaken += n;
    return true;
}

void work(Recording& r) {
    std::vector<int16_t> sound;
    std::string error;
    std::unique_lock<std::mutex> hold(r.lock);
    for (;;) {
        r.wake.wait(hold, [&] {
            return r.queued > 0 || r.ending ||
                   (r.soundTaken < r.soundLimit && !r.sound.empty());
        });
        const bool haveSound = takeSound(r, sound);
        const bool haveFrame = r.queued > 0;
        if (!haveSound && !haveFrame && r.ending) break;
        const Slot& slot = r.slots[r.head];
        hold.unlock();
        if (haveSound && !r.failed && !r.encoder.addSound(sound.data(), sound.size() / 2, error))
            r.fail(error);
        if (haveFrame && !r.failed && !r.encoder.addPicture(slot.pixels.data(), slot.pts, error))
            r.fail(error);
        hold.lock();
        if (haveFrame) {
            r.head = (r.head + 1) % kSlots;
            --r.queued;
            r.room.notify_one();
        }
    }
    hold.unlock();
    if (r.failed) return;
    // The sound ends with the last frame: silence where the music stopped before it.
    sound.assign(4096, 0);
    while (r.soundTaken < r.soundLimit && !r.failed) {
        const int64_t n = std::min<int64_t>(2048, r.soundLimit - r.soundTaken);
        if (!r.encoder.addSound(sound.data(), size_t(n), error)) r.fail(error);
        r.soundTaken += n;
    }
    if (!r.failed && !r.encoder.finish(error)) r.fail(error);
}

// Where the file is written until it is complete: a hidden name beside it, so the rename that
// completes it stays on one file system.
std::string temporaryPathFor(const std::string& path) {
    std::filesystem::path p(path);
    char name[512];
    std::snprintf(name, sizeof name, ".%s.%d.part", p.filename().c_str(), int(getpid()));
    return (p.parent_path() / name).string();
}

void removeTemporary(const Recording& r) {
    if (!r.tempPath.empty()) unlink(r.tempPath.c_str());
}

// Ends the worker: `keep` false discards what is still queued.
void endWorker(Recording& r, bool keep) {
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (!keep) r.failed = true;
        r.ending = true;
        r.soundLimit = r.soundFramesFor(r.lastPts + 1);
    }
    r.wake.notify_all();
    if (r.worker.joinable()) r.worker.join();
    releaseSignals();
}

} // namespace

std::string recordingRefusal(const std::string& path) {
    if (!VideoEncoder::available())
        return "--record needs the FFmpeg libraries, and this velmora was built without them";
    if (!videoFormatFor(path))
        return "--record " + path + ": the file name must end in " + videoExtensions();
    return "";
}

bool openRecording(const RecordingConfig& config, std::string& error) {
    abandonRecording();
    auto r = std::make_unique<Recording>();
    r->config = config;
    struct stat info;
    if (stat(config.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "cannot write " + config.path + ": " + std::strerror(EISDIR);
        return false;
    }
    // A device (or a pipe) is written in place: it cannot be renamed onto.
    const bool inPlace = stat(config.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    r->tempPath = inPlace ? "" : temporaryPathFor(config.path);

    EncoderSettings settings;
    settings.name = config.path;
    settings.path = inPlace ? config.path : r->tempPath;
    settings.format = videoFormatFor(config.path);
    settings.pictureWidth = config.pictureWidth;
    settings.pictureHeight = config.pictureHeight;
    settings.width = config.width;
    settings.height = config.height;
    settings.fps = config.fps;
    settings.soundRate = kMusicRate;
    if (!settings.format) {
        error = recordingRefusal(config.path);
        return false;
    }
    if (!r->encoder.open(settings, error)) {
        removeTemporary(*r);
        return false;
    }
    for (Slot& slot : r->slots)
        slot.pixels.resize(size_t(config.pictureWidth) * size_t(config.pictureHeight));
    framesTaken = 0;
    secondsTaken = 0.0;
    catchSignals(r->tempPath);
    r->worker = std::thread(work, std::ref(*r));
    active = std::move(r);
    return true;
}

void recordFrame(const uint32_t* frame) {
    if (!active || active->failed) return;
    Recording& r = *active;
    const uint32_t now = tickCount();
    if (!r.started) {
        r.started = true;
        r.firstTick = now;
    }
    int64_t pts = r.lastPts + 1;
    if (r.config.realTime) {
        pts = std::llround(double(now - r.firstTick) * r.config.fps / 1000.0);
        if (pts <= r.lastPts) return;
    }
    int index = 0;
    {
        // Live, the show never waits for the encoder: a frame that finds no free slot is left
        // out, and the one before is held longer.
        std::unique_lock<std::mutex> hold(r.lock);
        if (r.config.realTime && r.queued == kSlots) return;
        r.room.wait(hold, [&] { return r.queued < kSlots || r.failed; });
        if (r.failed) return;
        index = (r.head + r.queued) % kSlots;
    }
    Slot& slot = r.slots[index];
    std::memcpy(slot.pixels.data(), frame, slot.pixels.size() * 4);
    slot.pts = pts;
    r.lastPts = pts;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        ++r.queued;
        r.soundLimit = r.soundFramesFor(pts + 1);
    }
    ++framesTaken;
    secondsTaken = double(pts + 1) / r.config.fps;
    r.wake.notify_one();
}

void recordSoundStarts() {
    if (!active) return;
    Recording& r = *active;
    const uint32_t since = r.started ? tickCount() - r.firstTick : 0;
    const int64_t lead = int64_t(since) * kMusicRate / 1000;
    std::lock_guard<std::mutex> hold(r.lock);
    r.sound.insert(r.sound.end(), size_t(2 * lead), int16_t(0));
}

void recordSound(const int16_t* frames, size_t count) {
    if (!active || active->failed) return;
    Recording& r = *active;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        r.sound.insert(r.sound.end(), frames, frames + 2 * count);
    }
    r.wake.notify_one();
}

bool recordingFailed() {
    return active && active->failed;
}

bool finishRecording(std::string& error) {
    if (!active) return true;
    Recording& r = *active;
    endWorker(r, true);
    bool ok = !r.failed;
    if (!ok) error = r.failure;
    if (ok && !r.tempPath.empty() && std::rename(r.tempPath.c_str(), r.config.path.c_str()) != 0) {
        error = "cannot write " + r.config.path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) removeTemporary(r);
    active.reset();
    return ok;
}

void abandonRecording() {
    if (!active) return;
    endWorker(*active, false);
    removeTemporary(*active);
    active.reset();
}

int64_t recordedFrames() {
    return framesTaken;
}

double recordedSeconds() {
    return secondsTaken;
}
