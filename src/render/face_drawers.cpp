/*
 * Draws the target's current record. The triangle drawers copy its vertices, clip them when the
 * record is a clipped one, project each vertex through projectVertex into t.projected and hand a
 * fan to the given rasterizer. The point drawers draw a distance-scaled sprite or a 2x2 dot.
 * Colour and texture reach the rasterizer through the shared rasterState, so each drawer sets them
 * before calling it. A missing attribute, texture or buffer makes a drawer draw nothing.
 */
#include "render/face_drawers.h"

#include <algorithm>
#include <cmath>

namespace {

// The colour of a flat face: the attribute itself (0x50) or the low byte of the word it points
// to. False when the pointer is missing.
bool flatColour(const FaceRecord& r, uint8_t& colour) {
    // For ModeFlatBlend the faceAttribute value itself is the colour; every other mode reads it as
    // a pointer.
    if (((r.attributes >> 16) & 0xFF) == ModeFlatBlend) {
        colour = uint8_t(r.faceAttribute);
        return true;
    }
    const auto* word = reinterpret_cast<const uint32_t*>(r.faceAttribute);
    if (!word) return false;
    colour = uint8_t(*word);
    return true;
}

// The face's mapping and texture; null when either is missing or the texture is too small.
const FaceMapping* faceTexture(const RenderTarget& t) {
    const auto* mapping = reinterpret_cast<const FaceMapping*>(t.current->faceAttribute);
    if (!mapping) return nullptr;
    // texturePixels is asked for 65536 bytes, a whole 256x256 image, and a null reply skips the
    // face.
    const uint8_t* texture = t.texturePixels(mapping->material, 65536);
    if (!texture) return nullptr;
    // Set as a side effect, so the rasterizer called next reads this face's texture.
    rasterState.currentTexture = texture;
    return mapping;
}

void drawFan(const ScreenVertex* p, int count, Rasterizer fill) {
    for (int i = 1; i + 1 < count; ++i)
        fill(p[0], p[i], p[i + 1]);
}

// Float to int32 toward zero; false when out of range or not a number.
bool truncate(float value, int64_t& out) {
    // The negated range test also rejects NaN, because every comparison with NaN is false.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return false;
    out = int32_t(value);
    return true;
}

struct Rect {
    int64_t left, top, right, bottom;
};

// The point modes' clip rectangle, cut to the bound buffer.
Rect pointClip(const RenderTarget& t) {
    return {std::max<int64_t>(t.clipLeft, 0), std::max<int64_t>(t.clipTop, 0),
            std::min<int64_t>(t.clipRight, rasterState.width),
            std::min<int64_t>(t.clipBottom, rasterState.height)};
}

} // namespace

ScreenVertex projectVertex(const RenderTarget& t, float x, float y, float z) {
    // r is kept in the z slot; the textured drawers multiply u and v by it for perspective
    // mapping.
    const float r = 1.0f / z;
    return {t.centreX + t.scaleX * (x * r), t.centreY - t.scaleY * (y * r), r, 0.0f, 0.0f};
}

void drawFlatFace(RenderTarget& t, Rasterizer fill) {
    const auto& r = static_cast<const TriangleRecord&>(*t.current);
    if (!flatColour(r, rasterState.currentColour)) return;
    for (int k = 0; k < 3; ++k)
        t.projected[k] = projectVertex(t, r.v[k].x, r.v[k].y, r.v[k].z);
    fill(t.projected[0], t.projected[1], t.projected[2]);
}

void drawFlatFaceClipped(RenderTarget& t, Rasterizer fill) {
    const auto& r = static_cast<const ClippedTriangleRecord&>(*t.current);
    for (int k = 0; k < 3; ++k)
        t.clipInput[k] = {r.v[k].x, r.v[k].y, r.v[k].z, r.v[k].w};
    // The clipped vertices may end up in clipWork or back in clipInput, so the result's pointer is
    // used rather than either buffer.
    const ClipResult<ClipVertex> polygon =
        clipPolygon(3, t.clipInput, t.clipWork, r.clipCode, t.nearClip, t.farClip);
    if (polygon.count < 3) return;
    if (!flatColour(r, rasterState.currentColour)) return;
    for (int k = 0; k < polygon.count; ++k) {
        const ClipVertex& p = polygon.vertices[k];
        t.projected[k] = projectVertex(t, p.x, p.y, p.z);
    }
    drawFan(t.projected, polygon.count, fill);
}

void drawTexturedFace(RenderTarget& t, Rasterizer map, bool perspective) {
    const auto& r = static_cast<const TriangleRecord&>(*t.current);
    const FaceMapping* mapping = faceTexture(t);
    if (!mapping) return;
    for (int k = 0; k < 3; ++k) {
        ScreenVertex& p = t.projected[k];
        p = projectVertex(t, r.v[k].x, r.v[k].y, r.v[k].z);
        // Perspective mode stores u·(1/z) and v·(1/z) so they vary linearly on screen; affine mode
        // keeps the texel coordinates as they are.
        p.u = perspective ? mapping->u[k] * p.z : mapping->u[k];
        p.v = perspective ? mapping->v[k] * p.z : mapping->v[k];
    }
    map(t.projected[0], t.projected[1], t.projected[2]);
}

void drawTexturedFaceClipped(RenderTarget& t, Rasterizer map, bool perspective) {
    const auto& r = static_cast<const ClippedTriangleRecord&>(*t.current);
    // The mapping is read directly here because its u and v feed the clipper; faceTexture, which
    // also binds the texture, runs only once clipping has left a polygon.
    const auto* mapping = reinterpret_cast<const FaceMapping*>(r.faceAttribute);
    if (!mapping) return;
    for (int k = 0; k < 3; ++k)
        t.texturedInput[k] = {r.v[k].x, r.v[k].y, r.v[k].z, r.v[k].w, mapping->u[k], mapping->v[k]};
    const ClipResult<TexturedClipVertex> polygon =
        clipTexturedPolygon(3, t.texturedInput, t.texturedWork, r.clipCode, t.nearClip, t.farClip);
    if (polygon.count < 3 || !faceTexture(t)) return;
    for (int k = 0; k < polygon.count; ++k) {
        const TexturedClipVertex& c = polygon.vertices[k];
        ScreenVertex& p = t.projected[k];
        p = projectVertex(t, c.x, c.y, c.z);
        p.u = perspective ? c.u * p.z : c.u;
        p.v = perspective ? c.v * p.z : c.v;
    }
    drawFan(t.projected, polygon.count, map);
}

void drawSprite(RenderTarget& t) {
    const auto& r = static_cast<const PointRecord&>(*t.current);
    const auto* desc = reinterpret_cast<const SpriteDesc*>(r.faceAttribute);
    const uint8_t* table = rasterState.blendTable;
    uint8_t* colour = rasterState.colour;
    if (!(r.z > 0.0f) || !desc || !table || !colour) return;
    if (desc->kind != 0 && desc->kind != 2) return;
    const int64_t side = desc->kind == 0 ? 256 : 64; // image side in texels
    const uint8_t* image = t.texturePixels(uint32_t(desc->slot), uint32_t(side * side));
    if (!image) return;
    const float rz = 1.0f / r.z;
    const float sx = t.centreX + t.scaleX * r.x * rz;
    const float sy = t.centreY - t.scaleY * r.y * rz;

    // placeSprite: n pixels on screen, the texture advancing span / n per pixel (16.16).
    int64_t n = 0;
    // The on-screen size shrinks with depth as size·64/(z+64): size 32 at z = 64 gives n = 16
    // pixels.
    if (!truncate(desc->size * 64.0f / (r.z + 64.0f), n) || n <= 0) return;
    const int64_t h = n / 2; // trunc(n × 0.5)
    const int64_t x0 = ceilToInt(sx - float(h)), y0 = ceilToInt(sy - float(h));
    // The top-left corner is the projected centre less half the size, rounded up; INT32_MIN from
    // ceilToInt marks a value out of range.
    if (x0 == INT32_MIN || y0 == INT32_MIN) return;
    // step is the texture advance per screen pixel in 16.16: side 64 over n = 16 gives 4 << 16,
    // four texels per pixel.
    const int64_t step = (side << 16) / n;
    const Rect clip = pointClip(t);
    // The last column and row of the clip rectangle are never drawn by a sprite.
    const int64_t y1 = std::min(y0 + n, clip.bottom - 1), x1 = std::min(x0 + n, clip.right - 1);
    const int64_t top = std::max(y0, clip.top), left = std::max(x0, clip.left);
    if (top >= y1 || left >= x1) return;
    // The starting u and v skip the columns and rows cut off at the left and top, so a clipped
    // sprite still shows the same texels.
    const int64_t uStart = (left - x0) * step;
    int64_t v = (top - y0) * step;
    const int32_t width = rasterState.width;
    for (int64_t y = top; y < y1; ++y, v += step) {
        const uint8_t* texRow = image + ((v >> 16) & 255) * side;
        uint8_t* dst = colour + y * width;
        int64_t u = uStart;
        for (int64_t x = left; x < x1; ++x, u += step)
            dst[x] = table[texRow[u >> 16] * 256 + dst[x]]; // the texel selects the row
    }
}

void drawDot(RenderTarget& t) {
    const auto& r = static_cast<const PointRecord&>(*t.current);
    float* depth = rasterState.depth;
    uint8_t* colour = rasterState.colour;
    if (!depth || !colour) return;
    const float rz = 1.0f / r.z;
    int64_t col = 0, row = 0;
    if (!truncate(t.centreX + t.scaleX * r.x * rz, col) ||
        !truncate(t.centreY - t.scaleY * r.y * rz, row))
        return;
    const Rect clip = pointClip(t);
    // The dot is dropped unless col±2 and row±2 lie within the clip rectangle, which keeps the 2x2
    // block written right of and below (col, row) inside the buffer.
    if (col - 2 < clip.left || col + 2 > clip.right || row - 2 < clip.top || row + 2 > clip.bottom)
        return;
    // Depth is stored as 65536/z, so a nearer point has a larger value and wins the greater-than
    // test.
    const float z = 65536.0f * rz;
    const int64_t width = rasterState.width, i = row * width + col;
    if (!(depth[i] < z)) return; // only entry i is tested; equal does not draw
    for (int64_t k : {i, i + 1, i + width, i + width + 1}) {
        depth[k] = z;
        colour[k] = uint8_t(r.faceAttribute);
    }
}
