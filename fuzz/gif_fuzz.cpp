// The GIF reader on any bytes: the file path (loadGif, as the show and topng read pictures)
// and the LZW decoder alone over memory. Either ends normally or in its numbered error.
#include "assets/bitmap.h"
#include "assets/gif.h"
#include "fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.write(data, size);
    endsOrFails([&] { freeBitMap(loadGif(file.path(), 0)); });

    // The first byte chooses the code size and the output length, the rest is image data.
    if (size > 0) {
        std::vector<uint8_t> pixels(size_t(data[0]) * 64);
        decodeImageData(data + 1, size - 1, 2 + data[0] % 8, pixels.data(),
                        uint32_t(pixels.size()));
    }
    return 0;
}
