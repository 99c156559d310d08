#include "forge/common/picture.h"

#include <gif_lib.h>

bool writeGif(const std::string& path, const Picture& picture) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        // c * 4 + c / 16 maps 0..63 onto 0..255 and gives c back under >> 2.
        auto widen = [](uint8_t c) { return GifByteType(c * 4 + c / 16); };
        colours[i] = {widen(picture.palette[3 * i]), widen(picture.palette[3 * i + 1]),
                      widen(picture.palette[3 * i + 2])};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(size_t(picture.width));
    for (int y = 0; ok && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            row[size_t(x)] = picture.at(x, y);
        ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok;
}
