// The opening of the show run headless on the data build: GrupName from the program itself,
// and GrupName then Foc through the show's own sequence with the scenes between them passing at
// once and a stand-in for the music's event 153. Both need the data build (build/data); without
// it they skip.
#include "assets/data_source.h"
#include "assets/palette.h"
#include "assets/png_writer.h"
#include "core/clock.h"
#include "platform/display.h"
#include "platform/ticks.h"
#include "show/cast.h"
#include "show/show.h"
#include "show/sync.h"
#include "support/random_guard.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path dataDir() {
    return dataBuildDir();
}

// Distinct colours of a frame written by --frames; 0 when it cannot be read.
size_t coloursInPng(const fs::path& file) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return 0;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        colours.insert(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return colours.size();
}

fs::path frameFile(const fs::path& dir, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", k);
    return dir / name;
}

// GrupName ends itself at clock 1527 at speed 1.38.
const double kGrupNameMs = 1527.0 / (0.06968641 * 1.38);

} // namespace

// 50 presentations a second and one frame written every 25: frame k is presentation 25 k, at
// virtual time 500 k ms. GrupName's frames are colourful until its dissolve to black in its last
// second; the next scene starts on a black palette, so from the plan's change on the frames stay
// black.
TEST(ShowRun, ProgramOpensWithGrupNameAndChangesSceneOnTime) {
    const fs::path data = dataDir();
    if (!fs::exists(data / "velmora.dat") || !fs::exists(data / "velmora.s3m"))
        GTEST_SKIP() << "no data build in " << data << " (velmora.dat and velmora.s3m)";
    Scratch out("showrun");
    const std::string command =
        std::string(VELMORA_BIN) + " --headless --resolution 320 --fps 50 --frame-step 25" +
        " --quit-after 18 --data " + data.string() + " --frames " + (out.path / "frames").string() +
        " > " + (out.path / "log.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<size_t> colours;
    for (int k = 0; fs::exists(frameFile(out.path / "frames", k)); ++k)
        colours.push_back(coloursInPng(frameFile(out.path / "frames", k)));
    ASSERT_GE(colours.size(), 36u);
    // Sixteen loading presentations (Catedral's glow tables add four) and the first step come
    // before GrupName's clock starts. GrupName ends dissolved to black; Catedral's lit
    // interior follows.
    const double changeMs = 17 * 20.0 + kGrupNameMs;
    const int lastColourful = int((changeMs - 1000.0) / 500.0);
    const int atChange = int(changeMs / 500.0);
    for (int k = 2; k <= lastColourful; ++k)
        EXPECT_GE(colours[k], 8u) << "frame " << k;
    EXPECT_EQ(colours[atChange], 1u);
    for (int k = atChange + 1; k < atChange + 4; ++k)
        EXPECT_GE(colours[k], 8u) << "frame " << k;
}

namespace {

// A scene of the show that is not part of this run: it ends at its first frame.
struct PassingScene : Scene {
    void drawFrame() override { finished.store(1, std::memory_order_relaxed); }
};

// What the run saw, recorded at every presentation by the virtual-time listener.
struct RunLog {
    uint32_t scenesStart = 0;
    uint32_t sceneStartMs[kSceneCount] = {};
    int lastScene = -1;
    uint32_t eventMs = 0; // when the stand-in music sends 153 during Foc
    bool sent = false;
    // Foc's screen and palette at a few moments after its start.
    struct Shot {
        uint32_t afterMs;
        bool taken = false;
        std::vector<uint8_t> screen;
        std::vector<uint32_t> palette;
    } shots[4] = {
        {30, false, {}, {}}, {1500, false, {}, {}}, {3700, false, {}, {}}, {8000, false, {}, {}}};
};
RunLog* runLog = nullptr;

void listen(uint32_t now) {
    RunLog& log = *runLog;
    const int scene = sceneIndex.load();
    if (scene != log.lastScene && scene < kSceneCount) {
        log.sceneStartMs[scene] = now;
        log.lastScene = scene;
    }
    if (scene != 4) return;
    const uint32_t inFoc = now - log.sceneStartMs[4];
    for (auto& shot : log.shots)
        if (!shot.taken && inFoc >= shot.afterMs) {
            shot.taken = true;
            shot.screen.assign(ScreenBuffer8, ScreenBuffer8 + 64000);
            shot.palette.assign(DisplayPalette, DisplayPalette + 256);
        }
    if (!log.sent && inFoc >= log.eventMs) {
        log.sent = true;
        onSync(153);
    }
}

} // namespace

TEST(ShowRun, GrupNameThenFocBurnsItsPictureUntilEvent153) {
    const fs::path data = dataDir();
    if (!fs::exists(data / "velmora.dat"))
        GTEST_SKIP() << "no data build in " << data << " (velmora.dat)";
    Scratch out("focrun");
    // The show's generator as the program starts it: Foc's ignition points are its draws.
    RandomStateGuard random;
    seedRandom(230);
    DisplayConfig display;
    display.headless = true;
    display.fps = 50;
    display.framesDir = (out.path / "frames").string();
    display.frameStep = 50;
    display.writeFrame = writePng;
    configureDisplay(display);
    fs::create_directories(display.framesDir);

    ScreenBuffer8 = static_cast<uint8_t*>(std::calloc(64000, 1));
    FrameBuffer32 = static_cast<uint32_t*>(std::calloc(64000, 4));
    dataSource.open((data / "velmora.dat").c_str(), "", 1);
    std::memset(WhitePalette, 63, sizeof WhitePalette);
    std::memset(BlackPalette, 0, sizeof BlackPalette);

    PassingScene passing[kSceneCount];
    ShowCast cast;
    for (int k = 0; k < kSceneCount; ++k)
        cast.scenes[k] = &passing[k];
    cast.scenes[0] = &grupName;
    cast.scenes[4] = &foc;
    setupScenes(cast);
    ASSERT_TRUE(openDisplay(320, 200, "Velmora"));
    loadScenes(cast);

    RunLog log;
    log.eventMs = 12000;
    runLog = &log;
    setVirtualTimeListener(listen);
    quitRequested = 0;
    startTimer();
    clockOrigin = tickCount();
    sceneIndex = 0;
    log.scenesStart = tickCount();
    runScenes(cast);
    stopTimer();
    setVirtualTimeListener(nullptr);
    const std::vector<uint8_t> picture(foc.bitmaps[0]->pixels, foc.bitmaps[0]->pixels + 64000);
    const std::vector<uint8_t> focPalette(foc.palette, foc.palette + 768);
    destroyScenes(cast);
    closeDisplay();
    dataSource.close();
    std::free(ScreenBuffer8);
    std::free(FrameBuffer32);
    ScreenBuffer8 = nullptr;
    FrameBuffer32 = nullptr;

    // GrupName runs for its 1527 clock units, give or take a few presentations of 20 ms.
    const double grupNameMs = double(log.sceneStartMs[1] - log.scenesStart);
    EXPECT_NEAR(grupNameMs, kGrupNameMs, 100.0);
    // Foc ends on the event, at the next presentation.
    EXPECT_NEAR(double(log.sceneStartMs[5] - log.sceneStartMs[4]), 12000.0, 40.0);

    // Just started: the picture on an all-white palette.
    const auto& start = log.shots[0];
    ASSERT_TRUE(start.taken);
    EXPECT_EQ(start.screen, picture);
    for (uint32_t e : start.palette)
        for (int shift : {0, 8, 16})
            ASSERT_GE((e >> shift) & 0xFF, 0xE0u);
    // Holding: the picture with its own palette.
    const auto& hold = log.shots[1];
    ASSERT_TRUE(hold.taken);
    EXPECT_EQ(hold.screen, picture);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(hold.palette[i], ((uint32_t(focPalette[3 * i]) << 16) |
                                    (uint32_t(focPalette[3 * i + 1]) << 8) | focPalette[3 * i + 2])
                                       << 2);
    // Burning: burnt holes of colour 0, flames of colours 1..80, the rest of the picture; the
    // top row is colour 0.
    const auto& fire = log.shots[2];
    ASSERT_TRUE(fire.taken);
    size_t burnt = 0, flames = 0, shown = 0;
    for (int i = 320; i < 64000; ++i) {
        const uint8_t p = fire.screen[i];
        if (p == 0)
            ++burnt;
        else if (p <= 80)
            ++flames;
        else if (p == picture[i])
            ++shown;
    }
    EXPECT_GT(burnt, 100u);
    EXPECT_GT(flames, 100u);
    EXPECT_GT(shown, 32000u);
    for (int i = 0; i < 320; ++i)
        ASSERT_EQ(fire.screen[i], 0);
    // Burnt out: every pixel is colour 0 apart from the last flames.
    const auto& ashes = log.shots[3];
    ASSERT_TRUE(ashes.taken);
    EXPECT_GT(std::count(ashes.screen.begin(), ashes.screen.end(), 0), 63000);

    // One frame a second was written: GrupName's (after its fade-in) and Foc's until its
    // picture has burnt away are never a single colour.
    const int focFirst = int(log.sceneStartMs[4] / 1000) + 1;
    for (int k = 1; k < 16; ++k)
        EXPECT_GE(coloursInPng(frameFile(display.framesDir, k)), 8u) << "frame " << k;
    for (int k = focFirst; k < focFirst + 4; ++k)
        EXPECT_GE(coloursInPng(frameFile(display.framesDir, k)), 8u) << "frame " << k;
    EXPECT_TRUE(fs::exists(frameFile(display.framesDir, int(log.sceneStartMs[5] / 1000) - 1)));
}
