/*
 * Clips a polygon against the frustum planes whose bits are set in its clip code, one plane per
 * pass. clipAll walks the six bits in the order it is given, runs clipPlane for each set bit and
 * swaps the input and work buffers after every pass, so the result lies in whichever buffer the
 * last pass wrote. distance gives the signed distance that decides inside (>= 0), and blend builds
 * the crossing vertex.
 */
#include "render/clip.h"

namespace {

template <class V> float distance(const V& p, uint32_t plane, float nearClip, float farClip) {
    switch (plane) {
    case 1:
        return p.w + p.x;
    case 2:
        return p.w - p.x;
    case 4:
        return p.w + p.y;
    case 8:
        return p.w - p.y;
    case 16:
        return p.z - nearClip;
    default:
        // Any bit other than 1, 2, 4, 8 and 16 is taken as the far plane.
        return farClip - p.z;
    }
}

// cur + t * (prev - cur) for every component.
inline ClipVertex blend(const ClipVertex& cur, const ClipVertex& prev, float t) {
    return {cur.x + t * (prev.x - cur.x), cur.y + t * (prev.y - cur.y),
            cur.z + t * (prev.z - cur.z), cur.w + t * (prev.w - cur.w)};
}

inline TexturedClipVertex blend(const TexturedClipVertex& cur, const TexturedClipVertex& prev,
                                float t) {
    return {cur.x + t * (prev.x - cur.x), cur.y + t * (prev.y - cur.y),
            cur.z + t * (prev.z - cur.z), cur.w + t * (prev.w - cur.w),
            cur.u + t * (prev.u - cur.u), cur.v + t * (prev.v - cur.v)};
}

template <class V>
ClipResult<V> clipAll(int count, V* input, V* work, uint32_t clipCode, const uint32_t* order,
                      float nearClip, float farClip) {
    V* in = input;
    V* out = work;
    for (int k = 0; k < 6; ++k) {
        if (!(clipCode & order[k])) continue;
        count = clipPlane(count, in, out, order[k], nearClip, farClip);
        // A pass leaving fewer than 3 vertices, including clipPlane's 0 on overflow, ends clipping
        // with count 0 and skips the remaining planes.
        if (count < 3) return {0, out};
        V* t = in;
        in = out;
        out = t;
    }
    return {count, in};
}

} // namespace

template <class V>
int clipPlane(int n, const V* in, V* out, uint32_t plane, float nearClip, float farClip) {
    int m = 0;
    int prev = 0;
    float dPrev = distance(in[0], plane, nearClip, farClip);
    // i runs up to n so that cur wraps to 0 and the closing edge (n-1, 0) is handled; each edge
    // first emits its crossing point, then the current vertex if it is inside.
    for (int i = 1; i <= n; ++i) {
        const int cur = i % n;
        const float dCur = distance(in[cur], plane, nearClip, farClip);
        if (dCur * dPrev < 0.0f) { // the edge crosses the plane strictly
            if (m == kClipCapacity) return 0;
            // t is the fraction from cur toward prev where the distance reaches zero: dCur = -1
            // and dPrev = 3 give t = 0.25, and -1 + 0.25·4 = 0. The strict sign test keeps the
            // denominator nonzero.
            const float t = dCur / (dCur - dPrev);
            out[m++] = blend(in[cur], in[prev], t);
        }
        // A vertex lying exactly on the plane is kept, but because the product is zero it adds no
        // crossing point.
        if (dCur >= 0.0f) {
            if (m == kClipCapacity) return 0;
            out[m++] = in[cur];
        }
        prev = cur;
        dPrev = dCur;
    }
    return m;
}

template int clipPlane(int, const ClipVertex*, ClipVertex*, uint32_t, float, float);
template int clipPlane(int, const TexturedClipVertex*, TexturedClipVertex*, uint32_t, float, float);

ClipResult<ClipVertex> clipPolygon(int count, ClipVertex* input, ClipVertex* work,
                                   uint32_t clipCode, float nearClip, float farClip) {
    static constexpr uint32_t kOrder[6] = {1, 2, 4, 8, 16, 32};
    return clipAll(count, input, work, clipCode, kOrder, nearClip, farClip);
}

ClipResult<TexturedClipVertex> clipTexturedPolygon(int count, TexturedClipVertex* input,
                                                   TexturedClipVertex* work, uint32_t clipCode,
                                                   float nearClip, float farClip) {
    static constexpr uint32_t kOrder[6] = {1, 2, 4, 8, 32, 16};
    return clipAll(count, input, work, clipCode, kOrder, nearClip, farClip);
}
