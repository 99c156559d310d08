#include "forge/fonts/base_glyphs.h"
#include "forge/fonts/fonts.h"

#include "forge/common/shapes.h"

#include <algorithm>

namespace forge {

namespace {

// Ink colours of the font pictures: a face ramp 16..47 (top to bottom of the cell) and a
// shadow ramp 48..55. The show draws the fonts in one colour; these make the pictures
// themselves read as designed type.
constexpr int kFaceFirst = 16, kFaceCount = 32;
constexpr int kShadowFirst = 48;

struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> bits;
    Mask(int width, int height) : w(width), h(height), bits(size_t(width * height), 0) {}
    uint8_t get(int x, int y) const {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : bits[size_t(y * w + x)];
    }
    void set(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < w && y < h) bits[size_t(y * w + x)] = v;
    }
};

Mask baseMask(int glyph) {
    Mask m(kBaseColumns, kBaseRows);
    const auto rows = baseGlyph(glyph);
    for (int y = 0; y < kBaseRows; ++y)
        for (int x = 0; x < kBaseColumns && x < int(rows[size_t(y)].size()); ++x)
            m.set(x, y, rows[size_t(y)][size_t(x)] == '#');
    return m;
}

// The hand-drawn pixels are read as the nodes of a pen path: every ink pixel joins its ink
// neighbours (a diagonal only where no orthogonal pair already turns the corner), and the path
// is stroked at any scale and pen width, so one design gives thin, heavy and slanted type with
// smooth diagonals and round ends.
struct Pen {
    float scaleX, scaleY; // pixels per design cell
    float width;          // pen width in pixels
    float slant;          // pixels to the right per pixel above the baseline
    float originX, originY;
};

// Hard edges: the glyph is the union of its discs and lines. With soft edges the faint rims of
// overlapping pieces would add up past the ink threshold and bulge at every node.
constexpr float kHardEdge = 0.0f;

Mask stroke(const Mask& design, const Pen& pen, int w, int h) {
    Canvas c(w, h);
    constexpr float kBaseline = 6.0f; // design row of the capitals' foot
    auto px = [&](int x, int y) {
        return pen.originX + float(x) * pen.scaleX +
               (kBaseline - float(y)) * pen.scaleY * pen.slant;
    };
    auto py = [&](int y) { return pen.originY + float(y) * pen.scaleY; };
    for (int y = 0; y < design.h; ++y)
        for (int x = 0; x < design.w; ++x) {
            if (!design.get(x, y)) continue;
            drawDisc(c, px(x, y), py(y), pen.width * 0.5f, 1.0f, kHardEdge);
            auto join = [&](int x2, int y2) {
                drawLine(c, px(x, y), py(y), px(x2, y2), py(y2), pen.width, 1.0f, kHardEdge);
            };
            if (design.get(x + 1, y)) join(x + 1, y);
            if (design.get(x, y + 1)) join(x, y + 1);
            if (design.get(x + 1, y + 1) && !design.get(x + 1, y) && !design.get(x, y + 1))
                join(x + 1, y + 1);
            if (design.get(x - 1, y + 1) && !design.get(x - 1, y) && !design.get(x, y + 1))
                join(x - 1, y + 1);
        }
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.set(x, y, c.at(x, y) >= 0.5f);
    return m;
}

uint8_t faceColour(int y, int height) {
    return uint8_t(kFaceFirst + std::min(kFaceCount - 1, y * kFaceCount / std::max(1, height)));
}

// Places a mask in a cell at (ox, oy), ink coloured by row.
void place(GlyphSet& set, int glyph, const Mask& m, int ox, int oy) {
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.get(x, y) && ox + x < set.width && oy + y < set.height)
                set.at(glyph, ox + x, oy + y) = faceColour(oy + y, set.height);
}

} // namespace

Palette768 fontPalette() {
    Palette768 p{};
    setColour(p, kFontPaperColour, {6, 8, 14});
    setColour(p, kFontMarkerColour, {63, 10, 50});
    // Face: pale ice at the top through a clear sky blue to deep violet at the foot.
    setRamp(p, kFaceFirst, kFaceCount, {{63, 63, 63}, {40, 52, 63}, {30, 24, 54}});
    setRamp(p, kShadowFirst, 8, {{14, 8, 24}, {4, 2, 10}});
    return p;
}

GlyphSet cleanGlyphs() {
    // A thin, upright pen: 18 x 28 cells.
    GlyphSet set(18, 28);
    const Pen pen{3.0f, 3.0f, 2.2f, 0.0f, 3.0f, 2.0f};
    for (int g = 0; g < kBaseGlyphCount; ++g)
        place(set, g, stroke(baseMask(g), pen, 18, 28), 0, 0);
    return set;
}

GlyphSet boldGlyphs() {
    // A broad pen on a wider grid: 22 x 30 cells, strokes about 5 pixels.
    GlyphSet set(22, 30);
    const Pen pen{3.5f, 3.0f, 4.8f, 0.0f, 3.6f, 3.0f};
    for (int g = 0; g < kBaseGlyphCount; ++g)
        place(set, g, stroke(baseMask(g), pen, 22, 30), 0, 0);
    return set;
}

GlyphSet decorativeGlyphs() {
    // A fine slanted pen with a drop shadow one pixel down and right: 14 x 20 cells, so a
    // 21-character credit line fits the closing part's 300 pixels.
    GlyphSet set(14, 20);
    const Pen pen{2.0f, 2.0f, 1.7f, 0.2f, 1.5f, 1.5f};
    for (int g = 0; g < kBaseGlyphCount; ++g) {
        const Mask m = stroke(baseMask(g), pen, 14, 20);
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if (m.get(x, y) && x + 1 < set.width && y + 1 < set.height)
                    set.at(g, x + 1, y + 1) = uint8_t(kShadowFirst + std::min(7, y / 3));
        place(set, g, m, 0, 0);
    }
    return set;
}

} // namespace forge
