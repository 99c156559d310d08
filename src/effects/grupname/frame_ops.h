#pragma once
// The whole-frame passes of the GrupName scene, on 320x200 8-bit buffers.
//
//   drawThumbnail(b, x, y, green, cyan)  a quarter-size copy of the frame at (x, y), in place,
//                                        rows in order (later rows may read rows already
//                                        written), framed by two cyan and two green lines
//   blendRightNeighbour(src, dst, mix)   dst[k] := mix[256 x src[k + 1] + src[k]] over the frame
//                                        as one flat array; the byte after the last counts as 0.
//                                        src == dst is allowed: each byte is read before written
//   dissolveToColour(src, threshold, level, colour, dst)
//                                        dst[i] := colour where threshold[i] < level, else src[i]
#include <cstdint>

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kFramePixels = 64000;

constexpr int kThumbnailWidth = 80;
constexpr int kThumbnailHeight = 50;

void drawThumbnail(uint8_t* frame, int x, int y, uint8_t green, uint8_t cyan);
void blendRightNeighbour(const uint8_t* src, uint8_t* dst, const uint8_t* mix);
void dissolveToColour(const uint8_t* src, const uint8_t* threshold, int level, uint8_t colour,
                      uint8_t* dst);
