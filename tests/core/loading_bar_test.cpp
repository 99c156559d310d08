/*
 * Checks that twelve progress steps on a headless display draw a white bar ten rows tall, ending
 * eleven rows above the bottom. The bar runs from column 10 to a last column that depends on the
 * screen width, with black on both sides.
 */
#include "core/loading_bar.h"

#include "support/headless.h"

#include <gtest/gtest.h>

namespace {

// The bar's counter starts at 1 for every test, and again for whatever runs next.
class LoadingBar : public ::testing::Test {
  protected:
    void SetUp() override { loadingBarCounter = 1; }
    void TearDown() override { loadingBarCounter = 1; }
};

TEST_F(LoadingBar, TwelveStepsEndAtTheLastColumn) {
    struct Case {
        int width, height, lastColumn;
    } cases[] = {{640, 480, 455}, {320, 200, 215}};
    for (const Case& c : cases) {
        HeadlessDisplay display(c.width, c.height);
        // The fixture resets the counter only once per test, so each case resets it again before
        // stepping.
        loadingBarCounter = 1;
        for (int i = 0; i < 12; ++i)
            progressStep();
        for (int y = 0; y < c.height; ++y) {
            // At height 480 this is rows 460 to 469; at height 200 it is rows 180 to 189.
            bool barRow = y >= c.height - 20 && y <= c.height - 11;
            const uint32_t* row = &display.frame[size_t(y) * c.width];
            EXPECT_EQ(row[9], 0u);
            EXPECT_EQ(row[10], barRow ? 0xFFFFFFu : 0u) << "row " << y;
            EXPECT_EQ(row[c.lastColumn], barRow ? 0xFFFFFFu : 0u) << "row " << y;
            EXPECT_EQ(row[c.lastColumn + 1], 0u) << "row " << y;
        }
    }
}

} // namespace
