// The archive tool's topng on any bytes: a picture the show's reader refuses is the command's
// reason; one it reads becomes a PNG.
#include "fuzz_support.h"
#include "pack/topng.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile gif, png;
    gif.write(data, size);
    std::string error;
    packtool::gifToPng(gif.path(), png.path(), error);
    return 0;
}
