#pragma once
// Picture: what the forge draws before it is written as a GIF. Pixels are palette indices, row
// after row; the palette holds 6-bit components (0..63), the scale the show works in.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace forge {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;           // width x height
    std::array<uint8_t, 768> palette = {}; // 256 RGB triples, 0..63

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Writes the picture as a GIF the show's reader understands: signature, screen descriptor,
// the global colour table, one image descriptor, the image data; no extensions, no local
// table, no interlace. The table holds the first `colours` palette entries (a power of two,
// 2..256; every pixel must be below it); width and height are 1..65535. Components are widened
// to 8 bits so that the reader's >> 2 gives them back exactly. False on failure (nothing is
// left behind).
bool writeGif(const std::string& path, const Picture& picture, int colours = 256);

} // namespace forge
