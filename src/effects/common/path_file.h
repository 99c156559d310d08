#pragma once
// Recorded path files (".a"): a little-endian uint16 key count n, then n keys of x, y, z (three
// floats) and the frame (uint16). Inside the packed archive every key takes 16 bytes (the two
// after the frame unused); loose files in the development directory pack keys in 14 bytes.
//
//   parsePathKeys(data, size, keyBytes, keys)   the keys of a file held in memory; false when
//                                               the count announces more keys than `size` holds
//   readPathKeys(name)                          the named asset from the data source, in either
//                                               mode; a file shorter than its count is error 17
//   readPath(name, track)                       appends the keys to `track` as position keys
//                                               (values as they stand: no y/z exchange)
//
// The spline set-up is the caller's (setUpVectorSpline), which also rejects an empty path with
// error 34.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Track;

struct RecordedKey {
    float x = 0, y = 0, z = 0;
    uint16_t frame = 0;
};

constexpr size_t kArchivePathKeyBytes = 16;
constexpr size_t kLoosePathKeyBytes = 14;

bool parsePathKeys(const uint8_t* data, size_t size, size_t keyBytes,
                   std::vector<RecordedKey>& keys);
std::vector<RecordedKey> readPathKeys(const char* name);
void readPath(const char* name, Track& track);
