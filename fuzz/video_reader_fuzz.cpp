// The video reader (the flash check's way into a recording) on any bytes as a file: it opens
// it or says why not, then gives its pictures until the end or a failure.
#include "fuzz_support.h"
#include "platform/video_reader.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.write(data, size);
    VideoReader reader;
    std::string error;
    if (!reader.open(file.path(), error)) return 0;
    VideoPicture picture;
    for (int k = 0; k < 64 && reader.next(picture, error); ++k) {
    }
    return 0;
}
