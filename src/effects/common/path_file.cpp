/*
 * Reads recorded paths, which are a key count followed by fixed-size keys. The keys are parsed
 * from bytes held in memory, so the count can be checked against what was actually read.
 * readPathKeys loads the whole asset from a loose file or the archive and hands it to
 * parsePathKeys with that mode's key size. It stops with error 17 on a short file or a non-finite
 * point. readPath appends the keys it returns to a track.
 */
#include "effects/common/path_file.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "scene3d/track.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The value is assembled little-endian, whatever the host's byte order.
uint16_t u16At(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// The four bytes are assembled little-endian and reinterpreted through memcpy rather than a
// pointer cast.
float f32At(const uint8_t* p) {
    const uint32_t bits =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

bool parsePathKeys(const uint8_t* data, size_t size, size_t keyBytes,
                   std::vector<RecordedKey>& keys) {
    keys.clear();
    // Key sizes below 14 are refused because each key reads 14 bytes from its start.
    if (size < 2 || keyBytes < kLoosePathKeyBytes) return false;
    const size_t count = u16At(data);
    // Dividing avoids overflow in count x keyBytes. For example, 30 bytes with 16-byte keys hold
    // (30 - 2) / 16 = 1 key, so a count of 2 returns false with keys left empty.
    if (count > (size - 2) / keyBytes) return false;
    keys.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* p = data + 2 + k * keyBytes;
        // Only the first 14 bytes of a key are read, and the stride steps over the rest of a
        // 16-byte archive key.
        keys[k] = {f32At(p), f32At(p + 4), f32At(p + 8), u16At(p + 12)};
    }
    return true;
}

std::vector<RecordedKey> readPathKeys(const char* name) {
    // The whole asset is read at once and the count judged against what it holds: in the
    // archive a count too large would otherwise read on into the next asset.
    const bool archive = dataSource.isArchive();
    const uint32_t offset = dataSource.offsetOf(name);
    FILE* file = openFile(dataSource.pathFor(name), "rb");
    FileGuard guard(file);
    size_t size;
    if (archive) {
        // In the archive the size comes from the data source and the file is moved to the asset's
        // offset. A loose file's size is its whole length.
        size = dataSource.sizeOf(name);
        seekFile(file, long(offset), 0);
    } else {
        size = size_t(fileLength(file));
    }
    std::vector<uint8_t> bytes(size);
    readBlock(bytes.data(), 1, size, file);
    closeFile(guard.release());

    std::vector<RecordedKey> keys;
    const size_t keyBytes = archive ? kArchivePathKeyBytes : kLoosePathKeyBytes;
    if (!parsePathKeys(bytes.data(), size, keyBytes, keys)) {
        char detail[160];
        // The message separates a file too short even for the count from one too short for the
        // keys it announces.
        if (size < 2)
            std::snprintf(detail, sizeof detail, "Path %s: %u bytes hold no key count.", name,
                          unsigned(size));
        else
            std::snprintf(detail, sizeof detail, "Path %s: %u bytes hold no %u keys of %u bytes.",
                          name, unsigned(size), unsigned(u16At(bytes.data())), unsigned(keyBytes));
        fatalError(17, detail);
    }
    // A key that is not a finite point would make every value of the spline NaN.
    for (size_t k = 0; k < keys.size(); ++k)
        if (!std::isfinite(keys[k].x) || !std::isfinite(keys[k].y) || !std::isfinite(keys[k].z)) {
            char detail[160];
            std::snprintf(detail, sizeof detail, "Path %s: key %u is not a finite point.", name,
                          unsigned(k));
            fatalError(17, detail);
        }
    return keys;
}

void readPath(const char* name, Track& track) {
    // Keys are appended in file order with their frames unchanged.
    for (const RecordedKey& k : readPathKeys(name)) {
        TrackKey key;
        key.value = {k.x, k.y, k.z};
        key.frame = k.frame;
        appendKey(track, key);
    }
}
