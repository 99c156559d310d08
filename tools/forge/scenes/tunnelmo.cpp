/*
 * Builds the tunnel circuit's model and its textures. centreAt gives the middle line at any
 * distance along the lap, and frameAt turns that line into a frame of point, side and a third
 * axis. The walls and the water are swept along these frames. The rings and the fan are built
 * about y, turned to face along x and set on the line at eye height, and the gate's slats stand at
 * half the lap. The camera samples the same line every 25 frames, so the walls, the props and the
 * flight all share one path.
 */
#include "forge/scenes/tunnelmo.h"

#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/textures/textures.h"

#include <cmath>
#include <cstdio>

namespace forge {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStraight = 600, kRadius = 200;
// The lap's length is 2 x 600 + 2π x 200, about 2456.6 units.
constexpr float kLap = 2 * kStraight + 2 * kPi * kRadius; // the circuit's length
constexpr int kEndFrame = 625;                            // one lap
constexpr int kSamples = 64, kPieces = 8;                 // path points, meshes of the walls
constexpr float kHalfWidth = 45, kFloor = -30, kWallTop = 10, kEye = 5;

// The circuit's middle line at distance s (any s: taken modulo the lap).
Vec3 centreAt(float s) {
    // fmod keeps the sign of s, so a negative distance (directionAt at s = 0, or the camera's look
    // back by 60) is moved into 0..kLap by the next line.
    s = std::fmod(s, kLap);
    if (s < 0) s += kLap;
    // The rise is 0 at s = 0 and at the lap's end, and 30 at s = kLap / 2. At that point s is
    // 1228.3, which falls 300 into the second straight, so centreAt gives (0, 30, 200).
    const float rise = 15 * (1 - std::cos(2 * kPi * s / kLap));
    const float half = kStraight / 2, arc = kPi * kRadius;
    if (s < half) return {s, rise, -kRadius};
    s -= half;
    if (s < arc) {
        // The first bend: the angle runs from -π/2 to π/2 round (300, 0), taking the line from
        // (300, -200) to (300, 200).
        const float a = -kPi / 2 + s / kRadius;
        return {half + kRadius * std::cos(a), rise, kRadius * std::sin(a)};
    }
    s -= arc;
    if (s < kStraight) return {half - s, rise, kRadius};
    s -= kStraight;
    if (s < arc) {
        // The second bend runs from π/2 to 3π/2 round (-300, 0), back to z = -200. The last
        // stretch then returns to x = 0, where the lap began.
        const float a = kPi / 2 + s / kRadius;
        return {-half + kRadius * std::cos(a), rise, kRadius * std::sin(a)};
    }
    s -= arc;
    return {-half + s, rise, -kRadius};
}

Vec3 directionAt(float s) {
    // A central difference over two units of path, so the tangent also tilts with the rise.
    return normalised(centreAt(s + 1) - centreAt(s - 1));
}

SweepFrame frameAt(float s) {
    const Vec3 along = directionAt(s);
    // Crossing the vertical with the tangent keeps the side horizontal. On the first straight
    // (along +x) the side is (0, 0, -1) and the third axis comes out as (0, 1, 0).
    const Vec3 side = normalised(cross(Vec3{0, 1, 0}, along));
    return {centreAt(s), side, cross(along, side), s};
}

// Distance along the circuit of the camera at frame f.
float distanceAt(float f) {
    // Linear in the frame: frame 625 is the whole lap, and frame 312 is 0.4992 of it.
    return kLap * f / float(kEndFrame);
}

struct Materials {
    int brick, stone, plate, floor, water, metal, wood;
};

Materials addMaterials(Model& m) {
    Materials k;
    k.brick = addMaterial(m, "Maons", "t_maons.gif");
    k.stone = addMaterial(m, "Pedra", "t_pedra.gif");
    k.plate = addMaterial(m, "Xapa", "t_xapa.gif");
    k.floor = addMaterial(m, "Terra", "t_terra.gif");
    k.water = addMaterial(m, "Aigua", "t_aigua.gif", true);
    k.metal = addMaterial(m, "Metall", "t_metal.gif");
    k.wood = addMaterial(m, "Fusta", "t_fusta.gif");
    return k;
}

// The wall's cross-section in the frame's side and third axis. It rises from the floor at +45,
// goes over a half circle of radius 45 centred 10 above the line (its crown 55 above), and comes
// down to the floor at -45, eleven points in all. The floor is swept separately.
std::vector<Point2> wallProfile() {
    std::vector<Point2> p = {{kHalfWidth, kFloor}};
    for (int i = 0; i <= 8; ++i) {
        const float a = kPi * float(i) / 8;
        p.push_back({kHalfWidth * std::cos(a), kWallTop + kHalfWidth * std::sin(a)});
    }
    p.push_back({-kHalfWidth, kFloor});
    return p;
}

ModelMesh tube(const Materials& k, int piece) {
    ModelMesh mesh;
    char name[16];
    std::snprintf(name, sizeof name, "Tub%02d", piece + 1);
    mesh.name = name;
    std::vector<SweepFrame> frames;
    // Eight samples per piece, so each piece takes nine frames, and its last frame is the next
    // piece's first, so the pieces meet edge to edge. Piece 4 runs from s = 1228.3 (the gate) to
    // 1535.4.
    const int per = kSamples / kPieces;
    for (int i = piece * per; i <= (piece + 1) * per; ++i)
        frames.push_back(frameAt(kLap * float(i) / kSamples));
    // Brick on the straights, stone on the bends, plates where the gate stands.
    const int wall = piece == 4                                             ? k.plate
                     : piece == 3 || piece == 5 || piece == 0 || piece == 7 ? k.brick
                                                                            : k.stone;
    const float uSize = kLap / 40; // a whole number of repeats round the lap: no seam at its end
    addSweep(mesh, wallProfile(), frames, wall, uSize, 64);
    addSweep(mesh, {{-kHalfWidth, kFloor}, {kHalfWidth, kFloor}}, frames, k.floor, uSize, 90);
    return mesh;
}

// Turns every vertex from `first` on so that the local y axis points along `axis` (x or -x):
// the lathe helpers build about y.
void yToX(ModelMesh& mesh, size_t first, float sign) {
    // The mapping (x, y, z) to (sign y, -sign x, z) is a quarter turn about z, so shapes keep
    // their handedness; with sign 1 the old y axis lands on +x. It does not follow the path, so a
    // mesh turned this way faces along the tunnel only where the tunnel runs along x.
    for (size_t i = first; i < mesh.vertices.size(); ++i) {
        const Vec3 v = mesh.vertices[i];
        mesh.vertices[i] = {sign * v.y, -sign * v.x, v.z};
    }
}

ModelMesh ring(const Materials& k, int n, float s, float turns) {
    ModelMesh mesh;
    mesh.name = "Anell" + std::to_string(n);
    addTube(mesh, {0, -4, 0}, 34, 28, 8, 16, k.metal, 4, 16);
    for (int t = 0; t < 6; ++t) { // teeth on the inner rim, so that the turn shows
        const float a = 2 * kPi * float(t) / 6;
        const Vec3 c{24 * std::cos(a), 0, 24 * std::sin(a)};
        addBox(mesh, c - Vec3{3, 5, 3}, c + Vec3{3, 5, 3}, k.metal, 16);
    }
    yToX(mesh, 0, 1);
    // Centred on the camera's line at eye height, so the camera flies through the ring's middle.
    // Distances 130, 180 and 230 all lie on the first straight, which runs along x.
    mesh.origin = centreAt(s) + Vec3{0, kEye, 0};
    mesh.position = {{0, mesh.origin, {}}};
    // Whole turns over the lap make frame 625 match frame 0. There are eight keys a turn, so 2
    // turns give 16 keys and 3 give 24.
    mesh.rotation = spinKeys({1, 0, 0}, turns, 0, kEndFrame, int(std::fabs(turns) * 8));
    return mesh;
}

ModelMesh fan(const Materials& k, float s) {
    ModelMesh mesh;
    mesh.name = "Ventilador";
    addTube(mesh, {0, -3, 0}, 13, 10, 6, 12, k.metal, 2, 16);
    for (int b = 0; b < 4; ++b) {
        // A blade from the hub to the wall, in the plane across the tunnel, tilted a little.
        const float a = kPi / 2 * float(b);
        const Vec3 dir{std::cos(a), 0, std::sin(a)}, across{-std::sin(a), 0, std::cos(a)};
        const size_t first = mesh.vertices.size();
        // Each blade is 21 long (12 to 33 out along x), 2 thick and 12 wide. The shear adds 0.4 of
        // z to y, pitching the blade, before x goes out along dir and z along across.
        addBox(mesh, {12, -1, -6}, {33, 1, 6}, k.plate, 24);
        for (size_t i = first; i < mesh.vertices.size(); ++i) {
            const Vec3 v = mesh.vertices[i];
            const Vec3 tilted{v.x, v.y + 0.4f * v.z, v.z}; // the blade's pitch
            mesh.vertices[i] = dir * tilted.x + Vec3{0, tilted.y, 0} + across * tilted.z;
        }
    }
    // The blades lie in the x-z plane, so the turn to x stands them across the tunnel. kLap - 180
    // is on the last straight, along +x.
    yToX(mesh, 0, 1);
    mesh.origin = centreAt(s) + Vec3{0, kEye, 0};
    mesh.position = {{0, mesh.origin, {}}};
    mesh.rotation = spinKeys({1, 0, 0}, -3, 0, kEndFrame, 24);
    return mesh;
}

// The gate's slats stand across the tunnel and turn edge-on (open) about the vertical.
ModelMesh slat(const Materials& k, int n, float s, float offset) {
    ModelMesh mesh;
    mesh.name = "Porta" + std::to_string(n);
    const float height = kWallTop - kFloor;
    addBox(mesh, {-1.5f, -height / 2, -11}, {1.5f, height / 2, 11}, k.wood, 40);
    const SweepFrame f = frameAt(s);
    // At the gate the path runs along -x and the side is (0, 0, 1), so the offsets spread the
    // slats across the tunnel. kFloor + height / 2 = -10 centres each 40-tall box between the
    // floor and the wall top.
    mesh.origin = f.point + f.side * offset + Vec3{0, kFloor + height / 2, 0};
    mesh.position = {{0, mesh.origin, {}}};
    Spline still; // tension 1: no overshoot round the resting keys
    still.tension = 1;
    // The frame at which the camera reaches s, from distanceAt's linear law. For the gate this is
    // 312, giving keys at 237, 282, 342 and 387. pass must stay 75 frames clear of both ends for
    // the keys to stay in order.
    const int pass = int(float(kEndFrame) * s / kLap);
    const Vec3 up{0, 1, 0};
    // The angles sum to zero, so the lap ends as it began. Read as turns from the previous key, as
    // 3DS rotation tracks hold them, the slats make a quarter turn between pass - 75 and pass -
    // 30, hold it while the camera passes, and turn back by pass + 75.
    mesh.rotation = {{0, 0, up, still},
                     {pass - 75, 0, up, still},
                     {pass - 30, kPi / 2, up, still},
                     {pass + 30, 0, up, still},
                     {pass + 75, -kPi / 2, up, still},
                     {kEndFrame, 0, up, still}};
    return mesh;
}

ModelMesh water(const Materials& k) {
    ModelMesh mesh;
    mesh.name = "Aigua";
    std::vector<SweepFrame> frames;
    for (int i = 0; i <= kSamples; ++i)
        frames.push_back(frameAt(kLap * float(i) / kSamples));
    // One sweep over all 65 frames covers the whole lap, 3 above the floor and 1 in from each
    // wall. A u size of kLap / 30 gives 30 whole repeats round the lap.
    addSweep(mesh, {{-kHalfWidth + 1, kFloor + 3}, {kHalfWidth - 1, kFloor + 3}}, frames, k.water,
             kLap / 30, 88);
    return mesh;
}

ModelCamera camera() {
    ModelCamera c;
    c.name = "Camera01";
    // 26 keys from frame 0 to 625. The last key, at s = kLap, wraps to the same point as the
    // first.
    for (int f = 0; f <= kEndFrame; f += 25) {
        const float s = distanceAt(float(f));
        const Vec3 eye = centreAt(s) + Vec3{0, kEye, 0};
        const Vec3 target = centreAt(s + 150) + Vec3{0, kEye - 2, 0};
        // Bank into the bends: the turn is the change of direction over the next stretch.
        const float turn = cross(directionAt(s - 60), directionAt(s + 60)).y;
        c.positionKeys.push_back({f, eye, {}});
        c.targetKeys.push_back({f, target, {}});
        c.rollKeys.push_back({f, -18 * turn, {}});
    }
    c.position = c.positionKeys.front().value;
    c.target = c.targetKeys.front().value;
    return c;
}

} // namespace

Model tunnelModel() {
    Model model;
    model.endFrame = kEndFrame;
    const Materials k = addMaterials(model);
    for (int p = 0; p < kPieces; ++p)
        model.meshes.push_back(tube(k, p));
    model.meshes.push_back(ring(k, 1, 130, 2));
    model.meshes.push_back(ring(k, 2, 180, -2));
    model.meshes.push_back(ring(k, 3, 230, 3));
    model.meshes.push_back(fan(k, kLap - 180));
    const float gate = kLap / 2;
    // Four slats 22.5 apart, each 22 wide, fill the 90-wide tunnel, with half a unit between
    // neighbours and 0.25 at each wall.
    const float offsets[4] = {-33.75f, -11.25f, 11.25f, 33.75f};
    for (int n = 0; n < 4; ++n)
        model.meshes.push_back(slat(k, n + 1, gate, offsets[n]));
    model.meshes.push_back(water(k));
    model.cameras.push_back(camera());
    return model;
}

// Each file name matches one given to addMaterial in addMaterials. water here is the texture maker
// taking a look, picked over the mesh builder above by its argument type.
std::vector<NamedPicture> tunnelTextures() {
    return {
        {"t_maons.gif", brick({{8, 4, 3}, {30, 14, 9}, {46, 26, 18}, 31})},
        {"t_pedra.gif", stoneBlocks({{8, 10, 9}, {26, 30, 27}, {44, 48, 42}, 32}, 8)},
        {"t_xapa.gif", metal({{6, 8, 10}, {24, 30, 34}, {46, 52, 56}, 33}, false)},
        {"t_terra.gif", stoneBlocks({{7, 7, 6}, {24, 22, 19}, {40, 37, 32}, 34}, 4)},
        {"t_aigua.gif", water({{2, 8, 12}, {8, 28, 34}, {40, 58, 60}, 35})},
        {"t_metal.gif", metal({{10, 6, 2}, {38, 26, 12}, {60, 48, 28}, 36}, true)},
        {"t_fusta.gif", wood({{8, 4, 2}, {28, 16, 8}, {44, 30, 16}, 37})},
    };
}

bool forgeTunnel(const std::string& dir, std::string& error) {
    return saveModelScene(dir, "tunnel.3ds", tunnelModel(), tunnelTextures(), error);
}

} // namespace forge
