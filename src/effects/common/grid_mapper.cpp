#include "effects/common/grid_mapper.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
constexpr int kBlock = 5;                     // pixels per block side
constexpr int kBlockColumns = kGridColumns - 1; // 64
constexpr int kBlockRows = kGridRows - 1;       // 40
constexpr int kCentreNode = 20 * kGridColumns + 32;
constexpr float kCentreShade = 16711680.0f; // 255 x 65536: level 255
constexpr float kFifth = 0.2f;
constexpr float kHalfTurnCylinder = 41721.51f; // 131072 / pi: half a turn spans 512 texels
constexpr float kHalfTurnSphere = 20860.756f;  // 65536 / pi: half a turn spans 256 texels

// Nearest integer, halves to even, as a 32-bit word (the value taken modulo 2^32). The texture
// offsets grow without bound over a scene, so the 64-bit conversion is used before wrapping.
inline uint32_t roundWord(float value) {
#if defined(__x86_64__)
    return uint32_t(_mm_cvtss_si64(_mm_set_ss(value))); // default rounding mode: ties to even
#else
    return uint32_t(std::llrint(value));
#endif
}

// u in the upper half, v in the lower half: one 32-bit addition steps both, and a carry out of
// the v half moves u by 1/256 texel.
inline uint32_t pack(uint32_t u, uint32_t v) {
    return (u << 16) + (v & 0xFFFF);
}

// Texel of a packed coordinate pair: row from bits 8..15, column from bits 24..31.
inline uint8_t texelAt(const uint8_t* texture, uint32_t q) {
    return texture[(q & 0xFF00) | (q >> 24)];
}


// The ray directions of the nodes, M applied to (160 - px, 100 - py, 128, 1), produced
// incrementally: each column adds a 64th of the screen's width, each row a 40th of its height.
struct DirectionSteps {
    Vector3 start, column, row;
};

Vector3 viewDirection(const Matrix34& m, float x, float y) {
    return {m.m[0][0] * x + m.m[0][1] * y + 128.0f * m.m[0][2] + m.m[0][3],
            m.m[1][0] * x + m.m[1][1] * y + 128.0f * m.m[1][2] + m.m[1][3],
            m.m[2][0] * x + m.m[2][1] * y + 128.0f * m.m[2][2] + m.m[2][3]};
}

DirectionSteps directionSteps(const Matrix34& frame) {
    const Vector3 topLeft = viewDirection(frame, 160.0f, 100.0f);
    const Vector3 topRight = viewDirection(frame, -160.0f, 100.0f);
    const Vector3 bottomLeft = viewDirection(frame, 160.0f, -100.0f);
    const Vector3 across = topRight - topLeft, down = bottomLeft - topLeft;
    return {topLeft,
            {across.x / 64.0f, across.y / 64.0f, across.z / 64.0f},
            0.025f * down};
}

// The smaller root of A t² + 2 B t + K = 0, or 0 where the ray misses (disc <= 0): with the
// eye inside, that root is negative, so the visible wall lies along -D.
inline float nearRoot(float a, float b, float k) {
    const float disc = b * b - a * k;
    if (disc <= 0.0f) return 0.0f;
    return (-b - std::sqrt(disc)) / a;
}

// One block's start word and its steps along a row and down a column.
struct BlockWords {
    uint32_t start, across, down;
};

BlockWords blockWords(const GridNode& n00, const GridNode& n01, const GridNode& n10) {
    return {pack(roundWord(n00.u), roundWord(n00.v)),
            pack(roundWord((n01.u - n00.u) * kFifth), roundWord((n01.v - n00.v) * kFifth)),
            pack(roundWord((n10.u - n00.u) * kFifth), roundWord((n10.v - n00.v) * kFifth))};
}

// One block's shade edges: left and right values and their steps per pixel row.
struct BlockShades {
    float left, right, leftStep, rightStep;
};

BlockShades blockShades(const GridNode* row, const GridNode* below, int j) {
    return {row[j].shade, row[j + 1].shade, (below[j].shade - row[j].shade) * kFifth,
            (below[j + 1].shade - row[j + 1].shade) * kFifth};
}

// Each pixel row of a block row walks the 64 blocks with its own left value and step per
// block, set up once per row: h rounds the left edge (halves to even), step rounds a fifth of
// the way to the right edge, and the edges step down in single precision.
struct ShadeRow {
    uint32_t h[kBlockColumns], step[kBlockColumns];
    BlockShades edges[kBlockColumns];

    void setUp(const GridNode* row) {
        for (int j = 0; j < kBlockColumns; ++j) edges[j] = blockShades(row, row + kGridColumns, j);
    }
    void next() {
        for (int j = 0; j < kBlockColumns; ++j) {
            BlockShades& s = edges[j];
            h[j] = roundWord(s.left);
            step[j] = roundWord((s.right - s.left) * kFifth);
            s.left += s.leftStep;
            s.right += s.rightStep;
        }
    }
};

// Level of a 16.16 shade: bits 16..23 (the same bits as after the arithmetic shift).
inline uint32_t levelBits(uint32_t h) {
    return (h >> 16) & 255;
}

template <typename Put>
void shadePass(MapGrid& grid, uint8_t* pixels, Put put) {
    grid.nodes[kCentreNode].shade = kCentreShade;
    ShadeRow row;
    for (int i = 0; i < kBlockRows; ++i) {
        row.setUp(grid.nodes + i * kGridColumns);
        for (int l = 0; l < kBlock; ++l, pixels += kGridScreenWidth) {
            row.next();
            uint8_t* p = pixels;
            for (int j = 0; j < kBlockColumns; ++j, p += kBlock) {
                uint32_t h = row.h[j];
                const uint32_t step = row.step[j];
                put(p[0], levelBits(h));
                put(p[1], levelBits(h += step));
                put(p[2], levelBits(h += step));
                put(p[3], levelBits(h += step));
                put(p[4], levelBits(h += step));
            }
        }
    }
}
} // namespace

void castCylinder(MapGrid& grid, Vector3 eye, const Matrix34& frame, float radius, float u0,
                  float v0, float shadeFactor) {
    const DirectionSteps steps = directionSteps(frame);
    const float k = eye.x * eye.x + eye.y * eye.y - radius * radius;
    Vector3 rowStart = steps.start;
    GridNode* node = grid.nodes;
    for (int r = 0; r < kGridRows; ++r, rowStart = rowStart + steps.row) {
        Vector3 d = rowStart;
        for (int c = 0; c < kGridColumns; ++c, ++node, d = d + steps.column) {
            const float t =
                nearRoot(d.x * d.x + d.y * d.y, d.x * eye.x + d.y * eye.y, k);
            node->x = eye.x + t * d.x;
            node->y = eye.y + t * d.y;
            node->z = eye.z + t * d.z;
            node->u = 2.56f * node->z + u0;
            node->v = std::fabs(std::atan2(node->x, node->y)) * kHalfTurnCylinder + v0;
            float s = std::fabs(shadeFactor * node->z);
            if (s < 1.0f)
                s = 1.0f;
            else if (s > 255.0f)
                s = 255.0f;
            node->shade = s * 65535.0f;
        }
    }
}

void castSphere(MapGrid& grid, Vector3 eye, const Matrix34& frame, float radius, float u0,
                float v0, float du, float dv, int32_t mapping) {
    const DirectionSteps steps = directionSteps(frame);
    const float k = eye.x * eye.x + eye.y * eye.y - radius * radius;
    float u = u0, v = v0;
    Vector3 rowStart = steps.start;
    GridNode* node = grid.nodes;
    for (int r = 0; r < kGridRows; ++r, rowStart = rowStart + steps.row) {
        Vector3 d = rowStart;
        for (int c = 0; c < kGridColumns; ++c, ++node, d = d + steps.column) {
            const float t = nearRoot(d.x * d.x + d.y * d.y + d.z * d.z,
                                     d.x * eye.x + d.y * eye.y, k);
            node->x = eye.x + t * d.x;
            node->y = eye.y + t * d.y;
            node->z = t * d.z;
            if (mapping == 2) {
                node->u = u + std::fabs(std::atan2(node->y, node->z)) * kHalfTurnCylinder;
                node->v = v + 256.0f * node->x;
            } else {
                node->u = u + 25.6f * node->z;
                node->v = v + std::fabs(std::atan2(node->x, node->y)) * kHalfTurnSphere;
            }
            u += du; // never reset at a row's start: the texture shears across the screen
            v += dv;
        }
    }
}

// Row by row over the screen: each block's words are set up once per block row, then each
// pixel row of the block row walks the 64 blocks, five texels per block with one addition each.
void mapTexture(const MapGrid& grid, const uint8_t* texture, uint8_t* out) {
    uint32_t start[kBlockColumns], across[kBlockColumns], down[kBlockColumns];
    for (int i = 0; i < kBlockRows; ++i) {
        const GridNode* row = grid.nodes + i * kGridColumns;
        for (int j = 0; j < kBlockColumns; ++j) {
            const BlockWords w = blockWords(row[j], row[j + 1], row[j + kGridColumns]);
            start[j] = w.start;
            across[j] = w.across;
            down[j] = w.down;
        }
        for (int l = 0; l < kBlock; ++l, out += kGridScreenWidth) {
            uint8_t* pixel = out;
            for (int j = 0; j < kBlockColumns; ++j, pixel += kBlock) {
                uint32_t q = start[j];
                const uint32_t sx = across[j];
                pixel[0] = texelAt(texture, q);
                pixel[1] = texelAt(texture, q += sx);
                pixel[2] = texelAt(texture, q += sx);
                pixel[3] = texelAt(texture, q += sx);
                pixel[4] = texelAt(texture, q += sx);
                start[j] += down[j];
            }
        }
    }
}

void shadeWithTable(MapGrid& grid, const uint8_t* table, uint8_t* buffer) {
    shadePass(grid, buffer,
              [table](uint8_t& pixel, uint32_t level) { pixel = table[level << 8 | pixel]; });
}

void writeShadeLevels(MapGrid& grid, uint8_t* out) {
    shadePass(grid, out, [](uint8_t& pixel, uint32_t level) { pixel = uint8_t(level); });
}

namespace plain {
void mapTexture(const MapGrid& grid, const uint8_t* texture, uint8_t* out) {
    for (int y = 0; y < kGridScreenHeight; ++y)
        for (int x = 0; x < kGridScreenWidth; ++x) {
            const int i = y / kBlock, j = x / kBlock, l = y % kBlock, k = x % kBlock;
            const GridNode* n = grid.nodes + i * kGridColumns + j;
            const BlockWords w = blockWords(n[0], n[1], n[kGridColumns]);
            const uint32_t q = w.start + uint32_t(l) * w.down + uint32_t(k) * w.across;
            out[y * kGridScreenWidth + x] = texture[256 * ((q >> 8) & 255) + (q >> 24)];
        }
}

namespace {
uint8_t levelAt(const MapGrid& grid, int x, int y) {
    const int i = y / kBlock, j = x / kBlock, l = y % kBlock, k = x % kBlock;
    const GridNode* row = grid.nodes + i * kGridColumns;
    BlockShades s = blockShades(row, row + kGridColumns, j);
    for (int step = 0; step < l; ++step) {
        s.left += s.leftStep;
        s.right += s.rightStep;
    }
    const uint32_t h = roundWord(s.left);
    const uint32_t step = roundWord((s.right - s.left) * kFifth);
    return uint8_t((int32_t(h + uint32_t(k) * step) >> 16) & 255);
}
} // namespace

void shadeWithTable(MapGrid& grid, const uint8_t* table, uint8_t* buffer) {
    grid.nodes[kCentreNode].shade = kCentreShade;
    for (int y = 0; y < kGridScreenHeight; ++y)
        for (int x = 0; x < kGridScreenWidth; ++x) {
            uint8_t& p = buffer[y * kGridScreenWidth + x];
            p = table[256 * levelAt(grid, x, y) + p];
        }
}

void writeShadeLevels(MapGrid& grid, uint8_t* out) {
    grid.nodes[kCentreNode].shade = kCentreShade;
    for (int y = 0; y < kGridScreenHeight; ++y)
        for (int x = 0; x < kGridScreenWidth; ++x)
            out[y * kGridScreenWidth + x] = levelAt(grid, x, y);
}
} // namespace plain
