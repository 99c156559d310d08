#pragma once
// Polygon clipping in camera space, before the perspective division, one frustum plane at a
// time (Sutherland-Hodgman). A vertex is inside a plane when its signed distance d >= 0:
//
//   bit 1 left  w + x    bit 2 right  w - x    bit 4 bottom  w + y
//   bit 8 top   w - y    bit 16 near  z - nearClip          bit 32 far  farClip - z
//
// clipPolygon takes the planes in the order left, right, bottom, top, near, far;
// clipTexturedPolygon in the order left, right, bottom, top, far, near. Each pass alternates
// between the caller's buffer and the working buffer (both overwritten); fewer than 3 vertices
// after a pass give a count of 0. A pass that would need more than kClipCapacity vertices
// (possible only through rounding on a sliver) also gives 0 rather than writing past a buffer.
#include <cstdint>

struct ClipVertex {
    float x, y, z, w;
};

// u, v in texels, not divided by z: they are linear in camera space along every edge.
struct TexturedClipVertex {
    float x, y, z, w, u, v;
};

constexpr int kClipCapacity = 16; // a triangle cut by six planes has at most 9 vertices

template <class V> struct ClipResult {
    int count;
    V* vertices; // the caller's buffer or the working buffer
};

// One pass against the plane of clip code bit `plane`: n vertices of in into out, returns the
// count written (or 0 when the polygon would not fit).
template <class V>
int clipPlane(int n, const V* in, V* out, uint32_t plane, float nearClip, float farClip);

ClipResult<ClipVertex> clipPolygon(int count, ClipVertex* input, ClipVertex* work,
                                   uint32_t clipCode, float nearClip, float farClip);
ClipResult<TexturedClipVertex> clipTexturedPolygon(int count, TexturedClipVertex* input,
                                                   TexturedClipVertex* work, uint32_t clipCode,
                                                   float nearClip, float farClip);
