#pragma once
// S3M writer: turns a module held in plain records (patterns of 64 rows x 32 channels, 8-bit
// samples, an order list) into the bytes of a Scream Tracker 3 module. The file declares itself
// as written by ST 3.20 (cwt/v 0x1320) so that players apply no tracker-specific quirks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace forge {

// One cell of a pattern.
struct S3mCell {
    uint8_t note = 255;     // 255 empty, 254 note cut (^^), else (octave << 4) | semitone
    uint8_t instrument = 0; // 0 none, 1..99
    uint8_t volume = 255;   // 255 none, 0..64
    uint8_t command = 0;    // 0 none, 1 = 'A' ... 26 = 'Z' (W = 23 is the sync command)
    uint8_t info = 0;
};

constexpr int kS3mRows = 64;
constexpr int kS3mChannels = 32;
constexpr uint8_t kS3mNoNote = 255;
constexpr uint8_t kS3mNoteCut = 254;
constexpr uint8_t kS3mNoVolume = 255;
constexpr uint8_t kS3mOrderEnd = 255;
constexpr uint8_t kS3mOrderMarker = 254;

// Effect letters as command numbers: 'A' is 1.
constexpr uint8_t s3mCommand(char letter) {
    return uint8_t(letter - 'A' + 1);
}

struct S3mPattern {
    S3mCell cells[kS3mRows][kS3mChannels]; // [row][channel]
};

// An 8-bit mono sample; loopEnd is exclusive (one past the last looped sample).
struct S3mSample {
    std::string name;
    std::vector<int8_t> data;
    bool loop = false;
    uint32_t loopStart = 0, loopEnd = 0;
    uint8_t volume = 64;
    uint32_t c2spd = 8363; // playback rate of middle C (C-4)
};

struct S3mModule {
    std::string title;
    uint8_t initialSpeed = 6, initialTempo = 125, globalVolume = 64;
    uint8_t masterVolume = 0x30 | 0x80; // bit 7: stereo
    int channelCount = 8;               // channels 0..channelCount-1 enabled (at most 16)
    std::array<uint8_t, 32> pan{};      // 0..15 per channel, written as the default pan table
    std::vector<uint8_t> orders;        // pattern numbers; 255 end, 254 marker
    std::vector<S3mSample> samples;
    std::vector<S3mPattern> patterns;
};

// The file's bytes. Unused bytes are zero, so equal modules give equal files.
std::vector<uint8_t> writeS3m(const S3mModule& module);

// Writes writeS3m(module) to path. False (and a reason in error) on failure.
bool saveS3m(const std::string& path, const S3mModule& module, std::string& error);

} // namespace forge
