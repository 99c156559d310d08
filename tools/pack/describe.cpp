/*
 * Describes a 3DS model or a path file by running the show's own readers over its bytes.
 * runDescribe takes the bytes from a loose file or slices one entry out of an archive. It then
 * sets `describing` and the shutdown hook, and chooses a describer by the name's extension.
 * describeModel checks the main chunk before loading a Scene3D and walking its objects, materials
 * and texture groups; describePath checks the size against the key count and summarises the keys.
 */
#include "pack/describe.h"

#include "common/little_endian.h"

#include "assets/files.h"
#include "pack/archive.h"
#include "pack/path_keys.h"
#include "scene3d/chunk_ids.h"
#include "scene3d/scene3d.h"
#include "scene3d/track.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace packtool {

namespace {

// The name being described, for the line in front of a reader's fatal error.
std::string describing;

// runDescribe installs this as the shutdown hook, so it prints from `describing`, which must be
// set first.
void refused() {
    std::fprintf(stderr, "velmora-pack: %s: the show's reader refuses it:\n", describing.c_str());
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 511 characters is cut off; vsnprintf still terminates the buffer, so the
// returned string ends there.
std::string format(const char* fmt, ...) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    return line;
}

// Takes everything from the last dot on and lowers ASCII letters only: "CITY.3DS" gives ".3ds",
// and a name without a dot gives an empty string.
std::string lowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return ext;
}

std::string keysText(const char* word, Scene3D& scene, int32_t i, TrackType type, uint32_t at) {
    if (at == 0) return std::string(word) + " none";
    // The track is owned here and deleted on return; a null result is reported as 0 keys.
    const std::unique_ptr<Track> track(scene.readTrack(i, type));
    if (!track) return std::string(word) + " 0 keys";
    // The range is taken from the first and last keys as stored, not a min and max. Keys at frames
    // 0, 40 and 100 give "position 3 keys (0..100)".
    const uint16_t first = track->keys.front().frame, last = track->keys.back().frame;
    const size_t n = track->keys.size();
    return format("%s %zu key%s (%u%s)", word, n, n == 1 ? "" : "s", unsigned(first),
                  n == 1 ? "" : format("..%u", unsigned(last)).c_str());
}

std::string tracksText(Scene3D& scene, int32_t i) {
    const ObjectEntry& e = scene.objects[size_t(i)];
    switch (e.kind) {
    case ObjectKind::Mesh:
        return keysText("position", scene, i, TrackType::Position, e.positionTrackAt) + ", " +
               keysText("rotation", scene, i, TrackType::Rotation, e.rotationTrackAt) + ", " +
               keysText("scale", scene, i, TrackType::Scale, e.scaleTrackAt);
    case ObjectKind::Camera:
        return keysText("position", scene, i, TrackType::Position, e.positionTrackAt) + ", " +
               keysText("target", scene, i, TrackType::Target, e.targetTrackAt) + ", " +
               keysText("roll", scene, i, TrackType::Roll, e.rollTrackAt);
    default:
        return keysText("position", scene, i, TrackType::Position, e.positionTrackAt);
    }
}

std::string objectText(Scene3D& scene, int32_t i) {
    const ObjectEntry& e = scene.objects[size_t(i)];
    const char* kind = e.kind == ObjectKind::Mesh     ? "mesh"
                       : e.kind == ObjectKind::Camera ? "camera"
                                                      : "light";
    std::string line = format("  %-6s %s", kind, e.name);
    if (e.kind == ObjectKind::Mesh) {
        line = format("  %-6s %-24s", kind, e.name);
        uint32_t vertices = 0, faces = 0;
        if (e.vertexListAt != 0) {
            // The lists are read only for their counts: the reader leaves the count in lastCount,
            // and the returned array is freed at once.
            delete[] scene.readVertices(i, VertexFlags::SceneSpace);
            vertices = scene.lastCount;
        }
        if (e.faceListAt != 0) {
            delete[] scene.readFaces(i);
            faces = scene.lastCount;
        }
        line += format(" %5u vertices %5u faces%s", vertices, faces,
                       e.mappingListAt != 0 ? "  mapped" : "");
    }
    return line + "\n" + format("  %-6s %s\n", "", tracksText(scene, i).c_str());
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof and fail but not bad, so only bad counts as a read
    // error.
    return !in.bad();
}

} // namespace

bool describeModel(const std::vector<uint8_t>& bytes, std::string& out, std::string& error) {
    // The first two bytes must be the main chunk ID, and its 32-bit length at offset 2 must equal
    // the whole size: 1000 bytes with a length of 998 are refused as padded.
    if (bytes.size() < chunk3ds::HeaderSize || le::read16(bytes.data()) != chunk3ds::Main) {
        error = "not a 3DS model (it does not begin with a main chunk)";
        return false;
    }
    const uint32_t length = le::read32(&bytes[2]);
    if (length != bytes.size()) {
        error = format("a main chunk of %u bytes in %zu bytes (cut short or padded)", length,
                       bytes.size());
        return false;
    }
    Scene3D scene;
    // From here on, a model the reader refuses ends the process through the shutdown hook instead
    // of returning false.
    scene.loadMemory(bytes.data(), uint32_t(bytes.size()));
    out = format("3DS model: end frame %u, %d objects, %d materials, %d texture groups\n",
                 unsigned(scene.frameCount), scene.objectCount, scene.materialCount,
                 scene.textureGroupCount);
    out += "objects:\n";
    for (int32_t i = 0; i < scene.objectCount; ++i)
        out += objectText(scene, i);
    out += "materials:\n";
    for (int32_t m = 0; m < scene.materialCount; ++m) {
        const Material& mat = scene.materials[size_t(m)];
        std::string line =
            format("  %3d %-24s %-12s%s%s", m, mat.name, mat.mapFile[0] ? mat.mapFile : "-",
                   mat.transparent ? "  transparent" : "", mat.twoSided ? "  two-sided" : "");
        // Trims the spaces the padded fields leave when a material has no flags.
        out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    out += "texture groups:\n";
    for (int32_t g = 0; g < scene.textureGroupCount; ++g) {
        std::string line = format("  %3d %-12s materials", g,
                                  scene.textureGroupName(g)[0] ? scene.textureGroupName(g) : "-");
        for (uint16_t n = 0; n < scene.textureGroupSize(g); ++n)
            line += format(" %u", unsigned(scene.textureGroupMaterial(g, n)));
        out += line + "\n";
    }
    return true;
}

bool describePath(const std::vector<uint8_t>& bytes, bool packedKeys, std::string& out,
                  std::string& error) {
    const size_t keyBytes = packedKeys ? kPackedKeyBytes : kLooseKeyBytes;
    const size_t expected = pathFileSize(bytes, keyBytes);
    if (expected == 0 || bytes.size() != expected) {
        error = format("not a path file: %zu bytes do not hold a key count and its keys of %zu "
                       "bytes",
                       bytes.size(), keyBytes);
        return false;
    }
    const size_t count = le::read16(bytes.data());
    out = format("path: %zu keys", count);
    if (count == 0) {
        out += "\n";
        return true;
    }
    // 65535 is the largest uint16 frame, so the first key always lowers it; the box is seeded from
    // key 0 instead.
    unsigned first = 65535, last = 0;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* key = &bytes[2 + k * keyBytes];
        // A key holds x, y and z as floats at offsets 0, 4 and 8 and its frame at 12. Frames are
        // scanned as min and max, so unsorted keys still give the true range.
        const unsigned frame = le::read16(key + 12);
        first = std::min(first, frame);
        last = std::max(last, frame);
        for (int c = 0; c < 3; ++c) {
            const float v = le::readFloat(key + 4 * c);
            lo[c] = k == 0 ? v : std::min(lo[c], v);
            hi[c] = k == 0 ? v : std::max(hi[c], v);
        }
    }
    out += format(", frames %u..%u, box (%g, %g, %g) .. (%g, %g, %g)\n", first, last, lo[0], lo[1],
                  lo[2], hi[0], hi[1], hi[2]);
    return true;
}

int runDescribe(const CommandArgs& args) {
    std::vector<uint8_t> bytes;
    // With one operand the bytes come from a loose file, so path keys are 14 bytes; an archive
    // entry sets packed for 16-byte keys.
    std::string name = args[0];
    bool packed = false;
    if (args.size() == 1) {
        if (!readFileBytes(args[0], bytes)) return commandFailed("cannot read " + args[0]);
    } else {
        ArchiveIndex index;
        std::string error;
        if (!readArchiveIndex(args[0], index, error)) return commandFailed(error);
        const ArchiveEntry* found = nullptr;
        for (const ArchiveEntry& e : index.entries)
            if (sameNameIgnoringCase(e.name, args[1])) found = found ? found : &e;
        if (!found) return commandFailed(args[0] + " has no entry " + args[1]);
        // The sum is taken in 64 bits so a large offset plus size cannot wrap: offset 0xFFFFFFF0
        // and size 0x20 give 0x100000010, beyond any directory start.
        if (uint64_t(found->offset) + found->size > index.directoryStart)
            return commandFailed(args[1] + " lies outside the archive's data");
        std::vector<uint8_t> all;
        // Requiring the whole data part to be present keeps the slice below inside the bytes read,
        // since that slice ends at most at directoryStart.
        if (!readFileBytes(args[0], all) || all.size() < index.directoryStart)
            return commandFailed("cannot read " + args[0]);
        bytes.assign(all.begin() + found->offset, all.begin() + found->offset + found->size);
        name = found->name;
        packed = true;
    }
    const std::string ext = lowerExtension(name);
    std::string out, error;
    bool ok;
    describing = name;
    setShutdownHook(refused);
    if (ext == ".3ds")
        ok = describeModel(bytes, out, error);
    else if (ext == ".a")
        ok = describePath(bytes, packed, out, error);
    else
        return commandFailed(name + ": describe reads 3DS models (.3ds) and path files (.a)");
    if (!ok) return commandFailed(name + ": " + error);
    std::fputs((name + ": " + out).c_str(), stdout);
    return 0;
}

} // namespace packtool
