#pragma once
// A minimal S3M reader for the tests: header fields, order list, parapointers and unpacked
// patterns, read the way a player reads them.
#include "forge/music/s3m_writer.h"

#include <cstdint>
#include <vector>

struct ReadS3m {
    std::vector<uint8_t> orders;
    std::vector<size_t> sampleOffsets;  // byte offsets of the sample headers
    std::vector<size_t> patternOffsets; // byte offsets of the packed patterns
    std::vector<forge::S3mPattern> patterns;
    bool wellFormed = true; // every packed pattern ends where its length says
};

inline uint16_t rd16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t rd32(const std::vector<uint8_t>& b, size_t at) {
    return rd16(b, at) | uint32_t(rd16(b, at + 2)) << 16;
}

inline forge::S3mPattern unpackPattern(const std::vector<uint8_t>& b, size_t at, bool& ok) {
    forge::S3mPattern p;
    size_t end = at + rd16(b, at);
    size_t i = at + 2;
    for (int row = 0; row < forge::kS3mRows && ok; row++) {
        for (;;) {
            if (i >= end) {
                ok = false;
                break;
            }
            uint8_t what = b.at(i++);
            if (what == 0) break;
            forge::S3mCell& c = p.cells[row][what & 31];
            if (what & 32) {
                c.note = b.at(i++);
                c.instrument = b.at(i++);
            }
            if (what & 64) c.volume = b.at(i++);
            if (what & 128) {
                c.command = b.at(i++);
                c.info = b.at(i++);
            }
        }
    }
    ok = ok && i == end;
    return p;
}

inline ReadS3m readS3m(const std::vector<uint8_t>& b) {
    ReadS3m r;
    size_t orders = rd16(b, 0x20), samples = rd16(b, 0x22), patterns = rd16(b, 0x24);
    for (size_t i = 0; i < orders; i++)
        r.orders.push_back(b.at(0x60 + i));
    size_t at = 0x60 + orders;
    for (size_t i = 0; i < samples; i++)
        r.sampleOffsets.push_back(size_t(rd16(b, at + 2 * i)) * 16);
    at += 2 * samples;
    for (size_t i = 0; i < patterns; i++)
        r.patternOffsets.push_back(size_t(rd16(b, at + 2 * i)) * 16);
    for (size_t off : r.patternOffsets)
        r.patterns.push_back(unpackPattern(b, off, r.wellFormed));
    return r;
}
