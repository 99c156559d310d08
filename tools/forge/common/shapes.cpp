/*
 * Paints anti-aliased shapes and gradients into a Canvas. Each draw function builds a
 * signed-distance lambda (negative inside) and passes it, with the shape's bounding box, to
 * `paint`. `paint` visits only the pixels of that box, widened by the soft edge and clipped to the
 * canvas, and blends each one towards the shape's value by its coverage. The two gradients work
 * differently: they overwrite every pixel of the canvas.
 */
#include "forge/common/shapes.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

// Paints over the box [x0, x1) x [y0, y1) (clipped) with coverage from a signed distance
// (negative inside) and the soft edge width.
template <typename Distance>
void paint(Canvas& c, float x0, float y0, float x1, float y1, float value, float soft,
           Distance distance) {
    // The box grows by `soft` on each side, and the upper ends gain one more pixel, so no partly
    // covered pixel is missed. For example, x0 = 2.3 with soft 1 starts at floor(1.3) = 1.
    const int ix0 = std::max(0, int(std::floor(x0 - soft)));
    const int iy0 = std::max(0, int(std::floor(y0 - soft)));
    const int ix1 = std::min(c.width, int(std::ceil(x1 + soft)) + 1);
    const int iy1 = std::min(c.height, int(std::ceil(y1 + soft)) + 1);
    // With soft 0, as the font strokes use, `s` becomes 1e-3 and the ramp turns into a near-hard
    // threshold at the edge instead of a division by zero.
    const float s = std::max(soft, 1e-3f);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            const float d = distance(float(x) + 0.5f, float(y) + 0.5f);
            // Coverage is 0.5 where the pixel centre lies exactly on the edge. With soft 1, d =
            // -0.5 gives full coverage and d = 0.5 gives none.
            const float cover = std::clamp(0.5f - d / s, 0.0f, 1.0f);
            // Pixels the shape does not touch are never written, so earlier painting survives
            // outside the shape.
            if (cover <= 0.0f) continue;
            float& v = c.at(x, y);
            // This is a linear blend. Full coverage replaces the value, and partial coverage moves
            // it that fraction of the way, so overlapping shapes of the same value approach that
            // value without passing it.
            v += (value - v) * cover;
        }
}

} // namespace

void drawDisc(Canvas& c, float cx, float cy, float r, float value, float soft) {
    paint(c, cx - r, cy - r, cx + r, cy + r, value, soft,
          [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
}

void drawRing(Canvas& c, float cx, float cy, float r, float thickness, float value, float soft) {
    const float outer = r + thickness * 0.5f;
    // The ring's distance is measured to the circle of radius r and made thinner by half the
    // thickness, so the band runs from r - t/2 to r + t/2.
    paint(c, cx - outer, cy - outer, cx + outer, cy + outer, value, soft, [=](float x, float y) {
        return std::fabs(std::hypot(x - cx, y - cy) - r) - thickness * 0.5f;
    });
}

void drawLine(Canvas& c, float x0, float y0, float x1, float y1, float thickness, float value,
              float soft) {
    const float h = thickness * 0.5f;
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    paint(c, std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h,
          value, soft, [=](float x, float y) {
              // `t` is the projection of the pixel centre onto the segment. When both end points
              // coincide, len2 is 0 and the line becomes a disc of radius h.
              float t = len2 > 0.0f ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0f;
              t = std::clamp(t, 0.0f, 1.0f);
              return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - h;
          });
}

void drawBox(Canvas& c, float x0, float y0, float x1, float y1, float value, float soft) {
    paint(c, x0, y0, x1, y1, value, soft, [=](float x, float y) {
        // The distance is the largest per-axis overshoot, so the inside is negative and the
        // corners stay square rather than rounded.
        return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
    });
}

void linearGradient(Canvas& c, float x0, float y0, float v0, float x1, float y1, float v1) {
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor on len2 keeps coincident gradient points from dividing by zero.
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // With x0 = 0, x1 = 10 and y unchanged, the pixel centre at 5.5 gives t = 0.55. Pixels
            // before the first point get v0 and pixels past the second get v1.
            float t = ((float(x) + 0.5f - x0) * dx + (float(y) + 0.5f - y0) * dy) / len2;
            t = std::clamp(t, 0.0f, 1.0f);
            c.at(x, y) = v0 + (v1 - v0) * t;
        }
}

void radialGradient(Canvas& c, float cx, float cy, float r, float v0, float v1) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // The distance from the centre is divided by r, so every pixel at r or beyond clamps
            // to v1.
            float t = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / std::max(r, 1e-3f);
            t = std::min(t, 1.0f);
            c.at(x, y) = v0 + (v1 - v0) * t;
        }
}

} // namespace forge
