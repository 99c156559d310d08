/*
 * Runs the preview renderer end to end on two cube models saved as 3DS files: one with a GIF
 * texture and a flying camera, one untextured with no camera. previewModels turns every model in
 * the asset directory into PNG frames named after the model file and a four-digit frame number.
 * The test checks the set of file names, then reads the pictures back and counts their colours to
 * tell a textured view, a checkered one and a moved camera apart.
 */
#include "forge/common/picture.h"
#include "forge/models/writer3ds.h"
#include "forge/preview/model_preview.h"
#include "forge/temp_dir.h"
#include "support/read_png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

namespace {

using namespace forge;

// A cube of side 40 about the origin, every face counter-clockwise seen from outside, mapped
// with one texture (material 0) or none (material 1).
forge::ModelMesh cube(int material) {
    forge::ModelMesh m;
    m.name = "Cube";
    // Bits 0, 1 and 2 of the vertex index pick x, y and z at ±20; vertex 5, for example, is (20,
    // −20, 20).
    for (int i = 0; i < 8; ++i)
        m.vertices.push_back(
            {i & 1 ? 20.0f : -20.0f, i & 2 ? 20.0f : -20.0f, i & 4 ? 20.0f : -20.0f});
    // u follows bit 0, and v is bit 1 xor bit 2.
    for (int i = 0; i < 8; ++i)
        m.mapping.push_back({i & 1 ? 1.0f : 0.0f, (i >> 1 ^ i >> 2) & 1 ? 1.0f : 0.0f});
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        const forge::Vec3 a = m.vertices[q[0]], b = m.vertices[q[1]], c = m.vertices[q[2]];
        // a and c are opposite corners of the quad, so a + c points from the cube's centre towards
        // the face's centre; a positive dot means the normal points outward, otherwise the last
        // two corners of each triangle are swapped.
        const bool outward = forge::dot(forge::visibleNormal(a, b, c), a + c) > 0;
        auto face = [&](int i, int j, int k) {
            return outward ? forge::ModelFace{uint16_t(i), uint16_t(j), uint16_t(k),
                                              forge::kEdgesVisible, material}
                           : forge::ModelFace{uint16_t(i), uint16_t(k), uint16_t(j),
                                              forge::kEdgesVisible, material};
        };
        // Each quad splits into two triangles along the diagonal from its first to its third
        // corner.
        m.faces.push_back(face(q[0], q[1], q[2]));
        m.faces.push_back(face(q[0], q[2], q[3]));
    }
    return m;
}

bool readFrame(const std::string& path, std::vector<uint8_t>& rgb) {
    int width = 0, height = 0;
    // Fails unless the file decodes and is exactly 320 × 200.
    return readPng(path, width, height, rgb) && width == 320 && height == 200;
}

int distinctColours(const std::vector<uint8_t>& rgb) {
    std::set<uint32_t> colours;
    // Packs each RGB triple into one 24-bit key; a trailing partial triple is ignored.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        colours.insert(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return int(colours.size());
}

} // namespace

// A model with a flying camera gives eight pictures at frames k × 70 / 7; one without a camera
// gives one picture from the default view. Both show the cube: its texture's colours, or the
// checker of a material without one, on the background.
TEST(ModelPreview, DrawsEveryModelFromItsCameraOrADefaultView) {
    TempDir assets("preview-assets"), previews("preview-out");
    forge::Picture texture(256, 256);
    // Palette entries 0 to 63 ramp red up and green down, and the pixels step through them in
    // diagonal bands 4 pixels wide.
    for (int i = 0; i < 64; ++i)
        texture.palette[3 * i] = uint8_t(i), texture.palette[3 * i + 1] = uint8_t(63 - i);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            texture.at(x, y) = uint8_t((x / 4 + y / 4) % 64);
    ASSERT_TRUE(forge::writeGif(assets / "cubetex.gif", texture));

    forge::Model flown;
    flown.endFrame = 70;
    // The material names the texture in upper case, while the file is written in lower case.
    flown.materials.push_back({"Tex", "CUBETEX.GIF"});
    flown.meshes.push_back(cube(0));
    forge::ModelCamera camera;
    camera.name = "Camera01";
    camera.position = {0, 30, -150};
    camera.positionKeys = {{0, {0, 30, -150}, {}}, {70, {150, 60, 0}, {}}};
    // A single target key and a single roll key hold still while the eye moves from its first key
    // to its second.
    camera.targetKeys = {{0, {0, 0, 0}, {}}};
    camera.rollKeys = {{0, 0.0f, {}}};
    flown.cameras.push_back(camera);
    std::string error;
    ASSERT_TRUE(forge::saveModel3ds(assets.str(), "flown.3ds", flown, error)) << error;

    forge::Model still;
    still.materials.push_back({"Plain", ""});
    still.materials.push_back({"Plain2", ""});
    still.meshes.push_back(cube(1));
    ASSERT_TRUE(forge::saveModel3ds(assets.str(), "still.3ds", still, error)) << error;

    std::vector<std::string> errors;
    ASSERT_TRUE(forge::previewModels(assets.str(), previews.str(), errors));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(previews.path))
        names.insert(e.path().filename().string());
    // Frames 0 to 70 in steps of 10 for the flown model; the still model has no camera and gives
    // frame 0 only.
    const std::set<std::string> expected = {
        "flown.3ds.0000.png", "flown.3ds.0010.png", "flown.3ds.0020.png",
        "flown.3ds.0030.png", "flown.3ds.0040.png", "flown.3ds.0050.png",
        "flown.3ds.0060.png", "flown.3ds.0070.png", "still.3ds.0000.png"};
    EXPECT_EQ(names, expected);

    std::vector<uint8_t> first, last, plain;
    ASSERT_TRUE(readFrame(previews / "flown.3ds.0000.png", first));
    ASSERT_TRUE(readFrame(previews / "flown.3ds.0070.png", last));
    ASSERT_TRUE(readFrame(previews / "still.3ds.0000.png", plain));
    EXPECT_GT(distinctColours(first), 20); // the texture's ramp, not one flat colour
    EXPECT_NE(first, last);                // the camera moved
    EXPECT_GE(distinctColours(plain), 3);  // background and the checker's two greys
}
