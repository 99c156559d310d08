#pragma once
// The face drawers: each turns the target's current record into pixels. Triangles are clipped
// when their record says so, projected (screen x = centreX + scaleX·(x/z), screen y =
// centreY - scaleY·(y/z)) and filled by the mode's rasterizer, a clipped polygon as the fan
// (0, i, i + 1); points become distance-scaled blended sprites or depth-tested 2x2 dots.
//
//   drawFlatFace, drawFlatFaceClipped          0x30, 0xA0 (fillFlat); 0x50, 0xA1 (fillBlend)
//   drawTexturedFace, drawTexturedFaceClipped  0x31, 0x41, 0x61 (affine), 0x32, 0x42, 0x62,
//                                              0x34 (perspective: u and v divided by z)
//   drawSprite                                 0x11, either point kind
//   drawDot                                    0xB2, either point kind
#include "render/render_target.h"

// Camera space to screen: x, y and r = 1/z; u and v left 0.
ScreenVertex projectVertex(const RenderTarget& t, float x, float y, float z);

void drawFlatFace(RenderTarget& t, Rasterizer fill);
void drawFlatFaceClipped(RenderTarget& t, Rasterizer fill);
void drawTexturedFace(RenderTarget& t, Rasterizer map, bool perspective);
void drawTexturedFaceClipped(RenderTarget& t, Rasterizer map, bool perspective);
void drawSprite(RenderTarget& t);
void drawDot(RenderTarget& t);
