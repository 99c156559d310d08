#pragma once
// A small test module for the music tests: a looped sine on four channels, a note every two
// rows, orders {0, 1} with a jump from the last row of pattern 1 back to order 0, speed 6 and
// tempo 125 (a row is 6 ticks of 882 frames at 44.1 kHz: 5292 frames, 120 ms). Sync commands
// go where the marks say; without them those cells carry no command at all.
#include "forge/music/s3m_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct PlacedSync {
    int pattern, row, channel;
    uint8_t number;
};

constexpr int kRowFrames = 5292;
constexpr int kRowMs = 120;

inline forge::S3mModule syncTestModule(const std::vector<PlacedSync>& marks,
                                       bool withSyncs = true) {
    forge::S3mModule m;
    m.title = "sync test";
    m.channelCount = 8;
    m.orders = {0, 1};
    forge::S3mSample sine;
    sine.name = "sine";
    for (int i = 0; i < 64; ++i)
        sine.data.push_back(int8_t(std::lround(100 * std::sin(i * 6.2831853 / 64))));
    sine.loop = true;
    sine.loopEnd = 64;
    m.samples.push_back(sine);
    m.patterns.resize(2);
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < forge::kS3mRows; row += 2) {
            forge::S3mCell& c = m.patterns[p].cells[row][row / 2 % 4];
            c.note = uint8_t(0x40 + (row + 5 * p) % 12);
            c.instrument = 1;
            c.volume = uint8_t(32 + row / 2);
        }
    m.patterns[1].cells[63][2].command = forge::s3mCommand('B'); // back to order 0: loops for ever
    for (const PlacedSync& mark : marks) {
        forge::S3mCell& c = m.patterns[mark.pattern].cells[mark.row][mark.channel];
        c.command = withSyncs ? forge::s3mCommand('W') : 0;
        c.info = withSyncs ? mark.number : 0;
    }
    return m;
}

inline std::vector<uint8_t> syncTestFile(const std::vector<PlacedSync>& marks,
                                         bool withSyncs = true) {
    return forge::writeS3m(syncTestModule(marks, withSyncs));
}

// A module with `patterns` parapointers and pattern data of `syncCells` sync cells (W01 on
// channel 0) and no row end: with `shared` every parapointer names the same data, otherwise
// pattern p begins 16 x p bytes into it, so each runs into the next. Every stated packed
// length is 0xFFFF. No samples, no orders.
inline std::vector<uint8_t> hostileModule(int patterns, bool shared, size_t syncCells) {
    std::vector<uint8_t> file(0x60, 0);
    std::copy_n("SCRM", 4, file.begin() + 0x2C);
    file[0x24] = uint8_t(patterns);
    file[0x25] = uint8_t(patterns >> 8);
    const size_t data = (0x60 + 2 * size_t(patterns) + 15) / 16 * 16;
    for (int p = 0; p < patterns; ++p) {
        size_t paragraph = data / 16 + (shared ? 0 : size_t(p));
        file.push_back(uint8_t(paragraph));
        file.push_back(uint8_t(paragraph >> 8));
    }
    file.resize(data, 0);
    file.push_back(0xFF);
    file.push_back(0xFF);
    for (size_t i = 0; i < syncCells; ++i)
        file.insert(file.end(), {0x80, 23, 1}); // what: command on channel 0; W01
    return file;
}
