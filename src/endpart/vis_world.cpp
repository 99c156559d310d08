/*
 * Builds and renders a ray-traced scene from global settings, vector helpers, a camera and a world
 * that owns up to kMaxVisObjects objects. The camera turns a view into a first ray plus per-column
 * and per-row steps. Any change to the world's object set clears lanes_ and lists the casters
 * again. prepare copies the camera's rays, resets the shadow order and rebuilds the lanes;
 * renderStep then draws one pixel per call from its saved row and column, while renderAll prepares
 * itself and fills HitRecords run by run. Both renderers shade hits through surfaceAt, shadowTest,
 * shade and reflect, and shadowTest reorders the shared shadow order as it finds blockers.
 */
#include "endpart/vis_world.h"

#include "assets/palette.h"

#include <cmath>

VisSettings visSettings;
// When true, shadowTest and reflect search the objects one by one instead of through lanes_; both
// paths keep the same shadow order.
bool visPlainTracing = false;

void resetSettings() {
    visSettings = VisSettings{};
}

float length(VisVector v) {
    return std::sqrt(dot(v, v));
}

VisVector normalise(VisVector v) {
    const float l = length(v);
    // A length of zero (also when the squares underflow) is never divided by: the vector is scaled
    // by 0.00001 and comes back shorter, not of unit length.
    if (l == 0.0f) return v * 0.00001f;
    return v / l;
}

int32_t truncToInt(float value) {
    // NaN fails both comparisons, so it and every value outside [-2^31, 2^31) become INT32_MIN
    // instead of being converted; inside the range the cast truncates toward zero, e.g. 95.9 gives
    // 95 and -3.9 gives -3.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return int32_t(value);
}

// ---- VisCamera ----

namespace {
// tan(opening / 2) for the show's three openings, to the bit. C libraries may round a
// single-precision tangent either way where it lies close to halfway between two floats, as it
// does at 60 and 160 degrees (glibc and Emscripten's musl differ there), and the half extent
// scales every ray of a view. These are glibc's values, which the recorded frames were drawn
// with. Any other opening takes the library's tangent.
struct OpeningTangent {
    float degrees, tangent;
};
constexpr OpeningTangent kOpeningTangents[] = {
    {60.0f, 0x1.279a76p-1f},  // 0.57735032
    {90.0f, 1.0f},
    {160.0f, 0x1.6af652p+2f}, // 5.6712842
};

// Degrees are matched exactly, so 60.0f takes the table's value while 60.0001f falls through to
// std::tan of the half angle in radians.
float halfOpeningTangent(float degrees, float halfRadians) {
    for (const OpeningTangent& known : kOpeningTangents)
        if (degrees == known.degrees) return known.tangent;
    return std::tan(halfRadians);
}
} // namespace

// setFieldOfView reads viewDistance, so the distance must be stored before the call; the corner
// rays still wait for setViewport.
void VisCamera::setCamera(VisVector p, VisVector t, VisVector u, float distance, float degrees) {
    position = p;
    target = t;
    up = u;
    viewDistance = distance;
    setFieldOfView(degrees);
}

// E.g. 90 degrees at the default distance 200: fieldOfView is pi / 2 and halfExtent is 1 x 200 =
// 200.
void VisCamera::setFieldOfView(float degrees) {
    fieldOfView = degrees * kVisPi / 180.0f;
    halfExtent = halfOpeningTangent(degrees, fieldOfView / 2.0f) * viewDistance;
}

void VisCamera::setView(VisVector p, VisVector t, VisVector u) {
    position = p;
    target = t;
    up = u;
}

// aspect shortens the up axis, e.g. 320 x 200 gives 0.625. d0, d1 and d2 are corners that differ
// in the sign of r or of u. The steps interpolate linearly between these unit vectors, so the rays
// in between are not of unit length, and after width steps a row's ray reaches d1 exactly.
void VisCamera::setViewport(int width, int height) {
    const float aspect = float(height) / float(width);
    const VisVector f = normalise(target - position);
    const VisVector r = normalise(cross(f, up));
    const VisVector u = normalise(cross(r, f)) * aspect;
    const float s = halfExtent;
    const VisVector d0 = normalise((f + r + u) * s - position);
    const VisVector d1 = normalise((f - r + u) * s - position);
    const VisVector d2 = normalise((f + r - u) * s - position);
    firstRay = d0;
    stepX = (d1 - d0) / float(width);
    stepY = (d2 - d0) / float(height);
}

// ---- VisWorld: building ----

void VisWorld::clear() {
    // Lights are forgotten only by count. shadowOrder_ keeps its old entries until addObject
    // overwrites them or prepare resets the order.
    for (int i = 0; i < objectCount_; ++i) {
        delete objects_[i];
        objects_[i] = nullptr;
    }
    objectCount_ = 0;
    lightCount_ = 0;
    lanes_.clear();
    listCasters();
}

int VisWorld::addLight(float x, float y, float z) {
    // The count after adding is the new light's 1-based number, e.g. the first light returns 1.
    if (lightCount_ >= kMaxVisLights) return 0;
    lights_[lightCount_++] = {x, y, z};
    return lightCount_;
}

// A full world still takes ownership: the object is deleted and 0 returned, so the caller must not
// use the pointer again.
int VisWorld::addObject(TVisualize* object) {
    if (objectCount_ >= kMaxVisObjects) {
        delete object;
        return 0;
    }
    shadowOrder_[objectCount_] = uint8_t(objectCount_); // the order stays a permutation
    objects_[objectCount_++] = object;
    // The lanes no longer match the objects until prepare rebuilds them, and the casters list must
    // take in the new object.
    lanes_.clear();
    listCasters();
    return objectCount_;
}

// Each builder goes through make, which constructs nothing when the world is full.
int VisWorld::addSphere(VisVector c, float r, bool receives, bool casts) {
    return make<VisSphere>(c, r, receives, casts);
}
int VisWorld::addCylinderX(VisVector c, float r, bool receives, bool casts) {
    return make<VisCylinderX>(c, r, receives, casts);
}
int VisWorld::addCylinderY(VisVector c, float r, bool receives, bool casts) {
    return make<VisCylinderY>(c, r, receives, casts);
}
int VisWorld::addCylinderZ(VisVector c, float r, bool receives, bool casts) {
    return make<VisCylinderZ>(c, r, receives, casts);
}
int VisWorld::addPlane(VisVector point, VisVector normal, bool receives, bool casts) {
    return make<VisPlane>(point, normal, receives, casts);
}
int VisWorld::addDifference(TVisualize* a, TVisualize* b) {
    return make<VisDifference>(a, b);
}
int VisWorld::addIntersection(TVisualize* a, TVisualize* b) {
    return make<VisIntersection>(a, b);
}

TVisualize* VisWorld::object(int n) const {
    // Numbers are 1-based: 0, negatives and numbers past the count give null, which every setter
    // below tests.
    return n >= 1 && n <= objectCount_ ? objects_[n - 1] : nullptr;
}

void VisWorld::setBaseColour(int n, uint8_t colour) {
    if (TVisualize* o = object(n)) o->setBaseColour(colour);
}
void VisWorld::setColourBytes(int n, uint8_t a, uint8_t b, uint8_t c) {
    if (TVisualize* o = object(n)) o->setColourBytes(a, b, c);
}
void VisWorld::setTexture(int n, int32_t handle) {
    if (TVisualize* o = object(n)) o->setTexture(handle);
}
void VisWorld::setTextureScale(int n, float scale) {
    if (TVisualize* o = object(n)) o->setTextureScale(scale);
}
void VisWorld::setPlaneAxes(int n, uint8_t kind) {
    if (TVisualize* o = object(n)) o->planeAxes = kind;
}
// With unit d and n, factor -2 makes reflect's ray d - 2 (d . n) n, the mirror direction.
void VisWorld::makeReflective(int n) {
    if (TVisualize* o = object(n)) {
        o->reflective = 1;
        o->reflectionFactor = -2.0f;
    }
}
void VisWorld::setReflectionFactor(int n, float factor) {
    if (TVisualize* o = object(n)) o->reflectionFactor = factor;
}
void VisWorld::setWavy(int n) {
    if (TVisualize* o = object(n)) o->wavy = 1;
}
void VisWorld::setWaveKind(int n, uint8_t kind) {
    if (TVisualize* o = object(n)) o->waveKind = kind;
}
// Casting and activity decide the casters list and which objects are mirror others, so both are
// listed again.
void VisWorld::setFlags(int n, bool castsShadows, bool active) {
    if (TVisualize* o = object(n)) {
        o->castsShadows = castsShadows;
        o->active = active;
        lanes_.clear();
        listCasters();
    }
}
// Moves list nothing again: the lanes keep their copied leaves until the next prepare, so
// positions should change only between pictures.
void VisWorld::setObjectX(int n, float x) {
    if (TVisualize* o = object(n)) o->centre.x = x;
}
void VisWorld::setObjectY(int n, float y) {
    if (TVisualize* o = object(n)) o->centre.y = y;
}
void VisWorld::setObjectPosition(int n, float x, float y, float z) {
    if (TVisualize* o = object(n)) o->centre = {x, y, z};
}
void VisWorld::setLightPosition(int n, float x, float y, float z) {
    // Only the first light is read by light(); the other positions are only stored.
    if (n >= 1 && n <= lightCount_) lights_[n - 1] = {x, y, z};
}

// ---- VisWorld: lighting ----

VisVector VisWorld::light() const {
    return lightCount_ > 0 ? lights_[0] : VisVector{};
}

// Takes the cosine between the normal and the way to the light, 0 when the light is behind the
// surface; a known len saves one square root. With ambient 0.2 and cosine 0.5: 0.2 + 0.5 x 0.8 =
// 0.6, and a side turned away gets exactly the ambient.
float VisWorld::shade(VisVector q, VisVector n, float len) const {
    const VisVector v = light() - q;
    const float c = dot(v, n);
    float cosine = 0.0f;
    if (c > 0.0f) cosine = c / (length(v) * (len != 0.0f ? len : length(n)));
    const float ambient = visSettings.ambient;
    return ambient + cosine * (1.0f - ambient);
}

// The shadow search tries the objects in the shadow order, the last blocker first. Only objects
// that cast shadows can block, so the fast search walks the casters alone, kept in the order's
// sequence: when the blocker swaps places with the order's first object, a caster there swaps
// with it in the casters' list too; a non-caster there (only before the first blocker) leaves
// the other casters in sequence behind the blocker.
void VisWorld::listCasters() {
    // positionOf_ becomes the inverse of shadowOrder_, and casters_ lists the casting objects in
    // the order's sequence.
    casterCount_ = 0;
    for (int p = 0; p < objectCount_; ++p) {
        const uint8_t k = shadowOrder_[p];
        positionOf_[k] = uint8_t(p);
        if (objects_[k]->castsShadows) casters_[casterCount_++] = k;
    }
    frontIsCaster_ = objectCount_ > 0 && objects_[shadowOrder_[0]]->castsShadows;
    // Active objects the lanes do not hold (bit k clear in held()) must be tried one by one by
    // mirror rays.
    mirrorOtherCount_ = 0;
    for (int k = 0; k < objectCount_; ++k)
        if (!(lanes_.held() >> k & 1) && objects_[k]->active)
            mirrorOthers_[mirrorOtherCount_++] = uint8_t(k);
}

// The plain path gets a place in the whole order and then looks up the blocker's place in
// casters_; the lane path walks casters_ with the lanes' clear mask and gets the caster's place
// directly. A negative place leaves both orders unchanged.
bool VisWorld::shadowTest(VisVector q, VisVector toLight, int hit) {
    int k, c = 0; // the blocker, and its place among the casters
    if (visPlainTracing) {
        const int i = firstBlocker(objects_, shadowOrder_, objectCount_, hit, q, toLight);
        if (i < 0) return false;
        k = shadowOrder_[i];
        while (casters_[c] != k)
            ++c;
    } else {
        c = firstBlocker(objects_, casters_, casterCount_, hit, q, toLight,
                         lanes_.clearCasters(q, toLight));
        if (c < 0) return false;
        k = casters_[c];
    }
    // the last blocker is tried first next time
    const int p = positionOf_[k], front = shadowOrder_[0];
    shadowOrder_[p] = uint8_t(front);
    shadowOrder_[0] = uint8_t(k);
    positionOf_[front] = uint8_t(p);
    positionOf_[k] = 0;
    // A caster at the old front was casters_[0] and simply trades places with the blocker;
    // otherwise the casters before c shift back one, keeping their sequence, and the front now
    // holds a caster.
    if (frontIsCaster_) {
        casters_[c] = casters_[0];
    } else {
        for (; c > 0; --c)
            casters_[c] = casters_[c - 1];
        frontIsCaster_ = true;
    }
    casters_[0] = uint8_t(k);
    return true;
}

void VisWorld::reflect(VisVector q, VisVector d, VisVector n, int h, HitRecord& record,
                       int bounces) {
    const float factor = objects_[h]->reflectionFactor;
    // r is not normalised; best is measured along it, so q + r x best is the mirror hit.
    const VisVector r = d + n * (dot(normalise(d), normalise(n)) * factor);

    float best;
    const int hit = visPlainTracing ? nearestHit(objects_, objectCount_, h, q, r, best)
                                    : nearestHitWithLanes(objects_, lanes_, mirrorOthers_,
                                                          mirrorOtherCount_, h, q, r, best);
    // 2 marks a mirror ray that was followed; it stays 2 when the ray leaves the scene, and
    // renderStep then counts the pixel as shadowed.
    record.shadow = 2;
    if (hit < 0) return; // left the scene: the record keeps its colour and brightness

    TVisualize& object = *objects_[hit];
    const VisVector q2 = q + r * best;
    VisVector n2;
    float length2;
    // Mirror hits take the normal uninverted (last argument 0), unlike surfaceAt.
    object.normalAt(q2, n2, length2, 0);
    object.colourAt(record, q2);
    const VisVector v2 = light() - q2;
    const bool shadowed = object.receivesShadows && shadowTest(q2, v2, hit);
    record.shadow = shadowed ? 1 : 0;
    if (visSettings.texturedMode) {
        // The textured callers read the two marks: + 16 and 666.
        if (!shadowed) {
            // fmin can only lower the brightness carried in; both marks need a positive factor, so
            // makeReflective's -2 sets neither.
            record.brightness = std::fmin(shade(q2, n2, length2), record.brightness);
            if (factor > 0.0f) record.brightness = record.brightness + 16.0f;
        } else if (factor > 0.0f) {
            record.brightness = 666.0f;
        }
    }
    if (visSettings.multiplyReflections && !shadowed)
        record.brightness = shade(q2, n2, length2) * record.brightness;
    // Each bounce spends one: depth 2 follows at most two mirror rays.
    if (object.reflective && bounces > 1) reflect(q2, r, n2, hit, record, bounces - 1);
}

// ---- VisWorld: rendering ----

void VisWorld::prepare(const VisCamera& camera, int, int, int columnStep, int rowStep) {
    eye_ = camera.position;
    firstRay_ = camera.firstRay;
    // The steps are scaled here, so renderStep's ray for column c lies c x columnStep camera steps
    // across; width and height are not read.
    stepX_ = camera.stepX * float(columnStep);
    stepY_ = camera.stepY * float(rowStep);
    for (int k = 0; k < objectCount_; ++k)
        if (objects_[k]->active) objects_[k]->prepareForEye(eye_);
    // Resetting the whole order to 0, 1, 2, ... makes every picture start its shadow search alike,
    // whatever earlier pictures moved; listCasters follows the build because it reads held().
    for (int k = 0; k < kMaxVisObjects; ++k)
        shadowOrder_[k] = uint8_t(k);
    lanes_.build(objects_, objectCount_);
    listCasters();
    column_ = 0;
    row_ = 0;
    complete_ = false;
    rowRay_ = firstRay_;
    ray_ = firstRay_;
}

int VisWorld::primaryHit(VisVector direction, int row, int column, float& best) {
    return nearestPrimaryHit(objects_, objectCount_, direction, row, column, best);
}

VisWorld::Surface VisWorld::surfaceAt(int hit, VisVector ray, float t) {
    TVisualize& object = *objects_[hit];
    Surface s;
    // The ray is not of unit length, so t counts ray lengths; the hit object is left out of its
    // own shadow test.
    s.q = eye_ + ray * t;
    object.normalAt(s.q, s.n, s.length, object.invertNormal);
    s.shadowed = object.receivesShadows && shadowTest(s.q, light() - s.q, hit);
    return s;
}

bool VisWorld::renderStep(uint8_t* buffer, int width, int height, int depth) {
    if (complete_) return true;
    // Column 0 starts the row again from rowRay_.
    if (column_ == 0) ray_ = rowRay_;

    float best;
    const int hit = primaryHit(ray_, row_, column_, best);
    if (hit >= 0) {
        TVisualize& object = *objects_[hit];
        const Surface s = surfaceAt(hit, ray_, best);
        const bool primaryShadowed = s.shadowed;
        record_.brightness = shade(s.q, s.n, s.length); // also when shadowed
        record_.shadow = primaryShadowed ? 1 : 0;
        if (object.reflective && depth > 0)
            reflect(s.q, ray_, s.n, hit, record_, depth);
        else
            object.colourAt(record_, s.q);
        record_.written = 1;
        record_.object = uint8_t(hit);
        const bool shadowed = primaryShadowed || record_.shadow != 0;
        const float ambient = visSettings.ambient;
        const float colour = float(record_.colour);
        // E.g. brightness 0.5 and colour 64: lit gives 31.5 + 64 = 95.5, stored as 95; in shadow
        // with ambient 0.2, 12.6 + 3 + 64 = 79.6, stored as 79. A miss writes nothing, and record_
        // keeps the last pixel's values.
        const float value = shadowed ? ambient * 63.0f + record_.brightness * 6.0f + colour
                                     : record_.brightness * 63.0f + colour;
        buffer[RowOffsets.offset[row_] + column_] = uint8_t(truncToInt(value));
    }

    // The ray advances on a miss too; the column count ignores columnStep, so a row always takes
    // width calls.
    ray_ = ray_ + stepX_;
    if (++column_ == width) {
        column_ = 0;
        rowRay_ = rowRay_ + stepY_;
        if (++row_ >= height || row_ >= kMaxRowOffsets) {
            complete_ = true; // later calls would address rows past the picture
            return true;
        }
    }
    return false;
}

void VisWorld::renderAll(const VisCamera& camera, HitRecord* records, int width, int height,
                         int depth, int columnStep, int rowStep) {
    // Steps below 1 become 1, which also keeps the loops below advancing.
    if (columnStep < 1) columnStep = 1;
    if (rowStep < 1) rowStep = 1;
    prepare(camera, width, height, columnStep, rowStep);
    // Centres the window in the 320 x 200 frame, e.g. width 200 and height 100 give left 60 and
    // top 50.
    const int left = 160 - width / 2, top = 100 - height / 2;
    // The planes and cylinders meet a run of a row's rays at a time, four rays a step; the other
    // objects are asked ray by ray, in order, as the picture is lit.
    VisVector rays[kPrimaryRun];
    float runBest[kPrimaryRun];
    int32_t runHit[kPrimaryRun];
    PrimaryRunBits runBits[kPrimaryRun];
    uint8_t others[kMaxVisObjects];
    int otherCount = -1; // listed after the first run
    VisVector rowRay = firstRay_;
    for (int j = 0; j < height; j += rowStep, rowRay = rowRay + stepY_) {
        VisVector ray = rowRay;
        // ray is not reset between runs: once a run's last ray is stored, the loop's step has
        // already moved it to the next run's first column.
        for (int i0 = 0; i0 < width; i0 += kPrimaryRun * columnStep) {
            int n = 0;
            for (int i = i0; i < width && n < kPrimaryRun; i += columnStep, ray = ray + stepX_)
                rays[n++] = ray;
            const uint32_t asked =
                nearestPrimaryRun(objects_, objectCount_, rays, n, runBest, runHit, runBits);
            // The objects the runs did not answer are listed once, from the first run's mask, and
            // reused for every later run.
            if (otherCount < 0) otherCount = primaryOthers(objects_, objectCount_, asked, others);
            for (int r = 0; r < n; ++r) {
                const int i = i0 + r * columnStep;
                const int x = left + i, y = top + j;
                if (x < 0 || x >= 320 || y < 0 || y >= 200) continue; // outside the 320x200 frame
                HitRecord& record = records[x + RowOffsets.offset[y]];
                float best = runBest[r];
                // The run's nearest hit and bits are combined with the listed others, tried for
                // this ray alone.
                const int hit = nearestPrimaryHitAfterRun(objects_, others, otherCount,
                                                          runBits[r], rays[r], j, i, best,
                                                          runHit[r]);
                shadePrimary(hit, rays[r], best, record, depth);
            }
        }
    }
}

void VisWorld::shadePrimary(int hit, VisVector ray, float best, HitRecord& record, int depth) {
    // Unlike renderStep, a miss clears written so the caller can tell the record was not drawn,
    // and a shadowed hit gets brightness 0.
    if (hit < 0) {
        record.written = 0;
        return;
    }
    TVisualize& object = *objects_[hit];
    const Surface s = surfaceAt(hit, ray, best);
    record.brightness = s.shadowed ? 0.0f : shade(s.q, s.n, s.length);
    record.shadow = s.shadowed ? 1 : 0;
    if (object.reflective && depth > 0) {
        reflect(s.q, ray, s.n, hit, record, depth);
        // A mirror hit that came out lit (0) still counts as shadowed when the primary point was;
        // 1 and 2 are kept.
        if (s.shadowed && record.shadow == 0) record.shadow = 1;
    } else {
        object.colourAt(record, s.q);
    }
    record.object = uint8_t(hit);
    record.written = 1;
}
