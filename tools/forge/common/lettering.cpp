/*
 * Draws capital letters as strokes. glyph gives each letter's strokes on a 4 x 6 unit grid, and
 * drawCaption scales units by height / 6, turns arcs into 28-segment polylines and draws each
 * segment with drawLine. captionWidth measures from the first letter's left edge to the last
 * letter's right edge, and drawCaption halves that to centre the text. Characters without strokes,
 * including lower case and J, Q, X and Z, only leave a gap of one advance.
 */
#include "forge/common/lettering.h"

#include "forge/common/shapes.h"

#include <cmath>
#include <vector>

namespace forge {

namespace {

struct Point {
    float x, y;
};

// A stroke is a polyline, or an elliptic arc from a0 to a1 degrees (counterclockwise on the
// page when a1 > a0; y grows downwards).
struct Stroke {
    std::vector<Point> points;
    bool arc = false;
    float cx = 0, cy = 0, rx = 0, ry = 0, a0 = 0, a1 = 0;
};

// A polyline stroke; arc stays false, so drawCaption uses the points as given.
Stroke line(std::initializer_list<Point> p) {
    return Stroke{p};
}
Stroke arc(float cx, float cy, float rx, float ry, float a0, float a1) {
    Stroke s;
    s.arc = true;
    s.cx = cx, s.cy = cy, s.rx = rx, s.ry = ry, s.a0 = a0, s.a1 = a1;
    return s;
}

// Coordinates are grid units from the letter's top-left, with y growing downwards. Arcs with a1 <
// a0 run clockwise on the page: the bowls of B, D, P and R go from the top (90) round the right
// side to the bottom (-90).
std::vector<Stroke> glyph(char ch) {
    switch (ch) {
    case 'A':
        return {line({{0, 6}, {2, 0}, {4, 6}}), line({{0.9f, 3.7f}, {3.1f, 3.7f}})};
    case 'B':
        return {line({{0, 6}, {0, 0}, {2.5f, 0}}), arc(2.5f, 1.5f, 1.4f, 1.5f, 90, -90),
                line({{2.5f, 3}, {0, 3}}), arc(2.6f, 4.5f, 1.4f, 1.5f, 90, -90),
                line({{2.6f, 6}, {0, 6}})};
    case 'C':
        // The arc from 45 to 315 leaves open the quarter around angle 0, the side facing right.
        return {arc(2, 3, 2, 3, 45, 315)};
    case 'D':
        return {line({{1.5f, 0}, {0, 0}, {0, 6}, {1.5f, 6}}), arc(1.5f, 3, 2.5f, 3, 90, -90)};
    case 'E':
        return {line({{4, 0}, {0, 0}, {0, 6}, {4, 6}}), line({{0, 3}, {3, 3}})};
    case 'F':
        return {line({{4, 0}, {0, 0}, {0, 6}}), line({{0, 3}, {3, 3}})};
    case 'G':
        return {arc(2, 3, 2, 3, 45, 360), line({{4, 3}, {2.2f, 3}})};
    case 'H':
        return {line({{0, 0}, {0, 6}}), line({{4, 0}, {4, 6}}), line({{0, 3}, {4, 3}})};
    case 'I':
        return {line({{2, 0}, {2, 6}}), line({{1, 0}, {3, 0}}), line({{1, 6}, {3, 6}})};
    case 'K':
        return {line({{0, 0}, {0, 6}}), line({{4, 0}, {0, 3.6f}}), line({{1.3f, 2.5f}, {4, 6}})};
    case 'L':
        return {line({{0, 0}, {0, 6}, {4, 6}})};
    case 'M':
        return {line({{0, 6}, {0, 0}, {2, 3.6f}, {4, 0}, {4, 6}})};
    case 'N':
        return {line({{0, 6}, {0, 0}, {4, 6}, {4, 0}})};
    case 'O':
        return {arc(2, 3, 2, 3, 0, 360)};
    case 'P':
        return {line({{0, 6}, {0, 0}, {2.4f, 0}}), arc(2.4f, 1.6f, 1.6f, 1.6f, 90, -90),
                line({{2.4f, 3.2f}, {0, 3.2f}})};
    case 'R':
        return {line({{0, 6}, {0, 0}, {2.4f, 0}}), arc(2.4f, 1.6f, 1.6f, 1.6f, 90, -90),
                line({{2.4f, 3.2f}, {0, 3.2f}}), line({{2, 3.2f}, {4, 6}})};
    case 'S':
        return {arc(2, 1.5f, 2, 1.5f, 20, 270), arc(2, 4.5f, 2, 1.5f, 90, -160)};
    case 'T':
        return {line({{0, 0}, {4, 0}}), line({{2, 0}, {2, 6}})};
    case 'U':
        return {line({{0, 0}, {0, 4}}), arc(2, 4, 2, 2, 180, 360), line({{4, 4}, {4, 0}})};
    case 'V':
        return {line({{0, 0}, {2, 6}, {4, 0}})};
    case 'W':
        return {line({{0, 0}, {1, 6}, {2, 2}, {3, 6}, {4, 0}})};
    case 'Y':
        return {line({{0, 0}, {2, 3}}), line({{4, 0}, {2, 3}, {2, 6}})};
    default:
        return {};
    }
}

// 4 units of letter plus a gap of 1.6.
constexpr float kAdvance = 5.6f; // grid units per letter
constexpr float kPi = 3.14159265f;

} // namespace

float captionWidth(const std::string& text, float height) {
    if (text.empty()) return 0.0f;
    return (float(text.size()) * kAdvance - (kAdvance - 4.0f)) * height / 6.0f;
}

void drawCaption(Canvas& c, const std::string& text, float centreX, float top, float height,
                 float thickness, float value, float soft) {
    const float unit = height / 6.0f;
    float penX = centreX - captionWidth(text, height) * 0.5f;
    for (char ch : text) {
        for (const Stroke& s : glyph(ch)) {
            // Arcs start with no points, and their sampled points are appended to this copy.
            std::vector<Point> pts = s.points;
            if (s.arc) {
                const int segments = 28;
                for (int k = 0; k <= segments; ++k) {
                    // The angle moves linearly from a0 to a1, with k = 0 and k = 28 hitting both
                    // ends; the sine is subtracted because y grows downwards.
                    const float a = (s.a0 + (s.a1 - s.a0) * float(k) / segments) * kPi / 180.0f;
                    pts.push_back({s.cx + s.rx * std::cos(a), s.cy - s.ry * std::sin(a)});
                }
            }
            // Consecutive points are joined; a stroke of fewer than two points draws nothing.
            for (size_t k = 0; k + 1 < pts.size(); ++k)
                drawLine(c, penX + pts[k].x * unit, top + pts[k].y * unit,
                         penX + pts[k + 1].x * unit, top + pts[k + 1].y * unit, thickness, value,
                         soft);
        }
        penX += kAdvance * unit;
    }
}

} // namespace forge
