// Forced into the web build's SIMD-heavy libraries (src/CMakeLists.txt): Emscripten's SSE2
// emulation converts floats to integers one lane at a time through lrint, several calls per
// vector, where WebAssembly SIMD has one saturating instruction. These give the x86 results
// exactly: round toward zero (_mm_cvttps_epi32) or to nearest even (_mm_cvtps_epi32, the
// default rounding), and INT32_MIN for NaN or a value outside the int32 range.
#pragma once
#include <emmintrin.h>
#include <stdint.h>
#include <wasm_simd128.h>

static inline __m128i velmoraCvttps(__m128 a) {
    const v128_t inRange =
        wasm_f32x4_lt(wasm_f32x4_abs((v128_t)a), wasm_f32x4_splat(2147483648.0f));
    return (__m128i)wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4((v128_t)a),
                                        wasm_i32x4_splat(INT32_MIN), inRange);
}

static inline __m128i velmoraCvtps(__m128 a) {
    return velmoraCvttps((__m128)wasm_f32x4_nearest((v128_t)a));
}

#define _mm_cvttps_epi32 velmoraCvttps
#define _mm_cvtps_epi32 velmoraCvtps
