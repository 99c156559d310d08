#pragma once
// The tracer's lane helpers (SSE2), shared by the runs of primary rays and the lanes of mirror
// rays: each lane does the leaves' single-precision steps in their order.
#include <emmintrin.h>

namespace vis_simd {

// (px + py) + pz with the masked-out products as +0, as a cylinder's sums across its axis add
// them (all-ones masks give dot's sum).
inline __m128 sumAcross(__m128 px, __m128 py, __m128 pz, __m128 mx, __m128 my, __m128 mz) {
    return _mm_add_ps(_mm_add_ps(_mm_and_ps(px, mx), _mm_and_ps(py, my)), _mm_and_ps(pz, mz));
}

// The quadratic's roots (-b - root) / a and (-b + root) / a from its discriminant; hits holds
// the lanes where the discriminant is positive and the roots are not both negative.
struct Roots {
    __m128 near, far, hits;
};
inline Roots roots(__m128 b, __m128 a, __m128 disc) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 root = _mm_sqrt_ps(disc), minusB = _mm_xor_ps(b, _mm_set1_ps(-0.0f));
    Roots r;
    r.near = _mm_div_ps(_mm_sub_ps(minusB, root), a);
    r.far = _mm_div_ps(_mm_add_ps(minusB, root), a);
    const __m128 behind = _mm_and_ps(_mm_cmplt_ps(r.near, zero), _mm_cmplt_ps(r.far, zero));
    r.hits = _mm_andnot_ps(behind, _mm_cmpgt_ps(disc, zero));
    return r;
}

} // namespace vis_simd
