#pragma once
// Shapes and gradients painted into a Canvas, with anti-aliased edges: every pixel moves from
// its value towards the shape's value by the part of the pixel the shape covers (estimated
// from the distance of the pixel centre to the edge, one pixel of soft edge unless `soft` asks
// for more). Pixel (x, y) has its centre at (x + 0.5, y + 0.5). Shapes are clipped to the
// canvas.
//
//   drawDisc(c, cx, cy, r, value, soft)
//   drawRing(c, cx, cy, r, thickness, value, soft)   ring of the given width centred on r
//   drawLine(c, x0, y0, x1, y1, thickness, value, soft)  a capsule (round ends)
//   drawBox(c, x0, y0, x1, y1, value, soft)          axis-aligned, x0 <= x1, y0 <= y1
//   linearGradient(c, x0, y0, v0, x1, y1, v1)        v0 at the first point, v1 at the second,
//                                                    clamped beyond them (replaces the values)
//   radialGradient(c, cx, cy, r, v0, v1)             v0 at the centre, v1 from r outwards
#include "forge/common/canvas.h"

namespace forge {

void drawDisc(Canvas& c, float cx, float cy, float r, float value, float soft = 1.0f);
void drawRing(Canvas& c, float cx, float cy, float r, float thickness, float value,
              float soft = 1.0f);
void drawLine(Canvas& c, float x0, float y0, float x1, float y1, float thickness, float value,
              float soft = 1.0f);
void drawBox(Canvas& c, float x0, float y0, float x1, float y1, float value, float soft = 1.0f);
void linearGradient(Canvas& c, float x0, float y0, float v0, float x1, float y1, float v1);
void radialGradient(Canvas& c, float cx, float cy, float r, float v0, float v1);

} // namespace forge
