// Regression frames: the whole show runs headless at 25 presentations a second of virtual time
// at 320x200, and the frame presented at chosen moments of each part must hash to the value kept
// in regression_frames.txt beside this file. A change of those frames is a regression unless it
// was meant; then scripts/regression-frames.sh records the new values and lists what changed.
//
// The hash is 64-bit FNV-1a over the presented 32-bit frame (320x200 pixels 0x00RRGGBB, each
// pixel's four bytes from the lowest), so palette and screen both count.
#include "assets/palette.h"
#include "core/scene.h"
#include "platform/display.h"
#include "show/player.h"
#include "show/show.h"
#include "support/frame_hash.h"

#include <gtest/gtest.h>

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

constexpr int kFps = 25;
const fs::path kTable = fs::path(VELMORA_SOURCE_DIR) / "tests/show/regression_frames.txt";

fs::path dataDir() {
    if (const char* dir = std::getenv("VELMORA_DATA_DIR")) return dir;
    return fs::path(VELMORA_BUILD_DIR) / "data";
}

// A part's name in the table: the scene's name, or "EndPart".
std::string partName(int part) {
    return part == kClosingPart ? "EndPart" : SceneTable[part].name;
}

struct Moment {
    std::string part;
    int ms = 0;         // from the part's first step
    std::string expect; // 16 hex digits; "-" while unknown
    std::string seen;   // what this run presented; empty when the moment never came
};

std::vector<Moment> readTable(std::vector<std::string>& header) {
    std::vector<Moment> moments;
    std::ifstream in(kTable);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            if (moments.empty()) header.push_back(line);
            continue;
        }
        std::istringstream fields(line);
        Moment m;
        fields >> m.part >> m.ms >> m.expect;
        if (m.expect.empty()) m.expect.push_back('-'); // "-": not recorded yet
        moments.push_back(m);
    }
    return moments;
}

// The run's state, seen by the step watcher.
struct Watch {
    std::vector<Moment>* moments = nullptr;
    int part = -1;
    int stepInPart = 0;
    size_t left = 0;
    int firstPart = -1;
} watch;

void watchStep(int part, double) {
    if (watch.firstPart < 0) watch.firstPart = part;
    if (part != watch.part) {
        watch.part = part;
        watch.stepInPart = 0;
    }
    const std::string name = partName(part);
    for (Moment& m : *watch.moments)
        if (m.seen.empty() && m.part == name && m.ms * kFps / 1000 == watch.stepInPart) {
            m.seen = frameHash();
            --watch.left;
        }
    ++watch.stepInPart;
    // Everything seen: end the show as Escape would.
    if (watch.left == 0) quitRequested = 1;
}

// Runs the show with the watcher and writes the hash seen at each moment (or "-") to `results`,
// one line per moment in table order, then the first part presented. Runs in a child process
// started afresh (see below). `startPart` is --scene's part.
void runAndWrite(std::vector<Moment>& moments, const fs::path& results, int startPart = 0,
                 bool warmUp = false) {
    watch = Watch{&moments, -1, 0, moments.size(), -1};
    watchSteps(watchStep);
    Options options;
    options.headless = true;
    options.fps = kFps;
    options.resolution = 320;
    options.mute = true;
    options.dataDir = dataDir().string();
    options.quitAfterMs = 600000; // a bound should a moment never come
    options.startPart = startPart;
    options.warmUp = warmUp;
    const int status = runShow(options);
    std::ofstream out(results);
    for (const Moment& m : moments)
        out << (m.seen.empty() ? "-" : m.seen) << "\n";
    out << watch.firstPart << "\n";
    out.close();
    std::fflush(nullptr);
    std::_Exit(status == 0 && out ? 0 : 1);
}

// The show must start from the state a fresh program has: scene objects keep state between runs
// and other tests of this binary run scenes. So the run happens in a death-test child, which the
// "threadsafe" style starts as a new process of this binary.
class RegressionFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        savedStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, savedStyle); }
    std::string savedStyle;
};

// Runs the show (from `startPart`) in a child and reads what it saw into `moments`; returns the
// first part it presented.
int runInChild(std::vector<Moment>& moments, int startPart = 0, bool warmUp = false) {
    // Not named by the process id: the child has its own.
    const fs::path results = fs::path(VELMORA_BUILD_DIR) / "regression_frames_seen.txt";
    fs::remove(results);
    EXPECT_EXIT(runAndWrite(moments, results, startPart, warmUp), ::testing::ExitedWithCode(0),
                "");
    std::ifstream in(results);
    for (Moment& m : moments) {
        in >> m.seen;
        if (m.seen == "-") m.seen.clear();
    }
    int firstPart = -1;
    in >> firstPart;
    in.close();
    fs::remove(results);
    return firstPart;
}

} // namespace

TEST_F(RegressionFrames, PresentedFramesMatchTheTable) {
    const fs::path data = dataDir();
    if (!fs::exists(data / "velmora.dat") || !fs::exists(data / "velmora.s3m"))
        GTEST_SKIP() << "no data build in " << data;
    std::vector<std::string> header;
    std::vector<Moment> moments = readTable(header);
    ASSERT_FALSE(moments.empty()) << "no moments in " << kTable;

    runInChild(moments);

    const bool record = std::getenv("VELMORA_RECORD_FRAMES") != nullptr;
    if (record) {
        std::ofstream out(kTable);
        for (const std::string& line : header)
            out << line << "\n";
        for (const Moment& m : moments) {
            char line[80];
            std::snprintf(line, sizeof line, "%-9s %6d  %s\n", m.part.c_str(), m.ms,
                          m.seen.empty() ? "-" : m.seen.c_str());
            out << line;
            if (m.seen != m.expect)
                std::printf("changed: %s at %d ms: %s -> %s\n", m.part.c_str(), m.ms,
                            m.expect.c_str(), m.seen.empty() ? "never presented" : m.seen.c_str());
        }
        return;
    }
    for (const Moment& m : moments) {
        EXPECT_FALSE(m.seen.empty()) << m.part << " at " << m.ms << " ms was never presented";
        EXPECT_EQ(m.seen, m.expect) << m.part << " at " << m.ms << " ms; if the change is meant, "
                                    << "record it with scripts/regression-frames.sh";
    }
}

// Warmed up as the page does it (each scene run unseen for a moment before the show, then
// started afresh), the show presents the frames of a run without it.
TEST_F(RegressionFrames, AWarmedUpShowPresentsTheSameFrames) {
    const fs::path data = dataDir();
    if (!fs::exists(data / "velmora.dat") || !fs::exists(data / "velmora-timeline.txt"))
        GTEST_SKIP() << "no data build in " << data;
    std::vector<std::string> header;
    std::vector<Moment> moments = readTable(header);
    EXPECT_EQ(runInChild(moments, 0, true), 0);
    for (const Moment& m : moments)
        EXPECT_EQ(m.seen, m.expect) << m.part << " at " << m.ms << " ms, warmed up";
}

// Started at a scene (--scene by name in any case, or by number), the show presents the frames
// a full run presents at the same moments of that scene: the music starts at the scene's place,
// so clocks and sync events come as they would. TunnelMo follows the music's end of Foc, Group
// that of Anim1; Esfera also starts from the last picture of Tunnel3D, and Lletres from
// Esfera's picture and palette, which a rehearsal of the scene before gives them. A scene that
// draws the show's random generator every frame (Catedral's flicker, Lletres' glyphs from phase
// 2 on) differs in those draws: in a full run the generator's state comes from every scene
// before. The closing part is only checked to come first: its random order is seeded from the
// virtual clock, which a shorter run has elsewhere.
TEST_F(RegressionFrames, StartingAtASceneGivesTheFullRunsFrames) {
    const fs::path data = dataDir();
    if (!fs::exists(data / "velmora.dat") || !fs::exists(data / "velmora-timeline.txt"))
        GTEST_SKIP() << "no data build in " << data;
    std::vector<std::string> header;
    const std::vector<Moment> table = readTable(header);
    const struct {
        const char* given; // as --scene takes it
        const char* part;  // as the table names it
        bool sameFrames;
        int untilMs; // moments from this one on are not compared
    } cases[] = {{"catedral", "Catedral", false, 0},
                 {"TunnelMo", "TunnelMo", true, 1 << 30},
                 {"group", "Group", true, 1 << 30}, // the page's Right from Anim1 lands here
                 {"9", "Esfera", true, 1 << 30},
                 {"lletres", "Lletres", true, 3000}, // the dissolve, before the first word
                 {"closing", "EndPart", false, 0}};
    for (const auto& c : cases) {
        std::vector<Moment> moments;
        for (const Moment& m : table)
            if (m.part == c.part) moments.push_back(m);
        ASSERT_FALSE(moments.empty()) << "the table has no moment of " << c.part;
        if (!c.sameFrames) moments.resize(1);
        const int part = partByName(c.given);
        EXPECT_EQ(runInChild(moments, part), part) << c.given;
        for (const Moment& m : moments) {
            EXPECT_FALSE(m.seen.empty()) << c.part << " at " << m.ms << " ms never came";
            if (c.sameFrames && m.ms < c.untilMs) {
                EXPECT_EQ(m.seen, m.expect) << "started at " << c.given << ", the frame at "
                                            << m.ms << " ms differs from the full run's";
            }
        }
    }
}
