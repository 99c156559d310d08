// The enlargement of recorded frames: whole pixel repeats, every source pixel kept, none
// blended.
#include "platform/video_recorder.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PixelRepeats, EverySourcePixelBecomesABlockOfWholeRepeats) {
    struct Case {
        int sw, sh, w, h;
        int fewest, most; // repeats of a source row
    };
    const Case cases[] = {
        {320, 200, 960, 720, 3, 4},   // rows three or four times (3.6 on average)
        {640, 480, 640, 480, 1, 1},   // as it is
        {640, 480, 960, 720, 1, 2},   // one and a half
        {320, 200, 1440, 1080, 5, 6}, // rows 5.4 times, columns 4.5
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> source(size_t(c.sw) * c.sh);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint32_t(i); // every pixel its own colour
        std::vector<uint32_t> out(size_t(c.w) * c.h);
        PixelRepeats(c.sw, c.sh, c.w, c.h).enlarge(source.data(), out.data());
        std::vector<int> rowRepeats(size_t(c.sh), 0), columnRepeats(size_t(c.sw), 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t p = out[size_t(y) * c.w + x];
                ASSERT_EQ(p, source[size_t(y * c.sh / c.h) * c.sw + x * c.sw / c.w])
                    << c.w << "x" << c.h << " at " << x << "," << y;
                if (x == 0) ++rowRepeats[p / c.sw];
                if (y == 0) ++columnRepeats[p % c.sw];
            }
        for (int r : rowRepeats) {
            EXPECT_GE(r, c.fewest) << c.w << "x" << c.h;
            EXPECT_LE(r, c.most) << c.w << "x" << c.h;
        }
        for (int r : columnRepeats)
            EXPECT_GE(r, 1) << c.w << "x" << c.h;
    }
}
