/*
 * Builds the hall as data: salaModel adds the materials first and hands their indices to each mesh
 * builder through Materials, then collects eight meshes and one camera in a Model that ends at
 * frame 1100. The floor, walls, colonnade, fountain and cup are only geometry; the water, the two
 * stars and the tower also carry position or rotation keys, and the camera's shots come from
 * kFlight. salaTextures makes the pictures, and forgeSala writes the model and those pictures
 * together in one call.
 */
#include "forge/scenes/sala.h"

#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/textures/textures.h"

#include <cmath>

namespace forge {

namespace {

constexpr float kPi = 3.14159265f;
// The dome's crown is at kWallHeight + kDomeRise = 560.
constexpr float kWall = 480, kWallHeight = 400, kDomeRise = 160;
constexpr float kColonnade = 250, kColumnTop = 200;
constexpr float kBasin = 130, kRim = 25, kWaterLevel = 18;
// One value sets the model's end frame, the time the stars take for a lap and the last frame of
// their position keys.
constexpr int kEndFrame = 1100;
// The y is the top of the cup's pedestal, where the cup's lathe profile starts; the camera's
// second shot aims just above it, at (-134, 80, -134).
const Vec3 kCup{-134, 60, -134};
// kTower is both the tower's pivot and the place its position keys end at.
const Vec3 kTower{270, 0, 270};

// Material indices as addMaterial returns them, so every mesh builder can name a material without
// adding it again.
struct Materials {
    int floor, column, wall, dome, gold, water, brick;
};

Materials addMaterials(Model& m) {
    Materials k;
    k.floor = addMaterial(m, "Terra", "c_rajol.gif");
    k.column = addMaterial(m, "Columna", "c_marbre.gif");
    k.wall = addMaterial(m, "Paret", "c_pedra.gif");
    k.dome = addMaterial(m, "Cupula", "c_volta.gif");
    k.gold = addMaterial(m, "Or", "c_metal.gif");
    k.water = addMaterial(m, "Aigua", "t_aigua.gif", true);
    k.brick = addMaterial(m, "Torre", "c_maons.gif");
    return k;
}

ModelMesh named(const char* name) {
    ModelMesh m;
    m.name = name;
    return m;
}

ModelMesh floorAndWalls(const Materials& k) {
    ModelMesh m = named("Sala");
    // The floor spans s and t from 0 to 1 over x and z from -480 to 480 at y = 0; with u = x / 96
    // the texture repeats ten times across the 960 units.
    addSurface(
        m, 4, 4,
        [](float s, float t) {
            return Vec3{-kWall + 2 * kWall * s, 0, -kWall + 2 * kWall * t};
        },
        [](float, float, Vec3 p) {
            return Uv{p.x / 96, p.z / 96};
        },
        k.floor);
    addCylinder(m, {0, 0, 0}, kWall, kWallHeight, 16, k.wall, 16, 100, true);
    // The dome: a flattened half sphere seen from below.
    std::vector<Point2> dome;
    // Five profile points from angle 0 to a quarter turn: i = 0 gives (480, 400), the top edge of
    // the wall, and i = 4 gives (0, 560), the crown; the lathe turns them round the y axis.
    for (int i = 0; i <= 4; ++i) {
        const float a = kPi / 2 * float(i) / 4;
        dome.push_back({kWall * std::cos(a), kWallHeight + kDomeRise * std::sin(a)});
    }
    addLathe(m, {0, 0, 0}, dome, 16, k.dome, 8, 120, true);
    return m;
}

ModelMesh colonnade(const Materials& k) {
    ModelMesh m = named("Columnata");
    // Twelve columns 30 degrees apart on radius 250; c = 3 (a quarter turn) stands at (0, 0, 250).
    for (int c = 0; c < 12; ++c) {
        const float a = 2 * kPi * float(c) / 12;
        const Vec3 at{kColonnade * std::cos(a), 0, kColonnade * std::sin(a)};
        // Profile as (radius, height): a base of radius 20, a shaft that narrows from 14 at y = 10
        // to 12 at y = 185, and a capital that widens back to 20 at kColumnTop.
        addLathe(m, at, {{20, 0}, {14, 10}, {12, 185}, {20, kColumnTop}}, 8, k.column, 1, 60);
    }
    // The architrave: a ring of stone laid on the capitals.
    addLathe(m, {0, 0, 0},
             {{kColonnade + 16, kColumnTop},
              {kColonnade + 16, kColumnTop + 24},
              {kColonnade - 16, kColumnTop + 24},
              {kColonnade - 16, kColumnTop},
              {kColonnade + 16, kColumnTop}},
             24, k.wall, 24, 32);
    return m;
}

ModelMesh fountain(const Materials& k) {
    ModelMesh m = named("Font");
    addTube(m, {0, 0, 0}, kBasin, kBasin - 10, kRim, 24, k.column, 8, 40);
    // The vertex count before the disc is kept so that mapPlanar below gives planar coordinates
    // only to the disc's vertices and leaves the tube's mapping as it is.
    const size_t bottom = m.vertices.size();
    addDisc(m, {0, 2, 0}, {1, 0, 0}, {0, 0, 1}, kBasin - 9, 24, k.column);
    mapPlanar(m, bottom, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 80);
    // The stem and the bowl, whose rim is at 125: the sparks rise from inside it.
    addLathe(m, {0, 0, 0},
             {{22, 0},
              {22, 10},
              {10, 16},
              {8, 96},
              {16, 102},
              {50, 118},
              {58, 125},
              {52, 127},
              {40, 121},
              {0, 115}},
             12, k.gold, 4, 40);
    return m;
}

ModelMesh cup(const Materials& k) {
    ModelMesh m = named("Copa");
    // A 32 by 32 box from the floor to y = 60 centred under kCup; the cup's profile starts at
    // kCup, so its foot sits on the box's top.
    addBox(m, {kCup.x - 16, 0, kCup.z - 16}, {kCup.x + 16, kCup.y, kCup.z + 16}, k.column, 48);
    addLathe(m, kCup,
             {{11, 0}, {11, 2}, {3, 5}, {3, 20}, {9, 24}, {15, 34}, {16, 44}, {14, 44}, {0, 34}},
             12, k.gold, 2, 24);
    return m;
}

ModelMesh tower(const Materials& k) {
    ModelMesh m = named("Torre");
    // A 56 by 56 shaft 230 high, topped by four 20 by 20 blocks, 18 high, at its corners.
    addBox(m, {-28, 0, -28}, {28, 230, 28}, k.brick, 64);
    for (int c = 0; c < 4; ++c) { // battlements
        // c % 2 picks the sign of x and c / 2 that of z: c = 0 gives (-18, -18), 1 gives (18,
        // -18), 2 gives (-18, 18), 3 gives (18, 18).
        const float x = c % 2 ? 18 : -18, z = c / 2 ? 18 : -18;
        addBox(m, {x - 10, 230, z - 10}, {x + 10, 248, z + 10}, k.brick, 64);
    }
    m.origin = kTower;
    // The tower is 248 high, so 250 below its place its top is at y = -2, all of it under the
    // floor until frame 420; by frame 560 it is 90 below and at frame 700 in place.
    const Vec3 below = kTower + Vec3{0, -250, 0};
    m.position = {
        {0, below, {}}, {420, below, {}}, {560, kTower + Vec3{0, -90, 0}, {}}, {700, kTower, {}}};
    m.position.back().spline.easeTo = 1; // settles into place
    const Vec3 up{0, 1, 0};
    // The angle stays 0 while the tower is hidden, then grows by a quarter pi every 140 frames,
    // keeping pace with the rise.
    m.rotation = turnsThrough(
        {{0, 0, up, {}}, {420, 0, up, {}}, {560, kPi / 4, up, {}}, {700, kPi / 2, up, {}}});
    return m;
}

ModelMesh water(const Materials& k) {
    ModelMesh m = named("Aigua");
    // The disc has radius kBasin - 11 = 119 and is mapped from vertex 0 on, since it is the mesh's
    // only geometry.
    addDisc(m, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, kBasin - 11, 24, k.water);
    mapPlanar(m, 0, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 60);
    m.origin = {0, kWaterLevel, 0};
    // Rocking: a small tilt whose axis walks round, and a bob; one cycle over 800 frames.
    std::vector<RotationKey> tilts;
    // Keys every 100 frames with a = i times a quarter turn: the bob goes 0, 1.5, 0, -1.5 and
    // repeats, and the tilt axis turns a quarter per key; the tilt is 0 at frames 0 and 800 so the
    // ends of the keys match.
    for (int i = 0; i <= 8; ++i) {
        const float a = kPi / 2 * float(i);
        const float tilt = i == 0 || i == 8 ? 0.0f : 0.03f;
        tilts.push_back({i * 100, tilt, {std::cos(a), 0, std::sin(a)}, {}});
        m.position.push_back({i * 100, m.origin + Vec3{0, 1.5f * std::sin(a), 0}, {}});
    }
    m.rotation = turnsThrough(tilts);
    return m;
}

// The stars' flights: a lap round the hall in the scene's 1100 frames, bobbing three times.
struct Orbit {
    // Horizontal radius, mean height, bob amplitude, direction of travel (+1 or -1) and starting
    // angle.
    float radius, height, bob, direction, phase;
};
// The second star starts on the opposite side (phase pi) and travels the other way round.
constexpr Orbit kStar1{160, 300, 20, 1, 0}, kStar2{220, 250, 40, -1, kPi};

Vec3 starAt(const Orbit& o, float frame) {
    // At frame 1100 the angle has moved a full turn; sin(3a) makes three bobs per lap. For kStar1
    // at frame 275, a = pi / 2, giving (0, 280, 160).
    const float a = o.phase + o.direction * 2 * kPi * frame / float(kEndFrame);
    return {o.radius * std::cos(a), o.height + o.bob * std::sin(3 * a), o.radius * std::sin(a)};
}

// A star: a small glint whose first vertex is its middle.
ModelMesh star(const Materials& k, const char* name, const Orbit& orbit) {
    ModelMesh m = named(name);
    // Vertex 0 is the middle, 1 to 4 the horizontal tips, 5 the top and 6 the bottom.
    addVertex(m, {0, 0, 0}, {0.5f, 0.5f});
    const Vec3 tips[6] = {{4, 0, 0}, {0, 0, 4}, {-4, 0, 0}, {0, 0, -4}, {0, 4, 0}, {0, -4, 0}};
    for (const Vec3& t : tips)
        addVertex(m, t, {0.5f + t.x / 8, 0.5f + (t.y + t.z) / 8});
    // Each pair of neighbouring horizontal tips (4 wrapping to 1) gets one triangle to the top and
    // one, in reversed order, to the bottom: eight triangles, an octahedron.
    for (int i = 0; i < 4; ++i) {
        const uint16_t a = uint16_t(1 + i), b = uint16_t(1 + (i + 1) % 4);
        addTriangle(m, 5, a, b, k.gold); // seen from outside
        addTriangle(m, 6, b, a, k.gold);
    }
    // Keys at frames 0, 50, ..., 1100, 23 in all; the origin is the first key, so the mesh starts
    // on its orbit.
    for (int f = 0; f <= kEndFrame; f += 50)
        m.position.push_back({f, starAt(orbit, float(f)), {}});
    m.origin = m.position.front().value;
    return m;
}

// Each shot holds a frame, the camera's place and its target; the shots at 450 and 550 aim at the
// tower's x and z, and the one at 650 at the spot starAt puts the first star on at that frame.
const std::vector<CameraShot> kFlight = {
    // positions and what the camera looks at
    {0, {0, 90, -440}, {0, 140, 0}, 0},       {150, {-60, 95, -330}, {-134, 80, -134}, -4},
    {300, {-340, 110, -60}, {0, 150, 0}, 4},  {450, {-200, 130, 260}, {270, 120, 270}, -3},
    {550, {90, 120, 90}, {270, 170, 270}, 3}, {650, {100, 170, -60}, starAt(kStar1, 650), 8},
    {800, {240, 110, -240}, {0, 170, 0}, -4}, {950, {110, 130, -110}, {0, 150, 0}, 2},
    {1100, {30, 150, -100}, {0, 160, 0}, 0},
};

} // namespace

Model salaModel() {
    Model model;
    model.endFrame = kEndFrame;
    // The materials go in before any mesh, since the builders take their indices from k.
    const Materials k = addMaterials(model);
    model.meshes.push_back(floorAndWalls(k));
    model.meshes.push_back(colonnade(k));
    model.meshes.push_back(fountain(k));
    model.meshes.push_back(water(k));
    model.meshes.push_back(star(k, "Estel1", kStar1));
    model.meshes.push_back(star(k, "Estel2", kStar2));
    model.meshes.push_back(cup(k));
    model.meshes.push_back(tower(k));
    model.cameras.push_back(cameraThrough("Camera01", kFlight));
    return model;
}

std::vector<NamedPicture> salaTextures() {
    return {
        {"s_rajol.gif", tiles({{20, 18, 16}, {48, 46, 42}, {62, 61, 58}, 41},
                              {{10, 12, 16}, {30, 34, 40}, {48, 52, 58}, 42}, 0)},
        {"s_marbre.gif", marble({{24, 26, 30}, {50, 52, 54}, {63, 63, 62}, 43})},
        {"s_pedra.gif", stoneBlocks({{22, 20, 17}, {46, 43, 38}, {60, 58, 53}, 44}, 8)},
        {"s_volta.gif", stoneBlocks({{20, 21, 24}, {44, 46, 50}, {60, 61, 63}, 45}, 16)},
        {"s_metal.gif", metal({{16, 11, 2}, {48, 38, 12}, {63, 58, 32}, 46}, false)},
        {"s_aigua.gif", water({{4, 14, 20}, {16, 40, 46}, {48, 62, 63}, 47})},
        {"s_maons.gif", brick({{18, 8, 5}, {46, 24, 15}, {60, 40, 30}, 48})},
        {"flare1.gif", flare({{22, 12, 2}, {52, 36, 10}, {63, 58, 36}, 49}, 6)},
        {"flare2.gif", flare({{6, 10, 26}, {30, 42, 62}, {52, 58, 63}, 50}, 4)},
    };
}

// Returns false as soon as saveModelScene fails.
bool forgeSala(const std::string& dir, std::string& error) {
    return saveModelScene(dir, "sala.3ds", salaModel(), salaTextures(), error);
}

} // namespace forge
