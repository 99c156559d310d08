/*
 * Paints 256 x 256 paletted textures from a look's colours and seed. Most makers draw brightness
 * 0..1 into a Canvas and hand it to fromCanvas, which lays a 64-shade ramp from the look at index
 * 0 and turns the canvas into indices. tiles, stainedGlass and flare instead set their own
 * palettes and write dithered indices directly. Noise comes from grain or fractalNoise at periods
 * that divide 256, so the patterns built on it wrap at the picture's edges.
 */
#include "forge/textures/textures.h"

#include "forge/common/canvas.h"
#include "forge/common/noise.h"
#include "forge/common/random.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

constexpr int kSize = 256;
constexpr int kRamp = 64; // shades per ramp
constexpr float kPi = 3.14159265f;

Rgb scaled(Rgb c, float f) {
    return {c.r * f, c.g * f, c.b * f};
}

// A ramp of kRamp shades at `first`: near black, the look's dark, mid and light stops.
void lookRamp(Picture& pic, int first, const TextureLook& look) {
    // Four stops, the first being the dark colour at a quarter of its brightness, so the ramp's
    // lowest shade is near black.
    setRamp(pic.palette, first, kRamp, {scaled(look.dark, 0.25f), look.dark, look.mid, look.light});
}

Picture fromCanvas(const Canvas& c, const TextureLook& look) {
    Picture pic(kSize, kSize);
    lookRamp(pic, 0, look);
    toIndices(c, pic, 0, kRamp, true);
    return pic;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Grain over the whole texture, periodic in 256 pixels: `cells` lattice cells across.
float grain(int x, int y, uint32_t seed, int cells, int octaves) {
    // With cells = 16, one lattice cell spans 16 pixels, and the noise's period of cells lands
    // exactly on the 256th pixel.
    const float k = float(cells) / float(kSize);
    return fractalNoise(float(x) * k, float(y) * k, seed, octaves, cells);
}

// Blocks in courses: each course of height h holds blocks of varied length; the value is the
// block's tone with a bevel at its edges and the mortar dark. `stagger` offsets the courses.
Canvas masonry(const TextureLook& look, int courses, int minBlocks, int maxBlocks, float mortar,
               float bevel) {
    Canvas c(kSize, kSize);
    ForgeRandom rng(look.seed);
    const int h = kSize / courses;
    for (int row = 0; row < courses; ++row) {
        // Joints of this course: random lengths summing to 256, the whole course shifted.
        const int n = minBlocks + int(rng.below(uint32_t(maxBlocks - minBlocks + 1)));
        std::vector<float> joints{0.0f};
        float total = 0;
        std::vector<float> lengthsOf;
        for (int i = 0; i < n; ++i) {
            lengthsOf.push_back(rng.range(0.7f, 1.3f));
            total += lengthsOf.back();
        }
        for (float l : lengthsOf)
            joints.push_back(joints.back() + l / total * kSize);
        const float shift = rng.range(0.0f, float(kSize));
        std::vector<float> tone;
        for (int i = 0; i < n; ++i)
            tone.push_back(rng.range(0.45f, 0.75f));
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = 0; x < kSize; ++x) {
                float fx = std::fmod(float(x) + 0.5f + shift, float(kSize));
                // upper_bound less one gives the block with joints[b] <= fx < joints[b + 1]. It is
                // never below 0, since joints[0] is 0, and the min catches an fx past a last joint
                // that rounding left just under 256.
                size_t b =
                    size_t(std::upper_bound(joints.begin(), joints.end(), fx) - joints.begin()) - 1;
                b = std::min(b, size_t(n - 1));
                // Distances to the nearer joint and to the nearer course edge, both measured at
                // the pixel's centre. With stoneBlocks' mortar 2 and bevel 3, an edge under 2 is
                // mortar and an edge from 2 to 5 is bevel.
                const float dx = std::min(fx - joints[b], joints[b + 1] - fx);
                const float dy =
                    std::min(float(y - row * h) + 0.5f, float((row + 1) * h - y) - 0.5f);
                const float edge = std::min(dx, dy);
                float v = tone[b] + 0.25f * (grain(x, y, look.seed + 7, 16, 4) - 0.5f);
                if (edge < mortar) {
                    v = 0.12f + 0.1f * grain(x, y, look.seed + 9, 32, 2);
                } else if (edge < mortar + bevel) {
                    // Light from above-left: the upper and left bevels bright, the others dark.
                    const bool lit = (dy == edge && float(y - row * h) < float(h) * 0.5f) ||
                                     (dx == edge && fx - joints[b] < joints[b + 1] - fx);
                    v += lit ? 0.15f : -0.15f;
                }
                c.at(x, y) = clamp01(v);
            }
    }
    return c;
}

} // namespace

Picture stoneBlocks(const TextureLook& look, int courses) {
    Canvas c = masonry(look, courses, 2, 4, 2.0f, 3.0f);
    // Weathering: darker patches spread over the blocks.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            c.at(x, y) = clamp01(
                c.at(x, y) - 0.12f * std::max(0.0f, grain(x, y, look.seed + 3, 4, 3) - 0.5f) * 2);
    return fromCanvas(c, look);
}

Picture brick(const TextureLook& look) {
    Canvas c(kSize, kSize);
    ForgeRandom rng(look.seed);
    constexpr int kCourses = 16, kPerCourse = 4;
    // 16 courses of 16 pixels and four 64-pixel bricks across. Odd courses shift by 32, half a
    // brick, and the shift wraps at 256, a multiple of 64.
    const int h = kSize / kCourses, w = kSize / kPerCourse;
    float tone[kCourses][kPerCourse];
    for (auto& course : tone)
        for (float& t : course)
            t = rng.range(0.4f, 0.7f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int row = y / h;
            const int fx = (x + (row % 2) * w / 2) % kSize;
            const int col = fx / w;
            // Distances are 0 on a brick's edge pixels. Under 2 on any side is mortar, a joint 4
            // pixels wide between bricks, and the row at dy 2 darkens as a shadow line above and
            // below each brick.
            const int dx = std::min(fx % w, w - 1 - fx % w), dy = std::min(y % h, h - 1 - y % h);
            float v = tone[row][col] + 0.2f * (grain(x, y, look.seed + 5, 32, 3) - 0.5f);
            if (dx < 2 || dy < 2)
                v = 0.2f + 0.15f * grain(x, y, look.seed + 6, 64, 2);
            else if (dy == 2)
                v -= 0.08f;
            c.at(x, y) = clamp01(v);
        }
    return fromCanvas(c, look);
}

Picture tiles(const TextureLook& look, const TextureLook& second, int pattern) {
    Picture pic(kSize, kSize);
    lookRamp(pic, 0, look);
    // Indices 0..63 come from look and 64..127 from second, selected by other below.
    lookRamp(pic, kRamp, second);
    constexpr int kTile = 64;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int tx = x / kTile, ty = y / kTile;
            const int lx = x % kTile, ly = y % kTile;
            bool other = (tx + ty) % 2 == 1;
            if (pattern == 1) {
                // A diamond inlaid in every tile.
                const int d = std::abs(lx - kTile / 2) + std::abs(ly - kTile / 2);
                other = d < kTile / 3;
                if (std::abs(d - kTile / 3) < 2) other = !other;
            }
            const int edge = std::min({lx, ly, kTile - 1 - lx, kTile - 1 - ly});
            float v = 0.6f + 0.2f * (grain(x, y, (other ? second : look).seed, 16, 4) - 0.5f);
            // Edge 0 is the grout, one pixel round each tile; edges 1 and 2 form the bevel, bright
            // on the top and left.
            if (edge < 1)
                v = 0.1f;
            else if (edge < 3)
                v += (lx < 3 || ly < 3) ? 0.12f : -0.12f;
            pic.at(x, y) = ditheredIndex(clamp01(v), other ? kRamp : 0, kRamp, x, y);
        }
    return pic;
}

Picture marble(const TextureLook& look) {
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Veins: a sine across the diagonal, bent by turbulence (both periodic in 256).
            const float turb = grain(x, y, look.seed, 4, 5);
            // x + y is divided by 256 and doubled, so a step of 256 in x alone adds 4π and the
            // veins repeat with the texture.
            const float phase = 2 * kPi * (float(x + y) / float(kSize)) * 2 + 9.0f * turb;
            // The power 0.35 lifts most of |sin| towards 1, leaving thin dark veins only where the
            // sine crosses zero.
            const float vein = std::pow(std::fabs(std::sin(phase)), 0.35f);
            const float fine = grain(x, y, look.seed + 1, 32, 3);
            c.at(x, y) = clamp01(0.35f + 0.5f * vein + 0.15f * (fine - 0.5f));
        }
    return fromCanvas(c, look);
}

Picture wood(const TextureLook& look) {
    Canvas c(kSize, kSize);
    ForgeRandom rng(look.seed);
    constexpr int kPlanks = 4, kWidth = kSize / kPlanks;
    float offset[kPlanks], tone[kPlanks];
    for (int i = 0; i < kPlanks; ++i) {
        offset[i] = rng.range(0.0f, 10.0f);
        tone[i] = rng.range(-0.08f, 0.08f);
    }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Planks run along x; the grain is rings cut lengthwise, wavy with the noise.
            const int p = y / kWidth;
            const float wobble = 3.0f * grain(x, y, look.seed + 2, 4, 3);
            // The argument grows by 1 every 6 pixels down the plank, so the rings repeat every 12
            // rows, and each plank's offset shifts its own rings.
            const float rings = std::sin((float(y % kWidth) / 6.0f + offset[p] + wobble) * kPi);
            float v =
                0.5f + tone[p] + 0.18f * rings + 0.1f * (grain(x, y, look.seed + 3, 64, 2) - 0.5f);
            const int edge = std::min(y % kWidth, kWidth - 1 - y % kWidth);
            // One dark row at each plank's edge, so neighbouring planks meet in a two-row line.
            if (edge < 1) v = 0.12f;
            c.at(x, y) = clamp01(v);
        }
    return fromCanvas(c, look);
}

Picture metal(const TextureLook& look, bool rivets) {
    Canvas c(kSize, kSize);
    constexpr int kPlate = 128;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Brushed along x: noise stretched 16 times along the stroke.
            const float brushed = fractalNoise(float(x) / 64.0f, float(y) / 2.0f, look.seed, 3, 4);
            float v =
                0.5f + 0.25f * (brushed - 0.5f) + 0.1f * (grain(x, y, look.seed + 4, 4, 2) - 0.5f);
            const int lx = x % kPlate, ly = y % kPlate;
            // Two 128-pixel plates each way. A distance under 2 from a plate edge is the seam, and
            // 2 or 3 is the bevel.
            const int edge = std::min({lx, ly, kPlate - 1 - lx, kPlate - 1 - ly});
            if (edge < 2)
                v = 0.1f;
            else if (edge < 4)
                v += (lx < 4 || ly < 4) ? 0.2f : -0.2f;
            if (rivets)
                for (int k = 0; k < 4; ++k) {
                    const int rx = (k % 2) ? kPlate - 10 : 10, ry = (k / 2) ? kPlate - 10 : 10;
                    const float d = std::hypot(float(lx - rx) + 0.5f, float(ly - ry) + 0.5f);
                    if (d < 4.0f)
                        v = 0.85f - 0.12f * (float(lx - rx) + float(ly - ry)) / 4.0f;
                    else if (d < 5.0f)
                        v = 0.15f;
                }
            c.at(x, y) = clamp01(v);
        }
    return fromCanvas(c, look);
}

Picture water(const TextureLook& look) {
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Caustics: bright ridges where two noise fields cross their middle.
            const float a = grain(x, y, look.seed, 4, 4), b = grain(x, y, look.seed + 11, 8, 3);
            // A ridge is 1 where its noise field sits at 0.5, fading to 0 an eighth away for a and
            // a tenth away for b.
            const float ridge = 1.0f - std::min(1.0f, std::fabs(a - 0.5f) * 8.0f);
            const float ridge2 = 1.0f - std::min(1.0f, std::fabs(b - 0.5f) * 10.0f);
            c.at(x, y) =
                clamp01(0.3f + 0.25f * a + 0.35f * std::max(ridge, ridge2) * ridge2 + 0.2f * ridge);
        }
    return fromCanvas(c, look);
}

Picture stainedGlass(uint32_t seed, bool rose) {
    Picture pic(kSize, kSize);
    // Indices 0..15 hold the lead. Six 32-shade glass ramps follow at 16, 48, ..., 176, ending at
    // 207, and each ramp's light stop is the glass plus 20 per channel, capped at 63.
    setRamp(pic.palette, 0, 16, {{2, 2, 3}, {14, 13, 12}}); // the lead
    const Rgb glass[6] = {{50, 8, 8},   {10, 16, 52}, {56, 44, 8},
                          {10, 40, 16}, {40, 12, 44}, {12, 44, 50}};
    constexpr int kShades = 32;
    for (int g = 0; g < 6; ++g)
        setRamp(pic.palette, 16 + g * kShades, kShades,
                {scaled(glass[g], 0.3f),
                 glass[g],
                 {std::min(63.0f, glass[g].r + 20), std::min(63.0f, glass[g].g + 20),
                  std::min(63.0f, glass[g].b + 20)}});
    ForgeRandom rng(seed);
    // Panes: cells around jittered points of an 8x8 grid (periodic), or, for the rose, rings
    // of petals around the centre.
    constexpr int kGrid = 8, kCell = kSize / kGrid;
    struct Seed {
        float x, y;
    };
    Seed px[kGrid][kGrid];
    int colourOf[kGrid][kGrid];
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            // Each seed sits 6 to 26 pixels into its 32-pixel cell, keeping it off the cell's
            // border.
            px[j][i] = {float(i * kCell) + rng.range(6, 26), float(j * kCell) + rng.range(6, 26)};
            colourOf[j][i] = int(rng.below(6));
        }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int colour = 0;
            float lead = 0; // distance to the nearest pane border
            if (rose) {
                const float dx = float(x) + 0.5f - 128, dy = float(y) + 0.5f - 128;
                const float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
                const float rings[4] = {22, 58, 96, 124};
                int ring = 0;
                while (ring < 4 && r > rings[ring])
                    ++ring;
                // The centre disc is a single pane, and ring k holds 6k petals.
                const int petals = ring == 0 ? 1 : 6 * ring;
                const float sector = (a + kPi) / (2 * kPi) * float(petals);
                const float inSector = sector - std::floor(sector);
                // 99 stands for no border on that side: the disc has no inner ring, and ring 4
                // (beyond 124, outside the rose) has no outer one.
                const float ringEdge = std::min(ring == 0 ? 99.0f : r - rings[ring - 1],
                                                ring < 4 ? rings[ring] - r : 99.0f);
                // The petal border's distance turns a fraction of a sector into arc length. At r =
                // 40 in ring 1, a sector is 2π x 40 / 6 = 41.9 long.
                lead = std::min(ringEdge, ring == 0 ? 99.0f
                                                    : std::min(inSector, 1 - inSector) * r * 2 *
                                                          kPi / float(petals));
                // Ring 4 gets -1, which the lead branch below paints. Ring 1 alternates colours 2
                // and 3, and rings 2 and 3 both alternate 0 and 1.
                colour = ring == 4 ? -1 : (ring * 2 + int(sector) % 2 + (ring == 2 ? 2 : 0)) % 6;
            } else {
                float best = 1e9f, second = 1e9f;
                // Running i and j from -1 to 8 adds the wrapped neighbour cells' seeds, shifted by
                // 256, so panes continue across the picture's border.
                for (int j = -1; j <= kGrid; ++j)
                    for (int i = -1; i <= kGrid; ++i) {
                        const int wi = (i + kGrid) % kGrid, wj = (j + kGrid) % kGrid;
                        const float cx = px[wj][wi].x + float((i - wi)) * kCell;
                        const float cy = px[wj][wi].y + float((j - wj)) * kCell;
                        const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                        if (d < best) {
                            second = best;
                            best = d;
                            colour = colourOf[wj][wi];
                        } else if (d < second) {
                            second = d;
                        }
                    }
                // Half the gap between the two nearest seed distances gives the distance to their
                // shared border along the line joining them. Under 1.5 it is lead, a line about 3
                // pixels wide.
                lead = (second - best) * 0.5f;
            }
            if (colour < 0 || lead < 1.5f) {
                pic.at(x, y) = ditheredIndex(0.3f + 0.4f * grain(x, y, seed, 32, 2), 0, 16, x, y);
                continue;
            }
            // Glass: brighter towards the pane's middle, mottled.
            const float v = 0.35f + 0.04f * std::min(lead, 10.0f) +
                            0.3f * (grain(x, y, seed + 5, 16, 3) - 0.5f);
            pic.at(x, y) = ditheredIndex(clamp01(v), 16 + colour * kShades, kShades, x, y);
        }
    return pic;
}

Picture flare(const TextureLook& look, int rays) {
    Picture pic(kSize, kSize);
    constexpr int kShades = 128;
    setRamp(pic.palette, 0, kShades, {{0, 0, 0}, look.dark, look.mid, look.light, {63, 63, 63}},
            0.8f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = float(x) + 0.5f - 128, dy = float(y) + 0.5f - 128;
            const float r = std::hypot(dx, dy) / 128.0f, a = std::atan2(dy, dx);
            // Core, halo and spikes all fade to exact black before the picture's border.
            const float edge = clamp01((1.0f - r) / 0.25f);
            const float core = std::exp(-r * r * 30.0f);
            const float halo = 0.7f * std::exp(-r * r * 5.0f);
            // |cos(a rays / 2)| is 1 at every multiple of 2π / rays, giving rays spikes; with 4
            // they sit at a = 0, π/2, π and 3π/2. The power 40 narrows them.
            const float spike =
                rays > 0 ? 0.5f * std::pow(std::fabs(std::cos(a * float(rays) * 0.5f)), 40.0f) *
                               std::exp(-r * 4.0f)
                         : 0.0f;
            const float ring = 0.12f * std::exp(-std::pow((r - 0.55f) * 18.0f, 2.0f));
            const float v = clamp01((core + halo + spike + ring) * edge);
            // Values under 0.02 take index 0 exactly, so the background is pure black rather than
            // dithered dark shades.
            pic.at(x, y) = v < 0.02f ? 0 : ditheredIndex(v, 0, kShades, x, y);
        }
    return pic;
}

} // namespace forge
