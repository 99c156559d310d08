#include "forge/scenes/tunnel3d.h"

#include "forge/common/canvas.h"
#include "forge/common/noise.h"
#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/models/scene_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace forge {

namespace {

constexpr int kSize = 256;
constexpr float kPi = 3.14159265f;
constexpr int kBallEnd = 300; // frames of the ball's flight (the scene shows 0..299)

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Periodic grain over the 256 pixels, `cells` lattice cells across.
float grain(int x, int y, uint32_t seed, int cells, int octaves) {
    const float k = float(cells) / float(kSize);
    return fractalNoise(float(x) * k, float(y) * k, seed, octaves, cells);
}

// Distance from p to the nearest multiple of period, taken both ways round.
float fromLine(float p, float period) {
    const float m = std::fmod(p, period);
    return std::min(m, period - m);
}

// One pixel of the wall: which ramp and how bright.
struct Texel {
    TunnelRamp ramp;
    float v;
};

// The rib: a rounded bar across the tunnel, lit from one side, amber lamps every 32 rows.
Texel ribTexel(float rx, int y) {
    const float across = (rx - 5.0f) / 5.0f; // -1..1 over the rib's ten columns
    const float lamp = std::hypot(rx - 5.0f, fromLine(float(y) + 16.0f, 32.0f)) / 3.2f;
    if (lamp < 1.0f) return {kAmberRamp, 1.0f - 0.45f * lamp * lamp};
    if (lamp < 1.5f) return {kSteelRamp, 0.12f}; // the lamp's dark socket
    return {kSteelRamp, 0.52f + 0.38f * std::cos(across * kPi * 0.5f) - 0.12f * across};
}

// A panel between ribs and seams: bevelled plate with rivets and a recessed grille.
Texel panelTexel(float px, float py, int x, int y) {
    // px 0..48 across the panel (along the tunnel), py 0..60 round the tunnel.
    const float w = 48.0f, h = 60.0f;
    float v = 0.36f + 0.12f * (grain(x, y, 41, 16, 3) - 0.5f) - 0.08f * py / h;
    const float edge = std::min(std::min(px, w - px), std::min(py, h - py));
    if (edge < 2.0f) v += (px < 2.0f || py < 2.0f) ? 0.2f : -0.14f; // light from the top-left
    for (float cx : {5.0f, w - 5.0f})
        for (float cy : {5.0f, h - 5.0f}) {
            const float r = std::hypot(px - cx, py - cy);
            if (r < 2.2f) v = 0.8f - 0.15f * r;
            else if (r < 3.0f) v = 0.14f;
        }
    // The grille: five slots along the tunnel in the panel's middle.
    if (px > 12.0f && px < w - 12.0f && py > 14.0f && py < h - 14.0f) {
        const float slot = std::fmod(py - 14.0f, 8.0f);
        v = slot < 4.0f ? 0.08f + 0.04f * slot : 0.42f - 0.03f * (slot - 4.0f);
    }
    return {kSteelRamp, v};
}

Texel wallTexel(int x, int y) {
    const float rx = float(x % 64);
    if (rx < 10.0f) return ribTexel(rx, y);
    if (rx < 12.0f || rx >= 62.0f) return {kSteelRamp, 0.06f}; // the shadow beside the rib
    const float ry = float(y % 64);
    if (ry < 4.0f) {
        // The seam: dark edges, an amber strip in dashes along the tunnel.
        const bool strip = (ry == 1.0f || ry == 2.0f) && std::fmod(rx - 12.0f, 10.0f) < 7.0f;
        if (strip) return {kAmberRamp, 0.92f + 0.08f * float(ry == 1.0f)};
        return {kAmberRamp, 0.22f};
    }
    return panelTexel(rx - 13.0f, ry - 4.0f, x, y);
}

Picture withPalette() {
    Picture pic(kSize, kSize);
    pic.palette = tunnelPalette();
    return pic;
}

// The ball's path: from far down the tunnel (-z) it weaves towards the camera and passes it.
std::vector<VectorKey> ballPath() {
    return {{0, {0, 0, -5200}, {}},          {70, {-260, 140, -3400}, {}},
            {140, {240, -120, -2200}, {}},   {200, {-120, 60, -1400}, {}},
            {245, {60, -30, -900}, {}},      {275, {-260, 160, -380}, {}},
            {kBallEnd, {-700, 380, 400}, {}}};
}

ModelCamera tunnelCamera() {
    ModelCamera c;
    c.name = "Camera01";
    for (int f = 0; f <= kBallEnd; f += 25) {
        const float s = float(f) / float(kBallEnd);
        // Frame 0 sits on the axis: the tunnel phase holds that view.
        const Vec3 at{14.0f * std::sin(2 * kPi * s), 9.0f * std::sin(4 * kPi * s), -20.0f * s};
        c.positionKeys.push_back({f, at, {}});
        c.targetKeys.push_back({f, at + Vec3{0, 0, -1000}, {}});
        c.rollKeys.push_back({f, 150.0f * s * s, {}});
    }
    c.position = c.positionKeys.front().value;
    c.target = c.targetKeys.front().value;
    return c;
}

// Tunnel3D's palette is this palette's colours as its pictures use them, merged and sorted
// from black; Esfera's is this palette sorted the same way. They come out equal, index for
// index, when the two sorts cannot order a tie differently and the merge keeps every colour:
// so every entry but the two blacks (the steel and amber ramps' first) is nudged by a few
// steps until its squared distance from black is its own. 255 distinct colours stay below the
// merge's limit, and the second black stands for the entry the merge leaves black.
void makeDistancesDistinct(Palette768& p) {
    std::vector<bool> taken(3 * 64 * 64, false);
    taken[0] = true;
    // The colour itself first, then steps of up to three, the smallest first.
    std::vector<std::array<int, 3>> nudges;
    for (int r = -3; r <= 3; ++r)
        for (int g = -3; g <= 3; ++g)
            for (int b = -3; b <= 3; ++b)
                nudges.push_back({r, g, b});
    std::stable_sort(nudges.begin(), nudges.end(), [](const auto& a, const auto& b) {
        return a[0] * a[0] + a[1] * a[1] + a[2] * a[2] < b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    });
    for (int i = 0; i < 256; ++i) {
        uint8_t* entry = &p[size_t(3 * i)];
        if (i == kSteelRamp.first || i == kAmberRamp.first) {
            entry[0] = entry[1] = entry[2] = 0;
            continue;
        }
        for (const auto& n : nudges) {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::clamp(int(entry[k]) + n[k], 0, 63);
            const size_t d = size_t(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            if (taken[d]) continue;
            taken[d] = true;
            for (int k = 0; k < 3; ++k)
                entry[k] = uint8_t(c[k]);
            break;
        }
    }
}

} // namespace

Palette768 tunnelPalette() {
    Palette768 p{};
    setRamp(p, kSteelRamp.first, kSteelRamp.count,
            {{0, 0, 0}, {3, 6, 10}, {12, 20, 30}, {28, 38, 48}, {48, 56, 62}, {63, 63, 63}}, 0.8f);
    setRamp(p, kAmberRamp.first, kAmberRamp.count,
            {{0, 0, 0}, {18, 7, 1}, {44, 24, 4}, {62, 46, 14}, {63, 63, 46}}, 0.7f);
    setRamp(p, kRedRamp.first, kRedRamp.count,
            {{0, 0, 0}, {18, 2, 7}, {42, 7, 16}, {60, 22, 28}, {63, 50, 48}}, 0.7f);
    makeDistancesDistinct(p);
    return p;
}

uint8_t rampIndex(TunnelRamp ramp, float v, int x, int y) {
    return ditheredIndex(clamp01(v), ramp.first, ramp.count, x, y);
}

Picture tunnelWall() {
    Picture pic = withPalette();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Texel t = wallTexel(x, y);
            pic.at(x, y) = rampIndex(t.ramp, t.v, x, y);
        }
    return pic;
}

Picture ballSkin() {
    Picture pic = withPalette();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float g = 0.1f * (grain(x, y, 77, 8, 3) - 0.5f);
            Texel t{kRedRamp, 0.0f};
            if (y < 26 || y >= kSize - 26) {
                t = {kRedRamp, 0.3f + g}; // the caps round the poles
            } else {
                const float lx = fromLine(float(x) + 0.5f, 32.0f);
                const float ly = fromLine(float(y) - 26.0f + 0.5f, 34.0f);
                const bool dark = (x / 32 + (y - 26) / 34) % 2 == 1;
                if (std::min(lx, ly) < 2.0f)
                    t = {kAmberRamp, 0.95f - 0.2f * std::min(lx, ly)};
                else
                    t = {kRedRamp, (dark ? 0.35f : 0.72f) + g -
                                       0.15f * clamp01(1.0f - std::min(lx, ly) / 6.0f)};
            }
            pic.at(x, y) = rampIndex(t.ramp, t.v, x, y);
        }
    return pic;
}

Picture paletteBands() {
    Picture pic = withPalette();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const TunnelRamp ramp = y < 96 ? kSteelRamp : y < 176 ? kAmberRamp : kRedRamp;
            pic.at(x, y) = uint8_t(ramp.first + x * ramp.count / kSize);
        }
    return pic;
}

Model ballModel() {
    Model model;
    model.endFrame = kBallEnd;
    const int skin = addMaterial(model, "BOLATUNNEL", "t3d02.gif");
    ModelMesh ball;
    ball.name = "Bola";
    addGeodesicSphere(ball, {0, 0, 0}, 300.0f, 3, skin);
    ball.position = ballPath();
    ball.origin = ball.position.front().value;
    ball.rotation = spinKeys(normalised(Vec3{0.3f, 1.0f, 0.2f}), 1.5f, 0, kBallEnd, 12);
    ball.scale = {{0, {1, 1, 1}, {}}};
    model.meshes.push_back(std::move(ball));
    model.cameras.push_back(tunnelCamera());
    return model;
}

bool forgeTunnel3D(const std::string& dir, std::string& error) {
    return saveModelScene(dir, "bola.3ds", ballModel(),
                          {{"t3d01.gif", tunnelWall()},
                           {"t3d02.gif", ballSkin()},
                           {"t3d04.gif", paletteBands()}},
                          error);
}

} // namespace forge
