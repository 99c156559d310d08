#pragma once
// What the ray tracer's objects and world share: the single-precision vector, the HitRecord a
// hit fills, and the tracer's global settings.
//
// All arithmetic is single precision; the build never contracts multiply and add, so every
// product and sum is rounded to float where it is written.
#include <cstdint>

struct VisVector {
    float x = 0, y = 0, z = 0;
};

inline VisVector operator+(VisVector a, VisVector b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline VisVector operator-(VisVector a, VisVector b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline VisVector operator*(VisVector a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline VisVector operator/(VisVector a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}
inline float dot(VisVector a, VisVector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline VisVector cross(VisVector a, VisVector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(VisVector v);
// A zero vector is multiplied by 0.00001 (stays zero) instead of being divided by 0.
VisVector normalise(VisVector v);

// One pixel's result, 19 bytes packed, little-endian (renderAll writes an array of them).
#pragma pack(push, 1)
struct HitRecord {
    uint8_t written;        // 1 if a ray hit an object; otherwise the rest is stale
    uint8_t object;         // 0-based index of the object the primary ray hit
    uint8_t colour;         // base colour (plain mode)
    uint8_t colourBytes[3]; // the material's colour bytes (plain mode; not used for pixels)
    int32_t texture;        // texture handle (textured mode)
    int16_t u, v;           // texture coordinates (textured mode)
    float brightness;       // shading result; textured reflections add 16 or set 666
    uint8_t shadow;         // 0 lit, 1 in shadow, 2 a reflected ray left the scene
};
#pragma pack(pop)
static_assert(sizeof(HitRecord) == 19, "HitRecord is 19 packed bytes");

// The tracer's settings, globals shared by every world.
struct VisSettings {
    bool texturedMode = false;        // objects report texture coordinates instead of colours
    float ambient = 0.0f;             // ambient share of the light, 0..1
    bool multiplyReflections = false; // a reflected hit multiplies by its own shading
    float viewDistance = 200.0f;      // distance of the view plane in front of the eye
    float fieldOfView = 60.0f;        // horizontal opening, degrees
};
extern VisSettings visSettings;
void resetSettings();

// When set, the tracer takes the plain form of each of its fast paths. The fast paths give the
// same records and pixels bit for bit; tests render both ways and compare.
extern bool visPlainTracing;

constexpr float kVisPi = 3.14159265f;
constexpr int kMaxVisObjects = 20; // a world's objects

// Truncation towards zero as the x86 conversion gives it: NaN and values beyond the int32
// range become INT32_MIN instead of undefined behaviour.
int32_t truncToInt(float value);
