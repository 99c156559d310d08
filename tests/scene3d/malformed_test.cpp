// Malformed 3DS files: every one ends in a numbered error with a detail naming the object or
// the limit, never in a read or write outside the loaded bytes.
#include "assets/fatal_line.h"
#include "scene3d/mesh.h"
#include "scene3d/model_bytes.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace chunk3ds;

namespace {
// A mesh with three vertices, so any face index of 3 or more points past its vertex list.
Bytes3ds triangle() {
    return vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
}

// Puts the given key chunk in a track named "Tri" under the keyframer data, so the track belongs
// to the mesh object and the error details name that object.
Bytes3ds withPositionKeys(Bytes3ds keys) {
    return meshFile({triangle()}, {},
                    chunk(KeyframerData, {chunk(TrackInfo, {nodeName("Tri"), keys})}));
}

// Builds count light objects named "O" followed by their index, so with 513 the first one over the
// limit is "O512", the name the error detail quotes.
Bytes3ds manyObjects(int count) {
    Bytes3ds blocks;
    for (int i = 0; i < count; ++i)
        blocks = join(
            {blocks, objectBlock(std::string(1, 'O').append(std::to_string(i)), {chunk(Light)})});
    return chunk(Main, {chunk(ObjectMesh, {blocks})});
}

// Builds count materials named "M0", "M1" and so on under one object mesh chunk; 257 is one more
// than the table holds.
Bytes3ds manyMaterials(int count) {
    Bytes3ds all;
    for (int i = 0; i < count; ++i)
        all = join({all, material(std::string(1, 'M').append(std::to_string(i)))});
    return chunk(Main, {chunk(ObjectMesh, {all})});
}

// Wraps a tri-mesh chunk in depth object-mesh chunks, so the chunks nest depth + 1 levels; 100
// goes past the 64-level limit and 60 stays under it.
Bytes3ds deeplyNested(int depth) {
    Bytes3ds inner = chunk(TriMesh);
    for (int i = 0; i < depth; ++i)
        inner = chunk(ObjectMesh, {inner});
    return inner;
}

// Some faults are caught while loading and others only when that data is read, so each case names
// the read that should reach its fault.
enum class Read { Nothing, Vertices, LocalVertices, Faces, Mapping, Position };

// Loads the bytes and then reads object 0 in the chosen way. Arrays are freed with delete[] and
// the track with delete, so a read that returns normally leaves nothing allocated.
void loadAndRead(const Bytes3ds& bytes, Read read) {
    Scene3D scene;
    scene.loadMemory(bytes.data(), uint32_t(bytes.size()));
    switch (read) {
    case Read::Nothing:
        break;
    case Read::Vertices:
        delete[] scene.readVertices(0, VertexFlags::SceneSpace);
        break;
    case Read::LocalVertices:
        delete[] scene.readVertices(0, VertexFlags::ToLocalSpace);
        break;
    case Read::Faces:
        delete[] scene.readFaces(0);
        break;
    case Read::Mapping:
        delete[] scene.readMapping(0, 28, MaterialFromGroups);
        break;
    case Read::Position:
        delete scene.readTrack(0, TrackType::Position);
        break;
    }
}
} // namespace

// Every case must end the process with error 34 and exactly its detail text. SCOPED_TRACE labels a
// failure with the case's description.
TEST(Scene3DMalformedDeathTest, EveryFaultEndsInErrorThirtyFour) {
    struct Case {
        const char* what;
        Bytes3ds bytes;
        Read read;
        const char* detail;
    };
    const Case cases[] = {
        {"face beyond the vertices", meshFile({triangle(), faceList({{0, 1, 3, 0}})}), Read::Faces,
         "Face 0 uses vertex 3 of 3 (Object \"Tri\")."},
        {"vertex count beyond the chunk",
         meshFile({chunk(VertexList, {u16le(100), f32le({1, 2, 3})})}), Read::Vertices,
         "Vertex list of 100 items runs past its chunk (Object \"Tri\")."},
        {"mapping shorter than the vertices",
         meshFile({triangle(), faceList({{0, 1, 2, 0}}), mappingList({{0, 0}, {1, 1}})}),
         Read::Mapping, "Face 0 uses mapping 2 of 2 (Object \"Tri\")."},
        {"face count beyond the chunk", meshFile({chunk(FaceList, {u16le(9), u16le(0)})}),
         Read::Nothing, "Face list of 9 faces runs past its chunk (Object \"Tri\")."},
        {"face material faces beyond the chunk",
         meshFile(
             {faceList({{0, 0, 0, 0}}, {chunk(FaceMaterial, {text("A"), u16le(5), u16le(0)})})},
             material("A")),
         Read::Nothing, "Face material \"A\" lists 5 faces beyond its chunk (Object \"Tri\")."},
        {"face material naming no material",
         meshFile({faceList({{0, 0, 0, 0}}, {faceMaterial("Nope", {0})})}), Read::Nothing,
         "Material \"Nope\" not found."},
        {"local axes cut short", meshFile({triangle(), chunk(Matrix, {f32le({1, 0, 0})})}),
         Read::LocalVertices, "Local axes run past their chunk (Object \"Tri\")."},
        {"keys beyond the chunk",
         withPositionKeys(trackKeys(PositionKeys, {{0, 0, {}, {1, 2, 3}}}, 3)), Read::Position,
         "The 3 keys of the position track run past its chunk (Object \"Tri\")."},
        {"parameters beyond the chunk",
         withPositionKeys(trackKeys(PositionKeys, {{0, 0x1F, {}, {1, 2, 3}}})), Read::Position,
         "Key 0 of the position track runs past its chunk (Object \"Tri\")."},
        // A NaN or an infinity would spread through the spline.
        {"position that is not finite",
         withPositionKeys(
             trackKeys(PositionKeys, {{0, 0, {}, {1, 2, 3}}, {9, 0, {}, {1, std::nanf(""), 3}}})),
         Read::Position,
         "Key 1 of the position track holds a number that is not finite (Object \"Tri\")."},
        {"tension that is not finite",
         withPositionKeys(trackKeys(PositionKeys, {{0, 0x01, {-HUGE_VALF}, {1, 2, 3}}})),
         Read::Position,
         "Key 0 of the position track holds a number that is not finite (Object \"Tri\")."},
        {"name without terminator", chunk(Main, {chunk(ObjectBlock, {Bytes3ds{'T', 'r', 'i'}})}),
         Read::Nothing, "Object name without terminator at byte 12."},
        {"frames cut short", chunk(Main, {chunk(KeyframerData, {chunk(Frames, {u32le(0)})})}),
         Read::Nothing, "Frames chunk runs past its end at byte 18."},
        {"too many objects", manyObjects(513), Read::Nothing, "More than 512 objects (\"O512\")."},
        {"too many materials", manyMaterials(257), Read::Nothing, "More than 256 materials."},
        {"nesting too deep", deeplyNested(100), Read::Nothing,
         "Chunks nested deeper than 64 levels at byte 390."},
    };
    // Each case runs in its own death check, so one fault's exit does not stop the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the fatal output with the line errorLine builds from the error number, message
        // and detail.
        EXPECT_FATAL_OUTPUT(loadAndRead(c.bytes, c.read), errorLine(" 34: 3DS Error.", c.detail));
    }
    // The tables' limits themselves are fine.
    loadAndRead(manyObjects(512), Read::Nothing);
    // Exactly 256 materials must load without error, so the limit itself is allowed.
    loadAndRead(manyMaterials(256), Read::Nothing);
    // Sixty-one levels load, which shows the nesting limit lies between this depth and the 101
    // levels that fail above.
    loadAndRead(deeplyNested(60), Read::Nothing);
}

// A file that cannot be opened gives error 14 and names the path, not the 3DS error 34.
TEST(Scene3DMalformedDeathTest, FileErrorsComeFromTheCheckedFileAccess) {
    Scene3D scene;
    EXPECT_FATAL_OUTPUT(scene.loadFile("/nonexistent/model.3ds", 0, 0),
                        errorLine(" 14: Unable to open file.", "File: /nonexistent/model.3ds."));
}
