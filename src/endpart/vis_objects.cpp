#include "endpart/vis_objects.h"

#include "endpart/vis_lanes.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include "endpart/vis_simd.h"
#endif

namespace {

constexpr float kMissing = -std::numeric_limits<float>::infinity();

// The quadratic |o + t v - m|^2 = r^2 with b (or m) = (o - m) . v, a = |v|^2 and the constant
// term c: no hit when the discriminant is not positive or both roots are negative.
// rootsOf takes a positive discriminant.
bool rootsOf(float b, float a, float disc, float& near, float& far) {
    const float root = std::sqrt(disc);
    near = (-b - root) / a;
    far = (-b + root) / a;
    return !(near < 0.0f && far < 0.0f);
}

bool solveQuadratic(float b, float a, float c, float& near, float& far) {
    const float disc = b * b - a * c;
    return disc > 0.0f && rootsOf(b, a, disc, near, far);
}

// |o|^2 + |m|^2 - 2 o.m - r^2, evaluated in this order.
float constantTerm(VisVector o, VisVector m, float radiusSquared) {
    return dot(o, o) + dot(m, m) - 2.0f * dot(o, m) - radiusSquared;
}

// Shadow rays: the far root must lie strictly inside the segment.
bool farRootInSegment(float m, float a, float c) {
    const float disc = m * m - a * c;
    if (disc <= 0.0f) return false;
    const float t = (std::sqrt(disc) - m) / a;
    return t > 0.0f && t < 1.0f;
}

int16_t low16(int32_t value) {
    return int16_t(uint16_t(uint32_t(value)));
}
// The low 16 bits of the truncated value, as an unsigned number.
float lo16(float value) {
    return float(uint16_t(uint32_t(truncToInt(value))));
}

void plainColour(const TVisualize& object, HitRecord& record) {
    record.colour = object.material.baseColour;
    record.colourBytes[0] = object.material.colourBytes[0];
    record.colourBytes[1] = object.material.colourBytes[1];
    record.colourBytes[2] = object.material.colourBytes[2];
}

void texturedColour(const TVisualize& object, HitRecord& record, float u, float v) {
    record.texture = object.texture;
    record.u = low16(truncToInt(u));
    record.v = low16(truncToInt(v));
}

VisVector negated(VisVector v) {
    return {-v.x, -v.y, -v.z};
}

} // namespace

// ---- TVisualize ----

void TVisualize::setBaseColour(uint8_t colour) {
    material.baseColour = colour;
}

void TVisualize::setColourBytes(uint8_t a, uint8_t b, uint8_t c) {
    material.colourBytes[0] = a;
    material.colourBytes[1] = b;
    material.colourBytes[2] = c;
}

void TVisualize::setTexture(int32_t handle) {
    texture = handle;
}

void TVisualize::setTextureScale(float scale) {
    textureScale = scale;
}

// ---- VisSphere ----

VisSphere::VisSphere(VisVector c, float r, bool receives, bool casts)
    : radius(r), radiusSquared(r * r) {
    pureIntersect_ = true;
    kind_ = VisKind::Sphere;
    centre = c;
    receivesShadows = receives;
    castsShadows = casts;
    textureScale = 2.0f;
}

void VisSphere::prepareForEye(VisVector eye) {
    eyeOffset_ = eye - centre;
    eyeTerm_ = constantTerm(eye, centre, radiusSquared);
    textureFactor_ = textureScale * 256.0f / kVisPi;
    cullEnabled_ = true;
    currentRow_ = -1;
    hitInRow_ = false;
    hitEarlier_ = false;
}

bool VisSphere::primaryCulled(VisVector d, int row, PrimaryTerms& terms) {
    if (!cullEnabled_) return false;
    if (row != currentRow_) {
        if (currentRow_ >= 0 && !hitInRow_ && hitEarlier_) {
            cullEnabled_ = false; // a whole row missed after a hit: the rest is below it
            return false;
        }
        currentRow_ = row;
        hitInRow_ = false;
    }
    terms.b = dot(eyeOffset_, d);
    terms.a = dot(d, d);
    terms.disc = terms.b * terms.b - terms.a * eyeTerm_;
    if (terms.disc <= 0.0f) return false;
    hitInRow_ = true;
    hitEarlier_ = true;
    return true;
}

bool VisSphere::primaryRoots(const PrimaryTerms& terms, float& near, float& far) {
    return rootsOf(terms.b, terms.a, terms.disc, near, far);
}

bool VisSphere::intersectPrimary(VisVector d, float& near, float& far, int row, int) {
    PrimaryTerms terms;
    return primaryCulled(d, row, terms) && primaryRoots(terms, near, far);
}

bool VisSphere::intersect(VisVector o, VisVector v, float& near, float& far) {
    const float m = dot(o - centre, v);
    return solveQuadratic(m, dot(v, v), constantTerm(o, centre, radiusSquared), near, far);
}

void VisSphere::normalAt(VisVector q, VisVector& n, float& len, int invert) {
    n = q - centre;
    len = radius;
    if (wavy) {
        const float twoPi = 2.0f * kVisPi;
        float w = 0.0f; // kinds other than 0, 1 and 3 are not perturbed
        if (waveKind == 0)
            w = 20.0f * std::sin(twoPi * (q.y - centre.y) / 25.0f);
        else if (waveKind == 1)
            w = 20.0f * std::sin(twoPi * (q.x + q.y - centre.y + q.z) / 25.0f);
        else if (waveKind == 3)
            w = 15.0f * (std::cos(twoPi * (q.x + q.z) / 25.0f) +
                         std::sin(twoPi * (q.y - centre.y) / 25.0f));
        n = n + VisVector{w, w, w};
        len = 0.0f;
    }
    if (invert == 1) n = negated(n);
}

void VisSphere::colourAt(HitRecord& record, VisVector q) {
    if (!visSettings.texturedMode) return plainColour(*this, record);
    // asin of a ratio a rounding step beyond 1 would be NaN
    const float s = std::fmax(-1.0f, std::fmin(1.0f, (q.y - centre.y) / radius));
    const float u = (std::asin(s) + 0.01f) * textureFactor_;
    const float v = std::atan2(q.x - centre.x, q.z - centre.z) * textureFactor_;
    texturedColour(*this, record, u, v);
}

bool VisSphere::blocksLight(VisVector q, VisVector toLight) {
    if (!castsShadows) return false;
    return farRootInSegment(dot(q - centre, toLight), dot(toLight, toLight),
                            constantTerm(q, centre, radiusSquared));
}

// ---- Cylinders ----

VisCylinder::VisCylinder(int axis, VisVector c, float r, bool receives, bool casts)
    : radius(r), radiusSquared(r * r), axis_(axis) {
    pureIntersect_ = purePrimary_ = true;
    kind_ = VisKind::Cylinder;
    centre = c;
    receivesShadows = receives;
    castsShadows = casts;
    textureScale = axis == 1 ? 8.0f : 2.0f;
}

VisVector VisCylinder::across(VisVector v) const {
    if (axis_ == 0) v.x = 0.0f;
    if (axis_ == 1) v.y = 0.0f;
    if (axis_ == 2) v.z = 0.0f;
    return v;
}

namespace {

// dot(across(a), across(b)) for the cylinder along axis A, with the same operations in the same
// order: the zeroed pair still contributes its product 0 x 0 = +0 to the sum (x + 0 is not
// always x in floating point: -0 + 0 is +0), so the results match bit for bit.
template <int A> float dotAcross(VisVector a, VisVector b) {
    if constexpr (A == 0) return (0.0f + a.y * b.y) + a.z * b.z;
    if constexpr (A == 1) return (a.x * b.x + 0.0f) + a.z * b.z;
    return (a.x * b.x + a.y * b.y) + 0.0f;
}

// constantTerm of the vectors restricted to the plane across axis A.
template <int A> float constantAcross(VisVector o, VisVector m, float radiusSquared) {
    return dotAcross<A>(o, o) + dotAcross<A>(m, m) - 2.0f * dotAcross<A>(o, m) - radiusSquared;
}

template <int A>
bool intersectAcross(VisVector o, VisVector m, VisVector v, float r2, float& near, float& far) {
    return solveQuadratic(dotAcross<A>(o - m, v), dotAcross<A>(v, v), constantAcross<A>(o, m, r2),
                          near, far);
}

template <int A> bool blocksAcross(VisVector q, VisVector m, VisVector v, float r2) {
    return farRootInSegment(dotAcross<A>(q - m, v), dotAcross<A>(v, v),
                            constantAcross<A>(q, m, r2));
}

} // namespace

void VisCylinder::prepareForEye(VisVector eye) {
    eyeOffset_ = across(eye - centre);
    eyeTerm_ = constantTerm(across(eye), across(centre), radiusSquared);
}

[[gnu::always_inline]] inline bool cylinderPrimary(const VisCylinder& c, VisVector d, float& near,
                                                   float& far) {
    if (!c.active) return false;
    // eyeOffset_ has its axis component zeroed already
    const VisVector e = c.eyeOffset_;
    switch (c.axis_) {
    case 0:
        return solveQuadratic(dotAcross<0>(e, d), dotAcross<0>(d, d), c.eyeTerm_, near, far);
    case 1:
        return solveQuadratic(dotAcross<1>(e, d), dotAcross<1>(d, d), c.eyeTerm_, near, far);
    default:
        return solveQuadratic(dotAcross<2>(e, d), dotAcross<2>(d, d), c.eyeTerm_, near, far);
    }
}

[[gnu::always_inline]] inline bool cylinderIntersect(const VisCylinder& c, VisVector o, VisVector v,
                                                     float& near, float& far) {
    if (!c.active) return false;
    switch (c.axis_) {
    case 0:
        return intersectAcross<0>(o, c.centre, v, c.radiusSquared, near, far);
    case 1:
        return intersectAcross<1>(o, c.centre, v, c.radiusSquared, near, far);
    default:
        return intersectAcross<2>(o, c.centre, v, c.radiusSquared, near, far);
    }
}

bool VisCylinder::intersectPrimary(VisVector d, float& near, float& far, int, int) {
    if (!visPlainTracing) return cylinderPrimary(*this, d, near, far);
    if (!active) return false;
    const VisVector da = across(d);
    return solveQuadratic(dot(eyeOffset_, da), dot(da, da), eyeTerm_, near, far);
}

bool VisCylinder::intersect(VisVector o, VisVector v, float& near, float& far) {
    if (!visPlainTracing) return cylinderIntersect(*this, o, v, near, far);
    if (!active) return false;
    const VisVector oa = across(o), ma = across(centre), va = across(v);
    return solveQuadratic(dot(oa - ma, va), dot(va, va), constantTerm(oa, ma, radiusSquared), near,
                          far);
}

bool VisCylinder::blocksLight(VisVector q, VisVector toLight) {
    if (!castsShadows) return false;
    if (visPlainTracing) {
        const VisVector qa = across(q), ma = across(centre), va = across(toLight);
        return farRootInSegment(dot(qa - ma, va), dot(va, va), constantTerm(qa, ma, radiusSquared));
    }
    switch (axis_) {
    case 0:
        return blocksAcross<0>(q, centre, toLight, radiusSquared);
    case 1:
        return blocksAcross<1>(q, centre, toLight, radiusSquared);
    default:
        return blocksAcross<2>(q, centre, toLight, radiusSquared);
    }
}

namespace {
// The cylinders' ripple: 16 sin(pi x / 20).
float cylinderWave(float value) {
    return 16.0f * std::sin(kVisPi * value / 20.0f);
}
} // namespace

void VisCylinderX::normalAt(VisVector q, VisVector& n, float& len, int invert) {
    n = {0.0f, q.y - centre.y, q.z - centre.z};
    len = radius;
    if (wavy) {
        n.x = cylinderWave(waveKind == 1 ? q.x : q.y);
        len = 0.0f;
    }
    if (invert == 1) n = negated(n);
}

void VisCylinderY::normalAt(VisVector q, VisVector& n, float& len, int invert) {
    n = {q.x - centre.x, 0.0f, q.z - centre.z};
    len = radius;
    if (wavy) {
        n.y = cylinderWave(q.y); // whatever the kind
        len = 0.0f;
    }
    if (invert == 1) n = negated(n);
}

void VisCylinderZ::normalAt(VisVector q, VisVector& n, float& len, int invert) {
    n = {q.x - centre.x, q.y - centre.y, 0.0f};
    len = radius;
    if (wavy) {
        n.z = cylinderWave(waveKind == 1 ? q.z : q.y);
        len = 0.0f;
    }
    if (invert == 1) n = negated(n);
}

void VisCylinderX::colourAt(HitRecord& record, VisVector q) {
    if (!visSettings.texturedMode) return plainColour(*this, record);
    const float s = textureScale;
    texturedColour(*this, record, lo16(q.x) * s, std::atan2(q.y, q.z) / kVisPi * s * 256.0f);
}

void VisCylinderY::colourAt(HitRecord& record, VisVector q) {
    if (!visSettings.texturedMode) return plainColour(*this, record);
    const float s = textureScale;
    texturedColour(*this, record, std::atan(q.x / q.z) / kVisPi * s * 256.0f + 128.0f,
                   lo16(-q.y) * s);
}

void VisCylinderZ::colourAt(HitRecord& record, VisVector q) {
    if (!visSettings.texturedMode) return plainColour(*this, record);
    const float s = textureScale;
    texturedColour(*this, record, lo16(q.z) * s, std::atan2(q.y, q.x) / kVisPi * s * 256.0f);
}

// ---- VisPlane ----

VisPlane::VisPlane(VisVector point, VisVector n, bool receives, bool casts)
    : normal(normalise(n)), d(dot(normalise(n), point)) {
    pureIntersect_ = purePrimary_ = true;
    kind_ = VisKind::Plane;
    centre = point;
    receivesShadows = receives;
    castsShadows = casts;
    textureScale = 1.5f;
}

void VisPlane::prepareForEye(VisVector eye) {
    eyeTerm_ = d - dot(normal, eye);
    ripplePhase = ripplePhase + 10.0f;
}

namespace {
// k / s is negative (or -0) when k and s have strictly opposite signs: no hit ahead, whatever
// the division would round to. Saves the division for the rays that leave a plane behind.
bool facesAway(float k, float s) {
    return (k > 0.0f && s < 0.0f) || (k < 0.0f && s > 0.0f);
}
} // namespace

bool VisPlane::intersectPrimary(VisVector dir, float& near, float& far, int, int) {
    const float s = dot(normal, dir);
    if (s == 0.0f) return false;
    if (!visPlainTracing && facesAway(eyeTerm_, s)) return false;
    const float t = eyeTerm_ / s;
    if (!(t > 0.0f)) return false;
    near = far = t;
    return true;
}

bool VisPlane::intersect(VisVector o, VisVector v, float& near, float& far) {
    const float k = d - dot(normal, o), s = dot(normal, v);
    if (!visPlainTracing && facesAway(k, s)) return false;
    const float t = k / s; // 0/0 fails the test below; k/0 is an infinite distance
    if (!(t > 0.0f)) return false;
    near = far = t;
    return true;
}

void VisPlane::normalAt(VisVector q, VisVector& n, float& len, int) {
    n = normal;
    len = 1.0f;
    if (wavy) {
        const float w = std::sin(2.0f * kVisPi * length(q) / 25.0f + ripplePhase) / 7.0f;
        n = {normal.x + w, normal.y, normal.z + w};
        len = 0.0f;
    }
}

void VisPlane::colourAt(HitRecord& record, VisVector q) {
    const VisVector p = centre;
    if (visSettings.texturedMode) {
        const float s = textureScale;
        if (planeAxes == 0)
            texturedColour(*this, record, q.z * s + 128.0f, q.x * s + 128.0f);
        else if (planeAxes == 1)
            texturedColour(*this, record, q.y * s + 128.0f, q.x * s + 128.0f);
        else if (planeAxes == 2)
            texturedColour(*this, record, q.y * s + 128.0f, q.z * s + 128.0f);
        else
            record.texture = texture;
        return;
    }
    plainColour(*this, record);
    if (planeAxes > 2) return;
    // Squares of 80 units; a distance of exactly 80 falls on the second colour.
    float fa, fb;
    if (planeAxes == 0) {
        fa = std::fabs(q.z - p.z);
        fb = std::fabs(q.x - p.x);
    } else if (planeAxes == 1) {
        fa = std::fabs(q.x - p.x);
        fb = std::fabs(q.y - p.y);
    } else {
        fa = std::fabs(q.z - p.z);
        fb = std::fabs(q.y - p.y);
    }
    // INT32_MIN (a distance beyond int32) stays negative modulo 160: the first colour's test
    // fails on it like on any value not below 80
    const int32_t a = truncToInt(fa) % 160, b = truncToInt(fb) % 160;
    const bool first = (b < 80 && a < 80) || (b > 80 && a > 80);
    if (!first) record.colour = uint8_t(material.baseColour + 63);
}

bool VisPlane::blocksLight(VisVector q, VisVector toLight) {
    if (!castsShadows) return false;
    const float k = d - dot(normal, q), s = dot(normal, toLight);
    if (!visPlainTracing && facesAway(k, s)) return false;
    const float t = k / s;
    return t > 0.0f && t < 1.0f;
}

// ---- Direct calls of the leaf kinds ----

namespace {

// The leaf kinds' operations called directly.
[[gnu::always_inline]] inline bool leafPrimary(TVisualize& o, VisVector d, float& near, float& far,
                                               int row, int column) {
    switch (o.kind()) {
    case VisKind::Sphere:
        return static_cast<VisSphere&>(o).VisSphere::intersectPrimary(d, near, far, row, column);
    case VisKind::Cylinder:
        return cylinderPrimary(static_cast<VisCylinder&>(o), d, near, far);
    case VisKind::Plane:
        return static_cast<VisPlane&>(o).VisPlane::intersectPrimary(d, near, far, row, column);
    default:
        return o.intersectPrimary(d, near, far, row, column);
    }
}

bool leafIntersect(TVisualize& o, VisVector origin, VisVector d, float& near, float& far) {
    switch (o.kind()) {
    case VisKind::Sphere:
        return static_cast<VisSphere&>(o).VisSphere::intersect(origin, d, near, far);
    case VisKind::Cylinder:
        return cylinderIntersect(static_cast<VisCylinder&>(o), origin, d, near, far);
    case VisKind::Plane:
        return static_cast<VisPlane&>(o).VisPlane::intersect(origin, d, near, far);
    default:
        return o.intersect(origin, d, near, far);
    }
}

// An intersection or a difference is met only where its gate leaf is: every operation asks
// operand A first and gives up when A misses, down to the leaf. A leaf that only computes can
// therefore be asked alone first, and when it misses, the plain call chain would have done
// nothing else: the object misses and nothing it remembers changes.
bool gateMisses(TVisualize& o, VisVector origin, VisVector d) {
    TVisualize& leaf = *o.gate();
    if (&leaf == &o || !leaf.intersectIsPure()) return false;
    float near, far;
    return !leafIntersect(leaf, origin, d, near, far);
}

} // namespace

namespace {
[[gnu::always_inline]] inline bool primaryOf(TVisualize& o, VisVector d, float& near, float& far,
                                             int row, int column) {
    if (visPlainTracing) return o.intersectPrimary(d, near, far, row, column);
    if (o.kind() == VisKind::Other) {
        // Spheres keep their row culling: only a gate whose primary test only computes.
        TVisualize& leaf = *o.gate();
        float n, f;
        if (&leaf != &o && leaf.primaryIsPure() && !leafPrimary(leaf, d, n, f, row, column))
            return false;
    }
    return leafPrimary(o, d, near, far, row, column);
}
} // namespace

bool intersectPrimaryOf(TVisualize& o, VisVector d, float& near, float& far, int row, int column) {
    return primaryOf(o, d, near, far, row, column);
}

namespace {
// The bodies of intersectOf and blocksLightOf, inlined into the tracer's loops below.
[[gnu::always_inline]] inline bool anyIntersect(TVisualize& o, VisVector origin, VisVector d,
                                                float& near, float& far) {
    if (visPlainTracing) return o.intersect(origin, d, near, far);
    if (o.kind() == VisKind::Other && gateMisses(o, origin, d)) return false;
    return leafIntersect(o, origin, d, near, far);
}

[[gnu::always_inline]] inline bool anyBlocksLight(TVisualize& o, VisVector q, VisVector toLight) {
    if (visPlainTracing) return o.blocksLight(q, toLight);
    switch (o.kind()) {
    case VisKind::Sphere:
        return static_cast<VisSphere&>(o).VisSphere::blocksLight(q, toLight);
    case VisKind::Cylinder:
        return static_cast<VisCylinder&>(o).VisCylinder::blocksLight(q, toLight);
    case VisKind::Plane:
        return static_cast<VisPlane&>(o).VisPlane::blocksLight(q, toLight);
    default:
        // An intersection or difference blocks only where operand A's intersect meets the
        // segment's line (and one that casts no shadows never blocks).
        if (!o.castsShadows || gateMisses(o, q, toLight)) return false;
        return o.blocksLight(q, toLight);
    }
}
} // namespace

bool intersectOf(TVisualize& o, VisVector origin, VisVector d, float& near, float& far) {
    return anyIntersect(o, origin, d, near, far);
}

bool blocksLightOf(TVisualize& o, VisVector q, VisVector toLight) {
    return anyBlocksLight(o, q, toLight);
}

// ---- The tracer's loops ----

int nearestPrimaryHit(TVisualize* const* objects, int count, VisVector d, int row, int column,
                      float& best) {
    best = 10000.0f;
    int hit = -1;
    for (int k = 0; k < count; ++k) {
        TVisualize& object = *objects[k];
        float near, far;
        if (!object.active || !primaryOf(object, d, near, far, row, column)) continue;
        if (near < best) { // equal distances keep the earlier object
            best = near;
            hit = k;
        }
    }
    return hit;
}

int primaryOthers(TVisualize* const* objects, int count, uint32_t asked, uint8_t* others) {
    int n = 0;
    for (int k = 0; k < count; ++k)
        if (!(asked >> k & 1) && objects[k]->active) others[n++] = uint8_t(k);
    return n;
}

int nearestPrimaryHitAfterRun(TVisualize* const* objects, const uint8_t* others, int otherCount,
                              PrimaryRunBits bits, VisVector d, int row, int column, float& best,
                              int hit) {
    for (int i = 0; i < otherCount; ++i) {
        const int k = others[i];
        TVisualize& object = *objects[k];
        if (bits.gateMissed >> k & 1) continue;
        if ((bits.sphereClear >> k & 1) && static_cast<VisSphere*>(object.gate())->rowBegun(row))
            continue;
        float near, far;
        if (!primaryOf(object, d, near, far, row, column)) continue;
        if (near < best || (near == best && k < hit)) {
            best = near;
            hit = k;
        }
    }
    return hit;
}

#if defined(__SSE2__)

// Reads the eye terms prepareForEye left: a friend of planes and cylinders.
struct PrimaryRow {
    const VisVector* rays;
    int n;
    float* best;
    int32_t* hit;

    struct Lanes {
        __m128 x, y, z;
    };
    Lanes at(int r) const {
        const VisVector* v = rays + r; // four rays; lanes past the run repeat the first, unused
        const int last = n - 1;
        const VisVector a = v[0], b = v[r + 1 <= last ? 1 : 0], c = v[r + 2 <= last ? 2 : 0],
                        e = v[r + 3 <= last ? 3 : 0];
        return {_mm_setr_ps(a.x, b.x, c.x, e.x), _mm_setr_ps(a.y, b.y, c.y, e.y),
                _mm_setr_ps(a.z, b.z, c.z, e.z)};
    }
    // Keeps t where the lanes hit and t is smaller: objects come in order, so a tie keeps the
    // earlier one.
    void keep(int r, int k, __m128 t, __m128 hits) const {
        const __m128 old = _mm_loadu_ps(best + r);
        const __m128 take = _mm_and_ps(hits, _mm_cmplt_ps(t, old));
        if (_mm_movemask_ps(take) == 0) return;
        alignas(16) float nearer[4];
        alignas(16) int32_t taken[4];
        _mm_store_ps(nearer, _mm_or_ps(_mm_and_ps(take, t), _mm_andnot_ps(take, old)));
        _mm_store_si128(reinterpret_cast<__m128i*>(taken), _mm_castps_si128(take));
        for (int lane = 0; lane < 4 && r + lane < n; ++lane) {
            best[r + lane] = nearer[lane];
            if (taken[lane]) hit[r + lane] = k;
        }
    }
    // t = eye term / (normal . d); a ray along the plane (a dot of 0, either sign) meets nothing.
    // met(r, t, hits) takes each four rays' distances and the lanes that meet the plane.
    template <class Met> void plane(const VisPlane& p, Met&& met) const {
        const __m128 nx = _mm_set1_ps(p.normal.x), ny = _mm_set1_ps(p.normal.y),
                     nz = _mm_set1_ps(p.normal.z), term = _mm_set1_ps(p.eyeTerm_),
                     zero = _mm_setzero_ps();
        for (int r = 0; r < n; r += 4) {
            const Lanes d = at(r);
            const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, d.x), _mm_mul_ps(ny, d.y)),
                                        _mm_mul_ps(nz, d.z));
            const __m128 t = _mm_div_ps(term, s);
            met(r, t, _mm_andnot_ps(_mm_cmpeq_ps(s, zero), _mm_cmpgt_ps(t, zero)));
        }
    }
    // The quadratic across the axis: a coordinate left out adds a product of +0, as the
    // cylinder's own sums do; the near root counts. A switched-off cylinder meets nothing.
    template <class Met> void cylinder(const VisCylinder& c, Met&& met) const {
        const __m128i all = _mm_set1_epi32(-1), none = _mm_setzero_si128();
        const __m128 mx = _mm_castsi128_ps(c.axis_ == 0 ? none : all),
                     my = _mm_castsi128_ps(c.axis_ == 1 ? none : all),
                     mz = _mm_castsi128_ps(c.axis_ == 2 ? none : all);
        const __m128 ex = _mm_set1_ps(c.eyeOffset_.x), ey = _mm_set1_ps(c.eyeOffset_.y),
                     ez = _mm_set1_ps(c.eyeOffset_.z), term = _mm_set1_ps(c.eyeTerm_);
        const __m128 on = _mm_castsi128_ps(c.active ? all : none);
        const auto across = [&](__m128 px, __m128 py, __m128 pz) {
            return vis_simd::sumAcross(px, py, pz, mx, my, mz);
        };
        for (int r = 0; r < n; r += 4) {
            const Lanes d = at(r);
            const __m128 b = across(_mm_mul_ps(ex, d.x), _mm_mul_ps(ey, d.y), _mm_mul_ps(ez, d.z));
            const __m128 a = across(_mm_mul_ps(d.x, d.x), _mm_mul_ps(d.y, d.y), _mm_mul_ps(d.z, d.z));
            const vis_simd::Roots roots =
                vis_simd::roots(b, a, _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(a, term)));
            met(r, roots.near, _mm_and_ps(on, roots.hits));
        }
    }
    // A sphere's row-culled test up to its discriminant (eye offset . d, |d|^2 and the eye
    // term, as primaryCulled makes them): clear(r, lanes) takes the lanes where it is not
    // positive (a NaN is not among them: the sphere's own test goes on past it).
    template <class Clear> void sphereDiscriminant(const VisSphere& s, Clear&& clear) const {
        const __m128 ex = _mm_set1_ps(s.eyeOffset_.x), ey = _mm_set1_ps(s.eyeOffset_.y),
                     ez = _mm_set1_ps(s.eyeOffset_.z), term = _mm_set1_ps(s.eyeTerm_);
        for (int r = 0; r < n; r += 4) {
            const Lanes d = at(r);
            const __m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, d.x), _mm_mul_ps(ey, d.y)),
                                        _mm_mul_ps(ez, d.z));
            const __m128 a = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d.x, d.x), _mm_mul_ps(d.y, d.y)),
                                        _mm_mul_ps(d.z, d.z));
            const __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(a, term));
            clear(r, _mm_movemask_ps(_mm_cmple_ps(disc, _mm_setzero_ps())));
        }
    }
    // Asks a plane or cylinder; false for the other kinds.
    template <class Met> bool leaf(const TVisualize& o, Met&& met) const {
        if (o.kind() == VisKind::Plane)
            plane(static_cast<const VisPlane&>(o), met);
        else if (o.kind() == VisKind::Cylinder)
            cylinder(static_cast<const VisCylinder&>(o), met);
        else
            return false;
        return true;
    }
};

uint32_t nearestPrimaryRun(TVisualize* const* objects, int count, const VisVector* rays, int n,
                           float* best, int32_t* hit, PrimaryRunBits* bits) {
    for (int r = 0; r < n; ++r) {
        best[r] = 10000.0f;
        hit[r] = -1;
        bits[r] = {};
    }
    if (visPlainTracing) return 0;
    const PrimaryRow run{rays, n, best, hit};
    uint32_t asked = 0;
    for (int k = 0; k < count && k < 32; ++k) {
        const TVisualize& o = *objects[k];
        if (!o.active) continue;
        const auto keep = [&](int r, __m128 t, __m128 hits) { run.keep(r, k, t, hits); };
        if (run.leaf(o, keep)) {
            asked |= 1u << k;
            continue;
        }
        const auto mark = [&](int r, int lanes, uint32_t PrimaryRunBits::*field) {
            for (int lane = 0; lane < 4 && r + lane < n; ++lane)
                if (lanes >> lane & 1) bits[r + lane].*field |= 1u << k;
        };
        // A sphere, or an intersection or difference met only where its gate leaf is.
        const TVisualize& gate = *o.gate();
        if (gate.kind() == VisKind::Sphere) {
            run.sphereDiscriminant(static_cast<const VisSphere&>(gate), [&](int r, int lanes) {
                mark(r, lanes, &PrimaryRunBits::sphereClear);
            });
            continue;
        }
        if (&gate == &o || !gate.primaryIsPure()) continue;
        run.leaf(gate, [&](int r, __m128, __m128 hits) {
            mark(r, ~_mm_movemask_ps(hits), &PrimaryRunBits::gateMissed);
        });
    }
    return asked;
}

#else

uint32_t nearestPrimaryRun(TVisualize* const*, int, const VisVector*, int n, float* best,
                           int32_t* hit, PrimaryRunBits* bits) {
    for (int r = 0; r < n; ++r) {
        best[r] = 10000.0f;
        hit[r] = -1;
        bits[r] = {};
    }
    return 0;
}

#endif

int nearestHit(TVisualize* const* objects, int count, int skip, VisVector o, VisVector v,
               float& best) {
    best = 10000.0f;
    int hit = -1;
    for (int k = 0; k < count; ++k) {
        float near, far;
        if (k == skip || !objects[k]->active || !anyIntersect(*objects[k], o, v, near, far))
            continue;
        const float t = near == 0.0f ? far : near;
        if (t < best) {
            best = t;
            hit = k;
        }
    }
    return hit;
}

int firstBlocker(TVisualize* const* objects, const uint8_t* order, int count, int hit, VisVector q,
                 VisVector toLight, uint32_t clear) {
    for (int i = 0; i < count; ++i) {
        const int k = order[i];
        if (k == hit || (clear >> k & 1)) continue;
        // Every kind's blocksLight answers false at once for an object that casts no shadows.
        if (!objects[k]->castsShadows && !visPlainTracing) continue;
        if (anyBlocksLight(*objects[k], q, toLight)) return i;
    }
    return -1;
}

int nearestHitWithLanes(TVisualize* const* objects, const VisLanes& lanes, const uint8_t* others,
                        int otherCount, int skip, VisVector o, VisVector v, float& best) {
    best = 10000.0f;
    int hit = -1;
    lanes.nearest(o, v, skip, best, hit);
    for (int i = 0; i < otherCount; ++i) {
        const int k = others[i];
        float near, far;
        if (k == skip || !anyIntersect(*objects[k], o, v, near, far)) continue;
        const float t = near == 0.0f ? far : near;
        if (t < best || (t == best && k < hit)) {
            best = t;
            hit = k;
        }
    }
    return hit;
}

// ---- VisCombined ----

void VisCombined::setBaseColour(uint8_t colour) {
    a->setBaseColour(colour);
}
void VisCombined::setColourBytes(uint8_t x, uint8_t y, uint8_t z) {
    a->setColourBytes(x, y, z);
}
void VisCombined::setTexture(int32_t handle) {
    a->setTexture(handle);
}
void VisCombined::colourAt(HitRecord& record, VisVector q) {
    a->colourAt(record, q);
}

void VisCombined::prepareForEye(VisVector eye) {
    a->prepareForEye(eye);
    b->prepareForEye(eye);
}

// ---- VisIntersection ----

bool VisIntersection::combine(float a1, float a2, float b1, float b2, float& near, float& far) {
    bool hit = false;
    // When only a far end is found (a1 == b1), both entries coincide: near is a1 on A.
    near = a1;
    far = a2;
    surfaceB = false;
    if (b1 < a1 && a1 < b2) {
        near = a1;
        surfaceB = false;
        hit = true;
    }
    if (b1 <= a1) {
        if (b1 < a2 && a2 < b2) {
            far = a2;
            hit = true;
        }
    } else if (b1 < a2) {
        near = b1;
        surfaceB = true;
        hit = true;
        if (a2 < b2) far = a2;
    }
    if (a1 < b2 && b2 < a2) {
        far = b2;
        hit = true;
    }
    return hit;
}

VisIntersection::VisIntersection(TVisualize* first, TVisualize* second)
    : VisCombined(first, second), sphereA_(dynamic_cast<VisSphere*>(first)) {
    // Two leaves that only compute are tried B first by the intersection itself: asking A as a
    // gate beforehand would only repeat A (in the show a large sphere around a thin rod).
    if (first->intersectIsPure() && second->intersectIsPure()) gate_ = nullptr;
}

bool VisIntersection::intersectPrimary(VisVector d, float& near, float& far, int row, int column) {
    if (!active) return false;
    float a1, a2, b1, b2;
    if (sphereA_ && b->primaryIsPure() && !visPlainTracing) {
        // A sphere A keeps its row culling up to its discriminant; its roots (a square root and
        // two divisions) wait until B, which only computes, is met: most rays that meet the
        // show's large spheres miss the thin rods cut from them. The plain order asks B only
        // when A's roots are not both negative; either way such a ray is no hit.
        VisSphere::PrimaryTerms terms;
        if (!sphereA_->primaryCulled(d, row, terms)) return false;
        if (!primaryOf(*b, d, b1, b2, row, column)) return false;
        if (!VisSphere::primaryRoots(terms, a1, a2)) return false;
        return combine(a1, a2, b1, b2, near, far);
    }
    if (!primaryOf(*a, d, a1, a2, row, column)) return false;
    if (!primaryOf(*b, d, b1, b2, row, column)) return false;
    return combine(a1, a2, b1, b2, near, far);
}

bool VisIntersection::intersect(VisVector o, VisVector v, float& near, float& far) {
    float a1, a2, b1, b2;
    if (!visPlainTracing && a->intersectIsPure() && b->intersectIsPure()) {
        // Both only compute: B first, as in blocksLight; a miss of either is no hit.
        if (!anyIntersect(*b, o, v, b1, b2) || !anyIntersect(*a, o, v, a1, a2)) return false;
        return combine(a1, a2, b1, b2, near, far);
    }
    if (!anyIntersect(*a, o, v, a1, a2)) return false;
    if (!anyIntersect(*b, o, v, b1, b2)) return false;
    return combine(a1, a2, b1, b2, near, far);
}

void VisIntersection::normalAt(VisVector q, VisVector& n, float& len, int) {
    (surfaceB ? b : a)->normalAt(q, n, len, 0);
}

bool VisIntersection::blocksLight(VisVector q, VisVector toLight) {
    if (!castsShadows) return false;
    float t1, t2;
    // Both operands must be met. When neither remembers anything, the order does not matter,
    // and B (in the show a thin rod or ring cutting a large sphere) turns most rays away first.
    if (!visPlainTracing && a->intersectIsPure() && b->intersectIsPure())
        return anyIntersect(*b, q, toLight, t1, t2) && anyIntersect(*a, q, toLight, t1, t2);
    return anyIntersect(*a, q, toLight, t1, t2) && anyIntersect(*b, q, toLight, t1, t2);
}

// ---- VisDifference ----

bool VisDifference::combine(bool bHit, float a1, float a2, float b1, float b2, float& near,
                            float& far) {
    if (!bHit || a1 < b1 || a1 > b2) { // A's entry lies outside B
        near = a1;
        far = bHit ? b1 : a2;
        surfaceB = false;
        return true;
    }
    if (a1 < b2 && b2 < a2) { // the ray leaves B inside A
        near = b2;
        far = a2;
        surfaceB = true;
        return true;
    }
    return false;
}

bool VisDifference::intersectPrimary(VisVector d, float& near, float& far, int row, int column) {
    if (!active) return false;
    float a1, a2, b1 = 0, b2 = 0;
    if (!primaryOf(*a, d, a1, a2, row, column)) return false;
    const bool bHit = primaryOf(*b, d, b1, b2, row, column);
    return combine(bHit, a1, a2, b1, b2, near, far);
}

bool VisDifference::intersect(VisVector o, VisVector v, float& near, float& far) {
    float a1, a2, b1 = 0, b2 = 0;
    if (!anyIntersect(*a, o, v, a1, a2)) return false;
    const bool bHit = anyIntersect(*b, o, v, b1, b2);
    return combine(bHit, a1, a2, b1, b2, near, far);
}

void VisDifference::normalAt(VisVector q, VisVector& n, float& len, int invert) {
    if (invert) {
        a->normalAt(q, n, len, 0);
        if (surfaceB) n = negated(n);
        return;
    }
    if (surfaceB) {
        b->normalAt(q, n, len, 0);
        n = negated(n); // the inside of B faces the viewer
    } else {
        a->normalAt(q, n, len, 0);
    }
}

bool VisDifference::blocksLight(VisVector q, VisVector toLight) {
    if (!castsShadows) return false;
    float a1, a2, b1, b2;
    if (!anyIntersect(*a, q, toLight, a1, a2)) return false;
    if (!anyIntersect(*b, q, toLight, b1, b2)) return a1 > 0.0f && a1 < 1.0f;
    if ((a1 < b1 || a1 > b2) && a1 > 0.0f && a1 < 1.0f) return true;
    if (a1 < b2 && b2 < a2 && b2 > 0.0f) return b2 < 1.0f;
    return false;
}

// ---- VisPrism ----

VisPrism::VisPrism(VisVector c, float halfX, float halfY, float halfZ, bool receives, bool casts)
    : hx(halfX), hy(halfY),
      hz(halfZ), faces{VisPlane({c.x, c.y, c.z - halfZ}, {0, 0, -1}, receives, casts),
                       VisPlane({c.x, c.y, c.z + halfZ}, {0, 0, 1}, receives, casts),
                       VisPlane({c.x - halfX, c.y, c.z}, {-1, 0, 0}, receives, casts),
                       VisPlane({c.x + halfX, c.y, c.z}, {1, 0, 0}, receives, casts)},
      bound(c, std::sqrt(halfX * halfX + halfZ * halfZ) + 0.01f, receives, casts) {
    centre = c;
    receivesShadows = receives;
    castsShadows = casts;
    invertNormal = 1;
    faces[0].planeAxes = faces[1].planeAxes = 1;
    faces[2].planeAxes = faces[3].planeAxes = 2;
}

void VisPrism::setBaseColour(uint8_t colour) {
    TVisualize::setBaseColour(colour);
    for (VisPlane& face : faces)
        face.setBaseColour(colour);
    bound.setBaseColour(colour);
}

void VisPrism::setColourBytes(uint8_t x, uint8_t y, uint8_t z) {
    TVisualize::setColourBytes(x, y, z);
    for (VisPlane& face : faces)
        face.setColourBytes(x, y, z);
    bound.setColourBytes(x, y, z);
}

void VisPrism::setTexture(int32_t handle) {
    TVisualize::setTexture(handle);
    for (VisPlane& face : faces)
        face.setTexture(handle);
    bound.setTexture(handle);
}

void VisPrism::colourAt(HitRecord& record, VisVector q) {
    faces[faceHit].colourAt(record, q);
}

void VisPrism::prepareForEye(VisVector eye) {
    eye_ = eye;
    bound.prepareForEye(eye);
    for (VisPlane& face : faces)
        face.prepareForEye(eye);
}

namespace {
bool strictlyBetween(float t, float e1, float e2) {
    return (e1 < t && t < e2) || (e2 < t && t < e1);
}
} // namespace

void VisPrism::faceDistances(VisVector o, VisVector v, bool primary, float t[4]) {
    float unused;
    for (int f = 0; f < 4; ++f) {
        const bool met = primary ? faces[f].intersectPrimary(v, t[f], unused, 0, 0)
                                 : faces[f].intersect(o, v, t[f], unused);
        if (!met) t[f] = kMissing;
    }
    for (int pair = 0; pair < 4; pair += 2) {
        const VisPlane& f1 = faces[pair];
        const VisPlane& f2 = faces[pair + 1];
        if (dot(f1.normal, v) != 0.0f) continue;
        // (any ray's plane test divides by 0 here and may report a face at infinity)
        const bool inside = f1.d - dot(f1.normal, o) > 0.0f && f2.d - dot(f2.normal, o) > 0.0f;
        t[pair] = kMissing;
        t[pair + 1] = inside ? -kMissing : kMissing;
    }
}

bool VisPrism::pick(const float t[4], float& near, float& far) {
    float best = 2000.0f, farthest = -2000.0f;
    int bestFace = -1;
    for (int f = 0; f < 4; ++f) {
        const int other = 2 - (f & 2);
        if (!strictlyBetween(t[f], t[other], t[other + 1])) continue;
        const bool nearerOfPair = t[f] <= t[f ^ 1];
        if (nearerOfPair && t[f] < best) {
            best = t[f];
            bestFace = f;
        }
        if (t[f] > farthest) farthest = t[f];
    }
    if (bestFace < 0) return false;
    faceHit = bestFace;
    near = best;
    far = farthest;
    return true;
}

bool VisPrism::intersectPrimary(VisVector d, float& near, float& far, int row, int column) {
    float t1, t2;
    if (!bound.intersectPrimary(d, t1, t2, row, column)) return false;
    float t[4];
    faceDistances(eye_, d, true, t);
    return pick(t, near, far);
}

bool VisPrism::intersect(VisVector o, VisVector v, float& near, float& far) {
    float t1, t2;
    if (!bound.intersect(o, v, t1, t2)) return false;
    float t[4];
    faceDistances(o, v, false, t);
    return pick(t, near, far);
}

void VisPrism::normalAt(VisVector q, VisVector& n, float& len, int invert) {
    faces[faceHit].normalAt(q, n, len, invert); // planes never invert: the face's outward normal
}

bool VisPrism::blocksLight(VisVector q, VisVector toLight) {
    if (!castsShadows) return false;
    float t[4];
    faceDistances(q, toLight, false, t);
    for (int f = 0; f < 4; ++f) {
        const int other = 2 - (f & 2);
        if (t[f] > 0.0f && t[f] < 1.0f && strictlyBetween(t[f], t[other], t[other + 1]))
            return true;
    }
    return false;
}
