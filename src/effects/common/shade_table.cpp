/*
 * Fills the 256x256 darkening table by scaling each palette colour's components and looking up the
 * nearest entry. One NearestSearch, built once, serves all 65536 lookups.
 */
#include "effects/common/shade_table.h"

#include "assets/palette.h"

void buildShadeTable(const uint8_t* palette, uint8_t* table) {
    const NearestSearch search(palette, 256);
    for (int b = 0; b < 256; ++b) {
        // The factor is about 1/255, so b = 255 gives an x near zero.
        const float x = 1.0f - float(b) * 0.003921569f;
        for (int j = 0; j < 256; ++j) {
            const float red = float(int32_t(x * float(palette[3 * j])));
            const float green = float(int32_t(x * float(palette[3 * j + 1])));
            const float blue = float(int32_t(x * float(palette[3 * j + 2])));
            table[256 * b + j] = uint8_t(search.find(red, green, blue));
        }
    }
}
