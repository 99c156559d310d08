// Palette and table files on any bytes: both are read whole at an offset (the first byte of
// the input chooses it), then the palette feeds the colour matching. Read by name from an
// archive, an entry of any size but the asset's own ends in the numbered error.
#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/palette.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file, archive;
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

    for (const char* name : {"pal01.cat", "trans01.sal"}) {
        const std::string packed = asArchive(data, size, name);
        archive.write(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
        const bool failed = endsOrFails([&] {
            dataSource.open(archive.path(), "", 1);
            freeBlock(name[0] == 'p' ? readPaletteAsset(name) : readTableAsset(name));
        });
        if (failed == (size == fixedAssetSize(name))) __builtin_trap(); // read exactly its size
        dataSource.close();
    }
    return 0;
}
