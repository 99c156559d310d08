// A stretch of Esfera, where the tunnel alternates with Tunnel3D's last picture, through the
// built program and the flash check: it fails as the show presents it, and the gentle mode
// presents (and --frames writes) it so that it passes.
#include "flashcheck/flash_check.h"
#include "flashcheck/frame_source.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The failing seconds of three seconds of Esfera at 640x480, with or without --gentle.
int esferaFailingSeconds(const std::filesystem::path& data, bool gentle) {
    Scratch scratch(gentle ? "esfera-gentle" : "esfera");
    const std::string frames = (scratch.path / "frames").string();
    const std::string command = std::string(VELMORA_BIN) +
                                " --headless --resolution 640 --scene Esfera --quit-after 3 "
                                "--frames " + frames + " --data " + data.string() +
                                (gentle ? " --gentle" : "") + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string error;
    auto source = flashcheck::openFrameFolder(frames, 60.0, error);
    EXPECT_TRUE(source) << error;
    if (!source) return -1;
    flashcheck::FlashCheck check;
    flashcheck::Frame frame;
    while (source->next(frame, error))
        EXPECT_TRUE(check.addFrame(frame.pixels.data(), frame.width, frame.height, frame.seconds,
                                   error));
    EXPECT_EQ(error, "");
    EXPECT_GE(check.frames(), 180);
    return check.failingSeconds();
}

} // namespace

TEST(GentleShow, AStretchOfEsferaPassesTheCheckOnlyWithTheGentleMode) {
    const std::filesystem::path data = dataBuildDir();
    if (!std::filesystem::exists(data / "velmora.dat")) GTEST_SKIP() << "no data build in " << data;
    EXPECT_GE(esferaFailingSeconds(data, false), 2);
    EXPECT_EQ(esferaFailingSeconds(data, true), 0);
}
