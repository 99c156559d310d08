// The data of the tunnel chain as Tunnel3D and Esfera read it: one palette for both scenes
// (Esfera shows Tunnel3D's frozen last image through its own), a ball whose vertices sit in
// at most eight faces with the pushed ones spread over it, and the twenty meshes of Esfera.
#include "assets/files.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "effects/esfera/esfera.h"
#include "forge/models/writer3ds.h"
#include "forge/scenes/esfera.h"
#include "forge/scenes/tunnel3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace forge;

namespace {

void loadModel(const Model& model, Scene3D& scene) {
    ChunkWriter w;
    std::string error;
    ASSERT_TRUE(writeModel(model, w, error)) << error;
    scene.loadMemory(w.bytes().data(), uint32_t(w.bytes().size()));
}

std::vector<uint8_t> sortedFromBlack(const uint8_t* palette) {
    uint8_t* sorted = nearestDistinctColours(0, 0, 0, palette, 256);
    std::vector<uint8_t> out(sorted, sorted + 768);
    freeBlock(sorted);
    return out;
}

} // namespace

TEST(TunnelChain, BothScenesPrecalcTheSamePalette) {
    // Tunnel3D: the colours its three pictures use, merged, sorted from black.
    const Picture pictures[3] = {tunnelWall(), ballSkin(), paletteBands()};
    std::vector<uint8_t> colours(1280 * 3);
    std::vector<int32_t> weights(1280);
    int32_t count = 0;
    for (const Picture& p : pictures)
        collectColours(p.palette.data(), p.pixels.data(), uint32_t(p.pixels.size()),
                       colours.data(), weights.data(), count, 1280);
    EXPECT_EQ(count, 255); // below the merge's limit: every colour is kept
    std::vector<uint8_t> reduced(768);
    reducePalette(colours.data(), weights.data(), reduced.data(), count);
    // Esfera: the wall picture's palette sorted from black.
    EXPECT_EQ(sortedFromBlack(reduced.data()), sortedFromBlack(pictures[0].palette.data()));
    // Esfera's tunnel picture is drawn in the same palette.
    EXPECT_EQ(grating().palette, pictures[0].palette);
}

TEST(TunnelChain, BallIsGeodesicWithPushedVerticesAllRound) {
    Scene3D scene;
    loadModel(ballModel(), scene);
    std::unique_ptr<Vertex[]> v(scene.readVertices("Bola", VertexFlags::ToLocalSpace));
    const uint32_t vertexCount = scene.lastCount;
    std::unique_ptr<Face[]> faces(scene.readFaces("Bola"));
    const uint32_t faceCount = scene.lastCount;
    EXPECT_GE(vertexCount, 600u);
    std::vector<int> facesOf(vertexCount, 0);
    for (uint32_t f = 0; f < faceCount; ++f)
        for (uint16_t i : {faces[f].a, faces[f].b, faces[f].c})
            ++facesOf[i];
    EXPECT_LE(*std::max_element(facesOf.begin(), facesOf.end()), 8);
    // Every octant round the ball's centre holds a pushed vertex.
    std::set<int> octants;
    for (uint32_t i = 80; i < vertexCount; i += 20)
        octants.insert((v[i].x > 0) + 2 * (v[i].y > 0) + 4 * (v[i].z > 0));
    EXPECT_EQ(octants.size(), 8u);
    EXPECT_EQ(scene.faceMaterial("Bola", 0), scene.materialIndexOf("BOLATUNNEL"));
    for (TrackType t : {TrackType::Position, TrackType::Target, TrackType::Roll})
        EXPECT_NE(std::unique_ptr<Track>(scene.readTrack("Camera01", t)), nullptr);
    // Frame 0 of the camera sits on the tunnel's axis, which the tunnel phase looks down.
    std::unique_ptr<Track> eye(scene.readTrack("Camera01", TrackType::Position));
    const Vector3 start = evalVector(eye.get(), 0, TrackMode::Repeat);
    EXPECT_NEAR(start.x, 0.0f, 1e-3f);
    EXPECT_NEAR(start.y, 0.0f, 1e-3f);
}

TEST(TunnelChain, EsferaModelHoldsTheTwentyMeshes) {
    Scene3D scene;
    loadModel(esferaModel(), scene);
    for (int k = 0; k < kEsferaMeshes; ++k) {
        char name[16];
        esferaMeshName(k, name, sizeof name);
        ASSERT_GE(scene.findObject(name), 0) << name;
    }
    for (TrackType t : {TrackType::Position, TrackType::Target, TrackType::Roll})
        EXPECT_NE(std::unique_ptr<Track>(scene.readTrack("Camera01", t)), nullptr);
}
