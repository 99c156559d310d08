/*
 * Checks the routines that turn a row of 32-bit pixels into a display format. The test asks
 * selectConverter for a converter by bit depth and channel masks, then runs it through convert(),
 * which adds a guard byte after the row. The tests cover worked examples, white in 16-bit 565,
 * fast routines against per-pixel references at many lengths, and refusal of unsupported layouts.
 */
#include "platform/row_converters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A pixel layout as bit depth, channel masks and bytes per pixel, with the expected bytes of one
// sample colour.
struct Format {
    const char* name;
    int bits;
    uint32_t red, green, blue;
    int bytes;
    // 0x00123456 in this format, little-endian bytes
    std::vector<uint8_t> example;
};

// Worked 565 example: red 0x12>>3 = 2, green 0x34>>2 = 0x0D and blue 0x56>>3 = 0x0A pack to
// 0x11AA, stored low byte first as AA 11.
const Format kFormats[] = {
    {"copy", 32, 0xFF0000, 0xFF00, 0xFF, 4, {0x56, 0x34, 0x12, 0x00}},
    {"swap", 32, 0xFF, 0xFF00, 0xFF0000, 4, {0x12, 0x34, 0x56, 0x00}},
    {"pack", 24, 0xFF0000, 0xFF00, 0xFF, 3, {0x56, 0x34, 0x12}},
    {"pack swapped", 24, 0xFF, 0xFF00, 0xFF0000, 3, {0x12, 0x34, 0x56}},
    {"565", 16, 0xF800, 0x7E0, 0x1F, 2, {0xAA, 0x11}},
    {"565 swapped", 16, 0x1F, 0x7E0, 0xF800, 2, {0xA2, 0x51}},
};

std::vector<uint8_t> convert(const Format& f, const std::vector<uint32_t>& row) {
    RowConverter c = selectConverter(f.bits, f.red, f.green, f.blue);
    // One guard byte after the row catches a converter writing past its count.
    std::vector<uint8_t> out(row.size() * size_t(f.bytes) + 1, 0xEE);
    c(row.data(), out.data(), int(row.size()));
    EXPECT_EQ(out.back(), 0xEE) << f.name << " wrote past the row";
    out.pop_back();
    return out;
}

TEST(RowConverters, WorkedExamplesInEveryFormat) {
    for (const Format& f : kFormats) {
        ASSERT_NE(selectConverter(f.bits, f.red, f.green, f.blue), nullptr) << f.name;
        // A 3-pixel row is converted by the per-pixel tail alone.
        std::vector<uint8_t> out = convert(f, {0x00123456, 0x00123456, 0x00123456});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(
                std::vector<uint8_t>(out.begin() + i * f.bytes, out.begin() + (i + 1) * f.bytes),
                f.example)
                << f.name << " pixel " << i;
    }
}

TEST(RowConverters, PaletteWhiteIsFullWhiteIn565) {
    for (const Format& f : kFormats) {
        if (f.bits != 16) continue;
        // 0xFC shifted right by 3 is 0x1F and by 2 is 0x3F, so every bit of the 565 word must be
        // set.
        std::vector<uint8_t> out = convert(f, {0x00FCFCFC});
        EXPECT_EQ(out[0] | (out[1] << 8), 0xFFFF) << f.name;
    }
}

TEST(RowConverters, FastFormsMatchThePerPixelRuleAtEveryLength) {
    std::mt19937 random(7);
    // Indexed like kFormats; the swapped 32- and 24-bit formats have no reference, so they are
    // only checked for staying within their row.
    RowConverter reference[] = {convertCopy32Reference, nullptr,
                                convertPack24Reference, nullptr,
                                convert565Reference,    convert565SwappedReference};
    // Lengths on both sides of 4 and 8 run the fast path and the per-pixel tail together.
    for (int length : {1, 3, 4, 5, 8, 63, 640}) {
        std::vector<uint32_t> row(static_cast<size_t>(length));
        for (uint32_t& p : row)
            p = random(); // the top byte is noise the converters must ignore
        for (int k = 0; k < 6; ++k) {
            const Format& f = kFormats[k];
            std::vector<uint8_t> fast = convert(f, row);
            if (reference[k]) {
                std::vector<uint8_t> slow(row.size() * size_t(f.bytes));
                reference[k](row.data(), slow.data(), length);
                EXPECT_EQ(fast, slow) << f.name << " length " << length;
            }
        }
    }
}

TEST(RowConverters, SwappedWordDependsOnlyOnItsOwnPixel) {
    const Format& f = kFormats[1];
    std::vector<uint8_t> out = convert(f, {0xFF000000, 0x00ABCDEF, 0x00000000, 0xFFFFFFFF});
    // The 0xFF top bytes never reach the output: each word holds its own pixel's colour bytes
    // reversed, followed by a zero.
    const uint8_t expected[] = {0, 0, 0, 0, 0xAB, 0xCD, 0xEF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(0, std::memcmp(out.data(), expected, sizeof expected));
}

TEST(RowConverters, FormatsWithoutAConverterAreRefused) {
    EXPECT_EQ(selectConverter(16, 0x7C00, 0x3E0, 0x1F), nullptr); // 5:5:5
    EXPECT_EQ(selectConverter(8, 0, 0, 0), nullptr);
    EXPECT_EQ(selectConverter(32, 0xFF00, 0xFF0000, 0xFF), nullptr);
}

} // namespace
