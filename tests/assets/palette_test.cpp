// The palette toolkit: display palette, fades, the nearest-colour rule and what is built on it.
#include "asset_test_support.h"

#include "assets/files.h"
#include "assets/palette.h"

#include <cstring>
#include <random>

namespace {

struct Entry {
    int r, g, b;
};

// Builds a 768-byte palette from the listed entries in order, then fills every remaining entry
// with `rest`, by default a magenta that is far from the colours the tests search for.
Bytes paletteOf(std::initializer_list<Entry> entries, Entry rest = {63, 0, 63}) {
    Bytes p;
    for (const Entry& e : entries)
        p.insert(p.end(), {uint8_t(e.r), uint8_t(e.g), uint8_t(e.b)});
    while (p.size() < 768)
        p.insert(p.end(), {uint8_t(rest.r), uint8_t(rest.g), uint8_t(rest.b)});
    return p;
}

// Entry i is the grey (i, i, i) for i < 64; the rest a far red.
Bytes greyRamp() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[size_t(3 * i)] = uint8_t(i < 64 ? i : 63);
        p[size_t(3 * i + 1)] = uint8_t(i < 64 ? i : 0);
        p[size_t(3 * i + 2)] = uint8_t(i < 64 ? i : 0);
    }
    return p;
}

// Display entries hold each 6-bit component shifted up by two as 0x00RRGGBB: 63 becomes 0xFC and
// 10 becomes 0x28. getPaletteEntry turns them back into the 6-bit values.
TEST(DisplayPalette, SettersAndReadBack) {
    std::memset(WhitePalette, 63, sizeof WhitePalette);
    setPalette(WhitePalette);
    for (uint32_t e : DisplayPalette)
        ASSERT_EQ(e, 0x00FCFCFCu);

    setPaletteEntry(17, 63, 0, 10);
    EXPECT_EQ(DisplayPalette[17], 0x00FC0028u);
    PaletteEntry back = getPaletteEntry(17);
    EXPECT_EQ(back.red, 63);
    EXPECT_EQ(back.green, 0);
    EXPECT_EQ(back.blue, 10);
}

// The fade level runs over 256: 256 leaves the source palette, 0 gives the target colour, and
// values in between truncate. crossFadePalette uses the same scale between two palettes, from the
// first at 0 to the second at 256.
TEST(Fades, TruncateTowardsZero) {
    Bytes p = paletteOf({{63, 0, 10}, {21, 40, 1}});
    fadePalette(252.0f, p.data(), 0, 0, 0);
    EXPECT_EQ(PaletteWork[0], 62); // 63 x 252 / 256 = 62.015...
    fadePalette(128.0f, p.data(), 63, 63, 63);
    EXPECT_EQ(PaletteWork[1], 31); // 63 + 0.5 x (0 - 63) = 31.5
    EXPECT_EQ(PaletteWork[2], 36); // 63 + 0.5 x (10 - 63) = 36.5
    fadePalette(256.0f, p.data(), 63, 63, 63);
    EXPECT_EQ(0, std::memcmp(PaletteWork, p.data(), 768));
    fadePalette(0.0f, p.data(), 7, 8, 9);
    EXPECT_EQ((Bytes{PaletteWork[3], PaletteWork[4], PaletteWork[5]}), (Bytes{7, 8, 9}));

    Bytes q = paletteOf({{10, 21, 0}});
    crossFadePalette(128.0f, p.data(), q.data());
    EXPECT_EQ(PaletteWork[0], 36); // 63 + 0.5 x (10 - 63) = 36.5
    EXPECT_EQ(PaletteWork[2], 5);  // 10 + 0.5 x (0 - 10)
    crossFadePalette(0.0f, p.data(), q.data());
    EXPECT_EQ(0, std::memcmp(PaletteWork, p.data(), 768));
    crossFadePalette(256.0f, p.data(), q.data());
    EXPECT_EQ(0, std::memcmp(PaletteWork, q.data(), 768));
}

// The target is given as floats. Only the first `count` entries are searched, and entry `exclude`
// is skipped; an exclude at or past count skips nothing.
struct NearestCase {
    const char* name;
    Bytes palette;
    float r, g, b;
    int count, exclude, expected;
};

// The limit is on squared distance: (-480, -160, 0) is 230400 + 25600 = 256000 from black, so it
// still matches. A point 940 from every entry, 883600 squared, falls back to entry 0.
TEST(NearestColour, TieRulesAndLimits) {
    const NearestCase cases[] = {
        {"exact duplicates: the first", paletteOf({{0, 0, 0}, {5, 6, 7}, {5, 6, 7}}), 5, 6, 7, 256,
         256, 1},
        {"equal distances: the last", paletteOf({{9, 9, 9}, {4, 6, 7}, {6, 6, 7}, {40, 0, 0}}), 5,
         6, 7, 256, 256, 2},
        {"exclude the only exact match", paletteOf({{0, 0, 0}, {5, 6, 7}, {5, 6, 9}}), 5, 6, 7, 256,
         1, 2},
        {"exclude at count skips none", paletteOf({{0, 0, 0}, {5, 6, 7}}), 5, 6, 7, 2, 2, 1},
        {"count limits the search", paletteOf({{0, 0, 0}, {9, 9, 9}, {5, 6, 7}}), 5, 6, 7, 2, 256,
         1},
        {"nothing within 256000: entry 0", paletteOf({{63, 63, 63}}, {60, 60, 60}), 1000, 0, 0, 256,
         256, 0},
        {"exactly 256000 matches", paletteOf({{63, 63, 63}, {0, 0, 0}}, {63, 63, 63}), -480, -160,
         0, 256, 256, 1},
        {"fractions in single precision", paletteOf({{1, 0, 0}, {2, 0, 0}}), 1.5f, 0, 0, 256, 256,
         1},
    };
    for (const NearestCase& c : cases) {
        EXPECT_EQ(nearestColour(c.r, c.g, c.b, c.palette.data(), c.count, c.exclude), c.expected)
            << c.name;
        // NearestSearch takes no count or exclude, so it is compared only where the plain rule
        // searches all 256 entries with none skipped.
        if (c.exclude >= c.count && c.count == 256) {
            EXPECT_EQ(NearestSearch(c.palette.data(), 256).find(c.r, c.g, c.b), c.expected)
                << c.name;
        }
    }
}

// Flagged entries are skipped, and the tie rules still hold among the rest. Once every entry is
// flagged, the result is 0.
TEST(NearestColour, UnusedSkipsUsedEntries) {
    Bytes p = paletteOf({{5, 6, 7}, {5, 6, 8}, {5, 6, 7}});
    uint8_t used[256] = {};
    EXPECT_EQ(nearestUnusedColour(5, 6, 7, p.data(), 256, used), 0);
    used[0] = 1;
    EXPECT_EQ(nearestUnusedColour(5, 6, 7, p.data(), 256, used), 2);
    used[2] = 1;
    EXPECT_EQ(nearestUnusedColour(5, 6, 7, p.data(), 256, used), 1);
    std::memset(used, 1, sizeof used);
    EXPECT_EQ(nearestUnusedColour(5, 6, 7, p.data(), 256, used), 0);
}

// Checks NearestSearch against nearestColour on each of three palettes: the grey ramp, a palette
// of one repeated colour where every distance ties, and a noisy one.
TEST(NearestSearch, MatchesThePlainRuleEverywhere) {
    std::mt19937 random(3);
    std::vector<Bytes> palettes = {greyRamp(), paletteOf({}, {10, 20, 30})};
    Bytes noisy(768);
    for (auto& c : noisy)
        c = uint8_t(random() % 8); // few values: many equal distances
    palettes.push_back(noisy);
    for (const Bytes& p : palettes) {
        NearestSearch search(p.data(), 256);
        for (int trial = 0; trial < 20000; ++trial) {
            // Halves and quarters give exact ties; the far range crosses the 256000 limit.
            float scale = trial % 3 == 0 ? 0.25f : trial % 3 == 1 ? 0.5f : 4.0f;
            // Components reach 74.75, 149.5 or 1196 depending on the scale.
            float r = float(random() % 300) * scale, g = float(random() % 300) * scale,
                  b = float(random() % 300) * scale;
            ASSERT_EQ(search.find(r, g, b), nearestColour(r, g, b, p.data(), 256, 256))
                << r << " " << g << " " << b;
        }
    }
}

// Each pixel becomes the `to` index nearest its `from` colour, except that pixels equal to the
// kept index stay as they are. For example, 0 (black) goes to 2 at (0, 0, 1), and 2 (40 grey) goes
// to 1 at (41, 40, 40).
TEST(RemapPixels, KeepsTheKeptIndex) {
    Bytes from = paletteOf({{0, 0, 0}, {10, 10, 10}, {40, 40, 40}, {63, 63, 63}});
    Bytes to = paletteOf({{63, 63, 63}, {41, 40, 40}, {0, 0, 1}, {11, 10, 10}}, {63, 0, 0});
    Bytes pixels = {0, 1, 2, 3, 2, 1, 0};
    remapPixels(3, from.data(), to.data(), pixels.data(), uint32_t(pixels.size()));
    EXPECT_EQ(pixels, (Bytes{2, 3, 1, 3, 1, 3, 2}));
    Bytes again = {0, 1, 2, 3};
    remapPixels(256, from.data(), to.data(), again.data(), 4); // no index kept
    EXPECT_EQ(again, (Bytes{2, 3, 1, 0}));
}

TEST(Gradients, IndicesAndDistinctColours) {
    Bytes grey = greyRamp();
    // Step i is the second colour moved i/n of the way towards the first. The result is a block
    // that must be released with freeBlock.
    uint8_t* g = gradientIndices(63, 63, 63, 0, 0, 0, grey.data(), 4);
    // 0, 15.75, 31.5 (31 and 32 equally near: the last), 47.25; 63 itself is never reached.
    EXPECT_EQ(Bytes(g, g + 4), (Bytes{0, 16, 32, 47}));
    freeBlock(g);

    // Steps 0, 0.5, 1 and 1.5. The two halves tie between neighbours, and the later entry wins
    // each time.
    g = gradientIndices(2, 2, 2, 0, 0, 0, grey.data(), 4);
    EXPECT_EQ(Bytes(g, g + 4), (Bytes{0, 1, 1, 2}));
    freeBlock(g);
    // Each entry is taken at most once: the third step wants 1, which is already taken, so it gets
    // 2, and the last step gets 3.
    g = uniqueGradientIndices(2, 2, 2, 0, 0, 0, grey.data(), 4);
    EXPECT_EQ(Bytes(g, g + 4), (Bytes{0, 1, 2, 3}));
    freeBlock(g);
    // With 300 steps over 256 entries, the first 256 steps must use every entry exactly once.
    g = uniqueGradientIndices(63, 63, 63, 0, 0, 0, grey.data(), 300);
    for (int i = 256; i < 300; ++i)
        ASSERT_EQ(g[i], 0) << i; // no unused entry remains
    Bytes firstUse(256, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(firstUse[g[i]]++, 0) << i;
    freeBlock(g);

    // Returns the RGB of the three nearest distinct entries. The equally near 11 and 9 come out in
    // the order 11, then 9.
    uint8_t* c = nearestDistinctColours(10, 10, 10, grey.data(), 3);
    EXPECT_EQ(Bytes(c, c + 9), (Bytes{10, 10, 10, 11, 11, 11, 9, 9, 9}));
    freeBlock(c);
}

// A 65536-byte table is written and read back. The same file then serves as an archive that holds
// a palette at byte 1000. Writing the palette at offset 0 leaves a file of 768 bytes.
TEST(Files, TablesAndPalettesRoundTripAtAnOffset) {
    std::string path = tempPath("tables.bin");
    Bytes table(65536);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(i * 7 + i / 256);
    writeTable(table.data(), path.c_str(), 0);
    uint8_t* back = readTable(path.c_str(), 0);
    EXPECT_EQ(0, std::memcmp(back, table.data(), 65536));
    freeBlock(back);
    // A palette inside a larger file, as in the archive.
    uint8_t* pal = readPalette(path.c_str(), 1000);
    EXPECT_EQ(0, std::memcmp(pal, table.data() + 1000, 768));
    writePalette(pal, path.c_str(), 0);
    EXPECT_EQ(fileLength(std::fopen(path.c_str(), "rb")), 768);
    freeBlock(pal);
    std::remove(path.c_str());
}

// readTable reports on stdout before exiting. Sending stdout to stderr lets EXPECT_EXIT match the
// message.
void readTableToStderr(const std::string& path, uint32_t offset) {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    freeBlock(readTable(path.c_str(), offset));
}

TEST(FilesDeath, MissingOrShortTable) {
    std::string path = tempPath("short_table.bin");
    // At offset 10000, only 60000 of the file's 70000 bytes remain, short of the 65536 a table
    // needs.
    writeBytes(path, Bytes(70000, 1));
    EXPECT_EXIT(readTableToStderr(path, 10000), ::testing::ExitedWithCode(1),
                "ERROR  17: Couldn't read file\\. Total: 1 Readed: 60000\\.");
    EXPECT_EXIT(readTableToStderr(path + ".none", 0), ::testing::ExitedWithCode(1),
                "ERROR  14: Unable to open file\\. File: .*short_table\\.bin\\.none\\.");
    std::remove(path.c_str());
}

TEST(RowOffsets, RowsOfTheSurface) {
    // Row y starts at y times the width: 479 x 640 = 306560.
    buildRowOffsets(640, 480);
    EXPECT_EQ(RowOffsets.rows, 480);
    EXPECT_EQ(RowOffsets.width, 640);
    EXPECT_EQ(RowOffsets.offset[479], 306560);
    // The rows are capped at 1024, so 5000 rows give 1024, the last at 1023 x 4 = 4092.
    buildRowOffsets(4, 5000);
    EXPECT_EQ(RowOffsets.rows, 1024);
    EXPECT_EQ(RowOffsets.offset[1023], 4092);
    // Puts the table back to 320 by 200 for the tests that follow.
    buildRowOffsets(320, 200);
}

} // namespace
