#pragma once
// The texture pictures of a loaded 3DS model, as the 3D scenes use them: one picture per
// texture group (the materials that name one map file), in the scene's bitmaps slots.
//
//   loadModelTextures(model, bitmaps, palette)   every group's picture, remapped to the palette
//   bindModelTextures(target, model, bitmaps)    each material's texture slot is its index
//   reduceModelPalette(model, listSize, out)     one palette for all the pictures (precalc)
//   initModelView(target, view, frame)           list projection and a 320x200 depth target
//   KeptTextures                                 the slots a first start bound, for the next
//
// A model with more texture groups than the scene has bitmaps slots is fatal error 34; a group
// without a map file (the untextured materials) has no picture.
#include "assets/bitmap.h"
#include "render/render_target.h"

#include <cstdint>

class Scene3D;

constexpr int kModelTextureGroups = 32; // the SceneHost's bitmaps slots

void loadModelTextures(const Scene3D& model, BitMap* bitmaps[kModelTextureGroups],
                       const uint8_t* palette);
void bindModelTextures(RenderTarget& target, const Scene3D& model,
                       BitMap* const bitmaps[kModelTextureGroups]);
// Collects the colours of every group's picture into lists of at least listSize colours and
// reduces them to 256 into out (768 bytes).
void reduceModelPalette(const Scene3D& model, int32_t listSize, uint8_t* out);

// A 3D scene's projection: focal length, clip distances and screen scales.
struct ModelView {
    float focal, nearPlane, farPlane, scaleX, scaleY;
};
// The render list's y scale (1.312) and frustum, and the target drawing into the 320x200 frame
// about its centre with a depth buffer (allocated unless the target has one). Binding stays with
// the scene.
void initModelView(RenderTarget& target, const ModelView& view, uint8_t* frame);

// A 3D scene binds its textures from the model when it starts and then unloads the model, whose
// chunks it no longer needs. A later start (a jump back, the run before a hand-over) has no model
// to bind from: the first start keeps the slots it bound, and the later ones bind those again.
struct KeptTextures {
    bool kept = false;
    TextureSlot slots[kTextureSlots];

    void keep(const RenderTarget& target);
    void bindAgain(RenderTarget& target) const;
};
