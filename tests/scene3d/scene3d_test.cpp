/*
 * Checks that loading a 3DS byte stream into a Scene3D builds its directory: object entries with
 * their kind and chunk offsets, materials and their texture groups, the frame count and each
 * object's keyframer tracks. Each test builds its bytes with the model_bytes helpers, loads them
 * through loadMemory and then queries the scene, so a test states the chunk tree it expects the
 * walk to handle. The walk is also run on zero-length, unknown and truncated chunks and through
 * unload and reload. Lookups of unknown names and out-of-range indices are expected to be fatal
 * with a fixed error line.
 */
#include "scene3d/scene3d.h"

#include "assets/fatal_line.h"
#include "scene3d/model_bytes.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <memory>

using namespace chunk3ds;

namespace {
// Every test except the truncation test loads the whole byte vector through this helper.
void load(Scene3D& scene, const Bytes3ds& bytes) {
    scene.loadMemory(bytes.data(), uint32_t(bytes.size()));
}

Bytes3ds position(float x, float y, float z) {
    // Frame 0 with flags 0, so the key carries no spline parameters and its value is the three
    // floats alone.
    return trackKeys(PositionKeys, {{0, 0, {}, {x, y, z}}});
}

// Materials sharing a map file in two letter cases, materials without a map, a bump map after
// a texture map; a mesh, an object block without object, a light and a camera; keyframer
// nodes for each, an ambient node and a node that matches nothing.
Bytes3ds smallScene() {
    // The bump map chunk follows Bumpy's texture map, so its file name is the last map name inside
    // that material.
    Bytes3ds bump = chunk(BumpMap, {chunk(MapFilename, {text("BUMP.GIF")})});
    // Glass's "stone.gif" differs from Stone's "STONE.GIF" only in letter case. The Box face group
    // names "glass" in lower case, and the keyframer node "BOX" is written in upper case.
    return chunk(
        Main,
        {chunk(ObjectMesh,
               {material("Stone", {textureMap("STONE.GIF")}),
                material("Glass", {textureMap("stone.gif"), chunk(TransparentMat, {u16le(0)})}),
                material("Plain", {chunk(TwoSidedMat)}),
                material("Bumpy", {textureMap("ROCK.GIF"), bump}), material("Plain2"),
                objectBlock(
                    "Box",
                    {chunk(TriMesh, {vertexList({{1, 2, 3}}),
                                     faceList({{0, 0, 0, 0}}, {faceMaterial("glass", {0})}),
                                     mappingList({{0, 0}}), chunk(Matrix, {Bytes3ds(48, 0)})})}),
                objectBlock("Nothing", {chunk(RgbFloat, {f32le({1, 1, 1})})}),
                objectBlock("Lamp", {chunk(Light, {f32le({0, 0, 0}), chunk(TriMesh)})}),
                objectBlock("Cam", {chunk(Camera, {f32le({0, 0, 0, 1, 1, 1, 0, 45})})})}),
         chunk(KeyframerData,
               {frames(0, 120), chunk(TrackInfo, {nodeName("$AMBIENT$"), position(9, 9, 9)}),
                chunk(TrackInfo,
                      {nodeName("BOX"), chunk(PivotPoint, {f32le({1, 2, 3})}), position(1, 2, 3)}),
                chunk(TrackInfo, {nodeName("Nobody"), position(7, 7, 7)}),
                chunk(CameraTrack, {nodeName("Cam"), position(4, 5, 6),
                                    trackKeys(RollTrack, {{0, 0, {}, {30}}})}),
                chunk(CameraTargetTrack, {nodeName("Cam"), position(0, 0, 10)}),
                chunk(PointlightTrack, {nodeName("Lamp"), position(8, 0, 0)})})});
}

// The caller owns the track that readTrack returns; it is freed when the unique_ptr goes out of
// scope, after being evaluated at frame 0 with no modes.
Vector3 firstPosition(Scene3D& scene, const char* name, TrackType type) {
    std::unique_ptr<Track> track(scene.readTrack(name, type));
    return evalVector(track.get(), 0, 0);
}
} // namespace

TEST(Scene3DWalk, DirectoryOfASmallScene) {
    Scene3D scene;
    load(scene, smallScene());
    ASSERT_EQ(scene.objectCount, 3); // the block without an object creates no entry
    EXPECT_STREQ(scene.objects[0].name, "Box");
    EXPECT_EQ(scene.objectKind(0), ObjectKind::Mesh);
    // "lamp" and "CAM" find "Lamp" and "Cam", so object lookup ignores letter case.
    EXPECT_EQ(scene.objectKind(scene.findObject("lamp")), ObjectKind::Light);
    EXPECT_EQ(scene.objectKind(scene.findObject("CAM")), ObjectKind::Camera);
    // The Frames chunk holds 0 and 120, and frameCount comes out as 120.
    EXPECT_EQ(scene.frameCount, 120);
    // A light's own sub-chunks are never walked: its Tri-Mesh creates nothing.
    const ObjectEntry& lamp = scene.objects[size_t(scene.findObject("Lamp"))];
    // The offsets are compared with 0, which these checks treat as no chunk recorded.
    EXPECT_EQ(lamp.vertexListAt, 0u);

    const ObjectEntry& box = scene.objects[0];
    EXPECT_NE(box.vertexListAt, 0u);
    EXPECT_NE(box.faceListAt, 0u);
    EXPECT_NE(box.mappingListAt, 0u);
    EXPECT_NE(box.matrixAt, 0u);
    // The box's pivot comes from the keyframer node "BOX", so a matched node stores its PivotPoint
    // offset in the mesh's entry.
    EXPECT_NE(box.pivotAt, 0u);
    ASSERT_EQ(box.faceMaterials.size(), 1u);
    // The group's "glass" resolves to the second material, index 1, despite the difference in
    // case.
    EXPECT_EQ(box.faceMaterials[0].materialIndex, 1);

    // Neither the ambient node nor the unmatched one records keys: the box keeps its own.
    Vector3 p = firstPosition(scene, "Box", TrackType::Position);
    // The key (1, 2, 3) reads as (1, 3, 2) because y and z are exchanged; the (9, 9, 9) and (7, 7,
    // 7) keys would give other values.
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(p.z, 2);
    // The camera's target node carries the camera's name: one entry gets both tracks.
    EXPECT_EQ(firstPosition(scene, "Cam", TrackType::Position).y, 6);
    EXPECT_EQ(firstPosition(scene, "Cam", TrackType::Target).y, 10);
    EXPECT_EQ(firstPosition(scene, "Lamp", TrackType::Position).x, 8);
    EXPECT_NE(scene.objects[size_t(scene.findObject("Cam"))].rollTrackAt, 0u);
    // When the walk has finished, the cursor is back at 0 and trackTarget is -1.
    EXPECT_EQ(scene.cursor, 0);
    EXPECT_EQ(scene.trackTarget, -1);
}

// An ambient node leaves the track target as it was: after a matched node, its keys are
// recorded into that node's entry (an "Ambient key" container keeps the track kind too), and
// the pivot of a later ambient track node as well.
TEST(Scene3DWalk, AmbientNodeAfterAMatchedNodeRecordsIntoIt) {
    Bytes3ds mesh = chunk(ObjectMesh, {objectBlock("Box", {chunk(TriMesh)}),
                                       objectBlock("Ball", {chunk(TriMesh)})});
    struct Case {
        uint16_t ambientChunk;
        float x;
    } cases[] = {{AmbientKey, 9}, {TrackInfo, 9}};
    for (const Case& c : cases) {
        Bytes3ds bytes = chunk(
            Main,
            {mesh, chunk(KeyframerData,
                         {frames(0, 120), chunk(TrackInfo, {nodeName("Ball"), position(5, 5, 5)}),
                          chunk(TrackInfo, {nodeName("box"), position(1, 2, 3)}),
                          chunk(c.ambientChunk, {nodeName("$AMBIENT$"), position(9, 8, 7),
                                                 chunk(PivotPoint, {f32le({4, 5, 6})})})})});
        Scene3D scene;
        load(scene, bytes);
        Vector3 p = firstPosition(scene, "Box", TrackType::Position);
        EXPECT_EQ(p.x, c.x) << c.ambientChunk;
        EXPECT_EQ(p.y, 7) << c.ambientChunk; // (9, 8, 7) with y and z exchanged
        // Ball was matched before box, so the ambient keys leave Ball's (5, 5, 5) key untouched.
        EXPECT_EQ(firstPosition(scene, "Ball", TrackType::Position).x, 5) << c.ambientChunk;
        // objects[0] is Box, and Box's own node has no PivotPoint, so this offset can only come
        // from the ambient node.
        EXPECT_NE(scene.objects[0].pivotAt, 0u) << c.ambientChunk;
    }
}

TEST(Scene3DWalk, MaterialsAndTextureGroups) {
    Scene3D scene;
    load(scene, smallScene());
    ASSERT_EQ(scene.materialCount, 5);
    EXPECT_EQ(scene.materialIndexOf("GLASS"), 1);
    // The TransparentMat and TwoSidedMat chunks set these flags, and Stone has neither of them.
    EXPECT_EQ(scene.materials[1].transparent, 1);
    EXPECT_EQ(scene.materials[2].twoSided, 1);
    EXPECT_EQ(scene.materials[0].transparent + scene.materials[0].twoSided, 0);
    // The last map file name inside a material wins, bump map or not.
    EXPECT_STREQ(scene.materials[3].mapFile, "BUMP.GIF");

    struct Group {
        const char* file;
        std::vector<uint16_t> materials;
    };
    // Groups appear in the order in which their map file is first used, and each lists its
    // material indexes in file order. Materials without a map share the group with the empty name,
    // and Glass joins the group named by Stone's spelling.
    std::vector<Group> want = {{"STONE.GIF", {0, 1}}, {"", {2, 4}}, {"BUMP.GIF", {3}}};
    ASSERT_EQ(scene.textureGroupCount, int32_t(want.size()));
    for (int32_t g = 0; g < scene.textureGroupCount; ++g) {
        EXPECT_STREQ(scene.textureGroupName(g), want[size_t(g)].file);
        ASSERT_EQ(scene.textureGroupSize(g), want[size_t(g)].materials.size());
        for (size_t n = 0; n < want[size_t(g)].materials.size(); ++n)
            EXPECT_EQ(scene.textureGroupMaterial(g, int32_t(n)), want[size_t(g)].materials[n]);
    }
}

TEST(Scene3DWalk, ZeroLengthEndsOnlyItsOwnSequence) {
    // A header with id ObjectBlock and length 0 ends the walk of its parent's children: B, which
    // follows it in the same ObjectMesh, is never seen, while C in the next ObjectMesh is.
    Bytes3ds zero = join({u16le(ObjectBlock), u32le(0)});
    Bytes3ds bytes = chunk(Main, {chunk(ObjectMesh, {objectBlock("A", {chunk(TriMesh)}), zero,
                                                     objectBlock("B", {chunk(TriMesh)})}),
                                  chunk(ObjectMesh, {objectBlock("C", {chunk(TriMesh)})})});
    Scene3D scene;
    load(scene, bytes);
    ASSERT_EQ(scene.objectCount, 2);
    EXPECT_STREQ(scene.objects[0].name, "A");
    EXPECT_STREQ(scene.objects[1].name, "C");
}

TEST(Scene3DWalk, UnknownChunksAreSkippedWithTheirSubChunks) {
    // The walk does not handle this id, so the object block nested inside it is skipped along with
    // it.
    Bytes3ds bytes = chunk(Main, {chunk(0x1234, {objectBlock("Hidden", {chunk(TriMesh)})}),
                                  chunk(ObjectMesh, {objectBlock("Seen", {chunk(TriMesh)})})});
    Scene3D scene;
    load(scene, bytes);
    ASSERT_EQ(scene.objectCount, 1);
    EXPECT_STREQ(scene.objects[0].name, "Seen");
    EXPECT_EQ(scene.frameCount, 0); // no "Frames" chunk
}

TEST(Scene3DWalk, TruncatedFileEndsTheWalkQuietly) {
    Bytes3ds bytes = smallScene();
    // The cuts fall at 0 bytes, inside the first header, partway through the tree and one byte
    // short of the end. The only check is that loading returns with a non-negative object count.
    for (size_t cut : {size_t(0), size_t(3), size_t(100), bytes.size() - 1}) {
        Scene3D scene;
        scene.loadMemory(bytes.data(), uint32_t(cut));
        EXPECT_GE(scene.objectCount, 0) << cut;
    }
}

TEST(Scene3DWalk, UnloadEmptiesAndReloadReplaces) {
    Scene3D scene;
    scene.unload(); // safe on an empty scene
    load(scene, smallScene());
    // The second load replaces everything from the first one, which is why the materials and the
    // frame count read 0 afterwards.
    load(scene, chunk(Main, {chunk(ObjectMesh, {objectBlock("Only", {chunk(TriMesh)})})}));
    EXPECT_EQ(scene.objectCount, 1);
    EXPECT_EQ(scene.materialCount, 0);
    EXPECT_EQ(scene.frameCount, 0);
    scene.unload();
    // After unload objectCount is -1 rather than 0, so an unloaded scene can be told apart from a
    // loaded scene without objects.
    EXPECT_EQ(scene.objectCount, -1);
    EXPECT_EQ(scene.dataSize, 0u);
}

TEST(Scene3DWalk, ChunkNamesAreTheVocabulary) {
    EXPECT_STREQ(chunkName(Main), "Main");
    EXPECT_STREQ(chunkName(AmbientColor), "Ambient color");
    // Different ids can share a display name, and an unknown id gives a null pointer rather than a
    // placeholder string.
    EXPECT_STREQ(chunkName(MaterialAmbientColor), "Ambient color");
    EXPECT_STREQ(chunkName(RollTrack), "Roll track");
    EXPECT_EQ(chunkName(0x1234), nullptr);
}

TEST(Scene3DLookupsDeathTest, UnknownNamesAndIndexesAreFatal) {
    Scene3D scene;
    load(scene, smallScene());
    EXPECT_FATAL_OUTPUT(scene.findObject("Nope"),
                        errorLine(" 34: 3DS Error.", "Object \"Nope\" not found."));
    EXPECT_FATAL_OUTPUT(scene.findMaterial("Wood"),
                        errorLine(" 34: 3DS Error.", "Material \"Wood\" not found."));
    // Group 1 holds only materials 2 and 4, so index 2 within it is out of range.
    EXPECT_FATAL_OUTPUT(
        scene.textureGroupMaterial(1, 2),
        errorLine(" 34: 3DS Error.", "Get Texture Material ID (Indexs out of range)."));
}
