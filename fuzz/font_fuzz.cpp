// Fonts on any bytes: the GIF picture cut into glyph cells, then text drawn with them into a
// small buffer (clipped at its edges).
#include "assets/font.h"
#include "assets/palette.h"
#include "fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.write(data, size);
    endsOrFails([&] {
        BitmapFont* font = loadFont(file.path(), 0);
        std::vector<uint8_t> buffer(64 * 40);
        std::vector<uint8_t> table(kTableBytes, 1);
        buildRowOffsets(64, 40);
        drawText(font, buffer.data(), 3, 30, 0, "Velmora 0123 {[?]}", true);
        drawTextShaded(font, buffer.data(), 60, 2, 7, "Aa.,'", table.data());
        freeFont(font);
    });
    return 0;
}
