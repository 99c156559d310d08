#include "core/present.h"

#include "assets/palette.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

void setTwoColours() {
    setPaletteEntry(1, 63, 0, 10);
    setPaletteEntry(2, 63, 63, 63);
}

TEST(PresentScreen, DoublesIntoRows40To439At640) {
    HeadlessDisplay display(640, 480);
    setTwoColours();
    presentScreen(ScreenBuffer8); // after a whole screen of an earlier test, the rows are cleared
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
    // Rows outside the picture keep what was there: a scene does not draw them.
    EXPECT_EQ(display.frame[39 * 640 + 5], 0x00ABCDEFu);
    EXPECT_EQ(display.frame[440 * 640 + 5], 0x00ABCDEFu);
}

// After a whole 640x480 screen (the closing part, then a jump back to a scene), the rows
// around the doubled picture are black again, not the closing part's.
TEST(PresentScreen, ClearsTheRowsAroundThePictureAfterAWholeScreen) {
    HeadlessDisplay display(640, 480);
    setTwoColours();
    std::fill(display.screen.begin(), display.screen.end(), uint8_t(2));
    presentScreenLarge(ScreenBuffer8);
    std::fill(display.screen.begin(), display.screen.end(), uint8_t(1));
    presentScreen(ScreenBuffer8);
    for (int row : {0, 39, 440, 479})
        for (int x : {0, 639})
            EXPECT_EQ(display.frame[size_t(row * 640 + x)], 0u) << row << ", " << x;
    EXPECT_EQ(display.frame[40 * 640], DisplayPalette[1]);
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

} // namespace
