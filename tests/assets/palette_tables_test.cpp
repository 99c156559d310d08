// Table builders against the plain loop, and the palette reduction's worked examples.
#include "asset_test_support.h"

#include "assets/palette_tables.h"
#include "forge/scenes/endpart.h"
#include "forge/scenes/foc.h"
#include "forge/scenes/grupname.h"

#include <cstring>
#include <random>

using namespace forge;

namespace {

// Eight ramps of 32 entries from black to a hue, brightened past 63 so that every ramp ends
// in duplicate entries; a palette of four values per component; and one of random colours.
std::vector<Bytes> designedPalettes() {
    const int hues[8][3] = {{63, 20, 0}, {0, 40, 63},  {63, 63, 63}, {40, 0, 50},
                            {0, 63, 10}, {63, 50, 30}, {20, 20, 40}, {63, 0, 0}};
    Bytes ramps(768), coarse(768), noise(768);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 32; ++k)
            for (int c = 0; c < 3; ++c) {
                int v = hues[r][c] * k * 5 / (32 * 4);
                ramps[size_t(3 * (r * 32 + k) + c)] = uint8_t(v > 63 ? 63 : v);
            }
    for (int i = 0; i < 768; ++i)
        coarse[size_t(i)] = uint8_t(21 * ((i * 5 + i / 3) % 4));
    std::mt19937 random(5);
    for (auto& v : noise)
        v = uint8_t(random() % 64);
    return {ramps, coarse, noise};
}

// The palettes the data build ships: GrupName's (its mix table is built from it), Foc's and
// the closing part's colour map.
std::vector<Bytes> realPalettes() {
    const Palette768 grupName = grupNamePalette(), endPart = endPartPalette();
    const Picture foc = focPicture();
    return {Bytes(grupName.begin(), grupName.end()), Bytes(foc.palette.begin(), foc.palette.end()),
            Bytes(endPart.begin(), endPart.end())};
}

TEST(TableBuilders, SameIndexAsThePlainLoop) {
    Bytes fast(65536), plain(65536);
    std::vector<Bytes> palettes = designedPalettes();
    for (Bytes& p : realPalettes())
        palettes.push_back(std::move(p));
    for (const Bytes& p : palettes) {
        for (float weight : {0.5f, 0.3f, 0.75f}) {
            buildMixTable(weight, p.data(), fast.data());
            buildMixTablePlain(weight, p.data(), plain.data());
            ASSERT_EQ(fast, plain) << "mix " << weight;
        }
        for (int mode : {0, 1}) {
            buildOverlayTable(p.data(), fast.data(), mode);
            buildOverlayTablePlain(p.data(), plain.data(), mode);
            ASSERT_EQ(fast, plain) << "overlay " << mode;
        }
    }
}

TEST(TableBuilders, WorkedEntries) {
    Bytes p(768, 0);
    auto set = [&](int i, int r, int g, int b) {
        p[size_t(3 * i)] = uint8_t(r), p[size_t(3 * i + 1)] = uint8_t(g),
                     p[size_t(3 * i + 2)] = uint8_t(b);
    };
    for (int i = 0; i < 256; ++i)
        set(i, 63, 0, 63); // far magenta
    set(0, 0, 0, 0);
    set(1, 63, 63, 63);
    set(2, 32, 32, 32);
    set(3, 31, 31, 31);
    set(4, 16, 16, 16);
    Bytes table(65536);
    // Half white, half black is 31.5 grey: 31 and 32 are equally near, the last (3) wins.
    buildMixTable(0.5f, p.data(), table.data());
    EXPECT_EQ(table[1 * 256 + 0], 3);
    // A quarter of white: 15.75, nearest 16.
    buildMixTable(0.25f, p.data(), table.data());
    EXPECT_EQ(table[1 * 256 + 0], 4);
    // Overlay, mode 0: white (a = 63/64) covers black: 0.984375 x 63 = 62.02 -> white.
    buildOverlayTable(p.data(), table.data(), 0);
    EXPECT_EQ(table[1 * 256 + 0], 1);
    EXPECT_EQ(table[0 * 256 + 2], 2); // black leaves the column colour
    // Mode 1: black darkens towards itself, white leaves the column colour almost as it is.
    buildOverlayTable(p.data(), table.data(), 1);
    EXPECT_EQ(table[0 * 256 + 1], 0);
    EXPECT_EQ(table[1 * 256 + 2], 2);
}

TEST(CollectColours, AddsWeightsAndNewColours) {
    Bytes palette(768, 0);
    for (int c = 0; c < 3; ++c) {
        palette[size_t(3 * 5 + c)] = 20;
        palette[size_t(3 * 7 + c)] = 20; // the same colour as entry 5
        palette[size_t(3 * 9 + c)] = uint8_t(30 + c);
    }
    Bytes pixels;
    pixels.insert(pixels.end(), 256, 5);
    pixels.insert(pixels.end(), 3, 7);
    pixels.insert(pixels.end(), 2, 9);
    uint8_t colours[3 * 16] = {1, 2, 3, 20, 20, 20};
    int32_t weights[16] = {4, 10};
    int32_t count = 2;
    collectColours(palette.data(), pixels.data(), uint32_t(pixels.size()), colours, weights, count,
                   16);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(weights[0], 4);
    EXPECT_EQ(weights[1], 10 + 256 + 3);
    EXPECT_EQ(weights[2], 2);
    EXPECT_EQ(Bytes(colours + 6, colours + 9), (Bytes{30, 31, 32}));
}

// A list with room for three: a known colour still adds to its weight, new ones count towards
// their nearest colour in the list, and nothing is written past the room (the guard entries
// stay as they were).
TEST(CollectColours, NewColoursBeyondTheRoomCountTowardsTheirNearest) {
    Bytes palette(768, 0);
    const uint8_t entries[6][3] = {{10, 10, 10}, {40, 0, 0},  {0, 40, 0},  // the list's three
                                   {38, 2, 0},   {12, 9, 10}, {40, 0, 0}}; // two new, one known
    Bytes pixels;
    for (int i = 0; i < 6; ++i) {
        std::copy(entries[i], entries[i] + 3, palette.begin() + 3 * i);
        pixels.insert(pixels.end(), size_t(i + 1), uint8_t(i));
    }
    uint8_t colours[3 * 5];
    std::fill(std::begin(colours), std::end(colours), 0xEE);
    int32_t weights[5] = {0, 0, 0, -7, -7};
    int32_t count = 0;
    collectColours(palette.data(), pixels.data(), uint32_t(pixels.size()), colours, weights, count,
                   3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Bytes(colours, colours + 9), (Bytes{10, 10, 10, 40, 0, 0, 0, 40, 0}));
    EXPECT_EQ(weights[0], 1 + 5);     // (12, 9, 10) is nearest to (10, 10, 10)
    EXPECT_EQ(weights[1], 2 + 4 + 6); // (38, 2, 0) nearest to (40, 0, 0), which comes again
    EXPECT_EQ(weights[2], 3);
    EXPECT_EQ(Bytes(colours + 9, colours + 15), Bytes(6, 0xEE));
    EXPECT_EQ(weights[3], -7);
    EXPECT_EQ(weights[4], -7);
}

// 256 distinct colours: element k is (k % 64, 16 x (k / 64), 0).
void distinctColours(Bytes& colours, std::vector<int32_t>& weights, int count) {
    colours.assign(3 * size_t(count), 0);
    weights.assign(size_t(count), 10);
    for (int k = 0; k < count; ++k) {
        colours[size_t(3 * k)] = uint8_t(k % 64);
        colours[size_t(3 * k + 1)] = uint8_t(16 * (k / 64 % 4));
        colours[size_t(3 * k + 2)] = uint8_t(k / 256);
    }
}

TEST(ReducePalette, MergesTheLightestIntoItsNearest) {
    Bytes colours, out(768, 0xEE);
    std::vector<int32_t> weights;
    distinctColours(colours, weights, 256);
    const Bytes original = colours;

    // Element 100 (36, 16, 0) is the lightest; 99 and 101 are equally near, the last (101)
    // wins; 100 moves halfway, 36.5 truncated to 36, and 101 leaves the list.
    weights[100] = 1;
    reducePalette(colours.data(), weights.data(), out.data(), 256);
    EXPECT_EQ(colours, original); // the caller's list is left alone
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 303), Bytes(colours.begin(), colours.begin() + 303));
    EXPECT_EQ(Bytes(out.begin() + 303, out.begin() + 765),
              Bytes(colours.begin() + 306, colours.end()));
    EXPECT_EQ(Bytes(out.begin() + 765, out.end()), (Bytes{0, 0, 0})); // entry 255: black

    // Equal weights: the last element (63, 48, 0) merges into 254 (62, 48, 0): 62.5 -> 62.
    weights.assign(256, 10);
    reducePalette(colours.data(), weights.data(), out.data(), 256);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 762), Bytes(colours.begin(), colours.begin() + 762));
    EXPECT_EQ(Bytes(out.begin() + 762, out.end()), (Bytes{62, 48, 0, 0, 0, 0}));
}

TEST(ReducePalette, FewColoursAreCopiedAndMoreAreMergedTo255) {
    Bytes colours, out(768, 0xEE);
    std::vector<int32_t> weights;
    distinctColours(colours, weights, 3);
    reducePalette(colours.data(), weights.data(), out.data(), 3);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), colours);
    for (size_t i = 9; i < 768; ++i)
        ASSERT_EQ(out[i], 0) << i;

    distinctColours(colours, weights, 600);
    for (int k = 0; k < 600; ++k)
        weights[size_t(k)] = 1 + (k * 37) % 11;
    reducePalette(colours.data(), weights.data(), out.data(), 600);
    EXPECT_EQ(Bytes(out.begin() + 765, out.end()), (Bytes{0, 0, 0}));
}

} // namespace
