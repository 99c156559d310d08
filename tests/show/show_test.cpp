#include "show/show.h"

#include "core/loading_bar.h"
#include "show/cast.h"

#include "assets/files.h"
#include "assets/palette.h"
#include "core/random.h"
#include "platform/music.h"
#include "platform/sync_module.h"
#include "platform/ticks.h"
#include "show/sync.h"
#include "support/empty_archive.h"
#include "support/headless.h"
#include "support/random_guard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kNames[kSceneCount] = {"GrupName", "Catedral", "Sala",    "Spiral",
                                         "Foc",      "TunnelMo", "Anim1",   "Group",
                                         "Tunnel3D", "Esfera",   "Lletres", "Anim2"};

// A scene that writes what happens to it into a shared log and ends itself after `drawsToEnd`
// frames (or asks the show to quit instead).
struct RecordingScene : Scene {
    RecordingScene(const char* n, std::vector<std::string>& l) : name(n), log(l) {}
    void load() override { log.push_back(std::string("load ") + name); }
    void precalc() override { log.push_back(std::string("precalc ") + name); }
    void release() override { log.push_back(std::string("release ") + name); }
    void start() override {
        log.push_back(std::string("start ") + name);
        randomAtStart = RandomState;
    }
    void drawFrame() override {
        ++draws;
        showRandom(); // each frame draws from the show's generator
        if (draws >= drawsToEnd) {
            if (quitHere)
                quitRequested = 1;
            else
                finished = 1;
        }
    }
    const char* name;
    std::vector<std::string>& log;
    int draws = 0;
    int drawsToEnd = 2;
    bool quitHere = false;
    uint32_t randomAtStart = 0; // the generator's state when start ran
};

struct ShowTest : ::testing::Test {
    RandomStateGuard random; // the scenes draw from the show's generator
    void SetUp() override {
        useEmptyArchive();
        for (int i = 0; i < kSceneCount; ++i) {
            scenes[size_t(i)] = std::make_unique<RecordingScene>(kNames[i], log);
            cast.scenes[size_t(i)] = scenes[size_t(i)].get();
        }
        cast.esferaSourceFrame = &esferaSource;
        cast.lletresSourceFrame = &lletresSource;
        cast.lletresSourcePalette = &lletresPalette;
        loadingBarCounter = 1;
    }
    void TearDown() override {
        sceneIndex = 0;
        loadingBarCounter = 1;
        for (auto& s : scenes) {
            for (uint8_t*& b : s->buffers)
                freeBlock(b), b = nullptr;
            freeBlock(s->palette);
            s->palette = nullptr;
        }
    }
    std::vector<std::string> logOf(const char* verb) const {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind(verb, 0) == 0) out.push_back(line.substr(std::strlen(verb) + 1));
        return out;
    }
    RecordingScene& scene(int index) { return *scenes[size_t(index)]; }

    std::vector<std::string> log;
    std::array<std::unique_ptr<RecordingScene>, kSceneCount> scenes;
    ShowCast cast;
    uint8_t* esferaSource = nullptr;
    uint8_t* lletresSource = nullptr;
    uint8_t* lletresPalette = nullptr;
};

TEST_F(ShowTest, SetupLoadAndDestroyGoInTheirOwnOrders) {
    HeadlessDisplay display(320, 200);
    setupScenes(cast);
    loadScenes(cast);
    destroyScenes(cast);
    EXPECT_EQ(logOf("precalc"), std::vector<std::string>{}); // archive mode
    EXPECT_EQ(logOf("load"), std::vector<std::string>(kNames, kNames + kSceneCount));
    EXPECT_EQ(logOf("release"), (std::vector<std::string>{
                                    "GrupName", "Catedral", "Sala", "Spiral", "Foc", "TunnelMo",
                                    "Group", "Esfera", "Tunnel3D", "Lletres", "Anim2", "Anim1"}));
    EXPECT_EQ(loadingBarCounter, 13);
    // Setup stored each scene's size, time step and palette mode.
    EXPECT_EQ(scene(4).pixelCount, 320 * 200);
    EXPECT_EQ(scene(4).paletteMode, 0);
    EXPECT_EQ(scene(0).paletteMode, 1);
}

TEST_F(ShowTest, DevelopmentModeRunsPrecalcInSetupOrder) {
    HeadlessDisplay display(320, 200);
    dataSource.open("", "/nonexistent-velmora-dev", 0);
    testing::internal::CaptureStdout();
    setupScenes(cast);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logOf("precalc"), (std::vector<std::string>{
                                    "GrupName", "Catedral", "Sala", "Spiral", "Foc", "TunnelMo",
                                    "Anim1", "Anim2", "Group", "Tunnel3D", "Esfera", "Lletres"}));
    EXPECT_NE(out.find("\n\r\xE2\x96\xA0 PreCalculating "), std::string::npos);
    EXPECT_EQ(loadingBarCounter, 13);
    noteOpenConsoleLine(false); // as the program's precalc run ends its line
}

TEST_F(ShowTest, EverySceneRunsInShowOrderWithHandOvers) {
    HeadlessDisplay display(320, 200);
    setupScenes(cast);
    scene(9).buffers[1] = static_cast<uint8_t*>(allocBlock(1, 16));
    scene(9).palette = static_cast<uint8_t*>(allocBlock(1, 768));
    std::memset(scene(9).palette, 0, 768);
    sceneIndex = 0;
    runScenes(cast);
    EXPECT_EQ(logOf("start"), std::vector<std::string>(kNames, kNames + kSceneCount));
    EXPECT_EQ(sceneIndex, 12);
    EXPECT_EQ(esferaSource, scene(8).buffers[0]);
    EXPECT_NE(esferaSource, nullptr);
    EXPECT_EQ(lletresSource, scene(9).buffers[1]);
    EXPECT_EQ(lletresPalette, scene(9).palette);
    destroyScenes(cast);
}

TEST_F(ShowTest, FocAlwaysMakesItsThreeFirstSteps) {
    HeadlessDisplay display(320, 200);
    setupScenes(cast);
    scene(4).finished = 1; // already finished when reached
    runScenes(cast);
    EXPECT_EQ(scene(4).runState, 3);
    EXPECT_EQ(scene(4).draws, 2);
    EXPECT_EQ(scene(5).runState, 3); // and the show went on
    destroyScenes(cast);
}

TEST_F(ShowTest, QuitSkipsEveryLaterSceneButAllTwelveAreDestroyed) {
    HeadlessDisplay display(320, 200);
    setupScenes(cast);
    scene(3).quitHere = true;
    sceneIndex = 0;
    runScenes(cast);
    EXPECT_EQ(logOf("start"), (std::vector<std::string>{"GrupName", "Catedral", "Sala", "Spiral"}));
    EXPECT_EQ(sceneIndex, 4);        // the interrupted scene's loop still hands on the index
    EXPECT_EQ(scene(4).runState, 0); // but not even Foc's three steps run
    runClosingPart();                // skipped as well
    EXPECT_EQ(sceneIndex, 4);
    destroyScenes(cast);
    EXPECT_EQ(logOf("release").size(), 12u);
}

// A show set up anew in the same process starts its first scene from the generator as it finds
// it, whatever an earlier run kept for its jumps (the second run here, seeded otherwise, would
// otherwise replay the first run's state).
TEST_F(ShowTest, ANewSetupStartsFromTheGeneratorNotAnEarlierRunsStates) {
    HeadlessDisplay display(320, 200);
    for (uint32_t seed : {230u, 7u}) {
        seedRandom(seed);
        const uint32_t first = RandomState;
        setupScenes(cast);
        sceneIndex = 0;
        runScenes(cast);
        EXPECT_EQ(scene(0).randomAtStart, first) << "seed " << seed;
        EXPECT_NE(scene(1).randomAtStart, first) << "seed " << seed; // the first scene drew
        destroyScenes(cast);
        for (auto& s : scenes)
            s->draws = 0;
    }
}

// A module whose end events lie in a pattern it never plays: the scenes that wait for the
// music's event end once the song has been heard to its end (15.36 s: 128 rows of 120 ms);
// the scenes that end themselves run as ever. Headless, on virtual time.
TEST_F(ShowTest, ScenesWaitingForTheMusicEndOnceItHasPlayedThrough) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmora-through-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    forge::S3mModule module = syncTestModule({});
    module.patterns.push_back(module.patterns[0]); // pattern 2: in no order
    module.patterns[2].cells[5][0].command = forge::s3mCommand('W');
    module.patterns[2].cells[5][0].info = 153;
    module.patterns[2].cells[9][0].command = forge::s3mCommand('W');
    module.patterns[2].cells[9][0].info = 152;
    const std::vector<uint8_t> bytes = forge::writeS3m(module);
    std::ofstream(dir / "velmora.s3m", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    HeadlessDisplay display(320, 200);
    musicStartup();
    std::string failure;
    ASSERT_TRUE(musicLoad(dir.string(), "velmora.s3m", failure)) << failure;
    EXPECT_EQ(missingEndEvents(musicSyncNumbers()), ""); // the load check cannot tell
    setupScenes(cast);
    for (int k = 0; k < kSceneCount; ++k)
        if (SceneTable[k].end == SceneEnd::Music) scene(k).drawsToEnd = 1 << 30;
    const uint32_t start = tickCount();
    musicPlay(onSync);
    sceneIndex = 0;
    runScenes(cast);
    const uint32_t took = tickCount() - start;
    musicStop();
    // Foc waited for the song's end, and no longer (the scenes before it take a few
    // presentations of 1/60 s each).
    EXPECT_GE(took, 15360u);
    EXPECT_LT(took, 15360u + 500u);
    for (int k : {6, 7, 11})
        EXPECT_EQ(scene(k).draws, 0) << kNames[k]; // ended at once: the song was over
    EXPECT_EQ(scene(5).draws, 2);                  // TunnelMo ended itself
    EXPECT_EQ(sceneIndex, kSceneCount);
    destroyScenes(cast);
    std::filesystem::remove_all(dir);
}

// The first and the last presented frame and their count, kept by a frame writer that writes
// no file.
struct Presented {
    std::vector<uint32_t> first, last;
    int count = 0;
} presented;
bool keepFrame(const std::string&, const uint32_t* pixels, int width, int height) {
    std::vector<uint32_t>& kept = presented.count++ == 0 ? presented.first : presented.last;
    kept.assign(pixels, pixels + size_t(width) * height);
    return true;
}

// The running part decides the path: the closing part (13) presents its 640x480 screen.
class FadeOut : public ::testing::Test {
  protected:
    void TearDown() override {
        configureDisplay(DisplayConfig{}); // no writer left behind for later presentations
        sceneIndex = 0;
        presented = Presented{};
    }
};

// The fade lasts 1.26 s of the tick source and starts at weight 252: a component of 63 becomes
// 63 x 252 / 256 = 62.01, truncated to 62, shown as 248 (0xF8). At 320x200 the closing part's
// 640x480 screen is averaged 2x2: one white pixel of four gives 0xF8 / 4 = 0x3E.
TEST_F(FadeOut, FirstFrameAtWeight252OnEveryPathThenBlackAfterOnePointTwoSixSeconds) {
    const struct {
        int width, height, part;
        size_t lit;     // the frame pixel showing screen pixel 0 (closing part: row 40's)
        uint32_t shown; // its colour in the first frame
    } cases[] = {
        {320, 200, 0, 0, 0x00F8F8F8},
        {640, 480, 0, 40 * 640 + 1, 0x00F8F8F8},
        {640, 480, 13, 40 * 640, 0x00F8F8F8},
        {320, 200, 13, 0, 0x003E3E3E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " part " + std::to_string(c.part));
        DisplayConfig config;
        config.framesDir = "kept in memory";
        config.writeFrame = keepFrame;
        HeadlessDisplay display(c.width, c.height, config);
        presented = Presented{};
        sceneIndex = c.part;
        std::vector<uint8_t> palette(768, 0);
        for (int k = 15; k < 18; ++k)
            palette[size_t(k)] = 63; // colour 5 white, the rest black
        setPalette(palette.data());
        display.screen[0] = 5;
        display.screen[40 * 640] = 5;
        const uint32_t t0 = tickCount();
        fadeOut();
        // Frames every 16.67 ms while fewer than 1260 ms have passed: 76 frames.
        EXPECT_EQ(tickCount() - t0, 1266u);
        ASSERT_EQ(presented.count, 76);
        EXPECT_EQ(presented.first[c.lit], c.shown);
        EXPECT_EQ(presented.first[c.lit + 2], 0u);
        EXPECT_EQ(presented.last[c.lit], 0u);
        EXPECT_EQ(DisplayPalette[5], 0u);
    }
}

TEST(SceneTable, SpeedsAreTheNearestFloats) {
    const double intended[kSceneCount] = {1.38, 0.385, 0.45,  2.2,  1.0, 0.68,
                                          1.9,  1.0,   0.625, 0.25, 1.0, 1.0};
    for (int i = 0; i < kSceneCount; ++i)
        EXPECT_EQ(SceneTable[i].speed, float(intended[i])) << kNames[i];
}

} // namespace
