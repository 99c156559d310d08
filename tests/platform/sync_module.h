#pragma once
// A small test module for the music tests: a looped sine on four channels, a note every two
// rows, orders {0, 1} with a jump from the last row of pattern 1 back to order 0, speed 6 and
// tempo 125 (a row is 6 ticks of 882 frames at 44.1 kHz: 5292 frames, 120 ms). Sync commands
// go where the marks say; without them those cells carry no command at all.
#include "forge/music/s3m_writer.h"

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
