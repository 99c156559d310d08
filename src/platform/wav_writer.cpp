/*
 * Writes 16-bit stereo WAV. open() puts a 44-byte header with zero sizes, write() appends samples
 * little-endian, and close() seeks back to rewrite the header with the real sizes. The first errno
 * is kept in failure, and after that put() writes nothing more.
 */
#include "platform/wav_writer.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr uint32_t kHeaderBytes = 44;
// RIFF sizes are 32-bit: the data stops at the last whole frame below 4 GiB.
constexpr uint32_t kMaxDataBytes = (0xFFFFFFFFu - kHeaderBytes) & ~3u;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void header(uint8_t* h, int sampleRate, uint32_t dataBytes) {
    const uint16_t channels = 2, bits = 16, blockAlign = channels * bits / 8;
    std::copy_n("RIFF", 4, h);
    // The RIFF size counts everything after its first 8 bytes: 36 header bytes plus the data.
    put32(h + 4, 36 + dataBytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    put32(h + 16, 16); // PCM format chunk
    put16(h + 20, 1);  // integer PCM
    put16(h + 22, channels);
    put32(h + 24, uint32_t(sampleRate));
    // Bytes per second, for example 44100 × 4 = 176400.
    put32(h + 28, uint32_t(sampleRate) * blockAlign);
    put16(h + 32, blockAlign);
    put16(h + 34, bits);
    std::copy_n("data", 4, h + 36);
    put32(h + 40, dataBytes);
}

} // namespace

bool WavWriter::open(const std::string& path, int rate) {
    close();
    failure = 0;
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        failure = errno;
        return false;
    }
    uint8_t h[kHeaderBytes];
    header(h, rate, 0);
    dataBytes = 0;
    sampleRate = rate;
    put(h, sizeof h);
    return true;
}

void WavWriter::put(const uint8_t* bytes, size_t count) {
    // A short write that leaves errno at 0 is still recorded as a failure, as EIO.
    if (failure == 0 && std::fwrite(bytes, 1, count, file) != count)
        failure = errno != 0 ? errno : EIO;
}

void WavWriter::write(const int16_t* frames, size_t count) {
    if (!file) return;
    // Little-endian in the file whatever the machine; a small block at a time.
    uint8_t block[4096];
    size_t values = count * 2;
    while (values > 0 && dataBytes < kMaxDataBytes && failure == 0) {
        // n counts 16-bit values: at most what remains, 2048 per block, and what still fits below
        // the limit.
        size_t n = std::min<size_t>({values, sizeof block / 2, (kMaxDataBytes - dataBytes) / 2});
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i)
            put16(block + 2 * i, uint16_t(frames[i]));
        put(block, 2 * n);
        dataBytes += uint32_t(2 * n);
        frames += n;
        values -= n;
    }
}

bool WavWriter::close() {
    // Without a file, this reports whether open() failed.
    if (!file) return failure == 0;
    uint8_t h[kHeaderBytes];
    header(h, sampleRate, dataBytes);
    // A file that cannot seek (a pipe, a device) keeps the header's zero sizes.
    if (failure == 0 && std::fflush(file) != 0) failure = errno != 0 ? errno : EIO;
    if (failure == 0 && std::fseek(file, 0, SEEK_SET) == 0) put(h, sizeof h);
    if (std::fclose(file) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
    file = nullptr;
    return failure == 0;
}
