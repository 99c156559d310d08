/*
 * Fills palettes of 6-bit components. setColour rounds and clamps each float component to 0..63,
 * setRamp interpolates colours through its stops and writes them through setColour, and hsv turns
 * a hue given in turns into an Rgb on the same 0..63 scale.
 */
#include "forge/common/palette_build.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace forge {

namespace {
uint8_t component(float v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 63L));
}
} // namespace

void setColour(Palette768& palette, int index, Rgb colour) {
    palette[size_t(3 * index)] = component(colour.r);
    palette[size_t(3 * index + 1)] = component(colour.g);
    palette[size_t(3 * index + 2)] = component(colour.b);
}

// Entry i sits at t = (i / (count-1))^gamma along the stops. With count 5 and 3 stops, i 3 gives t
// 0.75 and pos 1.5, halfway between stops 1 and 2. The min on k1 keeps t = 1 on the last stop, and
// nothing is written when there are no stops or count <= 0.
void setRamp(Palette768& palette, int first, int count, std::initializer_list<Rgb> stops,
             float gamma) {
    const std::vector<Rgb> s(stops);
    if (s.empty() || count <= 0) return;
    for (int i = 0; i < count; ++i) {
        float t = count > 1 ? float(i) / float(count - 1) : 0.0f;
        t = std::pow(t, gamma);
        const float pos = t * float(s.size() - 1);
        const size_t k = std::min(size_t(pos), s.size() - 1);
        const size_t k1 = std::min(k + 1, s.size() - 1);
        const float f = pos - float(k);
        setColour(palette, first + i,
                  {s[k].r + (s[k1].r - s[k].r) * f, s[k].g + (s[k1].g - s[k].g) * f,
                   s[k].b + (s[k1].b - s[k].b) * f});
    }
}

Rgb hsv(float h, float s, float v) {
    // The hue's fractional part times 6 picks one of six sectors, with f the position inside it; h
    // 0.25 gives 1.5, which is sector 1 with f 0.5.
    h = (h - std::floor(h)) * 6.0f;
    const int sector = int(h) % 6;
    const float f = h - float(int(h));
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    float r = v, g = t, b = p;
    switch (sector) {
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    default:
        break;
    }
    return {r * 63.0f, g * 63.0f, b * 63.0f};
}

} // namespace forge
