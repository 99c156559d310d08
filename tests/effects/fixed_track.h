#pragma once
// Tracks made by hand for scene tests: one key (every frame evaluates to its value), or several
// keys joined by the track's spline, so that a path curves and each frame differs.
#include "scene3d/track.h"

#include <cmath>
#include <initializer_list>
#include <utility>

inline Track* fixedTrack(Vector3 value) {
    auto* t = new Track;
    TrackKey k;
    k.value = value;
    appendKey(*t, k);
    return t;
}

inline Track* curvedTrack(std::initializer_list<std::pair<int, Vector3>> keys) {
    auto* t = new Track;
    for (const auto& [frame, value] : keys) {
        TrackKey k;
        k.frame = uint16_t(frame);
        k.value = value;
        appendKey(*t, k);
    }
    setUpVectorSpline(*t);
    return t;
}

// A roll track in degrees.
inline Track* rollTrack(std::initializer_list<std::pair<int, float>> keys) {
    auto* t = new Track;
    for (const auto& [frame, degrees] : keys) {
        TrackKey k;
        k.frame = uint16_t(frame);
        k.roll = degrees;
        k.value = {degrees, 0, 0};
        appendKey(*t, k);
    }
    setUpVectorSpline(*t);
    return t;
}

// A rotation track of one key: the turn by `angle` radians about the unit axis (x, y, z).
inline Track* turnTrack(float angle, Vector3 axis) {
    auto* t = new Track;
    TrackKey k;
    const float s = std::sin(angle / 2);
    k.rotation = {std::cos(angle / 2), s * axis.x, s * axis.y, s * axis.z};
    k.axis = axis;
    k.angleSum = angle;
    appendKey(*t, k);
    return t;
}
