// The forge's 3DS kit: what it writes is what the show's reader reads back, surfaces face
// their viewers with their textures the right way round, and the writer refuses what the
// show would misread.
#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/models/writer3ds.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace forge;

namespace {

// Single-precision π; the rotation keys built from it and the spin total are checked against
// tolerances, never for exact equality.
constexpr float kPi = 3.14159265f;

// Copies a kit vector component by component into the show's Vector3, so kit values can be
// compared with what the show's reader returns.
Vector3 show(Vec3 v) {
    return {v.x, v.y, v.z};
}

// Per-component check; the default 1e-3 leaves room for float rounding in the transforms being
// compared.
void expectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Compares all twelve entries, three rows by four columns, and reports the row and column of any
// mismatch.
void expectMatrixNear(const Matrix34& a, const Matrix34& b, float eps = 1e-3f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

// A small scene with every chunk kind the kit writes.
Model smallScene() {
    // The end frame of 120 lies past the door's last key at 100, so the first test can check that
    // a track's frame count comes from the file's end frame, not from its keys.
    Model m;
    m.endFrame = 120;
    // Materials take indices in the order added: 0 Stone, 1 Glass, 2 Glass2, 3 Plain; the faces
    // below refer to them by these numbers.
    addMaterial(m, "Stone", "stone.gif");
    // The two true flags come back from the reader as transparent and two-sided.
    addMaterial(m, "Glass", "GLASS.GIF", true, true);
    addMaterial(m, "Glass2", "glass.gif"); // the same texture, other letter case
    // An empty map file name still forms its own texture group, the one read back with an empty
    // name.
    addMaterial(m, "Plain", "");
    m.materials[0].diffuse = {0x00, 0x40, 0x80}; // a red and green that spell "Object Block"

    ModelMesh door; // turned a quarter about y, at (10, 20, 30), pivot (1, 2, 3)
    door.name = "Door";
    door.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 6, 0}, {0, 6, 2}};
    // The first face, which carries kWrapU, has u values on both sides of 0.5; the mapping checks
    // below work through that wrap.
    door.mapping = {{0.9f, 0.0f}, {0.1f, 0.0f}, {0.95f, 1.0f}, {0.5f, 0.25f}};
    // Face 0 uses material 0 and wraps in u; face 1 uses material 2, whose texture shares a group
    // with Glass.
    door.faces = {{0, 1, 2, kEdgesVisible | kWrapU, 0}, {0, 2, 3, kEdgesVisible, 2}};
    // These axes send x to (0, 0, -1), keep y, and send z to (1, 0, 0); the local-space read must
    // undo them.
    door.axes = {Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{1, 0, 0}};
    door.origin = {10, 20, 30};
    door.pivot = {1, 2, 3};
    Spline tcb;
    tcb.tension = 0.5f;
    tcb.continuity = -0.25f;
    tcb.bias = 0.75f;
    Spline ease;
    ease.easeTo = 0.6f;
    ease.easeFrom = 0.6f;
    // Key 0 keeps the default spline, key 50 carries tension, continuity and bias, and key 100 the
    // eases; the first test reads each set back at its key.
    door.position = {{0, {10, 20, 30}, {}}, {50, {20, 25, 30}, tcb}, {100, {30, 20, 40}, ease}};
    // Rotation keys are relative: nothing at frame 0, a quarter turn at 50 and another at 100, so
    // the read track stands at a half turn by frame 100. The refusal test shows that two keys are
    // not accepted.
    door.rotation = {
        {0, 0, {0, 1, 0}, {}}, {50, kPi / 2, {0, 1, 0}, {}}, {100, kPi / 2, {0, 1, 0}, {}}};
    door.scale = {{0, {1, 1, 1}, {}}, {50, {2, 1, 3}, {}}, {100, {1, 1, 1}, {}}};
    m.meshes.push_back(door);

    // No tracks are set, so prepareMesh treats it as static, which the last check of the first
    // test relies on.
    ModelMesh flat; // static
    flat.name = "Flat";
    flat.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    flat.mapping = {{0, 0}, {1, 0}, {0, 1}};
    // Material 3, Plain, whose empty map name gives the empty texture group.
    flat.faces = {{0, 1, 2, kEdgesVisible, 3}};
    m.meshes.push_back(flat);
    // A copy of Flat with its mapping cleared, so the reader keeps no mapping list for it and its
    // mappingListAt is zero.
    ModelMesh bare = flat; // unmapped
    bare.name = "Bare";
    bare.mapping.clear();
    m.meshes.push_back(bare);

    ModelCamera cam;
    cam.name = "Camera01";
    cam.positionKeys = {{0, {0, 10, -50}, {}}, {100, {20, 10, -40}, {}}};
    cam.targetKeys = {{0, {0, 5, 0}, {}}, {100, {5, 5, 0}, {}}};
    // Roll keys of 10 and 20 feed the lookAt comparisons at frames 0 and 100.
    cam.rollKeys = {{0, 10, {}}, {100, 20, {}}};
    m.cameras.push_back(cam);

    ModelLight lamp;
    lamp.name = "Lamp";
    // Keys at 0, 60 and 120; the first test reads the middle one back at frame 60, and the refusal
    // test breaks their order by moving the last key to 60.
    lamp.positionKeys = {{0, {1, 2, 3}, {}}, {60, {4, 5, 6}, {}}, {120, {7, 8, 9}, {}}};
    m.lights.push_back(lamp);
    return m;
}

} // namespace

// Writes the small scene into memory with the kit, loads the bytes with the show's Scene3D, then
// checks each kind of chunk it wrote.
TEST(ModelKit, ForgedSceneReadsBackThroughTheShowsReader) {
    const Model model = smallScene();
    ChunkWriter w;
    std::string error;
    ASSERT_TRUE(writeModel(model, w, error)) << error;
    Scene3D s;
    s.loadMemory(w.bytes().data(), uint32_t(w.bytes().size()));

    EXPECT_EQ(s.frameCount, 120);
    // Five objects: Door, Flat, Bare, Camera01 and Lamp. The lookup of "door" in lower case must
    // still find the Door mesh.
    ASSERT_EQ(s.objectCount, 5);
    EXPECT_EQ(s.objectKind(s.findObject("door")), ObjectKind::Mesh);
    EXPECT_EQ(s.objectKind(s.findObject("Flat")), ObjectKind::Mesh);
    EXPECT_EQ(s.objectKind(s.findObject("Camera01")), ObjectKind::Camera);
    EXPECT_EQ(s.objectKind(s.findObject("Lamp")), ObjectKind::Light);

    // Materials, their flags and the texture groups (one per file name, ignoring case).
    ASSERT_EQ(s.materialCount, 4);
    EXPECT_STREQ(s.materials[1].name, "Glass");
    EXPECT_EQ(s.materials[1].transparent, 1);
    EXPECT_EQ(s.materials[1].twoSided, 1);
    EXPECT_EQ(s.materials[2].transparent + s.materials[2].twoSided, 0);
    // Three groups: stone.gif; GLASS.GIF, shared by Glass and Glass2 because the names match
    // regardless of case and spelled as the first material gives it; and Plain's empty name.
    ASSERT_EQ(s.textureGroupCount, 3);
    EXPECT_STREQ(s.textureGroupName(0), "stone.gif");
    EXPECT_STREQ(s.textureGroupName(1), "GLASS.GIF");
    ASSERT_EQ(s.textureGroupSize(1), 2);
    // The second member of group 1 is material 2, Glass2.
    EXPECT_EQ(s.textureGroupMaterial(1, 1), 2);
    EXPECT_STREQ(s.textureGroupName(2), "");

    // Geometry: local space undoes axes, origin and pivot; the file keeps scene space.
    const int32_t door = s.findObject("Door");
    const ModelMesh& kit = model.meshes[0];
    // ToLocalSpace must give back the kit's own vertices, while SceneSpace must match sceneVertex.
    std::unique_ptr<Vertex[]> local(s.readVertices(door, VertexFlags::ToLocalSpace));
    std::unique_ptr<Vertex[]> scene(s.readVertices(door, VertexFlags::SceneSpace));
    ASSERT_EQ(s.lastCount, 4u);
    for (size_t i = 0; i < 4; ++i) {
        expectNear(local[i], show(kit.vertices[i]));
        expectNear(scene[i], show(sceneVertex(kit, kit.vertices[i])));
    }
    // Worked: (4, 0, 0) plus the pivot (1, 2, 3) is (5, 2, 3); the axes send it to (3, 2, -5);
    // adding the origin (10, 20, 30) gives (13, 22, 25).
    expectNear(scene[1], {10 + 3, 20 + 2, 30 - 4 - 1}); // (4, 0, 0) + pivot, turned, moved

    // Faces, their materials and the mapping: the wrap bit makes 0.9, 0.1, 0.95 into
    // 230.4, 281.6, 243.2 texels.
    std::unique_ptr<Face[]> faces(s.readFaces(door));
    // Face 1 was written as (0, 2, 3).
    EXPECT_EQ(faces[1].c, 3);
    EXPECT_EQ(s.faceMaterial(door, 0), 0);
    EXPECT_EQ(s.faceMaterial(door, 1), 2);
    std::unique_ptr<uint8_t[]> records(s.readMapping(door, 28, MaterialFromGroups));
    const auto* map = reinterpret_cast<const FaceMapping*>(records.get());
    // 0.9 and 0.95 are scaled by 256 as they are, while 0.1 first gains a whole turn: 1.1 × 256 =
    // 281.6, so the three u values stay within half a texture of each other.
    EXPECT_NEAR(map[0].u[0], 230.4f, 1e-3f);
    EXPECT_NEAR(map[0].u[1], 281.6f, 1e-3f);
    EXPECT_NEAR(map[0].u[2], 243.2f, 1e-3f);
    // v is flipped before scaling: face 0's third corner has v = 1.0 and reads 0; face 1's third
    // corner, vertex 3 with v = 0.25, reads (1 − 0.25) × 256 = 192.
    EXPECT_NEAR(map[0].v[2], 0.0f, 1e-3f);
    EXPECT_NEAR(map[1].v[2], 192.0f, 1e-3f);
    EXPECT_EQ(map[1].material, 2u);
    // Flat has a mapping and gets a mapping list; Bare has none and gets offset zero.
    EXPECT_NE(s.objects[size_t(s.findObject("Flat"))].mappingListAt, 0u);
    EXPECT_EQ(s.objects[size_t(s.findObject("Bare"))].mappingListAt, 0u);

    // Tracks: values in the kit's space, spline parameters, relative rotations accumulated.
    std::unique_ptr<Track> position(s.readTrack(door, TrackType::Position));
    std::unique_ptr<Track> rotation(s.readTrack(door, TrackType::Rotation));
    std::unique_ptr<Track> scale(s.readTrack(door, TrackType::Scale));
    // The door has three position keys, but frames is 120, the model's end frame, not the last
    // key's 100.
    ASSERT_EQ(position->keyCount(), 3);
    EXPECT_EQ(position->frames, 120);
    EXPECT_EQ(position->keys[1].frame, 50);
    EXPECT_FLOAT_EQ(position->keys[1].tension, 0.5f);
    EXPECT_FLOAT_EQ(position->keys[1].continuity, -0.25f);
    EXPECT_FLOAT_EQ(position->keys[1].bias, 0.75f);
    EXPECT_FLOAT_EQ(position->keys[2].easeTo, 0.6f);
    EXPECT_FLOAT_EQ(position->keys[2].easeFrom, 0.6f);
    for (size_t k = 0; k < 3; ++k) {
        // In Hold mode the value at a key's own frame is that key's value, so each key is checked
        // on its own.
        expectNear(evalVector(position.get(), kit.position[k].frame, TrackMode::Hold),
                   show(kit.position[k].value));
        expectNear(evalVector(scale.get(), kit.scale[k].frame, TrackMode::Hold),
                   show(kit.scale[k].value));
    }
    // h = √0.5, so {h, 0, h, 0} stands for the quarter turn about y and {0, 0, 1, 0} for the half
    // turn.
    const float h = std::sqrt(0.5f);
    expectMatrixNear(evalRotation(rotation.get(), 50, TrackMode::Hold),
                     quatToMatrix({h, 0, h, 0})); // a quarter turn about y
    expectMatrixNear(evalRotation(rotation.get(), 100, TrackMode::Hold),
                     quatToMatrix({0, 0, 1, 0})); // then another
    // A quarter turn about y takes x to -z in the show's space.
    const Vector3 turned = transformPoint(quatToMatrix({h, 0, h, 0}), {1, 0, 0});
    expectNear(turned, {0, 0, -1});

    // The camera's eye, target and roll give the look-at matrix; the light its positions.
    const int32_t cam = s.findObject("Camera01");
    std::unique_ptr<Track> eye(s.readTrack(cam, TrackType::Position));
    std::unique_ptr<Track> target(s.readTrack(cam, TrackType::Target));
    std::unique_ptr<Track> roll(s.readTrack(cam, TrackType::Roll));
    // At frames 0 and 100 the camera's tracks sit on their keys, so the matrix must equal lookAt
    // built straight from the key values and the roll.
    expectMatrixNear(cameraMatrixAt(0, eye.get(), target.get(), roll.get(), TrackMode::Hold),
                     lookAt({0, 10, -50}, {0, 5, 0}, 10));
    expectMatrixNear(cameraMatrixAt(100, eye.get(), target.get(), roll.get(), TrackMode::Hold),
                     lookAt({20, 10, -40}, {5, 5, 0}, 20));
    std::unique_ptr<Track> lamp(s.readTrack("Lamp", TrackType::Position));
    expectNear(evalVector(lamp.get(), 60, TrackMode::Hold), {4, 5, 6});

    // The static mesh has one key per track: prepareMesh keeps it in scene space.
    MeshObject flat;
    prepareMesh(s, s.findObject("Flat"), flat);
    // Flat was given no keys, so animated is 0 and its vertices stay in scene space; the door's
    // moving tracks make animated 1.
    EXPECT_EQ(flat.animated, 0u);
    MeshObject moving;
    prepareMesh(s, door, moving);
    EXPECT_EQ(moving.animated, 1u);
}

// Every surface is visible from the side it is meant for, and its texture reads unmirrored
// from there: the corners run counter-clockwise both in space (seen from the viewer) and in
// texture space.
TEST(ModelKit, SurfacesFaceTheirViewersWithUnmirroredTextures) {
    // Each case builds one surface and names a point it must face; outside false means the viewer
    // sits behind every face, as the centre inside a closed box does.
    struct Case {
        const char* what;
        std::function<void(ModelMesh&)> build;
        Vec3 viewer;  // a point the surface must face (or face away from)
        bool outside; // true: seen from the viewer; false: seen from the far side
    };
    // Lies inside the box from (-1, 0, -1) to (1, 10, 1) and serves as the viewing point for every
    // case except the disc.
    const Vec3 centre{0, 5, 0};
    const Case cases[] = {
        {"box seen from outside",
         [](ModelMesh& m) {
             // Without the final flag the box faces outwards, so from the centre inside it every
             // face must turn away.
             addBox(m, {-1, 0, -1}, {1, 10, 1}, 0, 4);
         },
         centre, false},
        {"box seen from inside",
         [](ModelMesh& m) {
             // The extra true turns the faces inward, so the centre now sees every one of them.
             addBox(m, {-1, 0, -1}, {1, 10, 1}, 0, 4, true);
         },
         centre, true},
        {"lathe seen from outside",
         [](ModelMesh& m) {
             addLathe(m, {0, 0, 0}, {{3, 0}, {2, 5}, {3, 10}}, 8, 0, 2, 5);
         },
         centre, false},
        {"cylinder seen from inside",
         [](ModelMesh& m) {
             addCylinder(m, {0, 0, 0}, 3, 10, 8, 0, 1, 5, true);
         },
         centre, true},
        {"tunnel extruded along a curve",
         [](ModelMesh& m) {
             addExtrusion(m, {{2, -2}, {2, 2}, {-2, 2}, {-2, -2}, {2, -2}},
                          {{0, 5, -5}, {0.5f, 5, 0}, {0, 5, 5}}, 0, 4, 4);
         },
         centre, true},
        {"groin vault seen from below",
         [](ModelMesh& m) { addGroinVault(m, -5, 5, -5, 5, 10, 5, 4, 0, 8); }, centre, true},
        {"curtain under an arch",
         [](ModelMesh& m) {
             addCurtain(m, {0, 0, 3}, {1, 0, 0}, pointedArch(4, 3, 6), 0, 0, 4);
         },
         centre, true},
        {"disc",
         [](ModelMesh& m) {
             addDisc(m, {0, 5, 3}, {-1, 0, 0}, {0, 1, 0}, 2, 8, 0);
         },
         {0, 5, 10},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelMesh m;
        c.build(m);
        ASSERT_FALSE(m.faces.empty());
        for (const ModelFace& f : m.faces) {
            const Vec3 a = m.vertices[f.a], b = m.vertices[f.b], cc = m.vertices[f.c];
            // Positive when the visible side of the face points towards the viewer.
            const float facing = dot(visibleNormal(a, b, cc), c.viewer - a);
            if (c.outside)
                EXPECT_GT(facing, 0) << f.a << " " << f.b << " " << f.c;
            else
                EXPECT_LT(facing, 0) << f.a << " " << f.b << " " << f.c;
            const Uv ta = m.mapping[f.a], tb = m.mapping[f.b], tc = m.mapping[f.c];
            // Twice the signed area of the texture triangle; positive means its corners run
            // counter-clockwise in u, v, so the texture is not mirrored.
            EXPECT_GT((tb.u - ta.u) * (tc.v - ta.v) - (tc.u - ta.u) * (tb.v - ta.v), 0);
        }
    }
}

TEST(ModelKit, CylindricalMappingMarksTheFacesAcrossTheSeam) {
    ModelMesh m;
    // Eight segments around, so the seam lies between the last column and the first.
    addCylinder(m, {0, 0, 0}, 3, 10, 8, 0, 1, 5);
    mapCylindrical(m, 0, {0, 0, 0}, 1, 10);
    int seam = 0;
    for (const ModelFace& f : m.faces) {
        const float u[3] = {m.mapping[f.a].u, m.mapping[f.b].u, m.mapping[f.c].u};
        // A face whose u values spread over more than half the texture straddles the seam, where u
        // jumps from near 1 back to 0; exactly those faces must carry kWrapU.
        const bool across = std::max({u[0], u[1], u[2]}) - std::min({u[0], u[1], u[2]}) > 0.5f;
        EXPECT_EQ((f.flags & kWrapU) != 0, across);
        seam += across;
    }
    EXPECT_EQ(seam, 2); // the two triangles of the last column
}

TEST(ModelKit, WriterRefusesWhatTheShowWouldMisread) {
    struct Case {
        const char* what;
        // Spoils one field of a fresh small scene; writeModel must then fail and fill in the
        // error.
        std::function<void(Model&)> spoil;
    };
    const Case cases[] = {
        {"a rotation track of two keys", [](Model& m) { m.meshes[0].rotation.resize(2); }},
        {"a name of 25 characters", [](Model& m) { m.meshes[1].name = std::string(25, 'x'); }},
        {"a map file name beyond 8.3", [](Model& m) { m.materials[0].mapFile = "texture01.gif"; }},
        {"a face beyond the vertices", [](Model& m) { m.meshes[1].faces[0].c = 3; }},
        {"a mapping for fewer vertices", [](Model& m) { m.meshes[0].mapping.pop_back(); }},
        {"keys out of frame order", [](Model& m) { m.lights[0].positionKeys[2].frame = 60; }},
        {"a material that does not exist", [](Model& m) { m.meshes[1].faces[0].material = 4; }},
        {"two objects of one name", [](Model& m) { m.lights[0].name = "Flat"; }},
        {"a rotation key frame beyond 16 bits",
         [](Model& m) { m.meshes[0].rotation[2].frame = 70000; }},
    };
    // The unspoiled scene has no problems, so each failure below comes from its own spoil.
    EXPECT_TRUE(modelProblems(smallScene()).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m = smallScene();
        c.spoil(m);
        ChunkWriter w;
        std::string error;
        EXPECT_FALSE(writeModel(m, w, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ModelKit, PathThroughKeysAndSpinsAsTheSceneBuildersUseThem) {
    const std::vector<VectorKey> keys = {
        {0, {0, 0, 0}, {}}, {10, {10, 0, 0}, {}}, {20, {20, 10, 0}, {}}};
    // pathAt gives a key's value at its frame and clamps outside the keys: before frame 0 it
    // returns the first key, after frame 20 the last.
    EXPECT_FLOAT_EQ(pathAt(keys, 10).x, 10);
    EXPECT_FLOAT_EQ(pathAt(keys, -5).x, 0);
    EXPECT_FLOAT_EQ(pathAt(keys, 30).y, 10);
    // Four steps over frames 0 to 100 give five keys, the last at frame 100; because rotation keys
    // are relative, their angles must add up to one full turn.
    const std::vector<RotationKey> spin = spinKeys({0, 1, 0}, 1, 0, 100, 4);
    ASSERT_EQ(spin.size(), 5u);
    EXPECT_EQ(spin.back().frame, 100);
    float total = 0;
    for (const RotationKey& k : spin)
        total += k.angle;
    EXPECT_NEAR(total, 2 * kPi, 1e-5f);
}
