#pragma once
// A track of one key, made by hand for scene tests: every frame evaluates to its value.
#include "scene3d/track.h"

inline Track* fixedTrack(Vector3 value) {
    auto* t = new Track;
    TrackKey k;
    k.value = value;
    appendKey(*t, k);
    return t;
}
