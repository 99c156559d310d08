#include "effects/common/blend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i)
        p[i] = uint8_t(((i + seed) * 2654435761u) >> 24);
    return p;
}

std::vector<uint8_t> plainBlend(const std::vector<uint8_t>& s, std::vector<uint8_t> d,
                                const std::vector<uint8_t>& table) {
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = table[256 * s[k] + d[k]];
    return d;
}

} // namespace

// Tables chosen so that swapping source and destination, or the bytes inside a word, shows.
TEST(BlendThroughTable, RowIsSourceColumnIsDestination) {
    std::vector<uint8_t> rowOf(65536), columnOf(65536), sum(65536);
    for (int i = 0; i < 65536; ++i) {
        rowOf[i] = uint8_t(i >> 8);
        columnOf[i] = uint8_t(i);
        sum[i] = uint8_t((i >> 8) * 3 + (i & 255));
    }
    const std::vector<uint8_t> s = {1, 2, 3, 4, 250, 251, 252, 253};
    const std::vector<uint8_t> d = {10, 20, 30, 40, 0, 255, 7, 9};
    struct Case {
        const std::vector<uint8_t>* table;
        std::vector<uint8_t> expected;
    } cases[] = {
        {&rowOf, s},
        {&columnOf, d},
        {&sum, {13, 26, 39, 52, uint8_t(750), uint8_t(1008), uint8_t(763), uint8_t(768)}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out = d;
        blendThroughTable(s.data(), out.data(), c.table->data(), uint32_t(out.size()));
        EXPECT_EQ(out, c.expected);
    }
}

// Identity row r leaves D where S = r; a constant table makes D constant; S = D gives the
// diagonal T[257 d].
TEST(BlendThroughTable, IdentityRowConstantTableAndDiagonal) {
    std::vector<uint8_t> table = pattern(65536, 3);
    for (int c = 0; c < 256; ++c)
        table[256 * 7 + c] = uint8_t(c);
    std::vector<uint8_t> s = pattern(64, 1), d = pattern(64, 2);
    for (size_t k = 0; k < s.size(); k += 3)
        s[k] = 7;
    std::vector<uint8_t> out = d;
    blendThroughTable(s.data(), out.data(), table.data(), 64);
    for (size_t k = 0; k < s.size(); k += 3)
        EXPECT_EQ(out[k], d[k]) << k;

    const std::vector<uint8_t> constant(65536, 42);
    out = d;
    blendThroughTable(s.data(), out.data(), constant.data(), 64);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 42));

    out = d;
    blendThroughTable(out.data(), out.data(), table.data(), 64);
    for (size_t k = 0; k < d.size(); ++k)
        EXPECT_EQ(out[k], table[257 * d[k]]) << k;
}

// The four-at-a-time loop against the plain one, byte for byte, over a whole screen and with
// a length that leaves a remainder.
TEST(BlendThroughTable, MatchesPlainLoop) {
    const std::vector<uint8_t> table = pattern(65536, 5);
    for (size_t n : {size_t(64000), size_t(13)}) {
        const std::vector<uint8_t> s = pattern(n, 11), d = pattern(n, 17);
        std::vector<uint8_t> out = d;
        blendThroughTable(s.data(), out.data(), table.data(), uint32_t(n));
        EXPECT_EQ(out, plainBlend(s, d, table)) << n;
    }
}
