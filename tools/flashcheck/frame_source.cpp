/*
 * Turns each kind of input into Frame values of packed 0x00RRGGBB pixels with a time in seconds.
 * PNG files, from a folder or from memory, go through libpng's simplified reader, which
 * readPngFrame begins and finishPng completes. Raw RGB frames are read from a stream one whole
 * frame at a time, and videos are read through VideoReader. The open functions check what they can
 * up front and return a FrameSource whose next() yields one frame per call until it returns false.
 */
#include "flashcheck/frame_source.h"

#include "platform/video_reader.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace flashcheck {

namespace {

// libpng's simplified reader, begun on a file or on memory; the size is checked before any
// pixel is read.
bool finishPng(png_image& image, Frame& frame, std::string& error) {
    // The size is checked before the pixel buffer is allocated, so a header claiming zero pixels
    // or more than kMaxFramePixels is refused without reading any pixel.
    if (image.width == 0 || image.height == 0 ||
        int64_t(image.width) * int64_t(image.height) > kMaxFramePixels) {
        error = "a picture of " + std::to_string(image.width) + "x" +
                std::to_string(image.height) + " pixels is not taken";
        png_image_free(&image);
        return false;
    }
    // Asking for PNG_FORMAT_RGB makes libpng deliver three bytes per pixel whatever the file
    // holds, which is what the packing loop below indexes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = std::string("not a readable PNG picture (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.pixels.resize(size_t(frame.width) * size_t(frame.height));
    // Packs each RGB triple into one word: the bytes 0x12, 0x34, 0x56 become 0x00123456.
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 |
                          rgb[3 * i + 2];
    return true;
}

class FolderSource final : public FrameSource {
  public:
    FolderSource(std::vector<std::string> names, double rate) : files(std::move(names)), fps(rate) {}
    // A frame's time comes from its position in the sorted list, not from the file, so at 60 fps
    // the file at index 90 is shown from 1.5 seconds. A failing file ends the run, with its path
    // put in front of the reason.
    bool next(Frame& frame, std::string& error) override {
        error.clear();
        if (at >= files.size()) return false;
        const std::string& path = files[at];
        if (!readPngFrame(path, frame, error)) {
            error = path + ": " + error;
            return false;
        }
        frame.seconds = double(at) / fps;
        ++at;
        return true;
    }

  private:
    std::vector<std::string> files;
    double fps;
    size_t at = 0;
};

class RawSource final : public FrameSource {
  public:
    RawSource(std::FILE* stream, std::string label, int w, int h, double rate)
        : in(stream), name(std::move(label)), width(w), height(h), fps(rate),
          bytes(size_t(w) * size_t(h) * 3) {}
    bool next(Frame& frame, std::string& error) override {
        error.clear();
        // Zero bytes with no stream error is the clean end between frames. Any other short read is
        // an error: a 4x2 frame of 24 bytes that stops after 10 reports 10 of its 24 bytes.
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
        if (got == 0 && !std::ferror(in)) return false;
        if (got != bytes.size()) {
            error = name + ": " +
                    (std::ferror(in) ? std::string("cannot read: ") + std::strerror(errno)
                                     : "the input ends inside frame " + std::to_string(count + 1) +
                                           " (" + std::to_string(got) + " of its " +
                                           std::to_string(bytes.size()) + " bytes)");
            return false;
        }
        frame.width = width;
        frame.height = height;
        frame.seconds = double(count) / fps;
        frame.pixels.resize(size_t(width) * size_t(height));
        for (size_t i = 0; i < frame.pixels.size(); ++i)
            frame.pixels[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 |
                              bytes[3 * i + 2];
        ++count;
        return true;
    }

  private:
    std::FILE* in;
    std::string name;
    int width, height;
    double fps;
    std::vector<uint8_t> bytes;
    int64_t count = 0;
};

class VideoSource final : public FrameSource {
  public:
    // The time comes from the decoded picture, and the pixel vector is swapped in rather than
    // copied. The reader has already been opened by openVideoFile.
    bool next(Frame& frame, std::string& error) override {
        if (!reader.next(picture, error)) return false;
        frame.width = picture.width;
        frame.height = picture.height;
        frame.seconds = picture.seconds;
        frame.pixels.swap(picture.pixels);
        return true;
    }
    VideoReader reader;
    VideoPicture picture;
};

} // namespace

// The simplified reader is begun on a zeroed struct with PNG_IMAGE_VERSION set. If begin fails,
// the image is freed here; otherwise finishPng carries on with it.
bool readPngFrame(const std::string& path, Frame& frame, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = std::string("not a PNG picture (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return finishPng(image, frame, error);
}

bool readPngFrame(const uint8_t* bytes, size_t size, Frame& frame, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        error = std::string("not a PNG picture (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return finishPng(image, frame, error);
}

std::unique_ptr<FrameSource> openFrameFolder(const std::string& dir, double fps,
                                             std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = dir + ": not a folder";
        return nullptr;
    }
    std::vector<std::string> files;
    // Listing stops at the first error, which is then reported. Only names whose extension is
    // .png, in any letter case, are kept.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        std::string ext = p.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return char(std::tolower(c)); });
        if (ext == ".png") files.push_back(p.string());
    }
    if (ec) {
        error = dir + ": cannot list it: " + ec.message();
        return nullptr;
    }
    if (files.empty()) {
        error = dir + ": no frames (no PNG file in it)";
        return nullptr;
    }
    // All paths share the folder's prefix, so sorting them orders the files by name. This makes
    // frame10 come before frame9 unless the numbers are zero-padded.
    std::sort(files.begin(), files.end());
    return std::make_unique<FolderSource>(std::move(files), fps);
}

std::unique_ptr<FrameSource> openRawFrames(std::FILE* in, const std::string& name, int width,
                                           int height, double fps) {
    return std::make_unique<RawSource>(in, name, width, height, fps);
}

// The video is opened here, so an unreadable file fails before any frame is read, and the caller
// gets nullptr with the reason.
std::unique_ptr<FrameSource> openVideoFile(const std::string& path, std::string& error) {
    auto source = std::make_unique<VideoSource>();
    if (!source->reader.open(path, error)) return nullptr;
    return source;
}

} // namespace flashcheck
