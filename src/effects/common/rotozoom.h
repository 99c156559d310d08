#pragma once
// The rotozoomer: fills a whole 320x200 8-bit buffer with a picture turned by `angle` degrees
// and magnified by `scale` source pixels per screen unit about (`centreU`, `centreV`).
//
//   rotozoom256        256x256 source, wraps both ways, colour 0 transparent, steps truncated
//   rotozoom256Opaque  the same, colour 0 drawn
//   rotozoom320        320-wide source addressed as 65536 bytes, drawn, steps to nearest even
//   rotozoom512        512x512 source, flat index mod 262144, colour 0 transparent, nearest even
//
// Three screen corners are mapped to source positions once per call; the walk is then 16.16
// fixed point with one pixel step and one row step, all additions wrapping in 32 bits. The
// scale factor is 65535, not 65536: this is what shifts the 320 picture by one pixel.
//
// Reads are bounded by `sourceSize`: a source byte at or beyond it reads as 0 (so the 320
// variant may be given a 64000-byte picture and still read up to index 65535).
#include <cstdint>

struct Rotozoom {
    uint8_t* destination = nullptr; // 320x200 bytes
    const uint8_t* source = nullptr;
    uint32_t sourceSize = 0; // bytes readable at source
    float centreU = 0.0f;    // source position shown at the screen centre
    float centreV = 0.0f;
    float scale = 1.0f; // source pixels per screen unit
    float angle = 0.0f; // degrees

    // Derived by the call, kept for inspection.
    float sine = 0.0f, cosine = 0.0f;
    float cornerU[3] = {}, cornerV[3] = {}; // top-left, top-right, bottom-left; 16.16 as floats
    int32_t startU = 0, startV = 0;         // 16.16
    int32_t pixelStepU = 0, pixelStepV = 0; // 16.16
    int32_t rowStepU = 0, rowStepV = 0;     // 16.16
};

constexpr int kRotozoomWidth = 320;
constexpr int kRotozoomHeight = 200;

void rotozoom256(Rotozoom& r);
void rotozoom256Opaque(Rotozoom& r);
void rotozoom320(Rotozoom& r);
void rotozoom512(Rotozoom& r);

// Float to int32 as the x86 conversions do: a value outside the int32 range (or NaN) gives
// INT32_MIN rather than undefined behaviour.
int32_t truncateToInt32(float value);
int32_t roundToInt32(float value); // to nearest, halves to even
