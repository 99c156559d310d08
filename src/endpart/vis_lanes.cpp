/*
 * Copies a picture's planes, spheres and cylinders into groups of four lanes, and answers the
 * tracer's nearest-hit and shadow-clearance questions for four objects per SSE pass, in the scalar
 * leaf tests' order of operations. build must run before nearest or clearCasters. It fills groups_
 * (planes first, then round objects) and standIns_, then caches each round lane's squared centre
 * length. nearest only lowers a running best and hit, so the caller seeds them and then asks the
 * objects not held; clearCasters returns caster bits the caller may skip.
 */
#include "endpart/vis_lanes.h"

#if defined(__SSE2__)
#include "endpart/vis_simd.h"
#endif

// Resetting the counts is enough: build overwrites each group it opens with a fresh Group before
// filling lanes.
void VisLanes::clear() {
    groupCount_ = standInGroupCount_ = 0;
    held_ = 0;
}

#if !defined(__SSE2__)

// Nothing is held, so held() is 0 and the tracer asks every object itself.
void VisLanes::build(TVisualize* const*, int) {
    clear();
}
void VisLanes::nearest(VisVector, VisVector, int, float&, int&) const {}
// No caster is reported clear, so each gets its own blocksLight test.
uint32_t VisLanes::clearCasters(VisVector, VisVector) const {
    return 0;
}

#else

namespace {

constexpr uint32_t kAll = 0xffffffffu;

// A plane leaves its masks zero, since plane groups never read them. A round object turns all
// three on; a cylinder then turns off the one along its axis.
void copy(VisLanes::Group& g, int lane, const TVisualize& o) {
    if (o.kind() == VisKind::Plane) {
        const VisPlane& p = static_cast<const VisPlane&>(o);
        g.x[lane] = p.normal.x, g.y[lane] = p.normal.y, g.z[lane] = p.normal.z;
        g.d[lane] = p.d;
        return;
    }
    g.x[lane] = o.centre.x, g.y[lane] = o.centre.y, g.z[lane] = o.centre.z;
    g.mx[lane] = g.my[lane] = g.mz[lane] = kAll;
    if (o.kind() == VisKind::Sphere) {
        g.d[lane] = static_cast<const VisSphere&>(o).radiusSquared;
        return;
    }
    const VisCylinder& c = static_cast<const VisCylinder&>(o);
    g.d[lane] = c.radiusSquared;
    // For example, axis 1 zeroes my, so the sums skip y as dotAcross<1> does.
    const int axis = c.axis();
    (axis == 0 ? g.mx : axis == 1 ? g.my : g.mz)[lane] = 0;
}

} // namespace

void VisLanes::build(TVisualize* const* objects, int count) {
    clear();
    for (int round = 0; round < 2; ++round) {
        // Restarting at 4 each round opens a new group, so planes and round objects never share
        // one. For example, 6 planes and 3 spheres give groups of 4 and 2 planes, then one of 3
        // spheres: groupCount_ is 3.
        int lane = 4;
        for (int k = 0; k < count && k < kMaxVisObjects; ++k) {
            const TVisualize& o = *objects[k];
            // Round 0 takes planes, round 1 takes cylinders and spheres; Other objects are left to
            // the caller's loop.
            if (o.kind() == VisKind::Other || (o.kind() != VisKind::Plane) != (round == 1))
                continue;
            if (lane == 4) {
                groups_[groupCount_] = Group{};
                groups_[groupCount_++].round = round == 1;
                lane = 0;
            }
            Group& g = groups_[groupCount_ - 1];
            copy(g, lane, o);
            g.index[lane] = int8_t(k);
            // An inactive object is still held (its bit in held_) but has no active bit, so
            // nearest never asks it.
            if (o.active) g.active |= uint8_t(1u << lane);
            held_ |= 1u << k;
            ++lane;
        }
    }
    // The casters' stand-ins, in order.
    int lane = 4;
    for (int k = 0; k < count && k < kMaxVisObjects; ++k) {
        TVisualize& o = *objects[k];
        TVisualize& leaf = *o.gate(); // the object itself unless combined
        const bool round = leaf.kind() == VisKind::Sphere || leaf.kind() == VisKind::Cylinder;
        if (!o.castsShadows || !round || !leaf.intersectIsPure()) continue;
        if (lane == 4) {
            standIns_[standInGroupCount_] = Group{};
            standIns_[standInGroupCount_++].round = true;
            lane = 0;
        }
        Group& g = standIns_[standInGroupCount_ - 1];
        copy(g, lane, leaf);
        g.index[lane] = int8_t(k);
        g.active |= uint8_t(1u << lane);
        ++lane;
    }
    // Runs after every lane is copied, so mm covers the full groups.
    for (int i = 0; i < groupCount_; ++i)
        if (groups_[i].round) square(groups_[i]);
    for (int i = 0; i < standInGroupCount_; ++i)
        square(standIns_[i]);
}

namespace {

struct Vec4 {
    __m128 x, y, z;
};

Vec4 broadcast(VisVector v) {
    return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)};
}

// _mm_load_ps needs the 16-byte alignment that Group's arrays declare.
Vec4 lanesOf(const VisLanes::Group& g) {
    return {_mm_load_ps(g.x), _mm_load_ps(g.y), _mm_load_ps(g.z)};
}

Vec4 minus(const Vec4& a, const Vec4& b) {
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}

// a.x b.x + a.y b.y + a.z b.z, summed left to right as dot does.
__m128 dot4(const Vec4& a, const Vec4& b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

// The round objects' sums: a coordinate left out adds a product of +0, as the cylinders' sums
// across their axis do (a sphere leaves nothing out: its sums are dot's).
struct Masks {
    __m128 x, y, z;
};

Masks masksOf(const VisLanes::Group& g) {
    const auto mask = [](const uint32_t* m) {
        return _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
    };
    return {mask(g.mx), mask(g.my), mask(g.mz)};
}

__m128 dotAcross4(const Vec4& a, const Vec4& b, const Masks& m) {
    return vis_simd::sumAcross(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y), _mm_mul_ps(a.z, b.z),
                               m.x, m.y, m.z);
}

// |o|^2 + |m|^2 - 2 o.m - r^2 across the masks, in the leaves' order (|m|^2 made by build).
__m128 constantAcross4(const Vec4& o, const Vec4& m, const VisLanes::Group& g, const Masks& k) {
    // mm stands in for dot(m, m), which depends only on the leaf, at the same place in the sum.
    const __m128 sum = _mm_add_ps(dotAcross4(o, o, k), _mm_load_ps(g.mm));
    return _mm_sub_ps(_mm_sub_ps(sum, _mm_mul_ps(_mm_set1_ps(2.0f), dotAcross4(o, m, k))),
                      _mm_load_ps(g.d));
}

// Keeps the smallest distance, the smaller index on a tie.
void keepNearest(const VisLanes::Group& g, __m128 distances, int lanes, float& best, int& hit) {
    alignas(16) float t[4];
    _mm_store_ps(t, distances);
    // Visits the set lanes lowest first, clearing one bit per step.
    for (; lanes; lanes &= lanes - 1) {
        const int lane = __builtin_ctz(unsigned(lanes));
        const int k = g.index[lane];
        // Comparing indices keeps the earlier object on equal distances, even across groups or
        // after the caller's own loop.
        if (t[lane] < best || (t[lane] == best && k < hit)) {
            best = t[lane];
            hit = k;
        }
    }
}

// The discriminant of the round lanes' quadratic along origin + t direction.
__m128 roundDiscriminant(const VisLanes::Group& g, const Vec4& o, const Vec4& v) {
    const Vec4 m = lanesOf(g);
    const Masks k = masksOf(g);
    const __m128 b = dotAcross4(minus(o, m), v, k), a = dotAcross4(v, v, k);
    const __m128 c = constantAcross4(o, m, g, k);
    return _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(a, c));
}

} // namespace

uint32_t VisLanes::clearCasters(VisVector point, VisVector toLight) const {
    const Vec4 q = broadcast(point), l = broadcast(toLight);
    uint32_t bits = 0;
    for (int i = 0; i < standInGroupCount_; ++i) {
        const Group& g = standIns_[i];
        const __m128 disc = roundDiscriminant(g, q, l);
        // A NaN discriminant compares false, so that caster is not declared clear. Empty lanes
        // carry no active bit and drop out.
        int clear = _mm_movemask_ps(_mm_cmple_ps(disc, _mm_setzero_ps())) & g.active;
        for (; clear; clear &= clear - 1)
            bits |= 1u << g.index[__builtin_ctz(unsigned(clear))];
    }
    return bits;
}

void VisLanes::square(Group& g) {
    const Vec4 m = lanesOf(g);
    _mm_store_ps(g.mm, dotAcross4(m, m, masksOf(g)));
}

// A lane replaces best only when strictly nearer, or equally near with a smaller index.
void VisLanes::nearest(VisVector origin, VisVector direction, int skip, float& best,
                       int& hit) const {
    const Vec4 o = broadcast(origin), v = broadcast(direction);
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < groupCount_; ++i) {
        const Group& g = groups_[i];
        int asked = g.active;
        // The skipped object's lane is removed from this query only; it stays active for the next
        // ray.
        for (int lane = 0; lane < 4; ++lane)
            if (g.index[lane] == skip) asked &= ~(1 << lane);
        if (!asked) continue;
        if (!g.round) {
            // t = (d - normal . o) / (normal . v), met ahead when positive
            const Vec4 n = lanesOf(g);
            const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_load_ps(g.d), dot4(n, o)), dot4(n, v));
            // Only distances strictly ahead are kept; a NaN fails the comparison.
            keepNearest(g, t, _mm_movemask_ps(_mm_cmpgt_ps(t, zero)) & asked, best, hit);
            continue;
        }
        // The quadratic: no hit when the discriminant is not positive or both roots are negative.
        const Vec4 m = lanesOf(g);
        const Masks k = masksOf(g);
        const __m128 b = dotAcross4(minus(o, m), v, k), a = dotAcross4(v, v, k);
        const __m128 c = constantAcross4(o, m, g, k);
        const vis_simd::Roots r =
            vis_simd::roots(b, a, _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(a, c)));
        // a near distance of exactly 0 counts with the far one
        const __m128 atZero = _mm_cmpeq_ps(r.near, zero);
        // Roots 0 and 5 give t = 5; roots 2 and 5 give t = 2, the choice nearestHit makes.
        const __m128 t = _mm_or_ps(_mm_and_ps(atZero, r.far), _mm_andnot_ps(atZero, r.near));
        // r.hits already holds only lanes with a positive discriminant and roots that are not both
        // negative.
        keepNearest(g, t, _mm_movemask_ps(r.hits) & asked, best, hit);
    }
}

#endif
