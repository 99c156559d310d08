#pragma once
// The Esfera scene (scene 9): a flight through a textured, fogged tunnel. Phases by the show
// clock t: below 600 the tunnel alternates with Tunnel3D's frozen last image (odd integer
// clock: the image, even: the tunnel without fog); from 600 a white flash brings in the 3D
// structure of "esfera.3ds", seen through its camera and laid over the fogged tunnel as light
// (the fog's inverse darkens it, so it shows where the tunnel is deep in fog); the fog swells
// and ebbs from 650; the scene ends at 900 (or on the music's event 153). Its final picture,
// buffers[1], and its palette are handed to Lletres.
//
//   esferaMeshName(k, out)                     "Cel01", "Cel02", then "Col0%d" of 1..18
//   buildEsferaMeshes(model, meshes, ramp, palette)   the 20 meshes with their face colours
//   lightOverlay(frame3d, levels, shade, overlay, tunnel)  the two-table pass
#include "core/scene.h"
#include "effects/common/grid_mapper.h"
#include "render/render_target.h"
#include "scene3d/mesh.h"
#include "scene3d/scene3d.h"

#include <cstddef>
#include <cstdint>

struct Track;

constexpr int kEsferaMeshes = 20; // two shells, eighteen columns
constexpr int kEsferaShells = 2;

// The name of mesh k (0..19) into out: "Cel01", "Cel02", then the format "Col0%d" of k - 1,
// so the ninth column is "Col09" and the tenth "Col010".
void esferaMeshName(int k, char* out, size_t size);

// Reads the 20 meshes by name (scene space, one 4-byte colour record per face). The faces of
// "Cel01" and then "Cel02" take ramp[r & 255], r one fresh draw of the show's generator per
// face; each "Col" mesh gets its bounding box and the palette's colour nearest to black on
// every face. A missing mesh is fatal error 34 with its name.
void buildEsferaMeshes(Scene3D& model, MeshObject* meshes, const uint8_t* ramp,
                       const uint8_t* palette);

// tunnel[k] := overlay[256 x shade[256 x (255 - levels[k]) + frame3d[k]] + tunnel[k]]: the 3D
// pixel darkened by the inverse of the fog level, laid over the tunnel with its own brightness
// as weight, for the 64000 pixels.
void lightOverlay(const uint8_t* frame3d, const uint8_t* levels, const uint8_t* shade,
                  const uint8_t* overlay, uint8_t* tunnel);

class Esfera : public Scene {
  public:
    void load() override;
    void precalc() override;
    void release() override;
    void start() override;
    void drawFrame() override;

    // The eye from the angles stored last frame, then the new angles of clock t.
    void animateEye(float t);
    // The meshes seen through `frame` into buffers[0] (not cleared).
    void renderMeshes(const Matrix34& frame);
    // Map, fog and light into buffers[1], then to the screen; the grid is cast.
    void composeFogAndLight();
    void flash();

    static constexpr int kOverlayTable = 5, kShadeTable = 6;
    static constexpr int kTunnelImage = 1, kShadeLevels = 2;

    uint8_t* sourceFrame = nullptr; // Tunnel3D's frame, handed over before the scene runs
    uint8_t* ramp = nullptr;        // owned, 256 palette indices
    Scene3D model;
    Track* cameraPosition = nullptr;
    Track* cameraTarget = nullptr;
    Track* cameraRoll = nullptr;
    MeshObject meshes[kEsferaMeshes];
    RenderTarget target;
    MapGrid grid;
    Matrix34 ma = identityMatrix();
    Matrix34 mb = identityMatrix();
    Vector3 eye{0, 0, 0};
    float a1 = 0, a2 = 0, a3 = 0;
    float u0 = 0;
    float fog = 0; // s: the shade factor of the cast is -s
    float phi = 0;
    float flashTrigger = 0, lastTrigger = 0, flashCounter = -1;
};
