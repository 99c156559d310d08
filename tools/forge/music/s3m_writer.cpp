#include "forge/music/s3m_writer.h"

#include "common/little_endian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace forge {

namespace {

constexpr size_t kHeaderSize = 0x60;
constexpr size_t kSampleHeaderSize = 0x50;

struct ByteWriter : le::ByteWriter {
    void text(size_t at, const std::string& s, size_t room) {
        // Always leaves a terminating zero inside the field.
        size_t n = std::min(s.size(), room - 1);
        std::memcpy(&bytes[at], s.data(), n);
    }
    // Pads with zeros to the next paragraph; returns the paragraph number (parapointer).
    uint16_t align() {
        while (bytes.size() % 16 != 0)
            u8(0);
        return uint16_t(bytes.size() / 16);
    }
};

// Channel type byte: channels alternate left (0..7) and right (8..15), as ST3 lays them out;
// the pan table then sets the real positions.
uint8_t channelSetting(int channel, int count) {
    if (channel >= count) return 255;
    int pair = channel / 2;
    return uint8_t(channel % 2 == 0 ? pair : 8 + pair);
}

void packPattern(ByteWriter& out, const S3mPattern& pattern) {
    size_t start = out.bytes.size();
    out.u16(0); // packed length, filled in below
    for (int row = 0; row < kS3mRows; row++) {
        for (int ch = 0; ch < kS3mChannels; ch++) {
            const S3mCell& c = pattern.cells[row][ch];
            uint8_t what = uint8_t(ch);
            if (c.note != kS3mNoNote || c.instrument != 0) what |= 32;
            if (c.volume != kS3mNoVolume) what |= 64;
            if (c.command != 0) what |= 128;
            if ((what & 0xE0) == 0) continue;
            out.u8(what);
            if (what & 32) {
                out.u8(c.note);
                out.u8(c.instrument);
            }
            if (what & 64) out.u8(std::min<uint8_t>(c.volume, 64));
            if (what & 128) {
                out.u8(c.command);
                out.u8(c.info);
            }
        }
        out.u8(0); // end of row
    }
    out.put16(start, uint16_t(out.bytes.size() - start));
}

} // namespace

std::vector<uint8_t> writeS3m(const S3mModule& module) {
    ByteWriter out;
    out.bytes.assign(kHeaderSize, 0);
    out.text(0x00, module.title, 28);
    out.bytes[0x1C] = 0x1A;
    out.bytes[0x1D] = 16; // type: ST3 module

    // ST3 keeps the order count even; an odd list gets one end marker more.
    std::vector<uint8_t> orders = module.orders;
    if (orders.empty() || orders.size() % 2 != 0) orders.push_back(kS3mOrderEnd);
    out.put16(0x20, uint16_t(orders.size()));
    out.put16(0x22, uint16_t(module.samples.size()));
    out.put16(0x24, uint16_t(module.patterns.size()));
    out.put16(0x26, 0);      // flags
    out.put16(0x28, 0x1320); // cwt/v: Scream Tracker 3.20
    out.put16(0x2A, 2);      // ffi: unsigned samples
    std::memcpy(&out.bytes[0x2C], "SCRM", 4);
    out.bytes[0x30] = module.globalVolume;
    out.bytes[0x31] = module.initialSpeed;
    out.bytes[0x32] = module.initialTempo;
    out.bytes[0x33] = module.masterVolume;
    out.bytes[0x34] = 16;  // ultra click removal, the value ST3 writes
    out.bytes[0x35] = 252; // a default pan table follows the parapointers
    int channels = std::clamp(module.channelCount, 0, 16);
    for (int ch = 0; ch < kS3mChannels; ch++)
        out.bytes[0x40 + size_t(ch)] = channelSetting(ch, channels);

    for (uint8_t o : orders)
        out.u8(o);
    size_t samplePointers = out.bytes.size();
    for (size_t i = 0; i < module.samples.size(); i++)
        out.u16(0);
    size_t patternPointers = out.bytes.size();
    for (size_t i = 0; i < module.patterns.size(); i++)
        out.u16(0);
    for (int ch = 0; ch < kS3mChannels; ch++)
        out.u8(uint8_t(0x20 | (module.pan[size_t(ch)] & 15)));

    std::vector<size_t> sampleHeaders;
    uint32_t gusAddress = 1024; // bytes; above 32, see below
    for (size_t i = 0; i < module.samples.size(); i++) {
        const S3mSample& s = module.samples[i];
        uint16_t para = out.align();
        out.put16(samplePointers + 2 * i, para);
        size_t at = out.bytes.size();
        sampleHeaders.push_back(at);
        out.bytes.resize(at + kSampleHeaderSize, 0);
        out.bytes[at + 0x00] = 1; // PCM sample
        out.text(at + 0x01, s.name, 12);
        uint32_t length = uint32_t(s.data.size());
        out.put32(at + 0x10, length);
        uint32_t loopEnd = std::min(s.loopEnd, length);
        uint32_t loopStart = std::min(s.loopStart, loopEnd);
        bool loop = s.loop && loopEnd > loopStart;
        out.put32(at + 0x14, loop ? loopStart : 0);
        out.put32(at + 0x18, loop ? loopEnd : 0);
        out.bytes[at + 0x1C] = std::min<uint8_t>(s.volume, 64);
        out.bytes[at + 0x1F] = loop ? 1 : 0;
        out.put32(at + 0x20, s.c2spd);
        // ST3 records where the sample lies in the Gravis UltraSound's memory (32-byte units);
        // players take a nonzero address as the sign of a genuine ST3 file and play it as such.
        out.put16(at + 0x28, uint16_t(gusAddress >> 5));
        gusAddress += (length + 31) & ~31u;
        out.text(at + 0x30, s.name, 28);
        std::memcpy(&out.bytes[at + 0x4C], "SCRS", 4);
    }
    for (size_t i = 0; i < module.patterns.size(); i++) {
        uint16_t para = out.align();
        out.put16(patternPointers + 2 * i, para);
        packPattern(out, module.patterns[i]);
    }
    for (size_t i = 0; i < module.samples.size(); i++) {
        const S3mSample& s = module.samples[i];
        uint32_t para = uint32_t(out.bytes.size() + 15) / 16;
        out.align();
        size_t at = sampleHeaders[i];
        out.bytes[at + 0x0D] = uint8_t(para >> 16); // memseg: high byte first, then the low word
        out.put16(at + 0x0E, uint16_t(para));
        for (int8_t v : s.data)
            out.u8(uint8_t(v) ^ 0x80); // unsigned in the file
    }
    out.align();
    return out.bytes;
}

bool saveS3m(const std::string& path, const S3mModule& module, std::string& error) {
    std::vector<uint8_t> bytes = writeS3m(module);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

} // namespace forge
