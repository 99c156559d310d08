#include "forge/common/picture.h"

#include <gif_lib.h>

#include <cstdio>
#include <sys/stat.h>

namespace forge {

namespace {

bool validPicture(const Picture& picture, int colours) {
    if (colours < 2 || colours > 256 || (colours & (colours - 1)) != 0) return false;
    // giflib cannot write a picture of no pixels: it reads the first pixel of an empty row.
    if (picture.width < 1 || picture.height < 1 || picture.width > 65535 || picture.height > 65535)
        return false;
    if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) return false;
    for (uint8_t p : picture.pixels)
        if (p >= colours) return false;
    for (int i = 0; i < 3 * colours; ++i)
        if (picture.palette[size_t(i)] > 63) return false;
    return true;
}

} // namespace

bool writeGif(const std::string& path, const Picture& picture, int colours) {
    if (!validPicture(picture, colours)) return false;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    GifColorType table[256];
    for (int i = 0; i < colours; ++i) {
        // c * 4 + c / 16 maps 0..63 onto 0..255 and gives c back under >> 2.
        auto widen = [](uint8_t c) { return GifByteType(c * 4 + c / 16); };
        table[i] = {widen(picture.palette[3 * i]), widen(picture.palette[3 * i + 1]),
                    widen(picture.palette[3 * i + 2])};
    }
    ColorMapObject* map = GifMakeMapObject(colours, table);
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
    // Only a half-written file goes: a device such as /dev/full stays (root could unlink it).
    struct stat info;
    if (!ok && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) std::remove(path.c_str());
    return ok;
}

} // namespace forge
