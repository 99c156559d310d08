// The viewer's jumps, played by scripted keys on the data build, headless at 10 presentations a
// second: every part can be left and entered again any number of times, the hand-overs
// included, and the show ends with status 0. A part entered again presents the frames it
// presented the first time at the same moment within it.
//
// Each run happens in a child process (a death-test child of the "threadsafe" style, a new
// process of this binary), as the scenes are globals that keep what a run leaves in them.
#include "core/scene.h"
#include "platform/display.h"
#include "show/cast.h"
#include "show/key_script.h"
#include "show/player.h"
#include "show/show.h"
#include "support/frame_hash.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 10;
constexpr int kWatchedStep = 25; // 2.5 s into each visit

// What a run presented: each part it entered, in order (a rehearsal presents nothing and is
// not a visit), and the frame of each visit's watched step ("-" when the visit was shorter).
struct Tour {
    std::vector<int> parts;
    std::vector<std::string> frames;
    int stepInVisit = 0;
};
Tour tour;

void watchStep(int part, double) {
    // A scene's first step leaves it in run state 1: it started again, even as the same part.
    const bool startedAgain = part < kSceneCount && showCast().scenes[size_t(part)]->runState == 1;
    if (tour.parts.empty() || part != tour.parts.back() || startedAgain) {
        tour.parts.push_back(part);
        tour.frames.push_back("-");
        tour.stepInVisit = 0;
    }
    if (tour.stepInVisit == kWatchedStep) tour.frames.back() = frameHash();
    ++tour.stepInVisit;
}

void runAndWrite(int startPart, const std::string& keys, double quitAfter,
                 const fs::path& results) {
    tour = Tour{};
    watchSteps(watchStep);
    Options options;
    options.headless = true;
    options.fps = kFps;
    options.resolution = 320;
    options.mute = true;
    options.dataDir = dataBuildDir().string();
    options.quitAfterMs = int64_t(quitAfter * 1000);
    options.startPart = startPart;
    options.keyScript = keys;
    const int status = runShow(options);
    std::ofstream out(results);
    out << status << "\n";
    for (size_t k = 0; k < tour.parts.size(); ++k)
        out << tour.parts[k] << " " << tour.frames[k] << "\n";
    out.close();
    std::fflush(nullptr);
    std::_Exit(out ? 0 : 1);
}

struct Outcome {
    int status = -1;
    std::vector<int> parts;
    std::vector<std::string> frames;
};

Outcome runTour(int startPart, const std::string& keys, double quitAfter) {
    const std::string saved = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Not named by the process id: the child has its own. Named by the test: ctest runs
    // several at once.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path results = fs::path(VELMORA_BUILD_DIR) / ("navigation_" + name + ".txt");
    fs::remove(results);
    EXPECT_EXIT(runAndWrite(startPart, keys, quitAfter, results), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, saved);
    Outcome outcome;
    std::ifstream in(results);
    in >> outcome.status;
    int part = 0;
    std::string frame;
    while (in >> part >> frame) {
        outcome.parts.push_back(part);
        outcome.frames.push_back(frame);
    }
    in.close();
    fs::remove(results);
    return outcome;
}

bool haveData() {
    const fs::path data = dataBuildDir();
    return fs::exists(data / "velmora.dat") && fs::exists(data / "velmora-timeline.txt");
}

std::string partList(const std::vector<int>& parts) {
    std::string text;
    for (int p : parts)
        text += std::string(text.empty() ? "" : " ") + partName(p);
    return text;
}

// Right and Left from a part, as the viewer's keys move: the closing part is the last.
int moved(int part, int by) {
    return std::clamp(part + by, 0, kClosingPart);
}

} // namespace

// From every scene: Right, Left, Left again and Right, with Tab and F1 pressed at the first
// frame and at a jump. The scene is entered three times; the three visits present the same
// frame 2.5 s in (a scene entered again draws the random numbers it drew the first time).
class EveryScene : public ::testing::TestWithParam<int> {};

TEST_P(EveryScene, IsLeftAndEnteredAgainWithItsFramesUnchanged) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataBuildDir();
    const int scene = GetParam();
    const Outcome run = runTour(scene, "0:Tab 0:F1 3:Right 4:Left 4:Tab 8:Left 9:Right", 13.0);
    EXPECT_EQ(run.status, 0);
    const int right = moved(scene, 1), left = moved(scene, -1);
    const std::vector<int> expected = {scene, right, scene, left, moved(left, 1)};
    EXPECT_EQ(partList(run.parts), partList(expected));
    if (run.frames.size() != expected.size()) return;
    EXPECT_NE(run.frames[0], "-");
    EXPECT_EQ(run.frames[2], run.frames[0]) << "entered again, " << partName(scene);
    if (expected[4] == scene) {
        EXPECT_EQ(run.frames[4], run.frames[0]) << "entered a third time, " << partName(scene);
    }
}

INSTANTIATE_TEST_SUITE_P(Navigation, EveryScene, ::testing::Range(0, kSceneCount),
                         [](const auto& test) { return std::string(partName(test.param)); });

// The other moves a viewer makes: twice the same way, Space held across a jump into a
// hand-over, and the closing part left both ways.
TEST(Navigation, OtherMovesEndWithStatusZeroInTheExpectedParts) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataBuildDir();
    const struct {
        int start;
        const char* keys;
        double quitAfter;
        std::vector<int> parts;
    } cases[] = {
        {sceneNumber("Lletres"), "2:Left 3:Left", 5.0, {10, 9, 8}},
        {sceneNumber("Group"), "2:Right 3:Right", 5.0, {7, 8, 9}},
        {sceneNumber("Tunnel3D"), "2:Right 2:Space 3:Space", 5.0, {8, 9}},
        {sceneNumber("Esfera"), "1:Right 1.5:Space 2.5:Space 3:Left", 5.0, {9, 10, 9}},
        {sceneNumber("Anim2"), "1:Space 1:Right 2:Space 3:Left", 5.0, {11, 12, 11}},
        {kClosingPart, "1:Left 1:F1", 3.0, {12, 11}},
        {kClosingPart, "1:Right 2:Tab", 3.0, {12}},
        {sceneNumber("GrupName"), "1:Space 2:Escape", 60.0, {0}},
    };
    for (const auto& c : cases) {
        const Outcome run = runTour(c.start, c.keys, c.quitAfter);
        EXPECT_EQ(run.status, 0) << partName(c.start) << " with " << c.keys;
        EXPECT_EQ(partList(run.parts), partList(c.parts))
            << partName(c.start) << " with " << c.keys;
    }
}

// Entered by a jump, a scene presents what --scene presents at the same moment within it: a
// plain jump (Foc to TunnelMo, on the music's end of Foc) and one into a hand-over (Tunnel3D to
// Esfera, which runs Tunnel3D unseen first for its last picture).
TEST(Navigation, AJumpGivesTheFramesOfAStartAtThatScene) {
    if (!haveData()) GTEST_SKIP() << "no data build in " << dataBuildDir();
    // Every run first: a death-test child runs this body up to its own run, which an
    // assertion failing on the results of another run must not stop.
    std::vector<Outcome> jumped, started;
    for (const char* name : {"TunnelMo", "Esfera"}) {
        const int part = partByName(name);
        jumped.push_back(runTour(part - 1, "2:Right", 5.0));
        started.push_back(runTour(part, "", 3.0));
    }
    for (size_t k = 0; k < jumped.size(); ++k) {
        const std::string name = k == 0 ? "TunnelMo" : "Esfera";
        ASSERT_EQ(jumped[k].parts.size(), 2u) << name;
        ASSERT_EQ(started[k].parts.size(), 1u) << name;
        EXPECT_NE(started[k].frames[0], "-") << name;
        EXPECT_EQ(jumped[k].frames[1], started[k].frames[0]) << name;
    }
}

// A bad script is refused as a bad command line, with the entry it could not take.
TEST(KeyScript, RefusesABadEntryNamingIt) {
    const struct {
        const char* script;
        const char* named; // the line must name this
    } cases[] = {
        {"3:Right 4:Jump", "\"4:Jump\""},
        {"3:Right x:Left", "\"x:Left\""},
        {"3:Right -1:Left", "\"-1:Left\""},
        {"3:Right nan:Left", "\"nan:Left\""},
        {"5:Right 4:Left", "\"4:Left\""},
        {"3Right", "\"3Right\""},
        {"3:", "\"3:\""},
    };
    for (const auto& c : cases) {
        std::vector<ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(parseKeyScript(c.script, keys, error)) << c.script;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.script << ": " << error;
    }
}

TEST(KeyScript, ReadsTimesKeysAndCommentsInOrder) {
    std::vector<ScriptedKey> keys;
    std::string error;
    ASSERT_TRUE(parseKeyScript("0.25:right 3:Left # a comment 9:Tab\n 3:SPACE\t10:F1 11:Escape",
                               keys, error))
        << error;
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].atMs, 250);
    EXPECT_EQ(keys[0].keys.jump, 1);
    EXPECT_EQ(keys[1].keys.jump, -1);
    EXPECT_EQ(keys[2].atMs, 3000); // equal times keep their order
    EXPECT_EQ(keys[2].keys.pause, 1);
    EXPECT_EQ(keys[3].keys.help, 1);
    EXPECT_TRUE(keys[4].escape);
}
