#pragma once
// The hash the regression frames keep: 64-bit FNV-1a over the presented 320x200 frame in
// FrameBuffer32 (0x00RRGGBB pixels, each pixel's four bytes from the lowest), as 16 hex digits.
#include "platform/display.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string frameHash() {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int k = 0; k < 320 * 200; ++k)
        for (int shift = 0; shift < 32; shift += 8) {
            h ^= (FrameBuffer32[k] >> shift) & 0xFF;
            h *= 0x100000001b3ull;
        }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}
