#include "pack/topng.h"

#include "assets/files.h"
#include "assets/gif.h"
#include "assets/png_writer.h"

#include <cstdio>
#include <vector>

namespace {
struct ReaderFailed {
    std::string reason;
};

[[noreturn]] void throwReaderFailed() {
    throw ReaderFailed{pendingFatalError()};
}
} // namespace

namespace packtool {

bool gifToPng(const std::string& gif, const std::string& png, std::string& error) {
    if (!fileExists(gif.c_str())) {
        error = "cannot open " + gif;
        return false;
    }
    // The show's reader ends the show on a damaged picture; here its error becomes the
    // command's reason (the reader closes its file and frees what it held on that path).
    BitMap* picture = nullptr;
    setShutdownHook(throwReaderFailed);
    try {
        picture = loadGif(gif.c_str(), 0);
    } catch (const ReaderFailed& failed) {
        error = gif + " is not a picture the show can read: " + failed.reason;
        return false;
    }
    setShutdownHook(nullptr);
    if (picture->size == 0) {
        error = gif + " holds an empty picture";
        freeBitMap(picture);
        return false;
    }
    // The display's expansion of the 6-bit palette: 0x00RRGGBB with each component x 4.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = picture->palette + 3 * i;
        colours[i] = ((uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2]) << 2;
    }
    std::vector<uint32_t> pixels(picture->size);
    for (uint32_t p = 0; p < picture->size; ++p)
        pixels[p] = colours[picture->pixels[p]];
    bool written = writePng(png, pixels.data(), picture->width, picture->height);
    freeBitMap(picture);
    if (!written) error = "cannot write " + png;
    return written;
}

int runTopng(const std::vector<std::string>& operands) {
    if (operands.size() != 2) {
        std::fprintf(stderr, "usage: velmora-pack topng PICTURE.gif OUT.png\n");
        return 2;
    }
    std::string error;
    if (gifToPng(operands[0], operands[1], error)) return 0;
    std::fprintf(stderr, "velmora-pack: %s\n", error.c_str());
    return 1;
}

} // namespace packtool
