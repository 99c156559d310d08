#pragma once
// Keyframe tracks: Kochanek–Bartels splines (tension, continuity, bias, ease) over positions,
// scales, camera targets and roll, and their quaternion form over rotations.
//
//   Scene3D::readTrack(i, type)            read one track of a directory entry (scene3d.h)
//   evalReal / evalVector / evalRotation   a track at an integer frame (taken as u16)
//   objectMatrixAt, cameraMatrixAt         the matrices the scenes ask for every frame
//   appendKey, setUpVectorSpline, emptyTrack   tracks built by hand
//
// A null Track is a track without keys. Evaluating one is fatal error 34; evaluation of a track
// with keys never fails and allocates nothing. Tangents and controls are computed once, when a
// track is read or set up.
#include "scene3d/math3d.h"

#include <cstdint>
#include <vector>

// Evaluation modes, a bit set.
namespace TrackMode {
inline constexpr uint32_t Hold = 1;   // beyond the last key its value holds
inline constexpr uint32_t Repeat = 2; // the frame is taken modulo the last key's frame
inline constexpr uint32_t Wrap = 4;   // modulo the track's frames, then beyond the last key hold
} // namespace TrackMode

struct TrackKey {
    Vector3 value = {0, 0, 0}; // position or scale as (x, z, y) of the file; roll: (roll, 0, 0)
    Vector3 inTangent = {0, 0, 0};
    Vector3 outTangent = {0, 0, 0};
    float angleSum = 0;                   // rotation: sum of the angles up to this key (rad)
    Vector3 axis = {0, 0, 0};             // rotation: this key's axis as (x, z, y) of the file
    Quaternion rotation = {0, 0, 0, 0};   // rotation: the absolute rotation
    Quaternion controlIn = {0, 0, 0, 0};  // used when the key ends a segment
    Quaternion controlOut = {0, 0, 0, 0}; // used when the key starts a segment
    float roll = 0;                       // roll tracks: degrees
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
    uint16_t frame = 0;
};

struct Track {
    std::vector<TrackKey> keys; // in frame order as read
    uint16_t frames = 0;        // the file's end frame when the track was read

    uint16_t keyCount() const { return uint16_t(keys.size()); }
};

float evalReal(const Track* track, int32_t frame, uint32_t modes);
Vector3 evalVector(const Track* track, int32_t frame, uint32_t modes);
Matrix34 evalRotation(const Track* track, int32_t frame, uint32_t modes);
// A point v maps to R·(S∘v) + P; any of the three tracks may be null (no move, no turn, scale 1).
Matrix34 objectMatrixAt(int32_t frame, const Track* position, const Track* rotation,
                        const Track* scale, uint32_t modes);
// The view matrix from the eye, target and roll tracks; all three are required.
Matrix34 cameraMatrixAt(int32_t frame, const Track* position, const Track* target,
                        const Track* roll, uint32_t modes);

void appendKey(Track& track, const TrackKey& key);
void emptyTrack(Track& track);
void setUpVectorSpline(Track& track);
// The rotation set-up over keys whose angleSum, axis and rotation are filled in.
void setUpRotationSpline(Track& track);
