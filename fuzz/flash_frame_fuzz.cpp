// The flash check's PNG frame reader on any bytes, and the check on what it reads: a picture
// it refuses is its reason, one it reads is measured.
#include "flashcheck/flash_check.h"
#include "flashcheck/frame_source.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flashcheck::Frame frame;
    std::string error;
    if (!flashcheck::readPngFrame(data, size, frame, error)) return 0;
    if (int64_t(frame.width) * frame.height > 4096 * 4096) return 0; // only slow, not wrong
    flashcheck::FlashCheck check;
    for (int k = 0; k < 3; ++k)
        check.addFrame(frame.pixels.data(), frame.width, frame.height, k / 60.0, error);
    return 0;
}
