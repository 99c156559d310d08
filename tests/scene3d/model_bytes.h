/*
 * Builds 3DS byte streams bottom-up as little-endian byte vectors. The scalar encoders produce raw
 * fields, join concatenates them, and chunk wraps a joined payload in a six-byte header whose
 * length counts the header itself. Each record builder writes a count followed by fixed-size
 * records and passes the result to chunk, so nesting calls nests chunks. meshFile places one
 * object block named "Tri" inside the Main and ObjectMesh chunks, with any material bytes before
 * it and any keyframer bytes after the ObjectMesh chunk.
 */
#pragma once
// Hand-made 3DS bytes for the reader tests: chunks are built from their payload parts, so a
// test states the tree it walks.
#include "scene3d/chunk_ids.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes3ds = std::vector<uint8_t>;

// Only the low 16 bits of v are written, low byte first, so 0x12345 is written as the bytes 0x45,
// 0x23.
inline Bytes3ds u16le(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}
inline Bytes3ds u32le(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Each float's bit pattern is copied through memcpy rather than converted, so the value is written
// as its exact bits, four bytes per float in list order.
inline Bytes3ds f32le(std::initializer_list<float> values) {
    Bytes3ds out;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Bytes3ds b = u32le(bits);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}
inline Bytes3ds text(const std::string& s) { // with its terminator
    Bytes3ds out(s.begin(), s.end());
    out.push_back(0);
    return out;
}
// Concatenates the parts in order; empty parts add nothing, so an empty list gives an empty
// vector.
inline Bytes3ds join(std::initializer_list<Bytes3ds> parts) {
    Bytes3ds out;
    for (const Bytes3ds& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A chunk: header (id, length including the header) and the parts as its payload.
inline Bytes3ds chunk(uint16_t id, std::initializer_list<Bytes3ds> parts = {}) {
    Bytes3ds payload = join(parts);
    // The length is the payload size plus 6 (2 id bytes and 4 length bytes): an empty chunk is 6
    // bytes long, and one carrying a 12-byte float triple is 18.
    Bytes3ds out = join({u16le(id), u32le(uint32_t(payload.size() + 6))});
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

struct FaceBytes {
    uint16_t a, b, c, flags;
};

inline Bytes3ds vertexList(std::initializer_list<std::initializer_list<float>> points) {
    // Nothing checks that a point has three floats; each point's floats are written exactly as
    // given after the 16-bit count.
    Bytes3ds out = u16le(uint32_t(points.size()));
    for (auto p : points) {
        Bytes3ds b = f32le(p);
        out.insert(out.end(), b.begin(), b.end());
    }
    return chunk(chunk3ds::VertexList, {out});
}
// The face records followed by sub-chunks (face materials).
inline Bytes3ds faceList(std::initializer_list<FaceBytes> faces,
                         std::initializer_list<Bytes3ds> children = {}) {
    // Each face is four 16-bit values, three corner indices and then the flags, so each face takes
    // eight bytes; any sub-chunks follow the last face inside the same FaceList payload.
    Bytes3ds out = u16le(uint32_t(faces.size()));
    for (const FaceBytes& f : faces)
        out = join({out, u16le(f.a), u16le(f.b), u16le(f.c), u16le(f.flags)});
    for (const Bytes3ds& c : children)
        out = join({out, c});
    return chunk(chunk3ds::FaceList, {out});
}
inline Bytes3ds faceMaterial(const std::string& material, std::initializer_list<uint16_t> faces) {
    // The terminated material name comes first, then a 16-bit count and the listed face indices.
    Bytes3ds out = join({text(material), u16le(uint32_t(faces.size()))});
    for (uint16_t f : faces)
        out = join({out, u16le(f)});
    return chunk(chunk3ds::FaceMaterial, {out});
}
inline Bytes3ds mappingList(std::initializer_list<std::initializer_list<float>> pairs) {
    Bytes3ds out = u16le(uint32_t(pairs.size()));
    for (auto p : pairs)
        out = join({out, f32le(p)});
    return chunk(chunk3ds::MappingsList, {out});
}
inline Bytes3ds objectBlock(const std::string& name, std::initializer_list<Bytes3ds> parts) {
    Bytes3ds payload = join(parts);
    return chunk(chunk3ds::ObjectBlock, {text(name), payload});
}
// The MaterialName chunk always comes first, followed by whatever property chunks the caller
// passes.
inline Bytes3ds material(const std::string& name, std::initializer_list<Bytes3ds> parts = {}) {
    Bytes3ds payload = join(parts);
    return chunk(chunk3ds::Material, {chunk(chunk3ds::MaterialName, {text(name)}), payload});
}
inline Bytes3ds textureMap(const std::string& file) {
    return chunk(chunk3ds::TextureMap, {chunk(chunk3ds::MapFilename, {text(file)})});
}

// One key of a track: frame, spline parameters (flags bits 0..4 in order, and any further
// announced numbers) and the value.
struct KeyBytes {
    uint32_t frame;
    uint16_t flags;
    std::vector<float> parameters;
    std::vector<float> value;
};

inline Bytes3ds trackKeys(uint16_t id, const std::vector<KeyBytes>& keys,
                          uint32_t count = 0xFFFFFFFF) {
    // The default count of 0xFFFFFFFF means that the number of keys is used; passing any other
    // count lets a test state a count that differs from the number of keys it writes.
    if (count == 0xFFFFFFFF) count = uint32_t(keys.size());
    // Before the keys come a 16-bit zero, eight zero bytes and the 32-bit key count.
    Bytes3ds out = join({u16le(0), Bytes3ds(8, 0), u32le(count)});
    for (const KeyBytes& k : keys) {
        // Parameters and value floats are written without any length field, so only the flags tell
        // a reader where the parameters end and the value begins.
        out = join({out, u32le(k.frame), u16le(k.flags)});
        for (float p : k.parameters)
            out = join({out, f32le({p})});
        for (float v : k.value)
            out = join({out, f32le({v})});
    }
    return chunk(id, {out});
}
inline Bytes3ds nodeName(const std::string& name) {
    return chunk(chunk3ds::TrackObjName, {text(name), u16le(0), u16le(0), u16le(0xFFFF)});
}
inline Bytes3ds frames(uint32_t start, uint32_t end) {
    return chunk(chunk3ds::Frames, {u32le(start), u32le(end)});
}

// A file with one mesh "Tri" made of the given chunks, materials before it and keyframer
// chunks after.
inline Bytes3ds meshFile(std::initializer_list<Bytes3ds> meshParts, Bytes3ds materials = {},
                         Bytes3ds keyframer = {}) {
    // The default materials and keyframer vectors are empty, and joining an empty vector adds no
    // bytes, so leaving them out creates no empty chunk.
    Bytes3ds mesh = chunk(chunk3ds::TriMesh, meshParts);
    return chunk(chunk3ds::Main,
                 {chunk(chunk3ds::ObjectMesh, {materials, objectBlock("Tri", {mesh})}), keyframer});
}
