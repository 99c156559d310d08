// Palette and table files on any bytes: both are read whole at an offset (the first byte of
// the input chooses it), then the palette feeds the colour matching.
#include "assets/files.h"
#include "assets/palette.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.write(data, size);
    const uint32_t offset = size > 0 ? data[0] : 0;
    endsOrFails([&] {
        uint8_t* palette = readPalette(file.path(), offset);
        NearestSearch search(palette, 256);
        if (search.find(palette[0], palette[1], palette[2]) !=
            nearestColour(palette[0], palette[1], palette[2], palette, 256, 256))
            __builtin_trap(); // the fast search must agree with the rule
        freeBlock(palette);
    });
    endsOrFails([&] { freeBlock(readTable(file.path(), offset)); });
    return 0;
}
