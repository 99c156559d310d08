// topng: the show's reading of a picture, written as a PNG of what the display shows.
#include "../assets/asset_test_support.h"

#include "assets/files.h"
#include "forge/common/picture.h"
#include "pack/topng.h"
#include "support/read_png.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

    // A device that takes no bytes (a node of its own, as /dev/full, where root may make
    // one) fails the write and is left as it was: root could unlink it.
    const std::string full = tempPath("full");
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        ASSERT_TRUE(writeGif(gif, picture));
        EXPECT_FALSE(gifToPng(gif, full, error));
        EXPECT_NE(error.find("cannot write " + full), std::string::npos);
        struct stat info;
        ASSERT_EQ(stat(full.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        std::remove(full.c_str());
        std::remove(gif.c_str());
    }

    EXPECT_EQ(runTopng({"a.gif"}), 2);
}

// A picture the show's reader refuses is reported as the command's reason, with the reader's
// own account of it, and no PNG is written.
TEST(Topng, RefusesDamagedPicturesInItsOwnWords) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"not a GIF", Bytes{'G', 'I', 'X', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0},
         "File should be a GIF."},
        {"65535 x 65535 in 29 bytes",
         Bytes{'G', 'I', 'F', '8', '7',  'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,    0,    0, 0,
               0,   0,   0,   0,   0x2C, 0,   0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0},
         "Wrong GIF structure."},
        {"cut short", Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0}, "Couldn't read file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string gif = tempPath("damaged.gif"), png = tempPath("damaged.png");
        writeBytes(gif, c.bytes);
        std::string error;
        EXPECT_FALSE(gifToPng(gif, png, error));
        EXPECT_EQ(error.find(gif + " is not a picture the show can read: "), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(fileExists(png.c_str()));
        std::remove(gif.c_str());
    }
}

} // namespace
