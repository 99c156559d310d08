// The S3M writer: a small module written and read back by a minimal reader.
#include "forge/music/s3m_writer.h"
#include "forge/s3m_reader.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace forge;

namespace {

// Covers the writer's edge cases: an over-long title, an odd order count, a looped and an unlooped
// sample, and a cell in the last row and channel.
S3mModule smallModule() {
    S3mModule m;
    m.title = "a title longer than the twenty-eight bytes of room";
    m.initialSpeed = 3;
    m.initialTempo = 140;
    m.channelCount = 5;
    m.pan = {3, 12, 7, 8, 1};
    m.orders = {0, 1, 0}; // odd: one end marker is added
    S3mSample a;
    a.name = "sine";
    // 37 signed bytes that rise by 7 from −128 to 124.
    for (int i = 0; i < 37; i++)
        a.data.push_back(int8_t(i * 7 - 128));
    a.loop = true;
    a.loopStart = 5;
    a.loopEnd = 37;
    a.c2spd = 16726;
    a.volume = 50;
    S3mSample b;
    b.name = "click";
    b.data = {0, 127, -128, 1};
    m.samples = {a, b};
    m.patterns.resize(2);
    // Cells are given as note, instrument, volume, command and info.
    m.patterns[0].cells[0][0] = {0x40, 1, 64, 0, 0};
    m.patterns[0].cells[17][4] = {kS3mNoteCut, 0, kS3mNoVolume, 0, 0};
    // Row 63 and channel 31 are the highest the test uses, and the reader takes the channel from
    // the low five bits of each cell's lead byte.
    m.patterns[0].cells[63][31] = {kS3mNoNote, 0, kS3mNoVolume, s3mCommand('W'), 153};
    m.patterns[1].cells[5][2] = {0x2B, 2, 12, s3mCommand('B'), 1};
    // No note, but a volume of 0 as distinct from kS3mNoVolume, which must read back unchanged.
    m.patterns[1].cells[5][3] = {kS3mNoNote, 0, 0, 0, 0};
    return m;
}

// Compares every row and channel field by field and names the first differing cell's place.
void expectSameCells(const S3mPattern& want, const S3mPattern& got) {
    for (int r = 0; r < kS3mRows; r++)
        for (int c = 0; c < kS3mChannels; c++) {
            const S3mCell& w = want.cells[r][c];
            const S3mCell& g = got.cells[r][c];
            EXPECT_TRUE(w.note == g.note && w.instrument == g.instrument && w.volume == g.volume &&
                        w.command == g.command && w.info == g.info)
                << "row " << r << " channel " << c;
        }
}

} // namespace

TEST(S3mWriter, WritesAModuleAPlayerCanReadBack) {
    S3mModule m = smallModule();
    std::vector<uint8_t> b = writeS3m(m);
    ASSERT_GE(b.size(), 0x60u);
    EXPECT_EQ(0, std::memcmp(&b[0x2C], "SCRM", 4));
    EXPECT_EQ(b[0x1C], 0x1A);
    EXPECT_EQ(b[0x1D], 16);
    EXPECT_EQ(b[27], 0); // the title is cut and terminated
    EXPECT_EQ(0, std::memcmp(&b[0], "a title longer than the twe", 27));
    EXPECT_EQ(rd16(b, 0x20), 4); // orders padded to an even count
    EXPECT_EQ(rd16(b, 0x22), 2);
    EXPECT_EQ(rd16(b, 0x24), 2);
    EXPECT_EQ(rd16(b, 0x28), 0x1320);
    EXPECT_EQ(rd16(b, 0x2A), 2);
    EXPECT_EQ(b[0x31], 3);
    EXPECT_EQ(b[0x32], 140);
    EXPECT_TRUE(b[0x33] & 0x80); // stereo
    EXPECT_EQ(b[0x35], 252);
    // Channels 0..4 enabled, alternating left and right; the rest unused.
    const uint8_t settings[6] = {0, 8, 1, 9, 2, 255};
    for (int ch = 0; ch < 6; ch++)
        EXPECT_EQ(b[0x40 + ch], settings[ch]) << ch;
    const uint8_t orders[4] = {0, 1, 0, 255};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(b[0x60 + i], orders[i]);

    // Four order bytes start at 0x60, followed by 2-byte parapointers for 2 samples and 2
    // patterns, so the pan table begins at 0x64 + 8 = 0x6C.
    size_t pointers = 0x60 + 4;
    size_t panTable = pointers + 2 * 4;
    // Each channel's pan is written with 0x20 set.
    for (int ch = 0; ch < 5; ch++)
        EXPECT_EQ(b[panTable + size_t(ch)], 0x20 | m.pan[size_t(ch)]);

    for (size_t i = 0; i < 2; i++) {
        // Parapointers count 16-byte paragraphs, so the value times 16 gives the byte offset.
        size_t at = size_t(rd16(b, pointers + 2 * i)) * 16;
        ASSERT_LT(at + 0x50, b.size());
        EXPECT_EQ(0, std::memcmp(&b[at + 0x4C], "SCRS", 4));
        EXPECT_EQ(b[at], 1);
        const S3mSample& s = m.samples[i];
        ASSERT_EQ(rd32(b, at + 0x10), s.data.size());
        EXPECT_EQ(rd32(b, at + 0x14), s.loop ? s.loopStart : 0);
        EXPECT_EQ(rd32(b, at + 0x18), s.loop ? s.loopEnd : 0);
        EXPECT_EQ(b[at + 0x1F], s.loop ? 1 : 0);
        EXPECT_EQ(b[at + 0x1C], s.volume);
        EXPECT_EQ(rd32(b, at + 0x20), s.c2spd);
        EXPECT_NE(rd16(b, at + 0x28), 0); // the GUS address marks a plain ST3 file
        // The data pointer spans three bytes, a high byte at 0x0D and a 16-bit word at 0x0E, again
        // counted in paragraphs.
        size_t data = (size_t(b[at + 0x0D]) << 16 | rd16(b, at + 0x0E)) * 16;
        ASSERT_LE(data + s.data.size(), b.size());
        // Each stored byte is the signed sample with its top bit flipped.
        for (size_t k = 0; k < s.data.size(); k++)
            ASSERT_EQ(int8_t(b[data + k] ^ 0x80), s.data[k]) << "sample " << i << " byte " << k;
    }
    ReadS3m read = readS3m(b);
    ASSERT_EQ(read.patterns.size(), 2u);
    EXPECT_TRUE(read.wellFormed);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(read.patternOffsets[i] % 16, 0u);
        expectSameCells(m.patterns[i], read.patterns[i]);
    }
    // A second write of the same module must give identical bytes.
    EXPECT_EQ(writeS3m(m), b); // nothing depends on memory contents
}
