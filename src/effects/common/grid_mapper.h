#pragma once
// The grid texture mapper: a textured, shaded wall over the whole 320x200 screen without a ray
// per pixel. Rays are cast only through 65 x 41 nodes, one every 5 pixels; each 5x5 block
// between four nodes is filled by integer interpolation of the nodes' texture coordinates and
// shades. The walls are an infinite cylinder around the z axis and a sphere around the origin,
// both seen from inside, carrying a 256x256 texture that wraps in both directions.
//
//   castCylinder      every field of every node, for the cylinder
//   castSphere        position and texture coordinates for the sphere (shade untouched)
//   mapTexture        texels into a 320x200 buffer
//   shadeWithTable    darkens or lightens a buffer in place through a 256x256 table
//   writeShadeLevels  the shade levels themselves into a buffer
//
// A cast runs first in a frame; mapTexture and writeShadeLevels only read the grid. The two
// shade passes first force the centre node to level 255, and that overwrite stays in the grid.
#include "scene3d/math3d.h"

#include <cstdint>

constexpr int kGridColumns = 65; // node column c stands for screen column 5c (64: column 320)
constexpr int kGridRows = 41;    // node row r stands for screen row 5r (40: row 200)
constexpr int kGridNodes = kGridColumns * kGridRows;
constexpr int kGridScreenWidth = 320;
constexpr int kGridScreenHeight = 200;

// u and v are in 1/256 texel (256 = one texel); shade is the level x 65535 (level 1..255), and
// the interpolators take bits 16..23 of the rounded value as the level.
struct GridNode {
    float x, y, z;
    float u, v;
    float shade;
};

// Row after row: row r, column c is node 65 r + c.
struct MapGrid {
    GridNode nodes[kGridNodes];
};

// Casts every node against the cylinder x² + y² = radius², seen from eye through frame.
// u = 2.56 z + u0 (one texel per 100 units along the axis), v = |atan2(x, y)| x 131072/pi + v0
// (half a turn spans 512 texels, the two halves mirror each other), shade = clamp(|f z|, 1, 255)
// x 65535.
void castCylinder(MapGrid& grid, Vector3 eye, const Matrix34& frame, float radius, float u0,
                  float v0, float shadeFactor);

// Casts every node against the sphere of radius around the origin from an eye in the plane
// z = 0. The offsets U and V start at u0 and v0 and grow by du and dv after every node, rows
// included, which shears the texture diagonally. mapping 0: u = U + 25.6 z,
// v = V + |atan2(x, y)| x 65536/pi; mapping 2: u = U + |atan2(y, z)| x 131072/pi, v = V + 256 x.
void castSphere(MapGrid& grid, Vector3 eye, const Matrix34& frame, float radius, float u0,
                float v0, float du, float dv, int32_t mapping);

// Fills every pixel of out (320x200) with texels of texture (256x256, row v, column u is byte
// 256 v + u), each 5x5 block interpolated from its top-left node and the nodes right of and
// below it.
void mapTexture(const MapGrid& grid, const uint8_t* texture, uint8_t* out);

// pixel := table[256 x level + pixel] for every pixel of buffer, the level interpolated
// bilinearly from the four corner nodes of its block.
void shadeWithTable(MapGrid& grid, const uint8_t* table, uint8_t* buffer);

// out := the interpolated level of every pixel.
void writeShadeLevels(MapGrid& grid, uint8_t* out);

// The plain twins of the fill loops: every pixel computed on its own from its block's start
// values (start + row x row step + column x column step). The reference the fast loops are
// tested against.
namespace plain {
void mapTexture(const MapGrid& grid, const uint8_t* texture, uint8_t* out);
void shadeWithTable(MapGrid& grid, const uint8_t* table, uint8_t* buffer);
void writeShadeLevels(MapGrid& grid, uint8_t* out);
} // namespace plain
