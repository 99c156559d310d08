// topng: the show's reading of a picture, written as a PNG of what the display shows.
#include "../assets/asset_test_support.h"

#include "forge/common/picture.h"
#include "pack/topng.h"
#include "support/read_png.h"

#include <cstring>

using namespace forge;
using namespace packtool;

namespace {

TEST(Topng, WritesWhatTheDisplayShows) {
    Picture picture(3, 2);
    picture.pixels = {0, 1, 2, 3, 2, 1};
    const uint8_t palette[12] = {63, 0, 10, 0, 0, 0, 1, 2, 3, 32, 63, 17};
    std::memcpy(picture.palette.data(), palette, sizeof palette);
    std::string gif = tempPath("topng.gif"), png = tempPath("topng.png");
    ASSERT_TRUE(writeGif(gif, picture, 4));

    std::string error;
    ASSERT_TRUE(gifToPng(gif, png, error)) << error;
    int width = 0, height = 0;
    Bytes rgb;
    ASSERT_TRUE(readPng(png, width, height, rgb));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    Bytes expected;
    for (uint8_t p : picture.pixels)
        for (int c = 0; c < 3; ++c)
            expected.push_back(uint8_t(palette[3 * p + c] * 4));
    EXPECT_EQ(rgb, expected); // 63 shows as 252
    std::remove(gif.c_str());
    std::remove(png.c_str());
}

TEST(Topng, ReportsWhatItCannotDo) {
    std::string error;
    EXPECT_FALSE(gifToPng(tempPath("missing.gif"), tempPath("missing.png"), error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    Picture picture(2, 2);
    std::string gif = tempPath("unwritable.gif");
    ASSERT_TRUE(writeGif(gif, picture));
    EXPECT_FALSE(gifToPng(gif, tempPath("no_such_dir/out.png"), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    std::remove(gif.c_str());

    EXPECT_EQ(runTopng({"a.gif"}), 2);
}

TEST(TopngDeath, DamagedPictureEndsWithTheShowsError) {
    std::string gif = tempPath("damaged.gif");
    writeBytes(gif, Bytes{'G', 'I', 'X', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0});
    std::string png = tempPath("damaged.png");
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            std::string error;
            gifToPng(gif, png, error);
        },
        ::testing::ExitedWithCode(1), "ERROR  21: File should be a GIF\\.");
    std::remove(gif.c_str());
}

} // namespace
