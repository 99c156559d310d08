// The enlargement of recorded frames: whole pixel repeats, every source pixel kept, none
// blended; the halved colour planes are the means of the enlarged picture's 2x2 blocks.
#include "platform/pixel_repeats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    int sw, sh, w, h;
    int fewest, most; // repeats of a source row
};
const Case Cases[] = {
    {320, 200, 960, 720, 3, 4},   // rows three or four times (3.6 on average)
    {640, 480, 640, 480, 1, 1},   // as it is
    {640, 480, 960, 720, 1, 2},   // one and a half
    {320, 200, 1440, 1080, 5, 6}, // rows 5.4 times, columns 4.5
};

} // namespace

TEST(PixelRepeats, EverySourcePixelBecomesABlockOfWholeRepeats) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint32_t> source(size_t(c.sw) * c.sh);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint32_t(i); // every pixel its own colour
        std::vector<uint32_t> out(size_t(c.w) * c.h);
        PixelRepeats(c.sw, c.sh, c.w, c.h).enlarge(source.data(), c.sw, out.data(), c.w);
        std::vector<int> rowRepeats(size_t(c.sh), 0), columnRepeats(size_t(c.sw), 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t p = out[size_t(y) * c.w + x];
                ASSERT_EQ(p, source[size_t(y * c.sh / c.h) * c.sw + x * c.sw / c.w])
                    << x << "," << y;
                if (x == 0) ++rowRepeats[p / c.sw];
                if (y == 0) ++columnRepeats[p % c.sw];
            }
        for (int r : rowRepeats) {
            EXPECT_GE(r, c.fewest);
            EXPECT_LE(r, c.most);
        }
        for (int r : columnRepeats)
            EXPECT_GE(r, 1);
    }
}

TEST(PixelRepeats, HalvedPlaneIsTheMeanOfTheEnlargedBlocks) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> source(size_t(c.sw) * c.sh);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 2654435761u >> 24); // neighbours differ
        const PixelRepeats repeats(c.sw, c.sh, c.w, c.h);
        std::vector<uint8_t> large(size_t(c.w) * c.h), half(size_t(c.w / 2) * (c.h / 2));
        repeats.enlarge(source.data(), c.sw, large.data(), c.w);
        repeats.enlargeHalved(source.data(), c.sw, half.data(), c.w / 2);
        for (int y = 0; y < c.h / 2; ++y)
            for (int x = 0; x < c.w / 2; ++x) {
                const uint8_t* p = &large[size_t(2 * y) * c.w + 2 * x];
                ASSERT_EQ(half[size_t(y) * (c.w / 2) + x], (p[0] + p[1] + p[c.w] + p[c.w + 1] + 2) / 4)
                    << x << "," << y;
            }
    }
}
