/*
 * Writes a picture as the show's GIF and, when a preview directory is set, a PNG copy drawn
 * through its palette. The GIF is written first, so a failed preview still leaves the GIF on disk.
 */
#include "forge/pictures/pictures.h"

#include "assets/png_writer.h"
#include "forge/common/output.h"

#include <vector>

namespace forge {

bool previewPng(const std::string& path, const Picture& picture) {
    std::vector<uint32_t> rgb(picture.pixels.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        const uint8_t* c = &picture.palette[size_t(picture.pixels[i]) * 3];
        // The show's own widening: 6-bit components times 4 (white is 0xFCFCFC).
        rgb[i] = (uint32_t(c[0]) << 18) | (uint32_t(c[1]) << 10) | (uint32_t(c[2]) << 2);
    }
    return writePng(path, rgb.data(), picture.width, picture.height);
}

bool savePicture(const std::string& dir, const std::string& name, const Picture& picture,
                 std::string& error) {
    const std::string path = assetPath(dir, name);
    // writeGif reports only success or failure, so the message names the path.
    if (!writeGif(path, picture)) {
        error = "cannot write " + path;
        return false;
    }
    // An empty previewDirectory() skips the preview entirely.
    if (!previewDirectory().empty() &&
        !previewPng(assetPath(previewDirectory(), name + ".png"), picture)) {
        error = "cannot write the preview of " + name;
        return false;
    }
    return true;
}

} // namespace forge
