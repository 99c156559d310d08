#pragma once
// The world's leaves that only compute (planes, cylinders and spheres), copied for one picture
// into groups of four lanes, so that a mirror's ray meets four of them in one pass of vector
// instructions; and for the shadow search, the round objects (cylinders and spheres) that stand
// for a caster: the caster itself, or the gate leaf a combined caster must meet first. Each
// lane does its leaf's own operations in the leaf's order (multiply and add are never
// contracted; square root and division are exactly rounded), so every distance and every
// answer is the leaf's own to the bit: only the loop changes.
//
// A cylinder's tests use the coordinates across its axis; a sphere's are the same sums with no
// coordinate left out, so both share one kind of group ("round"), a mask per coordinate telling
// which products count.
//
// build copies the objects as they are: they must not change until the picture is done.
// Without SSE2 nothing is held, and the tracer's loops ask every object themselves.
#include "endpart/vis_objects.h"

#include <cstdint>

class VisLanes {
  public:
    // Copies objects[0 .. count - 1] that are planes, cylinders or spheres, and the round
    // objects that stand for the casters.
    void build(TVisualize* const* objects, int count);
    void clear();

    // Bits (by index) of the objects held.
    uint32_t held() const { return held_; }

    // Lowers best (and sets hit) where an active held object other than `skip` meets the ray
    // from origin nearer, or as near with a smaller index (the tracer's loop keeps the earlier
    // object on a tie); the distance is the near root, or the far one when the near is 0.
    void nearest(VisVector origin, VisVector direction, int skip, float& best, int& hit) const;

    // Bits of the casters that cannot block the segment point .. point + toLight: the round
    // object that stands for one has a discriminant that is not positive along the segment's
    // line, so the caster's own test (the far root inside the segment, or the gate's
    // intersection) fails, and asks nothing else on the way.
    uint32_t clearCasters(VisVector point, VisVector toLight) const;

    // Four lanes of one kind; an empty lane has index -1 and no bits.
    struct Group {
        bool round = false;  // planes, or cylinders and spheres
        uint8_t active = 0;  // lane bits: the objects asked
        int8_t index[4] = {-1, -1, -1, -1};
        alignas(16) float x[4] = {}; // a plane's normal, a round object's centre
        alignas(16) float y[4] = {};
        alignas(16) float z[4] = {};
        alignas(16) float d[4] = {}; // a plane's d, a round object's radius squared
        alignas(16) uint32_t mx[4] = {}, my[4] = {}, mz[4] = {}; // all ones where a coordinate counts
        alignas(16) float mm[4] = {}; // a round object's |centre|^2 across the masks
    };

  private:
    static void square(Group& g); // fills mm
    static constexpr int kMaxGroups = kMaxVisObjects / 4 + 2; // planes, then round objects
    Group groups_[kMaxGroups];
    int groupCount_ = 0;
    uint32_t held_ = 0;
    Group standIns_[kMaxVisObjects / 4]; // index: the caster's
    int standInGroupCount_ = 0;
};
