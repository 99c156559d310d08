#include "forge/scenes/catedral.h"

#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/textures/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace forge {

namespace {

constexpr float kNave = 52;     // the nave's half width (the arcade walls' inner faces)
constexpr float kArcade = 60;   // the pillars' and arcade walls' middle
constexpr float kAisle = 68;    // the arcade walls' aisle faces
constexpr float kOuter = 130;   // the aisles' outer walls
constexpr float kBay = 100;     // bay length
constexpr int kBays = 8;        // z = 0 .. 800
constexpr float kSpring = 100;  // the arcade arches spring here
constexpr float kArchRise = 62; // and reach 162
constexpr float kVaultSpring = 250, kVaultRise = 60;
constexpr float kAisleSpring = 120, kAisleRise = 50;
constexpr int kEndFrame = 1650;

struct Materials {
    int stone, floor, marble, wood, glass, rose, vault, rib, metal, brick;
};

Materials addMaterials(Model& m) {
    Materials k;
    k.stone = addMaterial(m, "Pedra", "c_pedra.gif");
    k.floor = addMaterial(m, "Rajola", "c_rajol.gif");
    k.marble = addMaterial(m, "Marbre", "c_marbre.gif");
    k.wood = addMaterial(m, "Fusta", "c_fusta.gif");
    k.glass = addMaterial(m, "Vitrall", "c_vitra.gif", false, true);
    k.rose = addMaterial(m, "Rosassa", "c_rosa.gif", false, true);
    k.vault = addMaterial(m, "Volta", "c_volta.gif");
    k.rib = addMaterial(m, "Nervi", "C_MARBRE.GIF"); // shares the marble's texture group
    k.metal = addMaterial(m, "Metall", "c_metal.gif");
    k.brick = addMaterial(m, "Maons", "c_maons.gif");
    return k;
}

// A pointed window: straight jambs from the sill up to `straight`, then a pointed arch.
std::vector<Point2> windowCurve(float width, float straight, float rise) {
    std::vector<Point2> c = pointedArch(width, rise, 6);
    for (Point2& p : c)
        p.y += straight;
    c.front().y = c.back().y = straight;
    c.insert(c.begin(), {-width * 0.5f - 0.01f, 0});
    c.push_back({width * 0.5f + 0.01f, 0});
    return c;
}

void pillar(ModelMesh& mesh, float x, float z, int material) {
    addLathe(mesh, {x, 0, z}, {{13, 0}, {9, 8}, {9, 96}, {13, 104}}, 8, material, 1.0f, 60.0f);
}

// One side of a bay's arcade (side +1: x > 0). `along` is the plane axis that keeps the nave
// face visible from the nave.
void arcadeSide(ModelMesh& mesh, const Materials& k, float zm, float side) {
    const Vec3 towardsNave{-side, 0, 0};
    const Vec3 naveAxis{0, 0, -side}, aisleAxis{0, 0, side};
    const std::vector<Point2> arch = pointedArch(kBay, kArchRise, 8);
    // Spandrels up to the vault's springing on the nave side, to the aisle vault's crown on
    // the aisle side, and the lunette under the nave vault.
    addCurtain(mesh, {side * kNave, kSpring, zm}, naveAxis, arch, kVaultSpring - kSpring, k.stone,
               64);
    addCurtain(mesh, {side * kAisle, kSpring, zm}, aisleAxis, arch,
               kAisleSpring + kAisleRise - kSpring + 5, k.stone, 64);
    addCurtain(mesh, {side * kNave, kVaultSpring, zm}, naveAxis, pointedArch(kBay, kVaultRise, 8),
               0, k.stone, 64);
    // The arch's soffit through the wall.
    const size_t firstFace = mesh.faces.size();
    for (size_t i = 0; i + 1 < arch.size(); ++i) {
        const Vec3 a{side * kNave, kSpring + arch[i].y, zm - arch[i].x};
        const Vec3 b{side * kNave, kSpring + arch[i + 1].y, zm - arch[i + 1].x};
        const Vec3 across{side * (kAisle - kNave), 0, 0};
        const float u0 = arch[i].x / 32, u1 = arch[i + 1].x / 32;
        addQuad(mesh, a, b, b + across, a + across, {u0, 0}, {u1, 0}, {u1, 0.5f}, {u0, 0.5f},
                k.stone);
    }
    faceTowards(mesh, firstFace, {side * kArcade, kSpring, zm});
    // Clerestory window in the lunette, aisle window in the outer wall.
    addCurtain(mesh, Vec3{side * kNave, 255, zm} + towardsNave * 0.5f, naveAxis,
               windowCurve(40, 20, 24), 0, k.glass, 40);
    addCurtain(mesh, {side * kOuter, 0, zm}, naveAxis, {{-kBay / 2, 0}, {kBay / 2, 0}},
               kAisleSpring + kAisleRise + 5, k.brick, 64);
    addCurtain(mesh, Vec3{side * kOuter, 40, zm} + towardsNave * 0.5f, naveAxis,
               windowCurve(36, 50, 25), 0, k.glass, 40);
}

// A rib hanging below the vault along a curve; `side` is the curve plane's normal pointing so
// that the profile's y runs into the room.
void rib(ModelMesh& mesh, const std::vector<Vec3>& path, Vec3 side, int material) {
    addExtrusion(mesh, {{-3, -2}, {-3, 5}, {3, 5}, {3, -2}}, path, side, material, 40, 40);
}

float vaultHeight(float x, float z, float z0) {
    return kVaultSpring + std::max(pointedArchHeight(2 * kNave, kVaultRise, x),
                                   pointedArchHeight(kBay, kVaultRise, z - z0 - kBay / 2));
}

void vaultWithRibs(ModelMesh& mesh, const Materials& k, float z0) {
    addGroinVault(mesh, -kNave, kNave, z0, z0 + kBay, kVaultSpring, kVaultRise, 6, k.vault, 64);
    std::vector<Vec3> transverse, diagonal1, diagonal2;
    for (const Point2& p : pointedArch(2 * kNave, kVaultRise, 6))
        transverse.push_back({p.x, kVaultSpring + p.y, z0});
    for (int i = 0; i <= 8; ++i) {
        const float s = float(i) / 8;
        const float x = -kNave + 2 * kNave * s, z = z0 + kBay * s;
        diagonal1.push_back({x, vaultHeight(x, z, z0), z});
        diagonal2.push_back({-x, vaultHeight(-x, z, z0), z});
    }
    const Vec3 up{0, 1, 0};
    rib(mesh, transverse, cross(Vec3{1, 0, 0}, up), k.rib);
    rib(mesh, diagonal1, normalised(cross(Vec3{2 * kNave, 0, kBay}, up)), k.rib);
    rib(mesh, diagonal2, normalised(cross(Vec3{-2 * kNave, 0, kBay}, up)), k.rib);
}

void pews(ModelMesh& mesh, const Materials& k, float z0, float z1) {
    for (float z = 130; z <= 530; z += 50) {
        if (z < z0 || z >= z1) continue;
        for (float side : {-1.0f, 1.0f}) {
            const float xa = side < 0 ? -46 : 12, xb = side < 0 ? -12 : 46;
            addBox(mesh, {xa, 0, z}, {xb, 13, z + 10}, k.wood, 32);
            addBox(mesh, {xa, 13, z + 8}, {xb, 28, z + 10}, k.wood, 32);
        }
    }
}

ModelMesh bay(const Materials& k, int b) {
    ModelMesh mesh;
    char name[16];
    std::snprintf(name, sizeof name, "Tram%02d", b + 1);
    mesh.name = name;
    const float z0 = kBay * float(b), zm = z0 + kBay / 2, z1 = z0 + kBay;
    addSurface(
        mesh, 2, 1,
        [&](float s, float t) {
            return Vec3{-kOuter + 2 * kOuter * s, 0, z0 + kBay * t};
        },
        [](float, float, Vec3 p) {
            return Uv{p.x / 80, p.z / 80};
        },
        k.floor);
    for (float side : {-1.0f, 1.0f}) {
        pillar(mesh, side * kArcade, z0, k.marble);
        if (b == kBays - 1) pillar(mesh, side * kArcade, z1, k.marble);
        arcadeSide(mesh, k, zm, side);
        const float xa = side < 0 ? -kOuter : kAisle, xb = side < 0 ? -kAisle : kOuter;
        addGroinVault(mesh, xa, xb, z0, z1, kAisleSpring, kAisleRise, 4, k.vault, 64);
    }
    vaultWithRibs(mesh, k, z0);
    if (b == kBays - 1) { // the last transverse rib, at the apse
        std::vector<Vec3> last;
        for (const Point2& p : pointedArch(2 * kNave, kVaultRise, 6))
            last.push_back({p.x, kVaultSpring + p.y, z1});
        rib(mesh, last, {0, 0, 1}, k.rib);
    }
    pews(mesh, k, z0, z1);
    return mesh;
}

ModelMesh westFront(const Materials& k) {
    ModelMesh mesh;
    mesh.name = "Facana";
    const Vec3 axis{-1, 0, 0}; // seen from inside (+z)
    addCurtain(mesh, {0, 0, 0}, axis, {{-kOuter, 0}, {kOuter, 0}}, kAisleSpring + kAisleRise + 5,
               k.stone, 64);
    std::vector<Point2> top = pointedArch(2 * kNave, kVaultRise, 8);
    for (Point2& p : top)
        p.y += kVaultSpring;
    top.insert(top.begin(), {-kNave - 0.01f, kAisleSpring + kAisleRise + 5});
    top.push_back({kNave + 0.01f, kAisleSpring + kAisleRise + 5});
    addCurtain(mesh, {0, 0, 0}, axis, top, kAisleSpring + kAisleRise + 5, k.stone, 64);
    addDisc(mesh, {0, 235, 0.5f}, axis, {0, 1, 0}, 50, 16, k.rose);
    // The door.
    addBox(mesh, {-22, 0, 0}, {22, 70, 3}, k.wood, 48);
    return mesh;
}

ModelMesh apse(const Materials& k) {
    ModelMesh mesh;
    mesh.name = "Absis";
    const float z = kBay * kBays, pi = 3.14159265f;
    // The half cylinder and its half dome, seen from inside: theta runs from pi down to 0.
    addSurface(
        mesh, 8, 2,
        [&](float s, float t) {
            const float a = pi * (1 - s);
            return Vec3{kNave * std::cos(a), kVaultSpring * t, z + kNave * std::sin(a)};
        },
        [&](float s, float, Vec3 p) {
            return Uv{s * 4, p.y / 64};
        },
        k.brick);
    addSurface(
        mesh, 8, 4,
        [&](float s, float t) {
            const float a = pi * (1 - s), f = t * pi / 2;
            const float r = kNave * std::cos(f);
            return Vec3{r * std::cos(a), kVaultSpring + kVaultRise * std::sin(f),
                        z + r * std::sin(a)};
        },
        [&](float s, float t, Vec3) {
            return Uv{s * 4, t * 1.5f};
        },
        k.vault);
    // Its floor (the corners beyond the wall stay hidden behind it).
    addSurface(
        mesh, 2, 1,
        [&](float s, float t) {
            return Vec3{-kNave + 2 * kNave * s, 0, z + kNave * t};
        },
        [](float, float, Vec3 p) {
            return Uv{p.x / 80, p.z / 80};
        },
        k.floor);
    // Three lancets in the apse wall.
    for (float deg : {55.0f, 90.0f, 125.0f}) {
        const float a = deg * pi / 180;
        const Vec3 at{(kNave - 0.6f) * std::cos(a), 60, z + (kNave - 0.6f) * std::sin(a)};
        addCurtain(mesh, at, {std::sin(a), 0, -std::cos(a)}, windowCurve(20, 100, 20), 0, k.glass,
                   40);
    }
    // The aisles' east walls.
    for (float side : {-1.0f, 1.0f}) {
        const float xm = side * (kNave + kOuter) / 2;
        addCurtain(mesh, {xm, 0, z}, {1, 0, 0},
                   {{-(kOuter - kNave) / 2, 0}, {(kOuter - kNave) / 2, 0}},
                   kAisleSpring + kAisleRise + 5, k.stone, 64);
    }
    return mesh;
}

ModelMesh altar(const Materials& k) {
    ModelMesh mesh;
    mesh.name = "Altar";
    const float z = kBay * kBays;
    addBox(mesh, {-36, 0, z - 12}, {36, 6, z + 38}, k.marble, 48);
    addBox(mesh, {-26, 6, z + 5}, {26, 34, z + 25}, k.marble, 48);
    addBox(mesh, {-32, 6, z + 38}, {32, 110, z + 42}, k.wood, 48);
    addBox(mesh, {-2, 34, z + 14}, {2, 82, z + 18}, k.metal, 32);
    addBox(mesh, {-11, 64, z + 14}, {11, 68, z + 18}, k.metal, 32);
    for (float x : {-18.0f, 18.0f})
        addCylinder(mesh, {x, 34, z + 15}, 1.5f, 18, 6, k.metal, 1, 32);
    return mesh;
}

// Camera01's flight: positions and targets every 150 frames (75 round the turn at 1275).
const std::vector<CameraShot> kFlight = {
    {0, {0, 50, 15}, {0, 60, 200}, 0},          {150, {0, 60, 150}, {10, 70, 350}, 3},
    {300, {20, 70, 280}, {90, 70, 450}, -5},    {450, {95, 60, 430}, {95, 70, 650}, 4},
    {600, {95, 70, 590}, {30, 90, 700}, 8},     {750, {25, 110, 700}, {0, 250, 760}, -4},
    {900, {0, 190, 640}, {0, 280, 450}, 6},     {1050, {0, 200, 450}, {-20, 170, 150}, -8},
    {1200, {-30, 120, 250}, {0, 200, 0}, 3},    {1275, {-20, 105, 255}, {-150, 90, 280}, 0},
    {1350, {-10, 90, 290}, {-20, 70, 520}, -3}, {1500, {0, 60, 600}, {0, 40, 820}, 2},
    {1650, {0, 50, 720}, {0, 40, 840}, 0},
};

// Each lamp floats in front of the camera's view (a little ahead in time): `distance` along
// the view, `across` to its right, `rise` above it, drifting round that place. Made kScale
// times larger with the church, a lamp lights the pillars, walls and vaults near it and leaves
// the rest dark: 35% to 85% of most pictures.
struct Lamp {
    float distance, across, rise;
};
const Lamp kLamps[8] = {{110, -45, 10}, {50, 30, -25}, {170, 0, -40}, {70, -30, 25},
                        {130, 50, 40},  {220, 0, 120}, {160, 55, 50}, {280, -50, 90}};

std::vector<ModelLight> lamps(const ModelCamera& camera) {
    std::vector<ModelLight> out;
    for (int k = 0; k < 8; ++k) {
        ModelLight l;
        char name[16];
        std::snprintf(name, sizeof name, "LIGHT%02d", k + 1);
        l.name = name;
        for (int f = 0; f <= kEndFrame; f += 50) {
            const float t = float(f), phase = float(k);
            const float ahead = std::min(t + 15, float(kEndFrame));
            const Vec3 eye = pathAt(camera.positionKeys, ahead);
            const Vec3 view = normalised(pathAt(camera.targetKeys, ahead) - eye);
            const Vec3 right = normalised(cross(Vec3{0, 1, 0}, view));
            const Vec3 up = cross(view, right);
            const Vec3 wobble{15 * std::sin(t * 0.013f + phase),
                              10 * std::sin(t * 0.017f + 2 * phase),
                              15 * std::cos(t * 0.011f + 3 * phase)};
            const Lamp& lamp = kLamps[k];
            // Nearer along the view while the place lies outside the church: the lamp stays in
            // sight instead of sliding along a wall.
            auto placeAt = [&](float d) { // the offsets shrink with the distance: in view
                const float shrink = d / lamp.distance;
                return eye + view * d + (right * lamp.across + up * lamp.rise + wobble) * shrink;
            };
            auto inside = [](Vec3 q) {
                return std::fabs(q.x) < kOuter - 12 && q.z > 12 && q.z < kBay * kBays + 30;
            };
            float distance = lamp.distance;
            while (distance > 40 && !inside(placeAt(distance)))
                distance -= 10;
            Vec3 p = placeAt(distance);
            p.x = std::clamp(p.x, -kOuter + 12, kOuter - 12);
            p.y = std::clamp(p.y, 12.0f, kVaultSpring + kVaultRise - 20);
            p.z = std::clamp(p.z, 12.0f, kBay * kBays + 30);
            l.positionKeys.push_back({f, p, {}});
        }
        l.position = l.positionKeys.front().value;
        out.push_back(l);
    }
    return out;
}

// Everything (architecture, flight and lamps) is planned in the units above and then made
// kScale times larger: the lamps' reach is fixed by the scene (63.75 units per unit of a
// lamp's size), so the larger the church, the smaller their pools of light in it.
constexpr float kScale = 2.5f;

void scaleModel(Model& model, float s) {
    for (ModelMesh& m : model.meshes) {
        for (Vec3& v : m.vertices)
            v = v * s;
        m.origin = m.origin * s;
        m.pivot = m.pivot * s;
    }
    for (ModelCamera& c : model.cameras) {
        c.position = c.position * s;
        c.target = c.target * s;
        for (VectorKey& k : c.positionKeys)
            k.value = k.value * s;
        for (VectorKey& k : c.targetKeys)
            k.value = k.value * s;
    }
    for (ModelLight& l : model.lights) {
        l.position = l.position * s;
        for (VectorKey& k : l.positionKeys)
            k.value = k.value * s;
    }
}

} // namespace

Model catedralModel() {
    Model model;
    model.endFrame = kEndFrame;
    const Materials k = addMaterials(model);
    for (int b = 0; b < kBays; ++b)
        model.meshes.push_back(bay(k, b));
    model.meshes.push_back(westFront(k));
    model.meshes.push_back(apse(k));
    model.meshes.push_back(altar(k));
    model.cameras.push_back(cameraThrough("Camera01", kFlight));
    model.lights = lamps(model.cameras.back());
    scaleModel(model, kScale);
    return model;
}

std::vector<NamedPicture> catedralTextures() {
    const Rgb sandDark{14, 11, 8}, sand{36, 30, 22}, sandLight{54, 48, 38};
    return {
        {"c_pedra.gif", stoneBlocks({sandDark, sand, sandLight, 11}, 8)},
        {"c_rajol.gif", tiles({{12, 4, 3}, {40, 16, 10}, {56, 32, 22}, 12},
                              {{10, 10, 10}, {38, 36, 32}, {58, 56, 50}, 13}, 1)},
        {"c_marbre.gif", marble({{16, 16, 18}, {42, 40, 40}, {60, 58, 56}, 14})},
        {"c_fusta.gif", wood({{10, 5, 2}, {30, 17, 8}, {46, 30, 16}, 15})},
        {"c_vitra.gif", stainedGlass(16, false)},
        {"c_rosa.gif", stainedGlass(17, true)},
        {"c_volta.gif", stoneBlocks({{16, 15, 14}, {40, 38, 34}, {56, 54, 50}, 18}, 16)},
        {"c_metal.gif", metal({{12, 9, 2}, {44, 34, 10}, {63, 56, 30}, 19}, false)},
        {"c_maons.gif", brick({{14, 5, 3}, {40, 18, 10}, {54, 32, 22}, 20})},
    };
}

bool forgeCatedral(const std::string& dir, std::string& error) {
    return saveModelScene(dir, "catedral.3ds", catedralModel(), catedralTextures(), error);
}

} // namespace forge
