#include "effects/common/warm_frame.h"

#include "assets/files.h"

#include <gtest/gtest.h>

// The written frame replaces the one the first step allocated, once: a later start keeps the
// frame it has.
TEST(WarmFrame, TakenOnceInPlaceOfTheFrame) {
    uint8_t* frame = static_cast<uint8_t*>(allocBlock(1, 64000));
    uint8_t* warm = warmBlock(64000);
    uint8_t* const written = warm;
    EXPECT_EQ(written[0], 0);
    EXPECT_EQ(written[63999], 0);
    takeWarmFrame(frame, warm);
    EXPECT_EQ(frame, written);
    EXPECT_EQ(warm, nullptr);
    takeWarmFrame(frame, warm);
    EXPECT_EQ(frame, written);
    freeBlock(frame);
}
