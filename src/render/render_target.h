#pragma once
// The render target: the back half of the 3D pipeline. It holds a scene's 8-bit colour buffer,
// its depth buffer (65536/z per pixel, larger is nearer), the projection constants, the clip
// distances of the polygon clipper, the clip rectangle of the point modes and 50 texture slots.
// renderFaces draws a render list in order, each record by the face drawer of its mode and kind.
//
// A scene's start: initTarget, allocDepth (depth modes), setTexture or addTexture per texture,
// bindBlendTable (blending modes), bindTarget. Each frame: clearDepth, renderFaces. release:
// releaseTarget. Every drawing routine writes into the most recently bound target and reads the
// most recently bound blend table.
//
// Bounds: a face whose texture slot is out of range, empty or smaller than 256 x 256 texels is
// not drawn (nor a sprite whose image is smaller than its kind addresses); the point modes'
// clip rectangle is also cut to the buffer; without a depth buffer covering the target the
// depth-tested modes draw nothing.
#include "render/clip.h"
#include "render/raster.h"
#include "render/render_list.h"

#include <cstdint>
#include <vector>

struct TextureSlot {
    uint32_t format = 0; // the scenes store 264 (0x108)
    uint32_t width = 0, height = 0;
    uint32_t size = 0;               // width × height + format / 8
    const uint8_t* pixels = nullptr; // empty slot while null
};

constexpr int kTextureSlots = 50;

struct RenderTarget {
    uint8_t* colour = nullptr; // width × height bytes, rows one after another
    float* depth = nullptr;    // owned; null until allocDepth
    float scaleY = 0.0f, scaleX = 0.0f;
    float centreY = 0.0f, centreX = 0.0f; // the given centre minus 0.5
    float nearClip = 0.0f, farClip = 0.0f;
    const FaceRecord* current = nullptr; // the record being drawn
    int32_t width = 0, height = 0, pixelCount = 0;
    TextureSlot textures[kTextureSlots];
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0; // right, bottom exclusive

    // Working buffers of the face drawers and the clipper.
    ClipVertex clipInput[kClipCapacity], clipWork[kClipCapacity];
    TexturedClipVertex texturedInput[kClipCapacity], texturedWork[kClipCapacity];
    ScreenVertex projected[kClipCapacity];

    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    ~RenderTarget() { releaseTarget(); }

    void initTarget(float scaleXValue, float scaleYValue, float centreXValue, float centreYValue,
                    int32_t widthValue, int32_t heightValue, float nearClipValue,
                    float farClipValue, uint8_t* colourBuffer);
    void allocDepth(int32_t count); // at least pixelCount floats
    float clearDepth(float value);  // every entry; nothing without a depth buffer
    void releaseTarget();
    int32_t setTexture(int32_t slot, const uint8_t* pixels, uint32_t w, uint32_t h,
                       uint32_t format);
    // The lowest empty slot, or -1 when all 50 are taken (nothing is stored then).
    int32_t addTexture(const uint8_t* pixels, uint32_t w, uint32_t h, uint32_t format);
    void bindTarget();
    void renderFaces(const RenderList& list);

    // The pixels of a slot if it holds at least `bytes` of them, else null.
    const uint8_t* texturePixels(uint32_t slot, uint32_t bytes) const;

  private:
    std::vector<float> depthStorage;
};

void bindBlendTable(const uint8_t* table); // 256 x 256, [row][column] at row × 256 + column
