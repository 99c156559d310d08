// The flash check against the guidelines' boundaries, on small synthetic sequences: a picture
// of 16x12 pixels is one pixel per cell of the default grid.
#include "flashcheck/flash_check.h"
#include "flashcheck/frame_source.h"

#include "assets/png_writer.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

constexpr int kW = 16, kH = 12, kFps = 60;

// The sRGB transfer, in double precision, written out here from IEC 61966-2-1.
double linearOf(int code) {
    const double c = code / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double greyLuminance(int code) {
    return linearOf(code); // the three weights sum to one
}
// The grey whose relative luminance is nearest `target`.
int greyFor(double target) {
    int best = 0;
    for (int c = 1; c < 256; ++c)
        if (std::fabs(greyLuminance(c) - target) < std::fabs(greyLuminance(best) - target))
            best = c;
    return best;
}
uint32_t grey(int code) {
    return uint32_t(code) * 0x010101u;
}

// A sequence: frame k's colour for cell (x, y), for `seconds` seconds at 60 frames a second.
using Picture = std::function<uint32_t(int frame, int x, int y)>;

flashcheck::FlashCheck runCheck(const Picture& picture, double seconds,
                                flashcheck::CheckSettings settings = {}) {
    flashcheck::FlashCheck check(settings);
    std::vector<uint32_t> frame(kW * kH);
    std::string error;
    for (int k = 0; k < int(seconds * kFps); ++k) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                frame[size_t(y * kW + x)] = picture(k, x, y);
        EXPECT_TRUE(check.addFrame(frame.data(), kW, kH, double(k) / kFps, error)) << error;
    }
    return check;
}

// Two colours, changing over every `period` frames (each change is a transition when the
// pair makes one).
Picture alternate(uint32_t a, uint32_t b, int period) {
    return [=](int k, int, int) { return (k / period) % 2 ? b : a; };
}

} // namespace

TEST(FlashCheck, BoundariesOfTheGeneralAndRedThresholds) {
    const int black = 0, dark = greyFor(0.15), mid = greyFor(0.30);
    // Levels around the 10% swing and the 0.8 bound, found from the luminance formula.
    const int nine = greyFor(greyLuminance(mid) + 0.090);  // a swing of about 0.09
    const int ten = greyFor(greyLuminance(mid) + 0.101);   // just over 0.1
    const int light = greyFor(0.83), lighter = greyFor(0.99), underLimit = greyFor(0.78);
    ASSERT_LT(greyLuminance(nine) - greyLuminance(mid), 0.0995);
    ASSERT_GE(greyLuminance(ten) - greyLuminance(mid), 0.1);
    ASSERT_GE(greyLuminance(light), 0.8);
    ASSERT_LT(greyLuminance(underLimit), 0.8);
    // Pure red against the grey of its own luminance: no general swing, a red one.
    const int redGrey = greyFor(0.2126);
    // Orange (R/(R+G+B) below 0.8 in linear light) is not saturated red.
    const uint32_t orange = 0xFFA000;
    const int orangeGrey = greyFor(0.2126 + 0.7152 * linearOf(0xA0));
    ASSERT_LT(1.0 / (1.0 + linearOf(0xA0)), 0.8);

    const struct {
        const char* what;
        Picture picture;
        int generalFails, redFails; // failing seconds out of 3
    } cases[] = {
        // A transition every 10 frames: six in every second, three flashes.
        {"three flashes a second pass", alternate(grey(black), grey(255), 10), 0, 0},
        // Every 9 frames: the first second holds six (frames 9 to 54), every second after it
        // has one that ends holding seven (three and a half flashes), which fails.
        {"seven transitions a second fail", alternate(grey(black), grey(255), 9), 2, 0},
        // Every 7 frames: four flashes.
        {"four flashes a second fail", alternate(grey(black), grey(255), 7), 3, 0},
        {"a swing of 9% is no transition", alternate(grey(mid), grey(nine), 2), 0, 0},
        {"a swing of 10% is one", alternate(grey(mid), grey(ten), 2), 3, 0},
        {"dark to dark counts", alternate(grey(black), grey(dark), 2), 3, 0},
        {"light to light above 0.8 does not", alternate(grey(light), grey(lighter), 2), 0, 0},
        {"the darker state just under 0.8 counts", alternate(grey(underLimit), grey(lighter), 2),
         3, 0},
        {"saturated red against its grey fails the red rule only",
         alternate(0xFF0000, grey(redGrey), 3), 0, 3},
        {"orange is not saturated red", alternate(orange, grey(orangeGrey), 3), 0, 0},
        // A little noise on a strobe does not split its swings.
        {"noise within a run",
         [&](int k, int, int) { return grey((k / 10) % 2 ? 255 - (k % 2) * 20 : (k % 2) * 20); },
         0, 0},
    };
    for (const auto& c : cases) {
        const flashcheck::FlashCheck check = runCheck(c.picture, 3.0);
        EXPECT_EQ(check.failingSeconds(false), c.generalFails) << c.what;
        EXPECT_EQ(check.failingSeconds(true), c.redFails) << c.what;
    }
}

// The area: a quarter of the picture fails; a smaller patch fails when it fills a quarter of
// a 10-degree field, which depends on the viewing distance.
TEST(FlashCheck, AQuarterOfThePictureOrOfA10DegreeField) {
    const auto patch = [](int cellsWide, int cellsHigh) -> Picture {
        return [=](int k, int x, int y) {
            return x < cellsWide && y < cellsHigh && (k / 3) % 2 ? 0xFFFFFFu : 0u;
        };
    };
    flashcheck::CheckSettings far;
    far.distance = 20.0; // the field is larger than the picture: only the picture counts
    const struct {
        const char* what;
        Picture picture;
        flashcheck::CheckSettings settings;
        int fails;
    } cases[] = {
        {"a quarter of the picture (48 of 192 cells)", patch(8, 6), far, 3},
        {"less than a quarter (47 cells)",
         [](int k, int x, int y) {
             return (y * kW + x) < 47 && (k / 3) % 2 ? 0xFFFFFFu : 0u;
         },
         far, 0},
        // At 3 picture heights a 10-degree field is 6x6 cells: 3x3 is a quarter of it.
        {"a quarter of a field at 3 picture heights", patch(3, 3), {}, 3},
        {"less than a quarter of a field", patch(4, 2), {}, 0},
    };
    for (const auto& c : cases) {
        const flashcheck::FlashCheck check = runCheck(c.picture, 3.0, c.settings);
        EXPECT_EQ(check.failingSeconds(), c.fails) << c.what;
    }
    flashcheck::FlashCheck near = runCheck(patch(3, 3), 1.0);
    EXPECT_EQ(near.fieldColumns(), 6);
    EXPECT_EQ(near.fieldRows(), 6);
}

// The summary names the failing seconds and the worst moment.
TEST(FlashCheck, ReportsTheFailingSecondsAndTheWorstMoment) {
    // Calm for two seconds, then a whole-picture strobe in the third.
    const flashcheck::FlashCheck check =
        runCheck([](int k, int, int) { return k >= 120 && (k / 2) % 2 ? 0xFFFFFFu : 0u; }, 3.0);
    ASSERT_EQ(check.seconds().size(), 3u);
    EXPECT_FALSE(check.seconds()[1].fails());
    EXPECT_TRUE(check.seconds()[2].general.fails);
    EXPECT_FLOAT_EQ(check.seconds()[2].general.pictureShare, 1.0f);
    // The seventh transition of the strobe (frames 122, 124, ... 134) is the first frame that
    // fails; the worst is later, where the most transitions fill the second.
    EXPECT_GE(check.worst().seconds, 134.0 / 60.0);
    EXPECT_FLOAT_EQ(check.worst().pictureShare, 1.0f);
    EXPECT_GE(check.worst().transitions, 28);
    const std::string summary = flashcheck::summaryLine(check);
    EXPECT_NE(summary.find("1 of 3 seconds fail (general 1, red 0)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("worst at 0:02."), std::string::npos) << summary;
    EXPECT_NE(flashcheck::secondLine(check.seconds()[2]).find("general FAILS (100% of the picture"),
              std::string::npos);
}

namespace {

struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(VELMORA_FLASHCHECK_BIN) + " " + arguments + " 2>&1";
    ToolRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Input the check cannot use ends with one clear line and status 1 (2 for the command line),
// never a crash.
TEST(FlashCheckTool, BadInputEndsWithAClearLine) {
    Scratch scratch("flashcheck");
    const std::filesystem::path empty = scratch.path / "empty", mixed = scratch.path / "mixed",
                                broken = scratch.path / "broken";
    for (const auto& dir : {empty, mixed, broken})
        std::filesystem::create_directories(dir);
    // Two frames of different sizes, written by the show's own PNG writer.
    const std::vector<uint32_t> pixels(64 * 48, 0x808080);
    ASSERT_TRUE(writePng((mixed / "frame000000.png").string(), pixels.data(), 64, 48));
    ASSERT_TRUE(writePng((mixed / "frame000001.png").string(), pixels.data(), 48, 64));
    writeBytes(broken / "frame000000.png", "not a picture at all");
    writeBytes(scratch.path / "clip.mp4", std::string(3000, 'x'));
    writeBytes(scratch.path / "empty.mp4", "");
    writeBytes(scratch.path / "short.rgb", std::string(16 * 12 * 3 + 5, '\0'));
    const std::string dir = scratch.path.string();
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"--frames " + empty.string(), 1, "no frames (no PNG file in it)"},
        {"--frames " + dir + "/missing", 1, "not a folder"},
        {"--frames " + mixed.string(), 1, "all frames must have one size"},
        {"--frames " + broken.string(), 1, "frame000000.png: not a PNG picture"},
        {dir + "/clip.mp4", 1, "clip.mp4: cannot read it as a video"},
        {dir + "/empty.mp4", 1, "empty.mp4: cannot read it as a video"},
        {"--raw 16x12 < " + dir + "/short.rgb", 1, "the input ends inside frame 2"},
        {"--raw 16x12 < /dev/null", 1, "standard input: no frames"},
        {"", 2, "no input"},
        {"--raw 16 < /dev/null", 2, "bad value for --raw"},
        {"--grid 0x3 a.mp4", 2, "bad value for --grid"},
        {"--frames a b.mp4", 2, "one input at a time"},
        {"--bogus", 2, "unknown option"},
    };
    for (const auto& c : cases) {
        const ToolRun r = runTool(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

// Raw frames on standard input: a whole-picture strobe fails, with its summary, status 3.
TEST(FlashCheckTool, ReadsRawFramesAndReportsTheSummary) {
    Scratch scratch("flashcheck-raw");
    std::string bytes;
    for (int k = 0; k < 120; ++k)
        bytes += std::string(16 * 12 * 3, char(k % 2 ? 0xFF : 0x00));
    writeBytes(scratch.path / "strobe.rgb", bytes);
    const ToolRun r = runTool("--raw 16x12 < " + (scratch.path / "strobe.rgb").string());
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("2 of 2 seconds fail (general 2, red 0)"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("0:00  general FAILS (100% of the picture"), std::string::npos)
        << r.output;
}
