#include "endpart/vis_world.h"

#include "assets/palette.h"
#include "core/worker.h"

#include <algorithm>
#include <cmath>

VisSettings visSettings;
bool visPlainTracing = false;

void resetSettings() {
    visSettings = VisSettings{};
}

float length(VisVector v) {
    return std::sqrt(dot(v, v));
}

VisVector normalise(VisVector v) {
    const float l = length(v);
    if (l == 0.0f) return v * 0.00001f;
    return v / l;
}

int32_t truncToInt(float value) {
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

float halfOpeningTangent(float degrees, float halfRadians) {
    for (const OpeningTangent& known : kOpeningTangents)
        if (degrees == known.degrees) return known.tangent;
    return std::tan(halfRadians);
}
} // namespace

void VisCamera::setCamera(VisVector p, VisVector t, VisVector u, float distance, float degrees) {
    position = p;
    target = t;
    up = u;
    viewDistance = distance;
    setFieldOfView(degrees);
}

void VisCamera::setFieldOfView(float degrees) {
    fieldOfView = degrees * kVisPi / 180.0f;
    halfExtent = halfOpeningTangent(degrees, fieldOfView / 2.0f) * viewDistance;
}

void VisCamera::setView(VisVector p, VisVector t, VisVector u) {
    position = p;
    target = t;
    up = u;
}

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

// The worker's world: a copy of every object and operand (an operand shared by two objects
// stays shared), brought up to date before each picture.
struct VisWorld::Copies {
    VisWorld world;
    std::vector<std::unique_ptr<TVisualize>> owned;
    std::vector<std::pair<const TVisualize*, TVisualize*>> pairs; // original, copy
    // Per object, the surface memories in its tree (up to 8 kept per pixel): the originals' and
    // the copies' bytes, in the same order.
    std::vector<uint8_t*> memories[2][kMaxVisObjects];
    bool usable = true;

    TVisualize* copyOf(TVisualize* original);
    void collectMemories(int object, TVisualize* original);
};

TVisualize* VisWorld::Copies::copyOf(TVisualize* original) {
    for (const auto& [from, to] : pairs)
        if (from == original) return to;
    TVisualize* copy = original->copy();
    if (!copy) {
        usable = false;
        return original;
    }
    owned.emplace_back(copy);
    pairs.emplace_back(original, copy);
    if (auto* combined = dynamic_cast<VisCombined*>(original))
        static_cast<VisCombined*>(copy)->relink(copyOf(combined->a), copyOf(combined->b));
    return copy;
}

void VisWorld::Copies::collectMemories(int object, TVisualize* original) {
    if (uint8_t* memory = original->surfaceMemory()) {
        std::vector<uint8_t*>& mine = memories[0][object];
        if (std::find(mine.begin(), mine.end(), memory) != mine.end()) return; // met already
        mine.push_back(memory);
        memories[1][object].push_back(copyOf(original)->surfaceMemory());
        if (mine.size() > 8) usable = false;
    }
    if (auto* combined = dynamic_cast<VisCombined*>(original)) {
        collectMemories(object, combined->a);
        collectMemories(object, combined->b);
    }
}

VisWorld::VisWorld() = default;

VisWorld::~VisWorld() {
    clear();
}

void VisWorld::clear() {
    for (int i = 0; i < objectCount_; ++i) {
        if (!borrowed_) delete objects_[i];
        objects_[i] = nullptr;
    }
    objectCount_ = 0;
    lightCount_ = 0;
    copies_.reset();
}

int VisWorld::addLight(float x, float y, float z) {
    if (lightCount_ >= kMaxVisLights) return 0;
    lights_[lightCount_++] = {x, y, z};
    return lightCount_;
}

int VisWorld::addObject(TVisualize* object) {
    if (objectCount_ >= kMaxVisObjects) {
        delete object;
        return 0;
    }
    objects_[objectCount_++] = object;
    copies_.reset();
    return objectCount_;
}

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
void VisWorld::setFlags(int n, bool castsShadows, bool active) {
    if (TVisualize* o = object(n)) {
        o->castsShadows = castsShadows;
        o->active = active;
    }
}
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
    if (n >= 1 && n <= lightCount_) lights_[n - 1] = {x, y, z};
}

// ---- VisWorld: lighting ----

VisVector VisWorld::light() const {
    return lightCount_ > 0 ? lights_[0] : VisVector{};
}

float VisWorld::shade(VisVector q, VisVector n, float len) const {
    const VisVector v = light() - q;
    const float c = dot(v, n);
    float cosine = 0.0f;
    if (c > 0.0f) cosine = c / (length(v) * (len != 0.0f ? len : length(n)));
    const float ambient = visSettings.ambient;
    return ambient + cosine * (1.0f - ambient);
}

bool VisWorld::shadowTest(VisVector q, VisVector toLight, int hit) {
    const int i = firstBlocker(objects_, shadowOrder_, objectCount_, hit, q, toLight);
    if (i < 0) return false;
    const uint8_t k = shadowOrder_[i];
    shadowOrder_[i] = shadowOrder_[0]; // the last blocker is tried first next time
    shadowOrder_[0] = k;
    return true;
}

void VisWorld::reflect(VisVector q, VisVector d, VisVector n, int h, HitRecord& record,
                       int bounces) {
    const float factor = objects_[h]->reflectionFactor;
    const VisVector r = d + n * (dot(normalise(d), normalise(n)) * factor);

    float best;
    const int hit = nearestHit(objects_, objectCount_, h, q, r, best);
    record.shadow = 2;
    if (hit < 0) return; // left the scene: the record keeps its colour and brightness

    TVisualize& object = *objects_[hit];
    const VisVector q2 = q + r * best;
    VisVector n2;
    float length2;
    object.normalAt(q2, n2, length2, 0);
    object.colourAt(record, q2);
    const VisVector v2 = light() - q2;
    const bool shadowed = object.receivesShadows && shadowTest(q2, v2, hit);
    record.shadow = shadowed ? 1 : 0;
    if (visSettings.texturedMode) {
        // The textured callers read the two marks: + 16 and 666.
        if (!shadowed) {
            record.brightness = std::fmin(shade(q2, n2, length2), record.brightness);
            if (factor > 0.0f) record.brightness = record.brightness + 16.0f;
        } else if (factor > 0.0f) {
            record.brightness = 666.0f;
        }
    }
    if (visSettings.multiplyReflections && !shadowed)
        record.brightness = shade(q2, n2, length2) * record.brightness;
    if (object.reflective && bounces > 1) reflect(q2, r, n2, hit, record, bounces - 1);
}

// ---- VisWorld: rendering ----

void VisWorld::prepare(const VisCamera& camera, int, int, int columnStep, int rowStep) {
    eye_ = camera.position;
    firstRay_ = camera.firstRay;
    stepX_ = camera.stepX * float(columnStep);
    stepY_ = camera.stepY * float(rowStep);
    for (int k = 0; k < objectCount_; ++k)
        if (objects_[k]->active) objects_[k]->prepareForEye(eye_);
    for (int k = 0; k < kMaxVisObjects; ++k)
        shadowOrder_[k] = uint8_t(k);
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
    s.q = eye_ + ray * t;
    object.normalAt(s.q, s.n, s.length, object.invertNormal);
    s.shadowed = object.receivesShadows && shadowTest(s.q, light() - s.q, hit);
    return s;
}

bool VisWorld::renderStep(uint8_t* buffer, int width, int height, int depth) {
    if (complete_) return true;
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
        const float value = shadowed ? ambient * 63.0f + record_.brightness * 6.0f + colour
                                     : record_.brightness * 63.0f + colour;
        buffer[RowOffsets.offset[row_] + column_] = uint8_t(truncToInt(value));
    }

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

// ---- VisWorld: the whole window ----

struct VisWorld::Window {
    HitRecord* records;
    int width, height, depth, columnStep, rowStep;
    int left, top;     // the window's top left pixel in the 320x200 frame
    int columns, rows; // traced pixels across and down
    // Per object, the surface memories of the lighting world's objects (Copies::memories).
    const std::vector<uint8_t*>* memories;
};

namespace {
// A pixel outside the 320x200 frame: not traced, its record not touched.
constexpr int32_t kOutsideFrame = -2;
} // namespace

bool VisWorld::copiesReady() {
    if (!copies_) {
        copies_ = std::make_unique<Copies>();
        Copies& c = *copies_;
        c.world.borrowed_ = true;
        for (int k = 0; k < objectCount_; ++k) {
            c.world.objects_[k] = c.copyOf(objects_[k]);
            c.collectMemories(k, objects_[k]);
        }
        c.world.objectCount_ = objectCount_;
    }
    return copies_->usable;
}

// The primary hits of the window in two halves. The objects whose primary test only computes
// (planes, cylinders: nothing kept, no order to follow) are searched on the worker; the others
// here, pixel after pixel in order (the spheres' row culling depends on it), each hit's surface
// memories kept. Each pixel then takes the nearer of the two, the earlier object on equal
// distances, as one search over all the objects would.
void VisWorld::findPrimaries(const Window& w) {
    const size_t count = size_t(w.columns) * size_t(w.rows);
    primaries_.resize(count); // both grow once, then are reused
    pureHits_.resize(count);
    struct Search {
        VisWorld* world;
        const Window* window;
        uint8_t among[2][kMaxVisObjects];
        int count[2];
    } search{this, &w, {}, {0, 0}};
    for (int k = 0; k < objectCount_; ++k) {
        if (!objects_[k]->active) continue;
        const int pure = objects_[k]->primaryIsPure() ? 1 : 0;
        search.among[pure][search.count[pure]++] = uint8_t(k);
    }
    const HalfJob job = [](void* context, int half) {
        auto& s = *static_cast<Search*>(context);
        s.world->searchPrimaries(*s.window, s.among[half], s.count[half], half);
    };
    if (search.count[1] == 0) return job(&search, 0);
    runOnBoth(job, &search);
    for (size_t n = 0; n < count; ++n) {
        Primary& p = primaries_[n];
        const PureHit& q = pureHits_[n];
        if (p.hit == kOutsideFrame || q.hit < 0) continue;
        if (p.hit < 0 || q.best < p.best || (q.best == p.best && q.hit < p.hit)) {
            p.hit = q.hit;
            p.best = q.best;
            p.memory = 0; // a plane or a cylinder remembers nothing
        }
    }
}

// One half of findPrimaries: the nearest of `among` for every pixel, into primaries_ (half 0,
// with the rays and the hit's surface memories) or pureHits_ (half 1).
void VisWorld::searchPrimaries(const Window& w, const uint8_t* among, int count, int half) {
    Primary* p = primaries_.data();
    PureHit* q = pureHits_.data();
    VisVector rowRay = firstRay_;
    for (int j = 0; j < w.height; j += w.rowStep, rowRay = rowRay + stepY_) {
        VisVector ray = rowRay;
        for (int i = 0; i < w.width; i += w.columnStep, ray = ray + stepX_, ++p, ++q) {
            const int x = w.left + i, y = w.top + j;
            const bool outside = x < 0 || x >= 320 || y < 0 || y >= 200;
            if (half == 1) {
                q->hit = outside
                             ? -1
                             : nearestPrimaryHitAmong(objects_, among, count, ray, j, i, q->best);
                continue;
            }
            p->ray = ray;
            if (outside) {
                p->hit = kOutsideFrame;
                continue;
            }
            p->hit = nearestPrimaryHitAmong(objects_, among, count, ray, j, i, p->best);
            p->memory = 0;
            if (p->hit < 0) continue;
            int shift = 0;
            for (const uint8_t* memory : w.memories[p->hit]) {
                p->memory |= uint64_t(*memory) << shift;
                shift += 8;
            }
        }
    }
}

// Traced rows firstRow, firstRow + 2, ... of the window from their primary hits (in `hits`,
// row by row): the lighting, shadows and reflections renderAllPlain gives each hit.
void VisWorld::lightRows(const Primary* hits, const Window& w, int firstRow) {
    for (int r = firstRow; r < w.rows; r += 2) {
        const Primary* p = hits + size_t(r) * size_t(w.columns);
        const int y = w.top + r * w.rowStep;
        for (int c = 0; c < w.columns; ++c, ++p) {
            if (p->hit == kOutsideFrame) continue;
            HitRecord& record = w.records[w.left + c * w.columnStep + RowOffsets.offset[y]];
            if (p->hit < 0) {
                record.written = 0;
                continue;
            }
            // What the primary hit left in its object, as the questions below expect it.
            int shift = 0;
            for (uint8_t* memory : w.memories[p->hit]) {
                *memory = uint8_t(p->memory >> shift);
                shift += 8;
            }
            TVisualize& object = *objects_[p->hit];
            const Surface s = surfaceAt(p->hit, p->ray, p->best);
            record.brightness = s.shadowed ? 0.0f : shade(s.q, s.n, s.length);
            record.shadow = s.shadowed ? 1 : 0;
            if (object.reflective && w.depth > 0) {
                reflect(s.q, p->ray, s.n, p->hit, record, w.depth);
                if (s.shadowed && record.shadow == 0) record.shadow = 1;
            } else {
                object.colourAt(record, s.q);
            }
            record.object = uint8_t(p->hit);
            record.written = 1;
        }
    }
}

void VisWorld::renderAll(const VisCamera& camera, HitRecord* records, int width, int height,
                         int depth, int columnStep, int rowStep) {
    if (columnStep < 1) columnStep = 1;
    if (rowStep < 1) rowStep = 1;
    prepare(camera, width, height, columnStep, rowStep);
    if (visPlainTracing || !copiesReady())
        return renderAllPlain(records, width, height, depth, columnStep, rowStep);

    // The copies take the objects' state of this picture, prepared for the eye.
    Copies& c = *copies_;
    for (const auto& [original, copy] : c.pairs)
        copy->assignFrom(*original);
    VisWorld& other = c.world;
    std::copy(std::begin(lights_), std::end(lights_), std::begin(other.lights_));
    other.lightCount_ = lightCount_;
    other.eye_ = eye_;
    std::copy(std::begin(shadowOrder_), std::end(shadowOrder_), std::begin(other.shadowOrder_));

    const Window w{records,
                   width,
                   height,
                   depth,
                   columnStep,
                   rowStep,
                   160 - width / 2,
                   100 - height / 2,
                   (width + columnStep - 1) / columnStep,
                   (height + rowStep - 1) / rowStep,
                   c.memories[0]};
    findPrimaries(w);
    // Even rows here on the objects themselves, odd rows on the worker on the copies: the
    // lower rows (floors, water) cost more, so alternate rows share the work evenly.
    struct Halves {
        VisWorld* worlds[2];
        Window windows[2];
        const Primary* hits;
    } halves{{this, &other}, {w, w}, primaries_.data()};
    halves.windows[1].memories = c.memories[1];
    runOnBoth(
        [](void* context, int half) {
            const auto& h = *static_cast<const Halves*>(context);
            h.worlds[half]->lightRows(h.hits, h.windows[half], half);
        },
        &halves);
}

void VisWorld::renderAllPlain(HitRecord* records, int width, int height, int depth, int columnStep,
                              int rowStep) {
    const int left = 160 - width / 2, top = 100 - height / 2;
    VisVector rowRay = firstRay_;
    for (int j = 0; j < height; j += rowStep, rowRay = rowRay + stepY_) {
        VisVector ray = rowRay;
        for (int i = 0; i < width; i += columnStep, ray = ray + stepX_) {
            const int x = left + i, y = top + j;
            if (x < 0 || x >= 320 || y < 0 || y >= 200) continue; // outside the 320x200 frame
            HitRecord& record = records[x + RowOffsets.offset[y]];
            float best;
            const int hit = primaryHit(ray, j, i, best);
            if (hit < 0) {
                record.written = 0;
                continue;
            }
            TVisualize& object = *objects_[hit];
            const Surface s = surfaceAt(hit, ray, best);
            record.brightness = s.shadowed ? 0.0f : shade(s.q, s.n, s.length);
            record.shadow = s.shadowed ? 1 : 0;
            if (object.reflective && depth > 0) {
                reflect(s.q, ray, s.n, hit, record, depth);
                if (s.shadowed && record.shadow == 0) record.shadow = 1;
            } else {
                object.colourAt(record, s.q);
            }
            record.object = uint8_t(hit);
            record.written = 1;
        }
    }
}
