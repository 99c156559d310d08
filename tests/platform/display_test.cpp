#include "platform/display.h"

#include "assets/palette.h"
#include "core/show.h"
#include "platform/ticks.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void setTwoColours() {
    setPaletteEntry(1, 63, 0, 10);
    setPaletteEntry(2, 63, 63, 63);
}

TEST(PresentScreen, DoublesIntoRows40To439At640) {
    HeadlessDisplay display(640, 480);
    setTwoColours();
    std::fill(display.frame.begin(), display.frame.end(), 0x00ABCDEF);
    display.screen[0] = 1;               // (0, 0)
    display.screen[199 * 320 + 319] = 2; // (319, 199)
    presentScreen(ScreenBuffer8);
    const uint32_t red = DisplayPalette[1], white = DisplayPalette[2];
    EXPECT_EQ(red, 0x00FC0028u);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(display.frame[(40 + dy) * 640 + dx], red);
            EXPECT_EQ(display.frame[(438 + dy) * 640 + 638 + dx], white);
        }
    EXPECT_EQ(display.frame[40 * 640 + 2], DisplayPalette[0]);
    // Rows outside the picture keep what was there.
    EXPECT_EQ(display.frame[39 * 640 + 5], 0x00ABCDEFu);
    EXPECT_EQ(display.frame[440 * 640 + 5], 0x00ABCDEFu);
}

TEST(PresentScreen, CopiesPixelForPixelAt320) {
    HeadlessDisplay display(320, 200);
    setTwoColours();
    display.screen[12345] = 1;
    display.screen[63999] = 2;
    presentScreen(ScreenBuffer8);
    EXPECT_EQ(display.frame[12345], DisplayPalette[1]);
    EXPECT_EQ(display.frame[63999], DisplayPalette[2]);
    EXPECT_EQ(display.frame[0], DisplayPalette[0]);
}

TEST(PresentScreenLarge, AveragesFourPixelsAt320) {
    HeadlessDisplay display(320, 200);
    setPaletteEntry(0, 0, 0, 0);
    setPaletteEntry(2, 63, 63, 63);
    // Rows 40 and 41: black at even columns, white at odd ones.
    for (int row : {40, 41})
        for (int x = 0; x < 640; ++x)
            display.screen[row * 640 + x] = (x & 1) ? 2 : 0;
    display.screen[0] = 2; // row 0 of the large screen is never shown
    presentScreenLarge(ScreenBuffer8);
    for (int x = 0; x < 320; ++x)
        ASSERT_EQ(display.frame[x], 0x007E7E7Eu) << x;
    EXPECT_EQ(display.frame[320], 0u);
}

TEST(PresentScreenLarge, CopiesPixelForPixelAt640) {
    HeadlessDisplay display(640, 480);
    setTwoColours();
    display.screen[307199] = 1;
    presentScreenLarge(ScreenBuffer8);
    EXPECT_EQ(display.frame[307199], DisplayPalette[1]);
}

TEST(LoadingBar, TwelveStepsEndAtTheLastColumn) {
    struct Case {
        int width, height, lastColumn;
    } cases[] = {{640, 480, 455}, {320, 200, 215}};
    for (const Case& c : cases) {
        HeadlessDisplay display(c.width, c.height);
        loadingBarCounter = 1;
        for (int i = 0; i < 12; ++i)
            progressStep();
        for (int y = 0; y < c.height; ++y) {
            bool barRow = y >= c.height - 20 && y <= c.height - 11;
            const uint32_t* row = &display.frame[size_t(y) * c.width];
            EXPECT_EQ(row[9], 0u);
            EXPECT_EQ(row[10], barRow ? 0xFFFFFFu : 0u) << "row " << y;
            EXPECT_EQ(row[c.lastColumn], barRow ? 0xFFFFFFu : 0u) << "row " << y;
            EXPECT_EQ(row[c.lastColumn + 1], 0u) << "row " << y;
        }
    }
    loadingBarCounter = 1;
}

int timerRuns = 0;
void countTimer() {
    ++timerRuns;
}

TEST(HeadlessDisplay, SixtyPresentationsAreOneSecondAndTheTimerRunsBetweenFrames) {
    HeadlessDisplay display(320, 200);
    timerRuns = 0;
    startDisplayTimer(10, countTimer);
    const uint32_t t0 = tickCount();
    for (int i = 0; i < 60; ++i)
        presentFrame(FrameBuffer32);
    EXPECT_EQ(tickCount() - t0, 1000u);
    // Frames are 16 or 17 ms apart: one timer run per frame after the first.
    EXPECT_EQ(timerRuns, 59);
    stopDisplayTimer();
}

TEST(HeadlessDisplay, QuitAfterSetsTheFlagOnceItsTimeHasPassed) {
    DisplayConfig config;
    config.quitAfterMs = 100;
    HeadlessDisplay display(320, 200, config);
    armQuitAfter();
    int presentations = 0;
    while (!quitRequested && presentations < 100) {
        presentFrame(FrameBuffer32);
        ++presentations;
    }
    // Checked before each frame: the frame at 100 ms (the 7th) sees it.
    EXPECT_EQ(presentations, 7);
}

TEST(HeadlessDisplay, WritesEveryKthFrameAsPng) {
    auto dir = std::filesystem::temp_directory_path() /
               ("velmora_frames_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DisplayConfig config;
    config.framesDir = dir.string();
    config.frameStep = 3;
    {
        HeadlessDisplay display(320, 200, config);
        int before = framesWritten();
        for (int i = 0; i < 7; ++i)
            presentFrame(FrameBuffer32);
        EXPECT_EQ(framesWritten() - before, 3); // presentations 0, 3 and 6
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "frame000000.png"));
    std::filesystem::remove_all(dir);
}

} // namespace
