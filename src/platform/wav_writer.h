#pragma once
// WavWriter: 16-bit stereo PCM written to a WAV file as it comes. The sizes in the header are
// filled in by close(); a file that would pass the format's 4 GiB limit stops growing there.
#include <cstdint>
#include <cstdio>
#include <string>

class WavWriter {
  public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { close(); }

    // False when the file cannot be created (error() tells why).
    bool open(const std::string& path, int rate);
    bool isOpen() const { return file != nullptr; }
    // Interleaved left, right. After a failed write nothing more is written; the file stays
    // open until close().
    void write(const int16_t* frames, size_t count);
    // Writes the sizes into the header and closes; false when that, or any write before it,
    // failed.
    bool close();
    // 0, or the errno of the first failure since open().
    int error() const { return failure; }

  private:
    std::FILE* file = nullptr;
    uint32_t dataBytes = 0;
    int sampleRate = 0;
    int failure = 0;

    void put(const uint8_t* bytes, size_t count);
};
