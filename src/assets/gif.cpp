#include "assets/gif.h"

#include "assets/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kMaxCodes = 4096;  // codes never exceed 12 bits
constexpr int kStackSize = 4097; // the longest string, plus the byte a KwKwK code adds

// Zeroed for every picture, so that a damaged code naming an entry not yet defined reads a
// defined value (prefix 0 ends its chain) instead of what an earlier picture left.
struct LzwTables {
    uint16_t prefix[kMaxCodes] = {};
    uint8_t suffix[kMaxCodes] = {};
    uint8_t stack[kStackSize] = {};
};

// Sub-blocks from memory. A count byte of 0, or the end of the bytes, ends the data; a
// sub-block cut short by the end of the bytes gives what there is.
struct MemorySource {
    const uint8_t* data;
    size_t length;
    size_t position = 0;

    int next(const uint8_t*& block) {
        if (position >= length) return 0;
        size_t count = data[position++];
        if (count > length - position) count = length - position;
        block = data + position;
        position += count;
        return int(count);
    }
};

// Sub-blocks from the open file, fetched only when the decoder needs more bits, so that nothing
// after the end code is read.
struct FileSource {
    FILE* file;
    uint8_t buffer[255];

    int next(const uint8_t*& block) {
        int count = std::getc(file);
        if (count == EOF || count == 0) return 0;
        block = buffer;
        return int(std::fread(buffer, 1, size_t(count), file));
    }
};

// Codes are packed least-significant bit first: each new byte supplies the bits above those
// still pending.
template <class Source> struct CodeReader {
    Source& source;
    const uint8_t* block = nullptr;
    int left = 0;
    uint32_t bits = 0;
    int pending = 0;

    // The next code of `size` bits, or -1 when the data has run out.
    int read(int size) {
        while (pending < size) {
            if (left == 0) {
                left = source.next(block);
                if (left == 0) return -1;
            }
            bits |= uint32_t(*block++) << pending;
            pending += 8;
            --left;
        }
        int code = int(bits & ((1u << size) - 1));
        bits >>= size;
        pending -= size;
        return code;
    }
};

template <class Source>
uint32_t decodeLzw(Source& source, int minCodeSize, uint8_t* pixels, uint32_t size) {
    LzwTables t;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    const int firstFree = clear + 2;
    int codeSize = minCodeSize + 1;
    int limit = 1 << codeSize;
    int nextFree = firstFree;
    int old = 0;   // the previous code
    int first = 0; // the first byte of the previous string
    uint32_t written = 0;
    CodeReader<Source> reader{source};

    int code = reader.read(codeSize);
    while (code >= 0 && code != end && written < size) {
        if (code == clear) {
            codeSize = minCodeSize + 1;
            limit = 1 << codeSize;
            nextFree = firstFree;
            do
                code = reader.read(codeSize);
            while (code == clear);
            if (code < 0 || code == end) break;
            if (code >= nextFree) code = 0; // not a root: the old reader's substitute
            pixels[written++] = uint8_t(code);
            old = first = code;
        } else {
            int sp = 0;
            int x = code;
            if (code >= nextFree) { // the code being defined right now: old string + first
                t.stack[sp++] = uint8_t(first);
                x = old;
            }
            // A damaged chain may loop through stale entries: the stack bounds it.
            while (x >= firstFree && sp < kStackSize - 1) {
                t.stack[sp++] = t.suffix[x];
                x = t.prefix[x];
            }
            t.stack[sp++] = uint8_t(x);
            bool grow = true;
            if (nextFree < limit) {
                t.suffix[nextFree] = uint8_t(x);
                first = x;
                t.prefix[nextFree] = uint16_t(old);
                ++nextFree;
                old = code;
                grow = nextFree >= limit;
            } // else the table is full: nothing is added, old and first stay
            if (grow && codeSize < 12) {
                limit *= 2;
                ++codeSize;
            }
            uint32_t room = size - written;
            int n = uint32_t(sp) < room ? sp : int(room);
            while (n-- > 0)
                pixels[written++] = t.stack[--sp];
        }
        code = reader.read(codeSize);
    }
    return written;
}

[[noreturn]] void gifError(int16_t code, const char* path) {
    char detail[600];
    std::snprintf(detail, sizeof detail, "FileName: %s.", path);
    fatalError(code, detail);
    std::abort(); // fatalError does not return for codes 21 and 22
}

} // namespace

uint32_t decodeImageData(const uint8_t* data, size_t length, int minCodeSize, uint8_t* pixels,
                         uint32_t size) {
    if (minCodeSize < 2 || minCodeSize > 9) return 0;
    MemorySource source{data, length};
    return decodeLzw(source, minCodeSize, pixels, size);
}

BitMap* loadGif(const char* path, uint32_t offset) {
    FILE* file = openFile(path, "rb");
    FileGuard guard(file);
    seekFile(file, long(offset), 0);

    uint8_t signature[6];
    readBlock(signature, 1, sizeof signature, file);
    if (std::memcmp(signature, "GIF", 3) != 0) gifError(21, path); // the version is not looked at

    uint8_t screen[7];
    readBlock(screen, 1, sizeof screen, file);
    const int entries = 2 << (screen[4] & 7); // the "global table present" flag is not looked at

    std::unique_ptr<BitMap, void (*)(BitMap*)> bitmap(new BitMap, freeBitMap);
    bitmap->palette = static_cast<uint8_t*>(allocBlock(1, 768));
    std::memset(bitmap->palette, 0, 768);
    readBlock(bitmap->palette, 1, size_t(3 * entries), file);
    for (int i = 0; i < 3 * entries; ++i)
        bitmap->palette[i] >>= 2;

    uint8_t descriptor[10]; // separator, left, top (skipped); width, height; packed (skipped)
    readBlock(descriptor, 1, sizeof descriptor, file);
    bitmap->bitsPerPixel = 8;
    bitmap->width = uint16_t(descriptor[5] | descriptor[6] << 8);
    bitmap->height = uint16_t(descriptor[7] | descriptor[8] << 8);
    // Checked before the pixels are allocated: a few bytes must not claim gigabytes.
    if (bitmap->width > kMaxGifSide || bitmap->height > kMaxGifSide) gifError(22, path);
    bitmap->size = uint32_t(bitmap->width) * bitmap->height;
    bitmap->pixels = static_cast<uint8_t*>(allocBlock(1, bitmap->size));

    uint8_t minCodeSize;
    readBlock(&minCodeSize, 1, 1, file);
    if (minCodeSize < 2 || minCodeSize > 9) gifError(22, path);

    FileSource source{file, {}};
    uint32_t written = decodeLzw(source, minCodeSize, bitmap->pixels, bitmap->size);
    std::memset(bitmap->pixels + written, 0, bitmap->size - written); // pixels not reached
    closeFile(guard.release());
    return bitmap.release();
}
