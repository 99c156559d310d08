#pragma once
// A second, plain computation of the grid mapper for the tests: every node cast on its own in
// double precision (no incremental directions), and every pixel of the fills worked out alone
// from its block's nodes with 64-bit integers. Scene tests compare the grids their scenes cast
// with this, so a scene's eye, frame, radius, offsets or shade factor must be the ones asked for.
#include "effects/common/grid_mapper.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace gridref {

constexpr double kPi = 3.14159265358979323846;

struct Node {
    double x, y, z, u, v, shade;
    bool nearMiss; // the ray grazes the wall: float and double may disagree on a hit
};

struct CastInput {
    Vector3 eye;
    Matrix34 frame;
    float radius;
    float u0, v0;
    float shadeFactor;      // cylinder only
    float du = 0, dv = 0;   // sphere only
    int mapping = 0;        // sphere only: 0 or 2
};

// Direction of node (r, c): the frame applied to (160 - 5c, 100 - 5r, 128, 1).
inline void direction(const Matrix34& m, int r, int c, double d[3]) {
    const double px = 160.0 - 5.0 * c, py = 100.0 - 5.0 * r;
    for (int k = 0; k < 3; ++k)
        d[k] = double(m.m[k][0]) * px + double(m.m[k][1]) * py + 128.0 * double(m.m[k][2]) +
               double(m.m[k][3]);
}

inline double nearRoot(double a, double b, double k, bool& nearMiss) {
    const double disc = b * b - a * k;
    nearMiss = std::fabs(disc) <= 1e-4 * (b * b + std::fabs(a * k));
    if (disc <= 0) return 0;
    return (-b - std::sqrt(disc)) / a;
}

inline Node cylinderNode(const CastInput& in, int r, int c) {
    double d[3];
    direction(in.frame, r, c, d);
    const double ex = in.eye.x, ey = in.eye.y, ez = in.eye.z, rad = in.radius;
    Node n{};
    const double t = nearRoot(d[0] * d[0] + d[1] * d[1], d[0] * ex + d[1] * ey,
                              ex * ex + ey * ey - rad * rad, n.nearMiss);
    n.x = ex + t * d[0];
    n.y = ey + t * d[1];
    n.z = ez + t * d[2];
    n.u = 2.56 * n.z + in.u0;
    n.v = std::fabs(std::atan2(n.x, n.y)) * (131072.0 / kPi) + in.v0;
    const double s = std::fabs(double(in.shadeFactor) * n.z);
    n.shade = (s < 1 ? 1 : s > 255 ? 255 : s) * 65535.0;
    return n;
}

inline Node sphereNode(const CastInput& in, int r, int c) {
    double d[3];
    direction(in.frame, r, c, d);
    const double ex = in.eye.x, ey = in.eye.y, rad = in.radius;
    Node n{};
    const double t = nearRoot(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], d[0] * ex + d[1] * ey,
                              ex * ex + ey * ey - rad * rad, n.nearMiss);
    n.x = ex + t * d[0];
    n.y = ey + t * d[1];
    n.z = t * d[2];
    const double index = 65.0 * r + c; // the offsets run on over every node, rows included
    const double u = in.u0 + index * in.du, v = in.v0 + index * in.dv;
    if (in.mapping == 2) {
        n.u = u + std::fabs(std::atan2(n.y, n.z)) * (131072.0 / kPi);
        n.v = v + 256.0 * n.x;
    } else {
        n.u = u + 25.6 * n.z;
        n.v = v + std::fabs(std::atan2(n.x, n.y)) * (65536.0 / kPi);
    }
    return n;
}

// "" when every node of `grid` lies within the tolerances of the reference, else the first
// node that does not (a node whose ray grazes the wall is passed over). The tolerances allow the single-precision, incremental cast (well under
// 1/16 texel where the wall is not seen nearly along its axis) and the offsets' own rounding.
inline std::string compareCast(const MapGrid& grid, const CastInput& in, bool sphere,
                               bool withShade) {
    const double scale = in.radius;
    const double offsetUlp =
        1e-6 * (std::fabs(in.u0) + std::fabs(in.v0) + 2665.0 * (std::fabs(in.du) + std::fabs(in.dv)));
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            const Node want = sphere ? sphereNode(in, r, c) : cylinderNode(in, r, c);
            if (want.nearMiss) continue;
            const GridNode& got = grid.nodes[r * kGridColumns + c];
            // The shade passes force the centre node to level 255 in the grid.
            const bool forced = r == 20 && c == 32 && got.shade == 16711680.0f;
            const double zTol = 2e-4 * std::fabs(want.z) + 1e-3 * scale;
            const double uvTol = 16.0 + offsetUlp + (sphere ? 25.6 : 2.56) * zTol;
            const struct {
                const char* what;
                double got, want, tol;
            } fields[] = {
                {"x", got.x, want.x, 1e-3 * scale},
                {"y", got.y, want.y, 1e-3 * scale},
                {"z", got.z, want.z, zTol},
                {"u", got.u, want.u, sphere && in.mapping == 2 ? 16.0 + offsetUlp : uvTol},
                {"v", got.v, want.v, sphere && in.mapping == 2 ? uvTol + 256e-3 * scale : uvTol},
                {"shade", withShade && !forced ? got.shade : 0, withShade && !forced ? want.shade : 0,
                 65535.0 * (2e-4 * std::fabs(want.shade / 65535.0) + 0.01)},
            };
            for (const auto& f : fields)
                if (!(std::fabs(f.got - f.want) <= f.tol))
                    return "node (" + std::to_string(r) + ", " + std::to_string(c) + ") " +
                           f.what + " " + std::to_string(f.got) + ", want " +
                           std::to_string(f.want);
        }
    return "";
}

// Nearest integer, halves to even, of a float, as the 32-bit word the packed pair keeps.
inline int64_t roundEven(float value) {
    return int64_t(std::nearbyint(double(value)));
}

inline uint32_t pack(int64_t a, int64_t b) {
    return uint32_t(uint64_t(a * 65536 + ((b % 65536 + 65536) % 65536)) & 0xFFFFFFFFu);
}

// The texel of pixel (x, y) from its block's top-left node, the node right of it and the node
// below it.
inline uint8_t texelAt(const MapGrid& g, const uint8_t* texture, int x, int y) {
    const int i = y / 5, j = x / 5, l = y % 5, k = x % 5;
    const GridNode& n00 = g.nodes[i * kGridColumns + j];
    const GridNode& n01 = g.nodes[i * kGridColumns + j + 1];
    const GridNode& n10 = g.nodes[(i + 1) * kGridColumns + j];
    const uint32_t p = pack(roundEven(n00.u), roundEven(n00.v));
    const uint32_t sx = pack(roundEven((n01.u - n00.u) * 0.2f), roundEven((n01.v - n00.v) * 0.2f));
    const uint32_t sy = pack(roundEven((n10.u - n00.u) * 0.2f), roundEven((n10.v - n00.v) * 0.2f));
    const uint32_t q = p + uint32_t(l) * sy + uint32_t(k) * sx;
    return texture[256 * ((q >> 8) & 255) + (q >> 24)];
}

// The level of pixel (x, y): bilinear over the block's four corners, the centre node read as
// level 255 (the passes force it before drawing).
inline uint8_t levelAt(const MapGrid& g, int x, int y) {
    auto shade = [&g](int r, int c) {
        return r == 20 && c == 32 ? 16711680.0f : g.nodes[r * kGridColumns + c].shade;
    };
    const int i = y / 5, j = x / 5, l = y % 5, k = x % 5;
    float left = shade(i, j), right = shade(i, j + 1);
    const float dl = (shade(i + 1, j) - shade(i, j)) * 0.2f;
    const float dr = (shade(i + 1, j + 1) - shade(i, j + 1)) * 0.2f;
    for (int row = 0; row < l; ++row) {
        left += dl;
        right += dr;
    }
    const int64_t h = roundEven(left), step = roundEven((right - left) * 0.2f);
    const int32_t word = int32_t(uint32_t(uint64_t(h + k * step) & 0xFFFFFFFFu));
    return uint8_t((word >> 16) & 255);
}

// A 256 x 256 table or texture whose entries differ by position and are not symmetric.
inline std::vector<uint8_t> unevenTable(int salt) {
    std::vector<uint8_t> t(65536);
    for (int row = 0; row < 256; ++row)
        for (int col = 0; col < 256; ++col)
            t[size_t(256 * row + col)] =
                uint8_t(7 * row + 3 * col + ((row * col) >> 5) + salt * (row >> 4));
    return t;
}

} // namespace gridref
