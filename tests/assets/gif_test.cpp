// The GIF reader against pictures from the forge's writer and hand-made byte fixtures.
#include "asset_test_support.h"

#include "assets/files.h"
#include "assets/gif.h"
#include "forge/common/picture.h"

#include <cstring>
#include <memory>
#include <random>
#include <unistd.h>

using namespace forge;

namespace {

struct BitMapDeleter {
    void operator()(BitMap* b) const { freeBitMap(b); }
};
using BitMapPtr = std::unique_ptr<BitMap, BitMapDeleter>;

BitMapPtr loadBytes(const Bytes& bytes, const std::string& name) {
    std::string path = tempPath(name);
    writeBytes(path, bytes);
    BitMapPtr b(loadGif(path.c_str(), 0));
    std::remove(path.c_str());
    return b;
}

// The fatal paths print on stdout; death tests read stderr.
void loadToStderr(const std::string& path) {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    loadGif(path.c_str(), 0);
}

Bytes greyTable(int entries) {
    Bytes t;
    for (int i = 0; i < 3 * entries; ++i)
        t.push_back(uint8_t(i / 3));
    return t;
}

struct RoundTrip {
    const char* name;
    int width, height, colours;
    int pattern; // 0 stripes, 1 random, 2 one long run, 3 ramp
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class GifRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(GifRoundTrip, DecodesWhatTheWriterWrote) {
    const RoundTrip& c = GetParam();
    Picture picture(c.width, c.height);
    std::mt19937 random(7);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int v = c.pattern == 0   ? (x / 3 + y) % c.colours
                    : c.pattern == 1 ? int(random() % unsigned(c.colours))
                    : c.pattern == 2 ? c.colours - 1
                                     : (x + y * c.width) % c.colours;
            picture.at(x, y) = uint8_t(v);
        }
    for (int i = 0; i < 768; ++i)
        picture.palette[size_t(i)] = uint8_t((i * 7) % 64);

    std::string path = tempPath(std::string(c.name) + ".gif");
    ASSERT_TRUE(writeGif(path, picture, c.colours));
    BitMapPtr b(loadGif(path.c_str(), 0));
    std::remove(path.c_str());

    ASSERT_EQ(b->width, c.width);
    ASSERT_EQ(b->height, c.height);
    ASSERT_EQ(b->size, uint32_t(c.width * c.height));
    EXPECT_EQ(b->bitsPerPixel, 8);
    EXPECT_EQ(0, std::memcmp(b->pixels, picture.pixels.data(), b->size));
    // The writer stores the first `colours` entries; the rest read back as 0.
    EXPECT_EQ(0, std::memcmp(b->palette, picture.palette.data(), size_t(3 * c.colours)));
    for (int i = 3 * c.colours; i < 768; ++i)
        ASSERT_EQ(b->palette[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, GifRoundTrip,
    ::testing::Values(RoundTrip{"two_colours", 9, 5, 2, 0}, RoundTrip{"sixteen", 13, 11, 16, 0},
                      RoundTrip{"full_palette", 31, 17, 256, 3},
                      RoundTrip{"one_wide", 1, 37, 16, 1}, RoundTrip{"one_pixel", 1, 1, 2, 0},
                      // Random pixels fill the table: the code size reaches 12 bits and the
                      // writer clears the table, again and again.
                      RoundTrip{"noise_256", 211, 97, 256, 1}, RoundTrip{"noise_2", 300, 301, 2, 1},
                      // One colour: strings grow long, with few codes.
                      RoundTrip{"long_run", 640, 480, 256, 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(GifWriter, WritesOnlyTheLayoutTheReaderKnows) {
    Picture picture(3, 2);
    picture.pixels = {0, 1, 2, 3, 2, 1};
    std::string path = tempPath("layout.gif");
    ASSERT_TRUE(writeGif(path, picture, 4));
    FILE* f = std::fopen(path.c_str(), "rb");
    Bytes bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::remove(path.c_str());

    ASSERT_GT(bytes.size(), 13u + 12u + 11u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "GIF87a", 6));
    EXPECT_EQ(bytes[10] & 7, 1);       // 2 << 1 = 4 table entries
    EXPECT_EQ(bytes[13 + 12], 0x2C);   // the image descriptor follows the table directly
    EXPECT_EQ(bytes[13 + 12 + 9], 0);  // no local table, no interlace
    EXPECT_EQ(bytes[13 + 12 + 10], 2); // minimum code size
    EXPECT_EQ(bytes.back(), 0x3B);
}

TEST(GifWriter, RefusesWhatItCannotWrite) {
    Picture picture(2, 2);
    picture.pixels = {0, 1, 2, 3};
    std::string path = tempPath("refused.gif");
    EXPECT_FALSE(writeGif(path, picture, 2)); // pixel 2 is beyond a 2-entry table
    EXPECT_FALSE(writeGif(path, picture, 6)); // not a power of two
    picture.palette[0] = 64;                  // not a 6-bit component
    EXPECT_FALSE(writeGif(path, picture, 4));
    EXPECT_FALSE(writeGif(path, Picture(0, 5), 4)); // no pixels
    EXPECT_FALSE(writeGif(path, Picture(5, 0), 4));
    EXPECT_FALSE(fileExists(path.c_str()));
}

TEST(GifReader, ReducesTheTableToSixBitsAndReadsOnlyItsEntries) {
    Bytes table = greyTable(16);
    table[0] = 255;
    table[1] = 3;
    table[2] = 128;
    CodePacker codes; // clear, 0, end at 5 bits (minimum code size 4)
    codes.put(16, 5);
    codes.put(0, 5);
    codes.put(17, 5);
    BitMapPtr b = loadBytes(gifBytes("GIF87a", 0x83, table, 1, 1, 4, subBlocks(codes.finish())),
                            "sixteen.gif");
    EXPECT_EQ(b->palette[0], 63);
    EXPECT_EQ(b->palette[1], 0);
    EXPECT_EQ(b->palette[2], 32);
    EXPECT_EQ(b->palette[3 * 15], 15 >> 2);
    for (int i = 48; i < 768; ++i)
        ASSERT_EQ(b->palette[i], 0) << i;
}

TEST(GifReader, ReadsVersion89aLike87a) {
    CodePacker codes;
    for (int code : {4, 1, 0, 5})
        codes.put(code, 3);
    Bytes data = subBlocks(codes.finish());
    BitMapPtr a = loadBytes(gifBytes("GIF87a", 0x81, greyTable(4), 2, 1, 2, data), "v87.gif");
    BitMapPtr b = loadBytes(gifBytes("GIF89a", 0x81, greyTable(4), 2, 1, 2, data), "v89.gif");
    ASSERT_EQ(b->size, 2u);
    EXPECT_EQ(b->pixels[0], 1);
    EXPECT_EQ(b->pixels[1], 0);
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, 2));
    EXPECT_EQ(0, std::memcmp(a->palette, b->palette, 768));
}

// Code streams with minimum code size 2: clear 4, end 5, first free code 6.
struct CodeCase {
    const char* name;
    std::vector<std::pair<int, int>> codes; // code, width
    Bytes expected;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class GifCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GifCodes, Decode) {
    const CodeCase& c = GetParam();
    CodePacker packer;
    for (auto [code, width] : c.codes)
        packer.put(code, width);
    Bytes data = subBlocks(packer.finish());
    Bytes pixels(64, 0xEE);
    uint32_t n = decodeImageData(data.data(), data.size(), 2, pixels.data(), 64);
    ASSERT_EQ(n, c.expected.size());
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + n), c.expected);
    EXPECT_EQ(pixels[n], 0xEE); // nothing written past the decoded pixels
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GifCodes,
    ::testing::Values(
        CodeCase{"two_clears_in_a_row", {{4, 3}, {4, 3}, {1, 3}, {2, 3}, {5, 3}}, {1, 2}},
        CodeCase{"end_right_after_clear", {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {5, 3}, {3, 3}}, {1, 2}},
        // 6 is the code being defined: the previous string and its first byte. Entry 7 then
        // fills the 3-bit codes and the size grows to 4 bits.
        CodeCase{"code_being_defined",
                 {{4, 3}, {1, 3}, {6, 3}, {6, 3}, {7, 4}, {5, 4}},
                 {1, 1, 1, 1, 1, 1, 1, 1}},
        CodeCase{"undefined_code_after_clear_is_0", {{4, 3}, {7, 3}, {3, 3}, {5, 3}}, {0, 3}},
        CodeCase{"data_after_end_is_never_read", {{4, 3}, {2, 3}, {5, 3}, {1, 3}}, {2}}),
    [](const auto& p) { return std::string(p.param.name); });

// Literals only: every code after the first adds an entry, so the table fills without a clear.
// The code size grows at 8, 16, ... 2048 entries, reaches 12 bits at entry 4096 and stays there.
TEST(GifReader, KeepsTwelveBitCodesOnceTheTableIsFull) {
    CodePacker packer;
    Bytes expected;
    int width = 3, nextFree = 6;
    packer.put(4, width);
    for (int i = 0; i < 6000; ++i) {
        int literal = (i * 7 / 3) % 4;
        packer.put(literal, width);
        expected.push_back(uint8_t(literal));
        if (i > 0 && nextFree < 4096) {
            ++nextFree;
            if (nextFree == (1 << width) && width < 12) ++width;
        }
    }
    packer.put(5, width);
    Bytes data = subBlocks(packer.finish());
    Bytes pixels(expected.size());
    ASSERT_EQ(decodeImageData(data.data(), data.size(), 2, pixels.data(), uint32_t(pixels.size())),
              expected.size());
    EXPECT_EQ(pixels, expected);
}

TEST(GifReader, StopsAtThePictureSize) {
    CodePacker packer; // clear, 1, 6, 6, 7: eight pixels for a picture of three
    for (auto [code, width] : std::vector<std::pair<int, int>>{{4, 3}, {1, 3}, {6, 3}, {6, 3}})
        packer.put(code, width);
    packer.put(7, 4);
    packer.put(5, 4);
    BitMapPtr b =
        loadBytes(gifBytes("GIF87a", 0x81, greyTable(4), 3, 1, 2, subBlocks(packer.finish())),
                  "oversized.gif");
    ASSERT_EQ(b->size, 3u);
    EXPECT_EQ(Bytes(b->pixels, b->pixels + 3), (Bytes{1, 1, 1}));
}

TEST(GifReader, DataThatRunsOutLeavesTheRestZero) {
    CodePacker packer;
    for (int code : {4, 3, 2, 1})
        packer.put(code, 3); // no end code
    Bytes codes = packer.finish();
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty_block", subBlocks(codes, true)},
        {"file_ends", subBlocks(codes, false)},
        {"block_cut_short", Bytes{200, codes[0], codes[1]}},
    };
    for (const Case& c : cases) {
        Bytes gif = gifBytes("GIF87a", 0x81, greyTable(4), 4, 2, 2, c.data);
        if (std::string(c.name) != "empty_block") gif.pop_back(); // no trailer either
        BitMapPtr b = loadBytes(gif, c.name);
        ASSERT_EQ(b->size, 8u) << c.name;
        EXPECT_EQ(Bytes(b->pixels, b->pixels + 8), (Bytes{3, 2, 1, 0, 0, 0, 0, 0})) << c.name;
    }
}

TEST(GifReader, EmptyPicturesAreSafe) {
    CodePacker packer;
    for (int code : {4, 1, 2, 5})
        packer.put(code, 3);
    Bytes data = subBlocks(packer.finish());
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        BitMapPtr b = loadBytes(gifBytes("GIF87a", 0x81, greyTable(4), w, h, 2, data), "empty");
        EXPECT_EQ(b->size, 0u);
        EXPECT_EQ(b->width, w);
        EXPECT_EQ(b->height, h);
    }
}

// A chain that loops (entry 7 is made its own prefix) and codes far beyond the table: the
// output stays bounded and nothing is written past the picture.
TEST(GifReader, DamagedCodesNeverWriteOutsideThePicture) {
    CodePacker loop;
    for (auto [code, width] :
         std::vector<std::pair<int, int>>{{4, 3}, {1, 3}, {7, 3}, {6, 3}, {7, 4}, {7, 4}, {5, 4}})
        loop.put(code, width);
    Bytes data = subBlocks(loop.finish());
    const uint32_t size = 10000;
    Bytes pixels(size + 16, 0xEE);
    uint32_t n = decodeImageData(data.data(), data.size(), 2, pixels.data(), size);
    EXPECT_LE(n, size);
    EXPECT_GT(n, 4097u); // the looping chain was cut at the stack's size, then decoding went on
    for (uint32_t i = size; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 0xEE);

    std::mt19937 random(11);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes noise(1 + random() % 600);
        for (auto& byte : noise)
            byte = uint8_t(random());
        int m = 2 + trial % 8;
        uint32_t small = random() % 300;
        Bytes out(small + 8, 0xEE);
        uint32_t got = decodeImageData(noise.data(), noise.size(), m, out.data(), small);
        ASSERT_LE(got, small);
        for (uint32_t i = small; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << trial;
    }
}

TEST(GifReaderDeath, NotAGif) {
    std::string path = tempPath("not_a_gif.gif");
    writeBytes(path, gifBytes("PNG87a", 0x81, greyTable(4), 1, 1, 2, {0}));
    EXPECT_EXIT(loadToStderr(path), ::testing::ExitedWithCode(1),
                "ERROR  21: File should be a GIF\\. FileName: .*not_a_gif\\.gif\\.");
    std::remove(path.c_str());
}

TEST(GifReaderDeath, MinimumCodeSizeOutOfRange) {
    for (int m : {1, 10}) {
        std::string path = tempPath("bad_code_size.gif");
        writeBytes(path, gifBytes("GIF87a", 0x81, greyTable(4), 1, 1, m, {0}));
        EXPECT_EXIT(loadToStderr(path), ::testing::ExitedWithCode(1),
                    "ERROR  22: Wrong GIF structure\\. FileName: .*bad_code_size\\.gif\\.")
            << m;
        std::remove(path.c_str());
    }
}

// A header claiming more than any picture needs is refused as a wrong structure, before the
// (missing) data is reached: error 17 here would mean the pixels were allocated first.
TEST(GifReaderDeath, DeclaredSizeAboveTheBound) {
    const int sizes[][2] = {{kMaxGifSide + 1, 1}, {1, kMaxGifSide + 1}, {65535, 65535}};
    for (const auto& size : sizes) {
        std::string path = tempPath("huge.gif");
        Bytes bytes = gifBytes("GIF87a", 0x81, greyTable(4), size[0], size[1], 2, {0});
        bytes.resize(bytes.size() - 3); // the header only, as a damaged file would be
        writeBytes(path, bytes);
        EXPECT_EXIT(loadToStderr(path), ::testing::ExitedWithCode(1),
                    "ERROR  22: Wrong GIF structure\\. FileName: .*huge\\.gif\\.")
            << size[0] << "x" << size[1];
        std::remove(path.c_str());
    }
}

TEST(GifReader, DecodesAtTheBound) {
    CodePacker codes;
    codes.put(4, 3); // clear, then the end: every pixel is left 0
    codes.put(5, 3);
    BitMapPtr b = loadBytes(
        gifBytes("GIF87a", 0x81, greyTable(4), kMaxGifSide, 2, 2, subBlocks(codes.finish())),
        "wide.gif");
    ASSERT_EQ(b->width, kMaxGifSide);
    EXPECT_EQ(b->size, uint32_t(2 * kMaxGifSide));
}

TEST(GifReaderDeath, FileEndsBeforeTheImageData) {
    Bytes whole = gifBytes("GIF87a", 0x87, greyTable(256), 4, 4, 8, {0});
    for (size_t cut : {size_t(4), size_t(10), size_t(400), size_t(13 + 768 + 6)}) {
        std::string path = tempPath("short.gif");
        writeBytes(path, Bytes(whole.begin(), whole.begin() + long(cut)));
        EXPECT_EXIT(loadToStderr(path), ::testing::ExitedWithCode(1),
                    "ERROR  17: Couldn't read file\\.")
            << cut;
        std::remove(path.c_str());
    }
}

} // namespace
