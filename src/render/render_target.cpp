/*
 * Draws a render list into an 8-bit colour buffer. initTarget records the projection constants,
 * the buffer and the point clip rectangle, while allocDepth and the texture setters complete the
 * target's state. bindTarget copies colour, size and depth into the shared rasterState that the
 * drawers read. renderFaces then walks the list, storing each record in current and dispatching it
 * by render mode and record kind. The depth buffer is owned through depthStorage; the colour
 * buffer stays the caller's.
 */
#include "render/render_target.h"

#include "render/face_drawers.h"

#include <algorithm>

// Stored globally, so every later draw reads it whichever target is bound.
void bindBlendTable(const uint8_t* table) {
    rasterState.blendTable = table;
}

void RenderTarget::initTarget(float scaleXValue, float scaleYValue, float centreXValue,
                              float centreYValue, int32_t widthValue, int32_t heightValue,
                              float nearClipValue, float farClipValue, uint8_t* colourBuffer) {
    // Emptying every slot makes addTexture start again from slot 0.
    for (TextureSlot& slot : textures)
        slot = TextureSlot{};
    scaleX = scaleXValue, scaleY = scaleYValue;
    centreX = centreXValue - 0.5f, centreY = centreYValue - 0.5f; // pixel centres
    width = widthValue, height = heightValue, pixelCount = widthValue * heightValue;
    nearClip = nearClipValue, farClip = farClipValue;
    colour = colourBuffer;
    // The conversion truncates toward zero. With a centre of 100.5 and width 320, centreX is 100,
    // so clipLeft is (200 − 320) × 0.5 = −60 and clipRight is 260.
    clipLeft = int32_t((centreX * 2.0f - float(width)) * 0.5f); // toward zero
    clipTop = int32_t((centreY * 2.0f - float(height)) * 0.5f);
    clipRight = clipLeft + width;
    clipBottom = clipTop + height;
}

void RenderTarget::allocDepth(int32_t count) {
    // A smaller count is raised to pixelCount, so bindTarget always accepts the buffer.
    depthStorage.assign(size_t(std::max(count, pixelCount)), 0.0f);
    depth = depthStorage.data();
}

float RenderTarget::clearDepth(float value) {
    // Fills the whole storage, including any entries beyond pixelCount.
    if (depth) std::fill(depthStorage.begin(), depthStorage.end(), value);
    return value;
}

void RenderTarget::releaseTarget() {
    // rasterState is cleared only where it still points at this target's buffers, so another bound
    // target is left untouched.
    if (rasterState.colour == colour && colour) rasterState.colour = nullptr;
    if (rasterState.depth == depth && depth) rasterState.depth = nullptr;
    // The destructor calls this, so the depth storage goes with the target; the colour buffer is
    // only forgotten.
    depthStorage = {};
    depth = nullptr;
    colour = nullptr;
}

int32_t RenderTarget::setTexture(int32_t slot, const uint8_t* pixels, uint32_t w, uint32_t h,
                                 uint32_t format) {
    // An out-of-range slot stores nothing and is returned as given.
    if (slot < 0 || slot >= kTextureSlots) return slot;
    // For 256 × 256 texels in format 264, size is 65536 + 33 = 65569.
    textures[slot] = {format, w, h, w * h + format / 8, pixels};
    return slot;
}

int32_t RenderTarget::addTexture(const uint8_t* pixels, uint32_t w, uint32_t h, uint32_t format) {
    for (int32_t slot = 0; slot < kTextureSlots; ++slot)
        if (!textures[slot].pixels) return setTexture(slot, pixels, w, h, format);
    return -1;
}

const uint8_t* RenderTarget::texturePixels(uint32_t slot, uint32_t bytes) const {
    if (slot >= uint32_t(kTextureSlots)) return nullptr;
    const TextureSlot& s = textures[slot];
    // The product is taken in 64 bits so that large dimensions cannot wrap past the check.
    if (!s.pixels || uint64_t(s.width) * s.height < bytes) return nullptr;
    return s.pixels;
}

void RenderTarget::bindTarget() {
    rasterState.colour = colour;
    rasterState.width = width;
    rasterState.height = height;
    // Depth is bound only when it covers every pixel; otherwise it is null.
    rasterState.depth = depthStorage.size() >= size_t(pixelCount) ? depth : nullptr;
    // Entry k holds 65535 / k, so recip[4] is 16383.75. Entry 0 is set to 65535 instead of
    // dividing by zero.
    rasterState.recip[0] = 65535.0f;
    for (int k = 1; k < 32; ++k)
        rasterState.recip[k] = 65535.0f / float(k);
}

void RenderTarget::renderFaces(const RenderList& list) {
    const int32_t count = list.faceCount();
    for (int32_t i = 0; i < count; ++i) {
        // The drawers read the record through current, so it must be set before each call.
        current = list.faces[i];
        const uint32_t kind = current->kind;
        // Kind is tested separately for each mode, so a point under a triangle mode, or the
        // reverse, draws nothing.
        const bool triangle = kind == TriangleKind, clipped = kind == ClippedTriangleKind;
        const bool point = kind == PointKind || kind == VisiblePointKind;
        switch ((current->attributes >> 16) & 0xFF) {
        case ModeFlat:
        case ModeFlatAlt:
            if (triangle) drawFlatFace(*this, fillFlat);
            if (clipped) drawFlatFaceClipped(*this, fillFlat);
            break;
        case ModeFlatBlend:
        case ModeFlatBlendIndirect:
            if (triangle) drawFlatFace(*this, fillBlend);
            if (clipped) drawFlatFaceClipped(*this, fillBlend);
            break;
        case ModeAffine:
        case ModeAffineDepth:
        case ModeAffineDepthBlend:
        case ModePerspective:
        case ModePerspectiveDepth:
        case ModePerspectiveDepthBlend:
        case ModePerspectiveFine: {
            const uint32_t mode = (current->attributes >> 16) & 0xFF;
            // ModePerspectiveFine is the only mode left, so it takes the final choice.
            const Rasterizer map = mode == ModeAffine                  ? mapAffine
                                   : mode == ModeAffineDepth           ? mapAffineDepth
                                   : mode == ModeAffineDepthBlend      ? mapAffineDepthBlend
                                   : mode == ModePerspective           ? mapPerspective16
                                   : mode == ModePerspectiveDepth      ? mapPerspective16Depth
                                   : mode == ModePerspectiveDepthBlend ? mapPerspective16DepthBlend
                                                                       : mapPerspective8;
            // Only the affine modes 0x31, 0x41 and 0x61 have a low nibble of 1; every other
            // textured mode is treated as perspective.
            const bool perspective = (mode & 0x0F) != 1;
            if (triangle) drawTexturedFace(*this, map, perspective);
            if (clipped) drawTexturedFaceClipped(*this, map, perspective);
            break;
        }
        case ModeSprite:
            if (point) drawSprite(*this);
            break;
        case ModeDot:
            if (point) drawDot(*this);
            break;
        default: // not a mode of the table: skipped
            break;
        }
    }
}
