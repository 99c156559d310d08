/*
 * Converts packed pixels one row at a time into RGB bytes and writes them through libpng. libpng's
 * errors longjmp back to the setjmp test and leave ok false. Afterwards the libpng state is freed
 * and the file is closed; on failure a partial regular file is removed and errno is set.
 */
#include "assets/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Cleared so that a value left by earlier calls is not reported as this write's cause.
    errno = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(width) * 3);
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_compression_level(png, 1); // frame dumps: speed over size
        png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            // Rows are width pixels apart, with no padding.
            const uint32_t* s = pixels + size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                row[3 * x + 0] = uint8_t(s[x] >> 16);
                row[3 * x + 1] = uint8_t(s[x] >> 8);
                row[3 * x + 2] = uint8_t(s[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    int cause = errno; // what the failed write said, before the clean-up changes it
    png_destroy_write_struct(&png, &info);
    // fclose flushes buffered output, so its failure also fails a write that encoded without
    // error.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (!ok) {
        // Only a half-written file goes: a device such as /dev/full stays (root could unlink it).
        struct stat node;
        if (stat(path.c_str(), &node) == 0 && S_ISREG(node.st_mode)) std::remove(path.c_str());
        errno = cause != 0 ? cause : EIO;
    }
    return ok;
}
