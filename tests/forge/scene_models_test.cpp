// The 3D scenes' forged models as their scenes read them: the names, tracks and limits each
// scene relies on, textures at the names the texture groups give, a camera that never flies
// into a wall, lamps that stay in view, and a tunnel flight that loops without a seam.
#include "forge/models/writer3ds.h"
#include "forge/scenes/catedral.h"
#include "forge/scenes/sala.h"
#include "forge/scenes/tunnelmo.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

using namespace forge;

namespace {

struct SceneCase {
    const char* name;
    std::function<Model()> model;
    std::function<std::vector<std::pair<std::string, Picture>>()> textures;
    int endFrame;     // the file's end frame
    int sceneFrames;  // frames the scene runs
    uint32_t mode;    // how the scene evaluates the camera and the moving meshes
    bool textureRule; // Sala: a group's texture is its name with "s_" for the first two
    float clearance;  // the camera keeps this far from every face
    std::vector<const char*> meshes; // named meshes the scene looks up
};

const std::vector<SceneCase>& scenes() {
    static const std::vector<SceneCase> cases = {
        {"Catedral", catedralModel, catedralTextures, 1650, 1650, TrackMode::Repeat, false, 10, {}},
        {"TunnelMo", tunnelModel, tunnelTextures, 625, 1250, TrackMode::Wrap, false, 5, {"Aigua"}},
        {"Sala",
         salaModel,
         salaTextures,
         1100,
         1000,
         TrackMode::Repeat,
         true,
         10,
         {"Aigua", "Estel1", "Estel2", "Copa", "Torre"}},
    };
    return cases;
}

struct Loaded {
    Scene3D scene;
    std::unique_ptr<Track> eye, target, roll;
};

std::unique_ptr<Loaded> load(const SceneCase& c) {
    ChunkWriter w;
    std::string error;
    EXPECT_TRUE(writeModel(c.model(), w, error)) << error;
    auto l = std::make_unique<Loaded>();
    l->scene.loadMemory(w.bytes().data(), uint32_t(w.bytes().size()));
    l->eye.reset(l->scene.readTrack("Camera01", TrackType::Position));
    l->target.reset(l->scene.readTrack("Camera01", TrackType::Target));
    l->roll.reset(l->scene.readTrack("Camera01", TrackType::Roll));
    return l;
}

std::string lower(std::string s) {
    for (char& ch : s)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

Vector3 sub(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 crossV(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Distance from p to the triangle a, b, c.
float distanceToTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 ab = sub(b, a), ac = sub(c, a), n = crossV(ab, ac);
    const float nn = dot(n, n);
    if (nn > 0) {
        const Vector3 ap = sub(p, a);
        const float d = dot(ap, n) / nn;
        const Vector3 q = sub(p, d * n); // p projected onto the plane
        const Vector3 aq = sub(q, a);
        // Barycentric coordinates of q.
        const float d00 = dot(ab, ab), d01 = dot(ab, ac), d11 = dot(ac, ac);
        const float d20 = dot(aq, ab), d21 = dot(aq, ac);
        const float v = (d11 * d20 - d01 * d21) / nn, w = (d00 * d21 - d01 * d20) / nn;
        if (v >= 0 && w >= 0 && v + w <= 1) return std::fabs(d) * std::sqrt(nn);
    }
    auto segment = [&](Vector3 s0, Vector3 s1) {
        const Vector3 d = sub(s1, s0);
        const float len = dot(d, d);
        const float t = len > 0 ? std::clamp(dot(sub(p, s0), d) / len, 0.0f, 1.0f) : 0.0f;
        return length(sub(p, s0 + t * d));
    };
    return std::min({segment(a, b), segment(b, c), segment(c, a)});
}

} // namespace

TEST(SceneModels, EachModelHoldsWhatItsSceneReads) {
    for (const SceneCase& c : scenes()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Loaded> l = load(c);
        Scene3D& s = l->scene;
        EXPECT_EQ(s.frameCount, c.endFrame);
        ASSERT_TRUE(l->eye && l->target && l->roll);
        EXPECT_GE(l->eye->keys.back().frame,
                  c.endFrame > c.sceneFrames ? c.sceneFrames : c.endFrame);
        // The scenes' tables: 50 texture slots, 32 pictures, 100 meshes.
        EXPECT_LE(s.materialCount, 50);
        EXPECT_LE(s.textureGroupCount, 32);
        int meshes = 0;
        for (int32_t i = 0; i < s.objectCount; ++i) {
            if (s.objectKind(i) != ObjectKind::Mesh) continue;
            ++meshes;
            // Every mesh goes through the scenes' set-up: mapping and all three tracks.
            MeshObject m;
            prepareMesh(s, i, m);
            EXPECT_GT(m.faceCount, 0u) << s.objects[size_t(i)].name;
        }
        EXPECT_LE(meshes, 100 + int(c.meshes.size()));
        for (const char* name : c.meshes)
            EXPECT_EQ(s.objectKind(s.findObject(name)), ObjectKind::Mesh) << name;
        // Every texture group names a picture the forge writes, 256x256.
        std::set<std::string> written;
        for (const auto& [name, picture] : c.textures()) {
            written.insert(lower(name));
            EXPECT_EQ(picture.width, 256) << name;
            EXPECT_EQ(picture.height, 256) << name;
        }
        for (int32_t g = 0; g < s.textureGroupCount; ++g) {
            std::string name = lower(s.textureGroupName(g));
            ASSERT_GE(name.size(), 2u);
            if (c.textureRule) name = "s_" + name.substr(2);
            EXPECT_TRUE(written.count(name)) << name;
        }
    }
}

TEST(SceneModels, CatedralHasItsEightLampsAndSalaItsMovingObjects) {
    std::unique_ptr<Loaded> cat = load(scenes()[0]);
    for (int k = 1; k <= 8; ++k) {
        const std::string name = "LIGHT0" + std::to_string(k);
        const int32_t i = cat->scene.findObject(name.c_str());
        EXPECT_EQ(cat->scene.objectKind(i), ObjectKind::Light) << name;
        std::unique_ptr<Track> track(cat->scene.readTrack(i, TrackType::Position));
        ASSERT_TRUE(track) << name;
        EXPECT_EQ(track->keys.back().frame, 1650) << name;
    }
    std::unique_ptr<Loaded> sala = load(scenes()[2]);
    Scene3D& s = sala->scene;
    for (const char* name : {"Aigua", "Torre"}) {
        std::unique_ptr<Track> position(s.readTrack(name, TrackType::Position));
        std::unique_ptr<Track> rotation(s.readTrack(name, TrackType::Rotation));
        ASSERT_TRUE(position && rotation) << name;
        EXPECT_GT(position->keyCount(), 1) << name;
    }
    // The tower ends its rise standing on the floor and keeps still afterwards.
    std::unique_ptr<Track> rise(s.readTrack("Torre", TrackType::Position));
    std::unique_ptr<Vertex[]> tower(s.readVertices("Torre", VertexFlags::ToLocalSpace));
    float lowest = 1e9f;
    for (uint32_t v = 0; v < s.lastCount; ++v)
        lowest = std::min(lowest, tower[v].y);
    EXPECT_NEAR(evalVector(rise.get(), 1000, TrackMode::Hold).y + lowest, 0.0f, 0.01f);
    // The stars circle high in the hall; the fountain's sparks have the air above the bowl.
    std::unique_ptr<Track> star(s.readTrack("Estel1", TrackType::Position));
    for (int f = 0; f <= 1100; f += 50)
        EXPECT_GT(evalVector(star.get(), f, TrackMode::Repeat).y, 200.0f);
}

// Frame by frame, as the scenes evaluate them: the eye keeps its distance from every face of
// every mesh (the moving ones where their tracks put them), and in Catedral at least three
// lamps are in front of the camera and within its view.
TEST(SceneModels, CameraNeverFliesIntoAWall) {
    for (const SceneCase& c : scenes()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Loaded> l = load(c);
        Scene3D& s = l->scene;
        std::vector<std::unique_ptr<MeshObject>> meshes;
        std::vector<std::unique_ptr<Track>> lamps;
        for (int32_t i = 0; i < s.objectCount; ++i) {
            if (s.objectKind(i) == ObjectKind::Light)
                lamps.emplace_back(s.readTrack(i, TrackType::Position));
            if (s.objectKind(i) != ObjectKind::Mesh) continue;
            const std::string name = lower(s.objects[size_t(i)].name);
            if (name == "aigua" || name == "estel1" || name == "estel2") continue; // not solid
            meshes.push_back(std::make_unique<MeshObject>());
            prepareMesh(s, i, *meshes.back());
        }
        const uint32_t meshMode = c.mode == TrackMode::Wrap ? TrackMode::Wrap : TrackMode::Hold;
        float nearest = 1e9f;
        int nearestFrame = -1, darkFrames = 0;
        for (int f = 0; f < c.sceneFrames; f += 2) {
            const Vector3 eye = evalVector(l->eye.get(), f, c.mode);
            for (const auto& m : meshes) {
                const Matrix34 place = m->animated
                                           ? objectMatrixAt(f, m->positionTrack, m->rotationTrack,
                                                            m->scaleTrack, meshMode)
                                           : identityMatrix();
                for (uint32_t k = 0; k < m->faceCount; ++k) {
                    const Face fc = m->faces[k];
                    const Vector3 a = transformPoint(place, m->vertices[fc.a]);
                    const Vector3 b = transformPoint(place, m->vertices[fc.b]);
                    const Vector3 cc = transformPoint(place, m->vertices[fc.c]);
                    const float lo[3] = {std::min({a.x, b.x, cc.x}), std::min({a.y, b.y, cc.y}),
                                         std::min({a.z, b.z, cc.z})};
                    const float hi[3] = {std::max({a.x, b.x, cc.x}), std::max({a.y, b.y, cc.y}),
                                         std::max({a.z, b.z, cc.z})};
                    const float e[3] = {eye.x, eye.y, eye.z};
                    bool close = true;
                    for (int q = 0; q < 3; ++q)
                        close = close && e[q] > lo[q] - nearest && e[q] < hi[q] + nearest;
                    if (!close) continue;
                    const float d = distanceToTriangle(eye, a, b, cc);
                    if (d < nearest) {
                        nearest = d;
                        nearestFrame = f;
                    }
                }
            }
            if (!lamps.empty() && f >= 50) {
                const Matrix34 view =
                    cameraMatrixAt(f, l->eye.get(), l->target.get(), l->roll.get(), c.mode);
                int seen = 0;
                for (const auto& lamp : lamps) {
                    const Vector3 p = transformPoint(view, evalVector(lamp.get(), f, c.mode));
                    seen += p.z > 10 && std::fabs(p.x) < 0.6f * p.z && std::fabs(p.y) < 0.5f * p.z;
                }
                darkFrames += seen < 3;
            }
        }
        EXPECT_GE(nearest, c.clearance) << "at frame " << nearestFrame;
        EXPECT_EQ(darkFrames, 0);
    }
}

// TunnelMo wraps its frames modulo the end frame: across the wrap the camera moves on by its
// usual step and turns no more than elsewhere, and the turning parts do not jump.
TEST(SceneModels, TunnelFlightLoopsWithoutASeam) {
    std::unique_ptr<Loaded> l = load(scenes()[1]);
    Scene3D& s = l->scene;
    const uint32_t wrap = TrackMode::Wrap;
    auto step = [&](int f) {
        return length(
            sub(evalVector(l->eye.get(), f + 1, wrap), evalVector(l->eye.get(), f, wrap)));
    };
    float smallest = 1e9f, largest = 0;
    for (int f = 0; f < 1250; ++f) {
        smallest = std::min(smallest, step(f));
        largest = std::max(largest, step(f));
    }
    EXPECT_LT(largest / smallest, 1.25f);
    const float usual = step(300);
    EXPECT_NEAR(step(624), usual, 0.1f * usual);
    EXPECT_NEAR(step(625), usual, 0.1f * usual);
    for (const char* name : {"Anell1", "Anell2", "Anell3", "Ventilador", "Porta1"}) {
        std::unique_ptr<Track> turn(s.readTrack(name, TrackType::Rotation));
        float jump = 0;
        for (int f = 0; f < 1250; ++f) {
            const Matrix34 a = evalRotation(turn.get(), f, wrap),
                           b = evalRotation(turn.get(), f + 1, wrap);
            for (int r = 0; r < 3; ++r)
                for (int q = 0; q < 3; ++q)
                    jump = std::max(jump, std::fabs(a.m[r][q] - b.m[r][q]));
        }
        EXPECT_LT(jump, 0.2f) << name;
    }
}

// The show samples textures modulo 256: across the wrap a texture changes no more than between
// two neighbouring columns or rows inside it. The flares are blended over the picture, so
// their border is black (black leaves the picture as it is).
TEST(SceneModels, TexturesTileWithoutASeamAndFlaresFadeToBlack) {
    auto brightness = [](const Picture& p, int x, int y) {
        const uint8_t* c = &p.palette[size_t(p.at(x & 255, y & 255)) * 3];
        return float(c[0] + c[1] + c[2]);
    };
    for (const SceneCase& c : scenes())
        for (const auto& [name, picture] : c.textures()) {
            SCOPED_TRACE(name);
            if (name.rfind("flare", 0) == 0) {
                for (int i = 0; i < 256; ++i) {
                    EXPECT_EQ(brightness(picture, i, 0), 0.0f);
                    EXPECT_EQ(brightness(picture, 0, i), 0.0f);
                }
                continue;
            }
            if (name == "c_rosa.gif") continue; // mapped once across a disc, never tiled
            // Four-pixel means on both sides of a border (the dither's period): the texture's
            // own changes, not the dither's. The inside borders at 64, 128 and 192 have the
            // wrap's place in every pattern of 16, 32 or 64 pixels (mortar, tiles, plates).
            for (bool columns : {true, false}) {
                auto at = [&](int line, int a) {
                    return columns ? brightness(picture, a, line) : brightness(picture, line, a);
                };
                auto change = [&](int border) {
                    float sum = 0;
                    for (int line = 0; line < 256; ++line) {
                        float before = 0, after = 0;
                        for (int d = 0; d < 4; ++d) {
                            before += at(line, border - 1 - d);
                            after += at(line, border + d);
                        }
                        sum += std::fabs(after - before) / 4;
                    }
                    return sum;
                };
                const float inside = std::max({change(64), change(128), change(192)});
                EXPECT_LT(change(256), 1.5f * inside + 256) << (columns ? "columns" : "rows");
            }
        }
}
