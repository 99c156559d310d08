/*
 * Checks a packed archive against the manifest. checkArchive looks up each manifest entry by name
 * through PackedArchive::find, rejects entries whose bytes run past the directory start, and hands
 * the rest to checkAsset, which dispatches on the entry's kind. Pictures and fonts go through
 * decodeGif, which feeds giflib from memory and keeps only the first image's raster. Palettes,
 * tables, models and paths are judged by length and header fields, and text goes to
 * readCreditsText. loadArchive must fill the PackedArchive first, because checkArchive reads bytes
 * at the offsets in its index.
 */
#include "forge/check.h"

#include "common/little_endian.h"

#include "forge/text/text.h"

#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <memory>

namespace forge {

namespace {

// The first image's width, height and interlace flag, and its raster as one palette index per
// pixel, read row by row as y * width + x.
struct Decoded {
    int width = 0, height = 0;
    bool interlaced = false;
    std::vector<uint8_t> pixels;
};

// A read cursor over a buffer in memory: at counts the bytes already handed to giflib and never
// exceeds size.
struct MemoryReader {
    const uint8_t* bytes;
    size_t size, at;
};

// giflib input callback: copies up to n bytes from the cursor and returns how many it copied, so a
// short count near the end tells giflib the data ran out. Example: size 10, at 8 and n 4 give take
// 2, and at becomes 10.
int readMemory(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const size_t take = std::min(size_t(n), r->size - r->at);
    std::memcpy(out, r->bytes + r->at, take);
    r->at += take;
    return int(take);
}

// The first image of a GIF, through giflib (the forge's own reader, not the show's).
bool decodeGif(const uint8_t* bytes, size_t size, Decoded& out, std::string& why) {
    MemoryReader reader{bytes, size, 0};
    int error = 0;
    // DGifOpen reads the header through readMemory; a null result means the bytes do not begin as
    // a GIF.
    GifFileType* gif = DGifOpen(&reader, readMemory, &error);
    if (!gif) {
        why = "not a GIF picture";
        return false;
    }
    // The guard closes the handle on every return from here on, including when DGifSlurp fails.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> guard(gif, [](GifFileType* g) {
        int e = 0;
        DGifCloseFile(g, &e);
    });
    // A file that parses but holds no image counts as damaged too.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        why = "a damaged GIF picture";
        return false;
    }
    const SavedImage& image = gif->SavedImages[0];
    out.width = image.ImageDesc.Width;
    out.height = image.ImageDesc.Height;
    out.interlaced = image.ImageDesc.Interlace;
    // Copies width x height bytes of the first image; the product is taken in size_t so that large
    // dimensions do not overflow int.
    out.pixels.assign(image.RasterBits, image.RasterBits + size_t(out.width) * out.height);
    return true;
}

std::string size2(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// The manifest's width and height must match exactly; for example, a 320x200 GIF listed as 320x240
// gives "is 320x200, not 320x240".
std::string checkPicture(const ManifestEntry& e, const uint8_t* bytes, size_t size) {
    Decoded d;
    std::string why;
    if (!decodeGif(bytes, size, d, why)) return why;
    if (d.width != e.width || d.height != e.height)
        return "is " + size2(d.width, d.height) + ", not " + size2(e.width, e.height);
    return {};
}

// The cell size comes from the colour-5 marker run along the top row and the left column. Then
// each of the 80 cells, in four bands below the marker row, must hold at least one pixel that is
// neither 0 nor 4.
std::string checkFont(const ManifestEntry& e, const uint8_t* bytes, size_t size) {
    Decoded d;
    std::string why;
    if (!decodeGif(bytes, size, d, why)) return why;
    if (d.interlaced) return "an interlaced picture (the glyph rows would be out of order)";
    auto px = [&](int x, int y) { return d.pixels[size_t(y) * size_t(d.width) + size_t(x)]; };
    // The empty-raster test comes before px(0, 0), so px never reads an empty raster.
    if (d.width < 1 || d.height < 1 || px(0, 0) != 5) return "has no colour-5 marker";
    int w = 0, h = 0;
    // w is the marker run's length along row 0, and h its length down column 0; runs of 8 across
    // and 12 down give 8x12 cells.
    while (w < d.width && px(w, 0) == 5)
        ++w;
    while (h < d.height && px(0, h) == 5)
        ++h;
    // For fonts, the manifest's width and height are the smallest allowed cell size, not the
    // picture size.
    if (w < e.width || h < e.height)
        return "has glyphs of " + size2(w, h) + ", smaller than " + size2(e.width, e.height);
    // 26 cells must fit across (the widest band), and 5 rows of cells down (the marker row plus
    // four bands).
    if (d.width < 26 * w || d.height < 5 * h)
        return "is " + size2(d.width, d.height) + ", too small for 80 glyphs of " + size2(w, h);
    // Cells per band, 80 in all; glyph counts straight through the bands, so the number in the
    // message is the glyph's overall index.
    static constexpr int kBandCells[4] = {10, 26, 26, 18};
    for (int band = 0, glyph = 0; band < 4; ++band)
        for (int n = 0; n < kBandCells[band]; ++n, ++glyph) {
            bool inked = false;
            for (int y = 0; y < h && !inked; ++y)
                for (int x = 0; x < w && !inked; ++x) {
                    // Band b starts at cell row b + 1, because cell row 0 carries the marker; cell
                    // n starts at column n * w.
                    const uint8_t p = px(n * w + x, (band + 1) * h + y);
                    // Neither colour 0 nor the background colour 4 counts as ink; both loops stop
                    // at the first inked pixel.
                    inked = p != 0 && p != 4;
                }
            if (!inked) return "has an empty glyph " + std::to_string(glyph);
        }
    return {};
}

// readCreditsText splits the bytes into lines and fails when they do not end with END; then at
// most 200 lines of at most 255 characters each are allowed.
std::string checkText(const uint8_t* bytes, size_t size) {
    std::vector<std::string> lines;
    if (!readCreditsText(std::string(reinterpret_cast<const char*>(bytes), size), lines))
        return "does not end with the word END";
    if (lines.size() > 200) return "has " + std::to_string(lines.size()) + " lines (at most 200)";
    for (const std::string& line : lines)
        if (line.size() > 255) return "has a line longer than 255 characters";
    return {};
}

} // namespace

// Each kind returns from its own case; a kind value the switch does not list falls through to the
// final message.
std::string checkAsset(const ManifestEntry& e, const uint8_t* bytes, size_t size) {
    switch (e.kind) {
    case AssetKind::Picture:
        return checkPicture(e, bytes, size);
    case AssetKind::Font:
        return checkFont(e, bytes, size);
    case AssetKind::Palette:
        // 768 bytes hold 256 colours of three components, and every byte must be in 0..63; the
        // message names the first byte out of range.
        if (size != 768) return "holds " + std::to_string(size) + " bytes, not 768";
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] > 63) return "has a component above 63 at byte " + std::to_string(i);
        return {};
    case AssetKind::Table:
        if (size != 65536) return "holds " + std::to_string(size) + " bytes, not 65536";
        return {};
    case AssetKind::Model:
        // The first two bytes, read little-endian, must be the main chunk id, and the next four
        // the chunk's length. That length must equal the whole asset's size, so nothing may follow
        // the chunk.
        if (size < 6 || le::read16(bytes) != 0x4D4D) return "does not begin with a 3DS main chunk";
        if (le::read32(bytes + 2) != size)
            return "has a main chunk of " + std::to_string(le::read32(bytes + 2)) + " bytes in " +
                   std::to_string(size);
        return {};
    case AssetKind::Path:
        // A key count sits in the first two bytes, followed by 16 bytes per key; a count of 3
        // needs exactly 50 bytes. size is tested for at least 2 before the count is read.
        if (size < 2 || size != 2 + 16 * size_t(le::read16(bytes)))
            return "holds " + std::to_string(size) + " bytes, not 2 + 16 per key";
        return {};
    case AssetKind::Text:
        return checkText(bytes, size);
    }
    return "of an unknown kind";
}

// A linear search; when names repeat, the first index entry wins.
const packtool::ArchiveEntry* PackedArchive::find(const std::string& name) const {
    for (const packtool::ArchiveEntry& e : index.entries)
        if (packtool::sameNameIgnoringCase(e.name, name)) return &e;
    return nullptr;
}

// Reads the index first, then the whole file into bytes; a byte count that differs from the
// index's recorded file length fails.
bool loadArchive(const std::string& path, PackedArchive& archive, std::string& error) {
    if (!packtool::readArchiveIndex(path, archive.index, error)) return false;
    std::ifstream in(path, std::ios::binary);
    archive.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (archive.bytes.size() != archive.index.fileLength) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// A missing entry is a problem only when it is marked ready; otherwise it is listed as to come.
// Found entries are checked whether ready or not, but only ready ones that pass add to good.
CheckReport checkArchive(const PackedArchive& archive, const std::vector<ManifestEntry>& entries) {
    CheckReport report;
    for (const ManifestEntry& e : entries) {
        const packtool::ArchiveEntry* found = archive.find(e.name);
        const std::string what = std::string(kindName(e.kind)) + " of " + e.readers;
        if (!found) {
            if (e.ready)
                report.problems.push_back(std::string("missing: ") + e.name + " (" + what + ")");
            else
                report.toCome.push_back(e.name);
            continue;
        }
        // The sum is widened to 64 bits so that offset + size cannot wrap; an asset's data must
        // end at or before the directory.
        if (uint64_t(found->offset) + found->size > archive.index.directoryStart) {
            report.problems.push_back(std::string("wrong: ") + e.name + " (" + what +
                                      ") lies outside the archive's data");
            continue;
        }
        const std::string wrong = checkAsset(e, archive.bytes.data() + found->offset, found->size);
        if (!wrong.empty())
            report.problems.push_back(std::string("wrong: ") + e.name + " (" + what + ") " + wrong);
        else if (e.ready)
            ++report.good;
    }
    return report;
}

// One line with the count and then each name after a space, such as "to come (2): a b"; with no
// names it reads "to come (0):".
std::string formatToCome(const CheckReport& report) {
    std::string line = "to come (" + std::to_string(report.toCome.size()) + "):";
    for (const std::string& name : report.toCome)
        line += " " + name;
    return line;
}

} // namespace forge
