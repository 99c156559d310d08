#pragma once
// The TunnelMo scene (scene 5): a camera flight through a tunnel built of parts, some turning or
// sliding on their own tracks, all looping with the file's end frame. Until clock 750 the meshes
// are a painter's picture (far faces first, no depth buffer); from 750 on they are drawn with
// depth and the water "Aigua" along the floor is laid over them through the 50% mix table.
// Ends at 1250; the music sends it no events.
//
//   collectTunnelMeshes(model, ...)   every mesh, "Aigua" (any case) apart as the static water
//   meshViewMatrix(camera, mesh, f)   the camera alone for a static mesh, camera · object else
//   TunnelMo::addFaces(t)             the render list of the frame at clock t
#include "core/scene.h"
#include "effects/common/model_textures.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"

#include <cstdint>

struct Track;

constexpr int kTunnelMeshes = 100;

// Prepares every mesh of the model into meshes (at most capacity), in directory order, except
// the one named "Aigua" (ignoring case), which fills water in scene space without tracks.
// Returns the number of meshes.
int32_t collectTunnelMeshes(Scene3D& model, MeshObject* meshes, int32_t capacity,
                            MeshObject& water);

Matrix34 meshViewMatrix(const Matrix34& camera, const MeshObject& mesh, int32_t frame);

class TunnelMo : public Scene {
  public:
    void load() override;
    void precalc() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // Fills the render list for clock t from `camera`: the painter's phase before 750 (sorted
    // far first), the depth phase with the water added last (unsorted) from 750 on.
    void addFaces(float t);

    static constexpr int kMixTable = 5; // buffers[5]: the 50% mix table

    RenderTarget target;
    float nearPlane = 1.0f, farPlane = 2000.0f, focal = 450.0f;
    float scaleX = 281.25f, scaleY = 175.78125f;
    int32_t meshCount = 0;
    Matrix34 camera = {};
    Matrix34 objectMatrix = {};
    Matrix34 viewMatrix = {};
    Scene3D model;
    KeptTextures keptTextures; // what the first start bound from the model
    Track* cameraPosition = nullptr;
    Track* cameraTarget = nullptr;
    Track* cameraRoll = nullptr;
    MeshObject meshes[kTunnelMeshes];
    MeshObject water;
};
