/*
 * Loads, binds and pools the colours of a 3DS model's per-group texture pictures for the 3D
 * scenes, and sets up their projection and depth target. Every function that walks the groups
 * first checks the count against the 32 bitmaps slots through checkedGroupCount, so a model with
 * more groups stops with error 34 before any slot is touched. loadModelTextures fills the slots
 * that bindModelTextures later reads, so on the same model it has to run first. reduceModelPalette
 * loads each picture on its own and frees it again. KeptTextures copies the target's whole slot
 * table so that a later start can restore it without the model.
 */
#include "effects/common/model_textures.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "render/render_list.h"
#include "render/render_target.h"
#include "scene3d/scene3d.h"

#include <algorithm>

namespace {
int32_t checkedGroupCount(const Scene3D& model) {
    if (model.textureGroupCount > kModelTextureGroups)
        fatalError(34, "More than 32 texture groups.");
    return model.textureGroupCount;
}

BitMap* loadGroupPicture(const Scene3D& model, int32_t g) {
    const char* name = model.textureGroupName(g);
    // A group whose name is empty has no map file. It gets a null picture, which every caller
    // skips.
    if (!name[0]) return nullptr;
    return loadGif(dataSource.pathFor(name), dataSource.offsetOf(name));
}
} // namespace

void loadModelTextures(const Scene3D& model, BitMap* bitmaps[kModelTextureGroups],
                       const uint8_t* palette) {
    const int32_t count = checkedGroupCount(model);
    for (int32_t g = 0; g < count; ++g) {
        // The slot's earlier picture is freed before the new one replaces it, so loading again
        // does not keep two.
        freeBitMap(bitmaps[g]);
        bitmaps[g] = loadGroupPicture(model, g);
        // 256 keeps no index: every pixel is remapped.
        if (BitMap* b = bitmaps[g]) remapPixels(256, b->palette, palette, b->pixels, b->size);
    }
}

void bindModelTextures(RenderTarget& target, const Scene3D& model,
                       BitMap* const bitmaps[kModelTextureGroups]) {
    const int32_t count = checkedGroupCount(model);
    for (int32_t g = 0; g < count; ++g) {
        const BitMap* b = bitmaps[g];
        if (!b) continue;
        // Every material in the group is bound to the same picture's pixels and size.
        for (int32_t n = 0; n < model.textureGroupSize(g); ++n)
            target.setTexture(model.textureGroupMaterial(g, n), b->pixels, b->width, b->height,
                              264);
    }
}

void reduceModelPalette(const Scene3D& model, int32_t listSize, uint8_t* out) {
    const int32_t count = checkedGroupCount(model);
    // Each picture adds at most 256 colours: the lists always hold them all.
    const int32_t capacity = std::max(listSize, 256 * count);
    // The lists hold three bytes per colour and one int32 weight each, both sized to capacity,
    // which collectColours is given as its bound.
    auto* colours = static_cast<uint8_t*>(allocBlock(3, size_t(capacity)));
    auto* weights = static_cast<int32_t*>(allocBlock(4, size_t(capacity)));
    int32_t colourCount = 0;
    for (int32_t g = 0; g < count; ++g) {
        BitMap* b = loadGroupPicture(model, g);
        if (b)
            collectColours(b->palette, b->pixels, b->size, colours, weights, colourCount, capacity);
        // Each picture is freed right after its colours are collected, so only one is loaded at a
        // time.
        freeBitMap(b);
    }
    reducePalette(colours, weights, out, colourCount);
    freeBlock(weights);
    freeBlock(colours);
}

void initModelView(RenderTarget& target, const ModelView& view, uint8_t* frame) {
    renderList.setYScale(1.312f);
    renderList.setFrustum(view.focal, view.nearPlane, view.farPlane);
    // The target draws about (160, 100) in a 320x200 frame, with the same near and far planes as
    // the list's frustum.
    target.initTarget(view.scaleX, view.scaleY, 160, 100, 320, 200, view.nearPlane, view.farPlane,
                      frame);
    // A depth buffer the scene allocated at load is kept as it is: its frames clear it first.
    if (!target.depth) target.allocDepth(320 * 200);
}

void KeptTextures::keep(const RenderTarget& target) {
    // All kTextureSlots slots are copied, whatever the model bound.
    std::copy(std::begin(target.textures), std::end(target.textures), slots);
    kept = true;
}

void KeptTextures::bindAgain(RenderTarget& target) const {
    // Until keep has run this does nothing, and the target's slots stay as they are.
    if (kept) std::copy(std::begin(slots), std::end(slots), target.textures);
}
