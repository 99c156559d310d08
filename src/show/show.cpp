#include "show/show.h"

#include "show/cast.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/palette.h"
#include "assets/png_writer.h"
#include "core/clock.h"
#include "core/gentle.h"
#include "core/loading_bar.h"
#include "core/present.h"
#include "core/random.h"
#include "endpart/end_part.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/music.h"
#include "platform/ticks.h"
#include "platform/timing_log.h"
#include "platform/video_recorder.h"
#include "render/render_list.h"
#include "show/key_script.h"
#include "show/outputs.h"
#include "show/player.h"
#include "show/record_progress.h"
#include "show/sync.h"
#include "show/timedemo.h"
#include "show/timeline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

const char* const FlashNotice =
    "Velmora contains flashing images and strobing light. Its gentle mode limits them: start "
    "it with --gentle, or press G while watching.";
const char* const FlashNoticeGentle =
    "Velmora contains flashing images and strobing light; its gentle mode is on and limits "
    "them (G turns it off).";

const char* const QuestionText = "640x480 Resolution?\n(Otherwise, 320x200 will be used)";
const char* const QuestionCaption = "The Velmora/Quillvar win32 port by tavik/Dunmarch";

namespace {

// Setup and destroy go in their own orders, not the show order (indices into SceneTable).
constexpr int SetupOrder[kSceneCount] = {0, 1, 2, 3, 4, 5, 6, 11, 7, 8, 9, 10};
constexpr int DestroyOrder[kSceneCount] = {0, 1, 2, 3, 4, 5, 7, 9, 8, 10, 11, 6};
constexpr int kFoc = sceneNumber("Foc"), kTunnel3D = sceneNumber("Tunnel3D"),
              kEsfera = sceneNumber("Esfera"), kLletres = sceneNumber("Lletres");

StepWatcher stepWatcher = nullptr;

// A part the viewer asked for with Right or Left, waiting to be started; -1 when none.
int jumpTarget = -1;
// The closing part's quit flag: set when the viewer quits or jumps away from it.
int32_t closingLeaves = 0;

// Wall-clock ms spent so far on what a step's time leaves out: the music played along with
// virtual time and the page's own turns.
double timeAside() {
    return musicFollowingMs() + displayTurnMs();
}

// Runs one step of `part`, timed for the watcher when there is one.
template <typename Step> void watchedStep(int part, Step&& runOne) {
    if (!stepWatcher) {
        runOne();
        return;
    }
    const double aside0 = timeAside();
    const auto t0 = std::chrono::steady_clock::now();
    runOne();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    stepWatcher(part, took.count() - (timeAside() - aside0));
}

// The closing part presents from inside its pictures: each presentation is one of its frames
// for the watcher, timed from the end of the one before, so the ray tracing between counts.
std::chrono::steady_clock::time_point closingFrameStart;

double closingFrameAside = 0.0; // timeAside() at closingFrameStart

void presentClosingFrame(const uint8_t* screen) {
    presentScreenLarge(screen);
    viewerBetweenFrames(); // a pause holds the closing part here, between its presentations
    if (jumpTarget < 0) jumpTarget = takeJump();
    closingLeaves = quitRequested != 0 || jumpTarget >= 0;
    if (!stepWatcher) return;
    const auto now = std::chrono::steady_clock::now();
    const double aside = timeAside();
    const std::chrono::duration<double, std::milli> took = now - closingFrameStart;
    stepWatcher(kClosingPart, took.count() - (aside - closingFrameAside));
    closingFrameStart = now;
    closingFrameAside = aside;
}

std::string inDirectory(const std::string& dir, const char* name) {
    if (dir.empty() || dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A run that ends early (an error, or a display that cannot open) leaves no video behind.
void stopOutputs() {
    musicStop();
    abandonRecording();
}

void startUp(const Options& options) {
    musicStartup();
    std::string failure;
    if (!musicLoad(options.dataDir, "velmora.s3m", failure)) {
        musicStop(); // frees whatever the handles hold, before the report
        fatalError(38, failure.c_str());
    }
    const std::string missing = missingEndEvents(musicSyncNumbers());
    if (!missing.empty()) {
        musicStop();
        failure = "Missing sync events " + missing + ": velmora.s3m.";
        fatalError(38, failure.c_str());
    }
    setShutdownHook(stopOutputs);
    if (options.devDir.empty()) {
        dataSource.open(inDirectory(options.dataDir, "velmora.dat").c_str(), "", 1);
    } else {
        dataSource.open("", options.devDir.c_str(), 0);
    }
    std::memset(WhitePalette, 63, sizeof WhitePalette);
    std::memset(BlackPalette, 0, sizeof BlackPalette);
    createRenderList(1500000, 15000, 15000);
}

void runStep(Scene& scene, int index) {
    const SceneInfo& run = SceneTable[index];
    watchedStep(index, [&] { step(scene, run.speed, run.setScenePalette); });
    viewerBetweenFrames();
}

// The hand-overs: a scene that starts from the picture (and palette) the scene before it left.
void handOver(ShowCast& cast, int index) {
    if (index == kEsfera && cast.esferaSourceFrame)
        *cast.esferaSourceFrame = cast.scenes[kTunnel3D]->buffers[0];
    if (index == kLletres) {
        if (cast.lletresSourceFrame) *cast.lletresSourceFrame = cast.scenes[kEsfera]->buffers[1];
        if (cast.lletresSourcePalette) *cast.lletresSourcePalette = cast.scenes[kEsfera]->palette;
    }
}

// The random generator's state at each scene's first start (a run or a rehearsal). A scene
// started again draws the same numbers again, so it shows the frames it showed the first time;
// the generator then goes on from there. A run without jumps only keeps the states.
struct RandomAtStart {
    bool kept = false;
    uint32_t state = 0;
};
RandomAtStart randomAtStart[kSceneCount];

void replayRandom(int index) {
    RandomAtStart& start = randomAtStart[index];
    if (start.kept) {
        RandomState = start.state;
    } else {
        start = {true, RandomState};
    }
}

// Starts the show at `part`, out of its running order: the music moves to the part's place,
// and a scene that takes over the picture of the one before gets it from a rehearsal of that
// scene. The scene itself starts afresh.
void startPart(ShowCast& cast, int part) {
    noteJump(part);
    if (part == kEsfera || part == kLletres) {
        handOver(cast, part - 1);
        replayRandom(part - 1);
        rehearse(*cast.scenes[part - 1], part - 1);
    }
    if (part < kSceneCount) restart(*cast.scenes[part]);
    startPartMusic(part);
}

// Each scene's first show time run unseen before the show, and the loading bar steps that
// fill its last quarter on the way.
constexpr uint32_t kWarmUpMs = 500;
constexpr int kWarmUpBarSteps = 4;
constexpr uint32_t kWarmUpMusicMs = 4000; // of the music, on a copy heard by no one

// The page's code is compiled as it first runs, and again, optimised, once it has run a while,
// on the machine's other cores. Run unseen for a moment before the show, the scenes pay for
// that while the loading bar fills, not in their first frames on screen. They then start
// afresh as a jump starts them, and the generator and the screen are as they were.
void warmScenes(ShowCast& cast) {
    // The music library's largest functions take longest to optimise: first, so that this is
    // done while the scenes run unseen.
    musicWarmUp(kWarmUpMusicMs);
    const uint32_t random = RandomState;
    const std::vector<uint8_t> screen(ScreenBuffer8, ScreenBuffer8 + 64000);
    for (int index = 0; index < kSceneCount; ++index) {
        handOver(cast, index);
        rehearse(*cast.scenes[index], index, kWarmUpMs);
        restart(*cast.scenes[index]);
        if ((index + 1) % (kSceneCount / kWarmUpBarSteps) == 0) progressStep();
    }
    RandomState = random;
    std::copy(screen.begin(), screen.end(), ScreenBuffer8);
}

int partSceneIndex(int part) {
    return part < kSceneCount ? part : 13;
}

std::string inDirectory(const std::string& dir, const char* name);

// The installed data directory: share/velmora beside the bin/ directory the program is in.
std::string installedDataDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path().parent_path() / VELMORA_INSTALL_DATA_DIR).lexically_normal();
}

// A frame or the sound that cannot be written ends the run as Escape would; the reason is
// reported once the show has wound down.
bool outputFailed() {
    return !frameWriteError().empty() || musicCaptureError() != 0 || recordingFailed();
}

bool stopping() {
    if (outputFailed()) quitRequested = 1;
    if (jumpTarget < 0) jumpTarget = takeJump();
    return quitRequested != 0 || jumpTarget >= 0;
}

// A scene that ends only on the music's event also ends once the music has been heard to its
// end: the event can no longer come (a module whose event lies in a pattern it never plays).
bool sceneDone(const Scene& scene, int index) {
    if (SceneTable[index].end == SceneEnd::Music && musicPlayedThrough()) return true;
    return scene.finished.load(std::memory_order_relaxed) != 0 || stopping();
}

// The video's size: as asked, else the picture enlarged to 4:3 by whole pixel repeats.
RecordingConfig recordingFor(const Options& options, int width, int height) {
    RecordingConfig c;
    c.path = options.recordPath;
    c.pictureWidth = width;
    c.pictureHeight = height;
    c.width = options.recordWidth ? options.recordWidth : width == 320 ? 960 : width;
    c.height = options.recordHeight ? options.recordHeight : c.width * 3 / 4;
    c.fps = options.fps;
    c.realTime = !options.headless;
    return c;
}

// About how long the run lasts from the start of the scenes, for the progress line: the fade
// after --quit-after, or else the song, which the scenes and the closing part follow to about
// its loop.
double showLengthSeconds(const Options& options) {
    const double fade = 63.0 / 50.0;
    if (options.quitAfterMs >= 0) return recordedSeconds() + options.quitAfterMs / 1000.0 + fade;
    return recordedSeconds() + musicLengthSeconds() + fade;
}

std::string describeRecording(const RecordingConfig& c) {
    return c.path + " (" + std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
           std::to_string(c.fps) + " fps)";
}

// The outputs are opened only now that the inputs are read, so a run that cannot start leaves
// nothing behind. False (with the message printed) when one cannot be made.
bool openOutputs(const Options& options, const RecordingConfig& recording) {
    if (!options.framesDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.framesDir, ec);
        if (ec) {
            std::fprintf(stderr, "velmora: cannot create %s: %s\n", options.framesDir.c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    if (!musicOpenCapture()) {
        std::fprintf(stderr, "velmora: cannot write %s: %s\n", options.wavPath.c_str(),
                     std::strerror(musicCaptureError()));
        return false;
    }
    std::string error;
    if (!options.recordPath.empty() && !openRecording(recording, error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return false;
    }
    return true;
}

// After the music has stopped (which completes the WAV file): completes the video, then 1
// when an output failed.
int reportOutputs(const Options& options, const RecordingConfig& recording) {
    int status = 0;
    if (!options.recordPath.empty()) {
        std::string error;
        const bool recorded = finishRecording(error);
        endRecordProgress(describeRecording(recording), recorded);
        if (!recorded) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            status = 1;
        }
    }
    if (!frameWriteError().empty()) {
        std::fprintf(stderr, "velmora: cannot write %s\n", frameWriteError().c_str());
        status = 1;
    }
    if (musicCaptureError() != 0) {
        std::fprintf(stderr, "velmora: cannot write %s: %s\n", options.wavPath.c_str(),
                     std::strerror(musicCaptureError()));
        status = 1;
    }
    return status;
}

} // namespace

void watchSteps(StepWatcher watcher) {
    stepWatcher = watcher;
}

void setupScenes(ShowCast& cast) {
    // A show set up anew starts its scenes from the generator as it finds it: the states kept
    // by an earlier run in this process (a test's) are not replayed into this one.
    for (RandomAtStart& start : randomAtStart)
        start = {};
    for (int index : SetupOrder) {
        const SceneInfo& run = SceneTable[index];
        setup(*cast.scenes[index], run.marker, run.width, run.height, run.timeStep,
              run.paletteMode);
    }
}

void loadScenes(ShowCast& cast) {
    for (Scene* scene : cast.scenes) {
        scene->load();
        progressStep();
    }
}

void runScenes(ShowCast& cast, int first) {
    for (int index = first; index < kSceneCount; ++index) {
        if (quitRequested) return;
        Scene& scene = *cast.scenes[index];
        setCurrentPart(index);
        handOver(cast, index);
        replayRandom(index);
        if (index == kFoc)
            for (int i = 0; i < 3; ++i)
                runStep(scene, index);
        while (!sceneDone(scene, index))
            runStep(scene, index);
        if (jumpTarget >= 0 && !quitRequested) {
            const int target = std::exchange(jumpTarget, -1);
            startPart(cast, target);
            if (target == kClosingPart) return;
            sceneIndex = target;
            index = target - 1;
            continue;
        }
        sceneIndex = index + 1;
    }
}

void runClosingPart() {
    if (quitRequested) return;
    setCurrentPart(kClosingPart);
    sceneIndex = 13;
    auto* endPart = new EndPart();
    closingLeaves = quitRequested;
    endPart->quit = &closingLeaves;
    endPart->present = presentClosingFrame;
    endPart->consoleKey = consoleKeyPressed;
    const DisplayConfig& display = displayConfig();
    endPart->endsOnItsOwn = display.headless && display.quitAfterMs < 0;
    endPart->load();
    freeBlock(ScreenBuffer8);
    ScreenBuffer8 = static_cast<uint8_t*>(allocBlock(1, 307200));
    std::memset(ScreenBuffer8, 0, 307200);
    endPart->prepare();
    endPart->start();
    consoleInputBegin();
    closingFrameStart = std::chrono::steady_clock::now();
    closingFrameAside = timeAside();
    while (!endPart->finished.load(std::memory_order_relaxed) && !stopping())
        endPart->runEffects();
    consoleInputEnd();
    endPart->release();
    delete endPart;
}

void destroyScenes(ShowCast& cast) {
    for (int index : DestroyOrder)
        destroy(*cast.scenes[index]);
}

void fadeOut() {
    destroyRenderList();
    stopTimer();
    auto* saved = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    for (int i = 0; i < 256; ++i) {
        PaletteEntry e = getPaletteEntry(i);
        saved[3 * i] = e.red;
        saved[3 * i + 1] = e.green;
        saved[3 * i + 2] = e.blue;
    }
    float level = 63.0f;
    const uint32_t t0 = tickCount();
    while (level > 0.0f) {
        fadePalette(level * 4.0f, saved, 0.0f, 0.0f, 0.0f);
        setPalette(PaletteWork);
        if (sceneIndex == 13)
            presentScreenLarge(ScreenBuffer8);
        else
            presentScreen(ScreenBuffer8);
        uint32_t elapsed = tickCount() - t0;
        level = 63.0f - float(elapsed) * 0.001f * 50.0f;
    }
    freeBlock(saved);
    musicStop();
}

int precalcScenes(const std::string& dir) {
    dataSource.open("", dir.c_str(), 0);
    std::memset(WhitePalette, 63, sizeof WhitePalette);
    std::memset(BlackPalette, 0, sizeof BlackPalette);
    // No display is open: the loading bar's progress steps present nothing.
    ShowCast cast = showCast();
    setupScenes(cast);
    destroyScenes(cast);
    dataSource.close();
    std::printf("\n");
    noteOpenConsoleLine(false);
    return 0;
}

std::string findDataDir(const std::string& given, std::string& looked) {
    looked.clear();
    // A directory given is taken as it is: what is missing there is reported as it is read.
    if (!given.empty()) return given;
    const std::vector<std::string> places = {".", installedDataDir()};
    for (const std::string& dir : places) {
        if (dir.empty()) continue;
        if (std::filesystem::exists(inDirectory(dir, "velmora.s3m"))) return dir;
        looked += (looked.empty() ? "" : ", ") + dir;
    }
    return {};
}

std::string sceneListText(const Options& options) {
    std::string looked;
    const std::string dir = findDataDir(options.dataDir, looked);
    ShowTimeline timeline;
    const bool known = !dir.empty() && readTimeline(inDirectory(dir, kTimelineName), timeline);
    return partListText(known ? &timeline : nullptr);
}

// "" when the run may go ahead, else why it is refused (exit status 2).
std::string refusal(const Options& options) {
    if (std::string why = outputOverInput(options); !why.empty()) return why;
    if (options.recordPath.empty()) return "";
    if (options.timedemo) return "--timedemo measures the show and cannot record it";
    if (std::string why = recordingRefusal(options.recordPath); !why.empty()) return why;
    // A file already there is kept unless the user says it may go; a device or a pipe is
    // written in place and is no file to lose.
    std::error_code ec;
    if (!options.overwrite && std::filesystem::is_regular_file(options.recordPath, ec))
        return "--record " + options.recordPath + " is already there; add --overwrite to replace it";
    return "";
}

int runShow(const Options& given) {
    if (!given.precalcDir.empty()) return precalcScenes(given.precalcDir);
    setGentle(given.gentle);
    Options options = given;
    std::string looked;
    options.dataDir = findDataDir(given.dataDir, looked);
    if (options.dataDir.empty()) {
        std::fprintf(stderr,
                     "velmora: the show's data (velmora.dat, velmora.s3m) is not in %s; give "
                     "its directory with --data\n",
                     looked.c_str());
        return 1;
    }
    ShowTimeline timeline;
    if (readTimeline(inDirectory(options.dataDir, kTimelineName), timeline)) useTimeline(&timeline);
    if (options.startPart != 0 && !timeline.loaded) {
        std::fprintf(stderr, "velmora: --scene needs %s beside the module in %s\n", kTimelineName,
                     options.dataDir.empty() ? "." : options.dataDir.c_str());
        return 1;
    }
    const std::string refused = refusal(options);
    if (!refused.empty()) {
        std::fprintf(stderr, "velmora: refused: %s\n", refused.c_str());
        return 2;
    }
    // A recording runs headless unless asked to run live.
    if (!options.recordPath.empty() && !options.window && !options.fullscreen)
        options.headless = true;
    DisplayConfig display;
    display.headless = options.headless;
    display.fps = options.fps;
    display.windowed = options.window;
    display.framesDir = options.framesDir;
    display.frameStep = options.frameStep;
    display.writeFrame = writePng;
    display.quitAfterMs = options.quitAfterMs;
    configureDisplay(display);
    std::vector<ScriptedKey> keys;
    std::string keyError;
    if (!parseKeyScript(options.keyScript, keys, keyError)) {
        std::fprintf(stderr, "velmora: --keys: %s\n", keyError.c_str());
        return 2;
    }
    setKeyScript(keys);

    MusicConfig music;
    music.mute = options.mute;
    music.wavPath = options.wavPath;
    music.latencyMs = options.audioLatencyMs;
    music.record = !options.recordPath.empty();
    configureMusic(music);
    setViewerVolume(options.volume);
    openTimingLog();

    if (!displayAvailable()) {
        std::printf("velmora: no display could be opened; use --headless to run without one\n");
        return 1;
    }

    // Someone watches: the notice comes once, before anything is asked or shown. A headless
    // run (a recording, a timedemo, the tests) shows nothing and says nothing.
    if (!options.headless) {
        std::printf("%s\n", options.gentle ? FlashNoticeGentle : FlashNotice);
        std::fflush(stdout);
    }

    int width = 640, height = 480;
    int answer = options.resolution ? (options.resolution == 640 ? 1 : 0)
                 : options.headless ? 1
                                    : askYesNo(QuestionText, QuestionCaption);
    if (answer == 0) {
        width = 320;
        height = 200;
    }

    const RecordingConfig recording = recordingFor(options, width, height);
    if (!options.recordPath.empty() && recording.width < width) {
        std::fprintf(stderr,
                     "velmora: refused: --record-size %dx%d is smaller than the %dx%d "
                     "picture\n",
                     recording.width, recording.height, width, height);
        return 2;
    }

    ScreenBuffer8 = static_cast<uint8_t*>(allocBlock(1, 64000));
    std::memset(ScreenBuffer8, 0, 64000);
    FrameBuffer32 = static_cast<uint32_t*>(allocBlock(4, size_t(width) * height));
    std::memset(FrameBuffer32, 0, size_t(width) * height * 4);

    startUp(options);
    if (!openOutputs(options, recording)) {
        stopOutputs();
        return 1;
    }
    ShowCast cast = showCast();
    setupScenes(cast);

    if (!openDisplay(width, height, "Velmora")) {
        stopOutputs();
        std::printf("velmora: the display could not be opened; use --headless to run without "
                    "one\n");
        return 1;
    }
    loadScenes(cast);

    startTimer();
    if (options.warmUp) warmScenes(cast);
    const int first = options.startPart;
    if (first != 0) startPart(cast, first); // moves the music, before it plays
    musicPlay(onSync);
    sceneIndex = partSceneIndex(first);

    clockOrigin = tickCount();
    std::memset(FrameBuffer32, 0, size_t(width) * height * 4);
    armQuitAfter();
    // The closing part has no end of its own: without --quit-after a timedemo gives it 10 s.
    if (options.timedemo) startTimedemo(options.quitAfterMs < 0 ? 10000 : 0);
    if (!options.recordPath.empty()) {
        startRecordProgress(showLengthSeconds(options));
        watchSteps(noteRecordStep);
    }

    if (first < kSceneCount) runScenes(cast, first);
    // Left in the closing part goes back to the last scene, and the closing part follows it.
    while (true) {
        runClosingPart();
        if (jumpTarget < 0 || quitRequested) break;
        const int target = std::exchange(jumpTarget, -1);
        startPart(cast, target);
        sceneIndex = partSceneIndex(target);
        if (target < kSceneCount) runScenes(cast, target);
    }
    useTimeline(nullptr);
    fadeOut();
    if (options.timedemo) printTimedemo();
    destroyScenes(cast);

    closeDisplay();
    freeBlock(ScreenBuffer8);
    freeBlock(FrameBuffer32);
    ScreenBuffer8 = nullptr;
    FrameBuffer32 = nullptr;
    closeTimingLog();
    return reportOutputs(options, recording);
}
