/*
 * Generates the spiral scene's palette, six pictures and two models. The flight's path is a
 * function of the frame alone (z = 0.45 times the frame, x from centreX, y from pathHeight), and
 * spiralGroundAt, addArch and the boulders use the same functions, so the ground's trough, the
 * arches, the boulders and the keys of the box Box01 all follow one curve. The setting's faces are
 * sorted far first because the scene draws them in file order without depth. forgeSpiral writes
 * the palette, the pictures, then spiral.3ds and addon.3ds, stopping at the first failure.
 */
#include "forge/scenes/spiral.h"

#include "forge/common/canvas.h"
#include "forge/common/noise.h"
#include "forge/common/random.h"
#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/models/writer3ds.h"
#include "forge/palettes/palettes.h"
#include "forge/pictures/pictures.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

constexpr float kPi = 3.14159265f;
// Ties frames to depth in both directions: frame 1000 is at z = 450, and z / kSpeed gives the
// frame at which the flight reaches z.
constexpr float kSpeed = 0.45f;       // units of z per frame
constexpr int kKeyStep = 40;          // frames between the path's keys
constexpr float kTexel = 48.0f;       // units per repeat of the canyon's picture
// The strip's columns; the power 1.6 in canyon keeps those near x = 0 narrow.
constexpr int kColumns = 18;          // across the strip, finer near the middle
constexpr float kCellZ = 40;
constexpr float kHalfWidth = 600;     // the strip round x = 0, mountains at its sides
// The canyon runs 2300 units deep, from z = -100 to 2200.
constexpr float kNear = -100, kFar = 2200;
// Arches stand at z = 180, 360, ..., 1980, eleven in all, with a band from radius 22 to 25.5.
constexpr float kArchEvery = 180, kArchRadius = 22, kArchThick = 3.5f;

// Palette bands.
constexpr int kGrey = 1, kGreys = 32;
// The bands follow each other without gaps: grey 1..32, ground 33..96, rock 97..127, glass 128,
// blue 129..175, sparks 176..255; index 0 is left black.
constexpr int kGround = 33, kGrounds = 64;
constexpr int kRock = 97, kRocks = 31;
constexpr int kGlass = 128;
constexpr int kBlue = 129, kBlues = 47;
constexpr int kSpark = 176, kSparks = 80; // 255 black down to 176 white-hot

// 0 at or below e0, 1 at or above e1, a cubic between; for example smooth(12, 90, 51) = 0.5.
float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The path's sideways centre at depth z (the flight passes z at frame z / speed).
float centreX(float z) {
    // Two sines over the frame the flight reaches z, with periods of 1500 and 560 frames and
    // amplitudes 52 and 22, so the centre stays within 74 units of x = 0.
    const float f = z / kSpeed;
    return 52 * std::sin(2 * kPi * f / 1500) + 22 * std::sin(2 * kPi * f / 560 + 1);
}

// Between 23 and 47: 35 plus sines of amplitude 8 and 4.
float pathHeight(float f) {
    return 35 + 8 * std::sin(2 * kPi * f / 1100 + 0.5f) + 4 * std::sin(2 * kPi * f / 420);
}

// Sorts faces far first along the flight (by falling z of their middle): the scene draws the
// setting in file order without depth, the camera always heading +z.
void farFirst(ModelMesh& mesh) {
    // The sum of the three z values, three times their mean, is enough for comparing faces.
    auto middleZ = [&](const ModelFace& f) {
        return mesh.vertices[f.a].z + mesh.vertices[f.b].z + mesh.vertices[f.c].z;
    };
    // The stable sort keeps faces with equal depth in the order they were built.
    std::stable_sort(mesh.faces.begin(), mesh.faces.end(),
                     [&](const ModelFace& a, const ModelFace& b) { return middleZ(a) > middleZ(b); });
}

ModelMesh flightBox() {
    ModelMesh box;
    box.name = "Box01";
    // A unit box whose position keys, every 40 frames, lie on spiralPathAt; its origin is the
    // first key.
    addBox(box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0, 1);
    for (int f = 0; f <= kSpiralEndFrame; f += kKeyStep)
        box.position.push_back({f, spiralPathAt(float(f)), {}});
    box.origin = box.position.front().value;
    return box;
}

ModelMesh canyon(int material) {
    ModelMesh mesh;
    mesh.name = "Terra";
    // (2200 + 100) / 40 = 57.5, truncated to 57 rows.
    const int rows = int((kFar - kNear) / kCellZ);
    addSurface(
        mesh, kColumns, rows,
        [](float s, float t) {
            const float across = 2 * s - 1; // cells widen towards the mountains at the sides
            // The power 1.6 bunches columns near the path: s = 0.75 gives across = 0.5 and x of
            // about 198, so the inner quarter of s covers 198 units and the outer quarter the
            // other 402.
            const float x = std::copysign(kHalfWidth * std::pow(std::fabs(across), 1.6f), across);
            const float z = kNear + (kFar - kNear) * t;
            // Heights come from spiralGroundAt, so the mesh follows the trough under the flight.
            return Vec3{x, spiralGroundAt(x, z), z};
        },
        [](float, float, Vec3 p) { return Uv{p.x / kTexel, p.z / kTexel}; }, material);
    // Sorted after it is built, so addSurface's face order is replaced by depth order.
    farFirst(mesh);
    return mesh;
}

// A band of rectangular section along a half circle across the canyon over the path.
void addArch(ModelMesh& mesh, float z, int material) {
    const float f = z / kSpeed;
    // The centre sits on the path's x at the floor height that spiralGroundAt gives at the path's
    // centre, before crags and ripple.
    const Vec3 centre{centreX(z), pathHeight(f) - kSpiralFloorDepth, z};
    // ahead is the path's direction from frame f - 1 to f + 1; side is horizontal and across it,
    // and along is ahead flattened to the horizontal, so the arch stands upright across the path
    // whatever the path's slope.
    const Vec3 ahead = normalised(spiralPathAt(f + 1) - spiralPathAt(f - 1));
    const Vec3 side = normalised(cross(Vec3{0, 1, 0}, ahead));
    const Vec3 along = normalised(cross(side, Vec3{0, 1, 0}));
    const float r0 = kArchRadius, r1 = kArchRadius + kArchThick, half = 2.5f;
    // Section corners (radius, depth along the path) round the band, closed.
    const Point2 section[5] = {{r0, -half}, {r1, -half}, {r1, half}, {r0, half}, {r0, -half}};
    constexpr int kSteps = 10;
    for (int k = 0; k < 4; ++k) {
        const uint16_t first = uint16_t(mesh.vertices.size());
        for (int i = 0; i <= kSteps; ++i) {
            // From a = 0 (out along side) through straight up (a = pi / 2) to the other side (a =
            // pi): a half circle over the path.
            const float a = kPi * float(i) / kSteps;
            const Vec3 radial = side * std::cos(a) + Vec3{0, std::sin(a), 0};
            for (int e = 0; e < 2; ++e) {
                const Point2 c = section[k + e];
                addVertex(mesh, centre + radial * c.x + along * c.y,
                          {float(i) / 4, (c.x - r0 + c.y + half) / 6 + float(k) * 0.25f});
            }
        }
        // Vertices alternate corner k and corner k + 1 at each step, so a and a + 1 are one step
        // and a + 2, a + 3 the next: 20 triangles per face, 80 and 88 vertices per arch.
        for (int i = 0; i < kSteps; ++i) {
            const uint16_t a = uint16_t(first + 2 * i);
            addTriangle(mesh, a, uint16_t(a + 2), uint16_t(a + 1), material);
            addTriangle(mesh, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3), material);
        }
    }
}

// A lumpy boulder: a sphere of 6 x 4 facets, its radius jittered per vertex.
void addBoulder(ModelMesh& mesh, Vec3 centre, float radius, uint32_t seed, int material) {
    // Seeded per boulder, so the same boulder comes out on each run.
    ForgeRandom rng(seed);
    constexpr int kAround = 6, kUp = 4;
    const uint16_t first = uint16_t(mesh.vertices.size());
    for (int j = 0; j <= kUp; ++j)
        for (int i = 0; i <= kAround; ++i) {
            // i % kAround makes i = 6 repeat i = 0's angle in a vertex of its own, so u can run to
            // 2 along the seam.
            const float a = 2 * kPi * float(i % kAround) / kAround, b = kPi * float(j) / kUp;
            // The poles have a fixed 0.8 of the radius; with sin(b) = 0 all seven vertices of a
            // pole row meet in one point.
            const float r = radius * (j == 0 || j == kUp ? 0.8f : rng.range(0.75f, 1.15f));
            const Vec3 p = centre + Vec3{r * std::sin(b) * std::cos(a), -r * std::cos(b),
                                         r * std::sin(b) * std::sin(a) * 0.8f};
            addVertex(mesh, p, {float(i) / kAround * 2, float(j) / kUp});
        }
    // a, b are neighbours on row j and c, d the same places on row j + 1; two triangles per quad.
    for (int j = 0; j < kUp; ++j)
        for (int i = 0; i < kAround; ++i) {
            const uint16_t a = uint16_t(first + j * (kAround + 1) + i), b = uint16_t(a + 1),
                           c = uint16_t(a + kAround + 1), d = uint16_t(c + 1);
            addTriangle(mesh, a, b, c, material);
            addTriangle(mesh, c, b, d, material);
        }
}

ModelMesh arches(int material) {
    ModelMesh mesh;
    mesh.name = "Terra01";
    for (float z = kArchEvery; z < kFar - 100; z += kArchEvery)
        addArch(mesh, z, material);
    // Boulders beside the path, clear of the trough and of the arches' bands.
    ForgeRandom rng(0x5B1);
    // 40 boulders about 52 apart from z = 40 (the last near 2068), alternating sides by n's
    // parity, 16 to 34 units off the path's centre.
    for (int n = 0; n < 40; ++n) {
        const float z = 40 + 52 * float(n) + rng.range(-10, 10);
        const float f = z / kSpeed;
        const float sideways = (n % 2 ? 1.0f : -1.0f) * rng.range(16, 34);
        const float radius = rng.range(3, 6.5f);
        const Vec3 centre{centreX(z) + sideways, pathHeight(f) + rng.range(-6, 10), z};
        addBoulder(mesh, centre, radius, uint32_t(mixSeed(0x5B2, uint64_t(n))), material);
    }
    // Arches and boulders are sorted together, so they interleave by depth.
    farFirst(mesh);
    return mesh;
}

ModelMesh torus(const char* name, float inner, float outer) {
    ModelMesh mesh;
    mesh.name = name;
    constexpr int kAround = 16, kTube = 8;
    // Torus01's inner 110 and outer 140 give a middle radius of 125 and a tube radius of 15.
    const float middle = 0.5f * (inner + outer), tube = 0.5f * (outer - inner);
    // 16 times 8 = 128 vertices with no seam copies and no texture coordinates; faces use material
    // 0.
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j) {
            const float a = 2 * kPi * float(i) / kAround, b = 2 * kPi * float(j) / kTube;
            const float r = middle + tube * std::cos(b);
            mesh.vertices.push_back({r * std::cos(a), tube * std::sin(b), r * std::sin(a)});
        }
    // Both indices wrap, so the last ring and the last tube step join the first ones: 256
    // triangles.
    auto at = [](int i, int j) { return uint16_t((i % kAround) * kTube + j % kTube); };
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j) {
            addTriangle(mesh, at(i, j), at(i + 1, j), at(i, j + 1), 0);
            addTriangle(mesh, at(i, j + 1), at(i + 1, j), at(i + 1, j + 1), 0);
        }
    return mesh;
}

// The canyon seen from above: moss and sand on the floor, teal rock with strata and cracks.
Picture canyonPicture(const Palette768& palette) {
    Picture pic(256, 256);
    pic.palette = palette;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float fx = float(x) / 32, fy = float(y) / 32;
            const float base = fractalNoise(fx, fy, 11, 5, 8);
            // One minus the noise's size peaks where the noise crosses 0; smooth(0.93, 0.99) keeps
            // only those thin lines as cracks, which darken v by 0.35.
            const float ridges = 1 - std::fabs(gradientNoise(fx * 0.5f, fy * 0.5f, 12, 4));
            const float crack = smooth(0.93f, 0.99f, ridges);
            // fy runs from 0 to 8, so the doubled sine lays 16 strata down the picture, bent by
            // base.
            const float strata = 0.5f + 0.5f * std::sin(2 * kPi * (fy + 0.6f * base) * 2);
            float v = 0.25f + 0.55f * base + 0.15f * strata - 0.35f * crack;
            // Noise at half the pixel scale; where it passes 0.86, a fleck brightens v by 0.18.
            const float fleck = valueNoise(float(x) * 0.5f, float(y) * 0.5f, 13, 128);
            if (fleck > 0.86f) v += 0.18f;
            // v from 0 to 1 maps to the ground band 33..96.
            pic.at(x, y) = ditheredIndex(std::clamp(v, 0.0f, 1.0f), kGround, kGrounds, x, y);
        }
    return pic;
}

// Sandstone: warm bands with darker seams and grain.
Picture sandstonePicture(const Palette768& palette) {
    Picture pic(256, 256);
    pic.palette = palette;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float fx = float(x) / 32, fy = float(y) / 32;
            const float warp = fractalNoise(fx, fy, 21, 3, 8);
            // fy times 1.5 gives 12 bands down the picture, bent by warp.
            const float band = 0.5f + 0.5f * std::sin(2 * kPi * (fy * 1.5f + 0.8f * warp));
            const float grain = fractalNoise(float(x) / 8, float(y) / 8, 22, 2, 32);
            // Seams come from the same thin zero lines as the canyon's cracks.
            const float seam = smooth(0.9f, 0.98f, 1 - std::fabs(gradientNoise(fx, fy, 23, 8)));
            const float v = 0.3f + 0.4f * band + 0.25f * grain - 0.3f * seam;
            pic.at(x, y) = ditheredIndex(std::clamp(v, 0.0f, 1.0f), kRock, kRocks, x, y);
        }
    return pic;
}

// A 64x64 glint on black: core, halo, `rays` spikes and an optional thin ring, in one ramp
// (first .. first + count - 1, dark to bright; `reversed`: the ramp runs downwards).
Picture glint(const Palette768& palette, int first, int count, bool reversed, int rays,
              float ringAt, float twist) {
    Picture pic(64, 64);
    pic.palette = palette;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Measured from pixel centres, so dx runs from -31.5 to 31.5; r is 1 at 32 pixels from
            // the centre.
            const float dx = float(x) + 0.5f - 32, dy = float(y) + 0.5f - 32;
            const float r = std::hypot(dx, dy) / 32, a = std::atan2(dy, dx) + twist;
            // 1 inside r = 0.8 and falling to 0 at r = 1, so the corners and the outer rim end in
            // black.
            const float edge = std::clamp((1 - r) / 0.2f, 0.0f, 1.0f);
            const float core = std::exp(-r * r * 40);
            const float halo = 0.45f * std::exp(-r * r * 7);
            // |cos(a times rays / 2)| to the 60th peaks where a is a multiple of 2 pi / rays: rays
            // = 4 gives spikes every 90 degrees, and twist turns them.
            const float spike =
                rays ? 0.8f * std::pow(std::fabs(std::cos(a * float(rays) * 0.5f)), 60.0f) *
                           std::exp(-r * 3.5f)
                     : 0.0f;
            // A thin bright ring at r = ringAt; 0.6 puts it about 19 pixels from the centre, and 0
            // leaves it out.
            const float ring = ringAt > 0 ? 0.35f * std::exp(-std::pow((r - ringAt) * 14, 2.0f))
                                          : 0.0f;
            const float v = std::clamp((core + halo + spike + ring) * edge, 0.0f, 1.0f);
            if (v < 0.03f) continue; // black: the overlay table leaves the picture beneath
            // step runs from 0 to count - 1; reversed counts down from the top: for the sparks
            // (176, 80), v = 1 gives step 79 and index 176, white-hot, while faint v lands near
            // 255, black.
            const int step = int(std::lround(v * float(count - 1)));
            pic.at(x, y) = uint8_t(reversed ? first + count - 1 - step : first + step);
        }
    return pic;
}

} // namespace

Palette768 spiralPalette() {
    Palette768 p = {};
    // k = 1..32 gives k / 32 of (60, 60, 63): a faintly blue grey up to (60, 60, 63) at index 32.
    for (int k = 1; k <= kGreys; ++k)
        setColour(p, kGrey + k - 1,
                  {60.0f * float(k) / 32, 60.0f * float(k) / 32, 63.0f * float(k) / 32});
    setRamp(p, kGround, kGrounds,
            {{2, 4, 10}, {6, 16, 22}, {12, 30, 28}, {26, 40, 24}, {46, 48, 32}, {58, 58, 46}});
    setRamp(p, kRock, kRocks, {{8, 4, 3}, {24, 12, 6}, {42, 26, 12}, {56, 42, 26}, {62, 56, 42}});
    setColour(p, kGlass, {22, 44, 63});
    setRamp(p, kBlue, kBlues, {{1, 2, 8}, {4, 10, 32}, {12, 30, 56}, {36, 54, 63}, {60, 63, 63}},
            0.9f);
    // The spark ramp runs down from 255 (black) to 176 (white-hot): the tunnel shows 255 - v.
    Palette768 sparks = {};
    setRamp(sparks, 0, kSparks, {{0, 0, 0}, {24, 3, 2}, {52, 16, 4}, {63, 40, 10}, {63, 60, 44}},
            0.8f);
    for (int k = 0; k < kSparks; ++k)
        for (int c = 0; c < 3; ++c)
            p[3 * (255 - k) + c] = sparks[3 * k + c];
    return p;
}

Vec3 spiralPathAt(float frame) {
    // Frame 100 gives z = 45.
    const float z = kSpeed * frame;
    return {centreX(z), pathHeight(frame), z};
}

float spiralGroundAt(float x, float z) {
    // The floor under the path at depth z is the flight's height at the frame it reaches z, less
    // kSpiralFloorDepth.
    const float floor = pathHeight(z / kSpeed) - kSpiralFloorDepth;
    const float d = std::fabs(x - centreX(z));
    // The walls rise from 12 units off the path to ridges 60 above the floor, with crags, and
    // mountains rise beyond them to the strip's sides.
    const float wall = 60 * smooth(12, 90, d) + 0.35f * std::max(0.0f, d - 90);
    // The crags fade in between 8 and 40 units off the centre, so the trough's floor has only the
    // ripple.
    const float crags = 10 * fractalNoise(x / 40, z / 40, 31, 3) * smooth(8, 40, d);
    const float ripple = 1.5f * gradientNoise(x / 9, z / 9, 32);
    return floor + wall + crags + ripple;
}

Model spiralModel() {
    Model model;
    model.endFrame = kSpiralEndFrame;
    // ground goes to the canyon, rock to the arches and boulders.
    const int ground = addMaterial(model, "Terra", "spi01.gif");
    const int rock = addMaterial(model, "Roca", "spi02.gif");
    model.meshes.push_back(flightBox());
    model.meshes.push_back(canyon(ground));
    model.meshes.push_back(arches(rock));
    return model;
}

Model spiralRings() {
    Model model;
    // The tori's faces use material 0, and Anell is the only material this model adds.
    model.endFrame = 100;
    addMaterial(model, "Anell", "");
    model.meshes.push_back(torus("Torus01", 110, 140));
    model.meshes.push_back(torus("Torus02", 150, 180));
    return model;
}

// All pictures share the one palette: fl01 and fl03 draw in the spark band counting down from 255,
// fl02 and fl04 in the blue band counting up.
std::vector<NamedPicture> spiralPictures() {
    const Palette768 p = spiralPalette();
    return {
        {"spi01.gif", canyonPicture(p)},
        {"spi02.gif", sandstonePicture(p)},
        {"fl01.gif", glint(p, kSpark, kSparks, true, 4, 0, 0.0f)},
        {"fl02.gif", glint(p, kBlue, kBlues, false, 0, 0.6f, 0.0f)},
        {"fl03.gif", glint(p, kSpark, kSparks, true, 6, 0.45f, 0.3f)},
        {"fl04.gif", glint(p, kBlue, kBlues, false, 8, 0, 0.2f)},
    };
}

bool forgeSpiral(const std::string& dir, std::string& error) {
    // The palette goes first; each step returns false at its first failure, so later files are not
    // written.
    if (!savePalette(dir, "pal01.spi", spiralPalette(), error)) return false;
    for (const auto& [name, picture] : spiralPictures())
        if (!savePicture(dir, name, picture, error)) return false;
    return saveModel3ds(dir, "spiral.3ds", spiralModel(), error) &&
           saveModel3ds(dir, "addon.3ds", spiralRings(), error);
}

} // namespace forge
