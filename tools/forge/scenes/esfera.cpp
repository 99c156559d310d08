/*
 * Builds Esfera's texture and model and writes both. grating() paints a 256-pixel tile picture in
 * tunnelPalette through rampIndex. esferaModel() gathers two shells from shell(), eighteen drum
 * columns placed by columnAt() and the camera lap from lapCamera(). forgeEsfera() hands the model,
 * with the texture under "t3d03.gif", to saveModelScene.
 */
#include "forge/scenes/esfera.h"

#include "forge/common/noise.h"
#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/models/scene_files.h"
#include "forge/scenes/tunnel3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace forge {

namespace {

constexpr int kSize = 256;
constexpr float kPi = 3.14159265f;
constexpr int kLap = 300; // frames of the camera's lap
constexpr float kColumnHalfHeight = 1100, kColumnRadius = 70;

// Gives the distance from p to the nearest multiple of period: p = 70.5 with period 64 gives fmod
// 6.5, and min(6.5, 57.5) = 6.5. It expects p not negative, because fmod keeps the sign.
float fromLine(float p, float period) {
    const float m = std::fmod(p, period);
    return std::min(m, period - m);
}

// Every other face of the mesh from `first` on is left out: a lattice.
void thinOut(ModelMesh& mesh, size_t first) {
    // Compacts the faces in place; kept never passes i, so no face is overwritten before it is
    // read. With ten faces and first = 0, faces 0, 2, 4, 6 and 8 stay and the size drops to 5.
    size_t kept = first;
    for (size_t i = first; i < mesh.faces.size(); ++i)
        if ((i - first) % 2 == 0) mesh.faces[kept++] = mesh.faces[i];
    mesh.faces.resize(kept);
}

ModelMesh shell(const char* name, float radius, bool lattice, int material) {
    ModelMesh mesh;
    mesh.name = name;
    addGeodesicSphere(mesh, {0, 0, 0}, radius, 2, material, true);
    if (lattice) thinOut(mesh, 0);
    return mesh;
}

// A hexagonal column in stacked drums, so the far-first sort orders it against the shells
// piece by piece.
ModelMesh column(int n, Vec3 foot, int material) {
    ModelMesh mesh;
    char name[16];
    // The zero is written before every number, so names run "Col01".."Col09", then
    // "Col010".."Col018".
    std::snprintf(name, sizeof name, "Col0%d", n);
    mesh.name = name;
    std::vector<Point2> profile;
    // Nine points make eight drums of 275 units each, spanning 0..2200; starting the lathe half
    // that height below foot centres the column on it.
    for (int k = 0; k <= 8; ++k)
        profile.push_back({kColumnRadius, 2 * kColumnHalfHeight * float(k) / 8.0f});
    addLathe(mesh, foot - Vec3{0, kColumnHalfHeight, 0}, profile, 6, material, 1, 200);
    return mesh;
}

Vec3 columnAt(int k) {
    // Rings of six sit at radii 450, 870 and 1290, each turned half a step (30 degrees) from the
    // ring inside it. For k = 7: ring 1, place 1, a = 2π·1.5/6 = π/2, giving (0, 0, 870).
    const int ring = k / 6, place = k % 6;
    const float radius = 450.0f + 420.0f * float(ring);
    const float a = 2 * kPi * (float(place) + 0.5f * float(ring)) / 6.0f;
    return {radius * std::cos(a), 0, radius * std::sin(a)};
}

// The camera circles between the second and third rings, looking ahead along its way and a
// little inwards, rising and sinking, rolling into the turn.
ModelCamera lapCamera() {
    std::vector<CameraShot> shots;
    // Sixteen shots, one every 20 frames; frame 300 comes back to angle 2π, so the lap closes.
    // Radii 990..1170 keep the path between the rings at 870 and 1290, and the target 0.9 radians
    // ahead on radius 700 lies inside the path.
    for (int f = 0; f <= kLap; f += 20) {
        const float a = 2 * kPi * float(f) / float(kLap);
        const float r = 1080.0f + 90.0f * std::sin(3 * a);
        const Vec3 at{r * std::cos(a), 260.0f * std::sin(2 * a), r * std::sin(a)};
        const float ahead = a + 0.9f;
        const Vec3 target{700.0f * std::cos(ahead), -120.0f * std::sin(2 * a),
                          700.0f * std::sin(ahead)};
        shots.push_back({f, at, target, 12.0f * std::sin(a)});
    }
    return cameraThrough("Camera01", shots);
}

} // namespace

Picture grating() {
    Picture pic(kSize, kSize);
    pic.palette = tunnelPalette();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float tx = std::fmod(float(x), 32.0f), ty = std::fmod(float(y), 32.0f);
            const float edge = std::min(std::min(tx, 31.0f - tx), std::min(ty, 31.0f - ty));
            const bool lampTile = ((x / 32) + (y / 32)) % 2 == 0;
            const float lamp = std::hypot(tx - 15.5f, ty - 15.5f);
            const float grainV = 0.1f * (fractalNoise(float(x) / 16, float(y) / 16, 91, 3, 16) - 0.5f);
            uint8_t index;
            // The first test that holds wins: bars, seam, bevel, lamp, lamp rim, plate. Bar rows
            // are those whose centre lies within 1.6 of a multiple of 64, i.e. 62, 63, 0 and 1,
            // then 126, 127, 64, 65, and so on.
            if (fromLine(float(y) + 0.5f, 64.0f) < 1.6f) {
                index = rampIndex(kAmberRamp, 0.95f, x, y); // the light bars along the tunnel
            } else if (edge < 1.0f) {
                index = rampIndex(kSteelRamp, 0.05f, x, y);
            } else if (edge < 3.0f) {
                // The bevel is lit on the top and left edges (0.8) and shadowed on the bottom and
                // right edges (0.22).
                index = rampIndex(kSteelRamp, (tx < 3.0f || ty < 3.0f) ? 0.8f : 0.22f, x, y);
            } else if (lampTile && lamp < 8.0f) {
                // Brightness falls from 1.0 at the tile centre to 0.36 at radius 8.
                index = rampIndex(kRedRamp, 1.0f - 0.08f * lamp, x, y);
            } else if (lampTile && lamp < 10.0f) {
                index = rampIndex(kSteelRamp, 0.1f, x, y);
            } else {
                index = rampIndex(kSteelRamp, 0.45f + grainV - 0.1f * ty / 32.0f, x, y);
            }
            pic.at(x, y) = index;
        }
    return pic;
}

Model esferaModel() {
    Model model;
    model.endFrame = kLap;
    const int light = addMaterial(model, "Llum", "");
    const int stone = addMaterial(model, "Columna", "");
    model.meshes.push_back(shell("Cel01", 3000.0f, false, light));
    model.meshes.push_back(shell("Cel02", 1900.0f, true, light));
    for (int k = 0; k < 18; ++k)
        model.meshes.push_back(column(k + 1, columnAt(k), stone));
    model.cameras.push_back(lapCamera());
    return model;
}

bool forgeEsfera(const std::string& dir, std::string& error) {
    return saveModelScene(dir, "esfera.3ds", esferaModel(), {{"t3d03.gif", grating()}}, error);
}

} // namespace forge
