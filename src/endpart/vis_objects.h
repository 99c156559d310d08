#pragma once
// The ray tracer's objects: spheres, infinite cylinders along x, y or z, infinite planes with a
// checkerboard, the intersection and the difference of two objects, and a rectangular prism
// unbounded along y. Each answers the tracer through ten virtual operations.
//
// Distances are ray parameters t (hit = origin + t x direction; directions are not normalised).
// A quadratic gives t1 <= t2 and reports a hit unless both are negative; callers take t1 as the
// distance even when it is negative (a ray that starts inside). Roots are single precision.
//
// Intersections and differences refer to their operands (not owned). An operand sphere asked
// through intersectPrimary takes part in the row culling like any sphere.
#include "endpart/ray_types.h"

#include <cstdint>

// The leaf kinds, so that the tracer's hot loops can call their operations directly (and have
// them inlined) instead of through the virtual table.
enum class VisKind : uint8_t { Other, Sphere, Cylinder, Plane };

class VisLanes;

struct VisMaterial {
    uint8_t baseColour = 0;      // start of a band of 64 colours: 0, 64, 128 or 192
    uint8_t colourBytes[3] = {}; // stored and reported, not used for pixels
};

class TVisualize {
  public:
    virtual ~TVisualize() = default;

    // The ten operations, in slot order.
    virtual void setBaseColour(uint8_t colour);
    virtual void setColourBytes(uint8_t a, uint8_t b, uint8_t c);
    virtual void setTexture(int32_t handle);
    virtual void setTextureScale(float scale);
    virtual void colourAt(HitRecord& record, VisVector point) = 0;
    virtual void prepareForEye(VisVector eye) = 0;
    // A ray from the eye given to prepareForEye; row and column let spheres cull.
    virtual bool intersectPrimary(VisVector direction, float& near, float& far, int row,
                                  int column) = 0;
    virtual bool intersect(VisVector origin, VisVector direction, float& near, float& far) = 0;
    // length: the normal's length when known, 0 when not.
    virtual void normalAt(VisVector point, VisVector& normal, float& length, int invert) = 0;
    // Whether the object meets the segment point + t x toLight, 0 < t < 1.
    virtual bool blocksLight(VisVector point, VisVector toLight) = 0;

    VisVector centre;
    VisMaterial material;
    int32_t texture = 0;
    uint8_t reflective = 0;
    uint8_t active = 1; // inactive objects are skipped by primary rays
    uint8_t receivesShadows = 1;
    uint8_t castsShadows = 1;
    uint8_t wavy = 0;
    float textureScale = 1.0f;
    uint8_t planeAxes = 0;         // planes: 0 x and z, 1 x and y, 2 y and z, 3 no pattern
    float reflectionFactor = 0.0f; // -2 for a mirror
    uint8_t invertNormal = 0;
    uint8_t waveKind = 0;

    // Whether intersect only computes (spheres, cylinders, planes): combined objects and
    // prisms remember the surface or face it found, which later questions read.
    bool intersectIsPure() const { return pureIntersect_; }
    // Whether intersectPrimary only computes (cylinders, planes): spheres keep their row
    // culling, combined objects and prisms remember the surface or face.
    bool primaryIsPure() const { return purePrimary_; }
    VisKind kind() const { return kind_; }
    // The leaf an intersection or difference must meet before anything else is asked: its
    // operand A's, down the A operands. The object itself for leaves and prisms.
    TVisualize* gate() { return gate_ ? gate_ : this; }
    const TVisualize* gate() const { return gate_ ? gate_ : this; }

  protected:
    TVisualize* gate_ = nullptr;
    bool pureIntersect_ = false;
    bool purePrimary_ = false;
    VisKind kind_ = VisKind::Other;
};

// intersectPrimary, intersect and blocksLight of any object: the leaf kinds called directly,
// the others through the virtual table (as everything is when visPlainTracing is set).
bool intersectPrimaryOf(TVisualize& object, VisVector direction, float& near, float& far, int row,
                        int column);
bool intersectOf(TVisualize& object, VisVector origin, VisVector direction, float& near,
                 float& far);
bool blocksLightOf(TVisualize& object, VisVector point, VisVector toLight);

// The tracer's loops over its objects, here so that the leaf kinds' operations are inlined:
//   nearestPrimaryHit   the active object whose intersectPrimary gives the smallest near
//                       distance below 10000 (equal distances keep the earlier object), or -1
//   nearestHit          the active object other than `skip` whose intersect gives the smallest
//                       distance below 10000 (a near distance of exactly 0 counts with the far
//                       one), or -1. Spheres, planes and the combined kinds do not check their
//                       own activity in intersect: a switched-off object is skipped here, so a
//                       mirror never shows it.
//   firstBlocker        the first position in `order` whose object (other than `hit`) blocks
//                       the segment from point to point + toLight, or -1; objects whose bit
//                       `clear` holds are known not to block and are not asked
int nearestPrimaryHit(TVisualize* const* objects, int count, VisVector direction, int row,
                      int column, float& best);

// The primary rays of a run of pixels asked of the active planes and cylinders four rays at a
// time (each lane does the leaf's own operations in its order: the same distances to the bit).
// For each ray r: best[r] and hit[r] as nearestPrimaryHit finds them among those objects
// (10000 and -1 where none is met), and for the other objects, by bits: in gateMissed[r] those
// whose gate leaf (a plane or cylinder an intersection or difference is met only through) the
// ray misses, in sphereClear[r] those whose gate is a sphere (or that are one) with a
// discriminant that is not positive for the ray. Returns the bits of the objects asked; none,
// and no other bits, without SSE2 or when visPlainTracing is set.
constexpr int kPrimaryRun = 64; // rays a run holds
struct PrimaryRunBits {
    uint32_t gateMissed, sphereClear;
};
uint32_t nearestPrimaryRun(TVisualize* const* objects, int count, const VisVector* rays, int n,
                           float* best, int32_t* hit, PrimaryRunBits* bits);
// The active objects the run does not ask (their indices, in order), for the search below.
int primaryOthers(TVisualize* const* objects, int count, uint32_t asked, uint8_t* others);
// nearestPrimaryHit over those objects, starting from what the run found for this ray (equal
// distances still keep the object added earlier). It passes over the objects the ray would
// miss without anything changing: those whose gate it misses, and those whose sphere's
// discriminant is not positive once the sphere's row has begun.
int nearestPrimaryHitAfterRun(TVisualize* const* objects, const uint8_t* others, int otherCount,
                              PrimaryRunBits bits, VisVector direction, int row, int column,
                              float& best, int hit);
int nearestHit(TVisualize* const* objects, int count, int skip, VisVector origin,
               VisVector direction, float& best);
int firstBlocker(TVisualize* const* objects, const uint8_t* order, int count, int hit,
                 VisVector point, VisVector toLight, uint32_t clear = 0);

// The fast form of nearestHit, given lanes built from the same objects: the held objects are
// asked there, then `others` (the active objects the lanes do not hold, in order).
int nearestHitWithLanes(TVisualize* const* objects, const VisLanes& lanes, const uint8_t* others,
                        int otherCount, int skip, VisVector origin, VisVector direction,
                        float& best);

class VisSphere : public TVisualize {
  public:
    VisSphere(VisVector c, float r, bool receives, bool casts);
    void colourAt(HitRecord& record, VisVector point) override;
    void prepareForEye(VisVector eye) override;
    bool intersectPrimary(VisVector direction, float& near, float& far, int row,
                          int column) override;
    bool intersect(VisVector origin, VisVector direction, float& near, float& far) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
    bool blocksLight(VisVector point, VisVector toLight) override;

    // intersectPrimary in two halves: the row culling with the discriminant (true when it is
    // positive, the hit then marked), and the roots from what the first half found.
    struct PrimaryTerms {
        float b, a, disc;
    };
    bool primaryCulled(VisVector direction, int row, PrimaryTerms& terms);
    static bool primaryRoots(const PrimaryTerms& terms, float& near, float& far);
    // Whether a primary ray in this row whose discriminant is not positive leaves the sphere as
    // it is: culled for good, or the row already begun (its first ray turns the row).
    bool rowBegun(int row) const { return !cullEnabled_ || currentRow_ == row; }

    float radius, radiusSquared;

  private:
    friend struct PrimaryRow;
    VisVector eyeOffset_; // eye - centre
    float eyeTerm_ = 0;   // |eye|^2 + |centre|^2 - 2 eye.centre - r^2
    float textureFactor_ = 0;
    // Row culling: once a whole row missed after a hit, the sphere is done for the picture.
    bool cullEnabled_ = true;
    int currentRow_ = -1;
    bool hitInRow_ = false;
    bool hitEarlier_ = false;
};

// The three cylinders share the quadratic in the two coordinates across the axis.
class VisCylinder : public TVisualize {
  public:
    void prepareForEye(VisVector eye) override;
    bool intersectPrimary(VisVector direction, float& near, float& far, int row,
                          int column) override;
    bool intersect(VisVector origin, VisVector direction, float& near, float& far) override;
    bool blocksLight(VisVector point, VisVector toLight) override;

    // The fast forms of intersectPrimary and intersect, inlined into the tracer's dispatch
    // (defined, and only used, in the tracer's objects unit).
    friend bool cylinderPrimary(const VisCylinder& cylinder, VisVector direction, float& near,
                                float& far);
    friend bool cylinderIntersect(const VisCylinder& cylinder, VisVector origin,
                                  VisVector direction, float& near, float& far);
    friend struct PrimaryRow;

    float radius, radiusSquared;
    int axis() const { return axis_; } // 0 x, 1 y, 2 z

  protected:
    VisCylinder(int axis, VisVector c, float r, bool receives, bool casts);
    // v with its axis component zeroed.
    VisVector across(VisVector v) const;
    int axis_; // 0 x, 1 y, 2 z

  private:
    VisVector eyeOffset_;
    float eyeTerm_ = 0;
};

class VisCylinderX : public VisCylinder {
  public:
    VisCylinderX(VisVector c, float r, bool receives, bool casts)
        : VisCylinder(0, c, r, receives, casts) {}
    void colourAt(HitRecord& record, VisVector point) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
};

class VisCylinderY : public VisCylinder {
  public:
    VisCylinderY(VisVector c, float r, bool receives, bool casts)
        : VisCylinder(1, c, r, receives, casts) {}
    void colourAt(HitRecord& record, VisVector point) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
};

class VisCylinderZ : public VisCylinder {
  public:
    VisCylinderZ(VisVector c, float r, bool receives, bool casts)
        : VisCylinder(2, c, r, receives, casts) {}
    void colourAt(HitRecord& record, VisVector point) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
};

class VisPlane : public TVisualize {
  public:
    VisPlane(VisVector point, VisVector n, bool receives, bool casts);
    void colourAt(HitRecord& record, VisVector point) override;
    void prepareForEye(VisVector eye) override;
    bool intersectPrimary(VisVector direction, float& near, float& far, int row,
                          int column) override;
    bool intersect(VisVector origin, VisVector direction, float& near, float& far) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
    bool blocksLight(VisVector point, VisVector toLight) override;

    VisVector normal;      // unit
    float d;               // normal . point
    float ripplePhase = 0; // moves by 10 with every picture

  private:
    friend struct PrimaryRow;
    float eyeTerm_ = 0; // d - normal . eye
};

// The intersection and the difference of two operands A and B: slots 1 to 3 pass to A, the
// colour is A's, the eye goes to both; the texture scale stays the object's own.
class VisCombined : public TVisualize {
  public:
    void setBaseColour(uint8_t colour) override;
    void setColourBytes(uint8_t a, uint8_t b, uint8_t c) override;
    void setTexture(int32_t handle) override;
    void colourAt(HitRecord& record, VisVector point) override;
    void prepareForEye(VisVector eye) override;

    TVisualize* a;
    TVisualize* b;
    bool surfaceB = false; // which operand's surface the last hit is on

  protected:
    VisCombined(TVisualize* first, TVisualize* second) : a(first), b(second) {
        gate_ = first->gate();
    }
};

class VisIntersection : public VisCombined {
  public:
    VisIntersection(TVisualize* first, TVisualize* second);
    bool intersectPrimary(VisVector direction, float& near, float& far, int row,
                          int column) override;
    bool intersect(VisVector origin, VisVector direction, float& near, float& far) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
    bool blocksLight(VisVector point, VisVector toLight) override;

  private:
    bool combine(float a1, float a2, float b1, float b2, float& near, float& far);
    VisSphere* sphereA_; // A when it is a sphere, else null
};

// A minus B.
class VisDifference : public VisCombined {
  public:
    VisDifference(TVisualize* first, TVisualize* second) : VisCombined(first, second) {}
    bool intersectPrimary(VisVector direction, float& near, float& far, int row,
                          int column) override;
    bool intersect(VisVector origin, VisVector direction, float& near, float& far) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
    bool blocksLight(VisVector point, VisVector toLight) override;

  private:
    bool combine(bool bHit, float a1, float a2, float b1, float b2, float& near, float& far);
};

// Four face planes (z faces with planeAxes 1, x faces with 2) inside a bounding cylinder along
// y; hy plays no part. Slots 1 to 3 pass to every face and the cylinder.
class VisPrism : public TVisualize {
  public:
    VisPrism(VisVector c, float halfX, float halfY, float halfZ, bool receives, bool casts);
    void setBaseColour(uint8_t colour) override;
    void setColourBytes(uint8_t a, uint8_t b, uint8_t c) override;
    void setTexture(int32_t handle) override;
    void colourAt(HitRecord& record, VisVector point) override;
    void prepareForEye(VisVector eye) override;
    bool intersectPrimary(VisVector direction, float& near, float& far, int row,
                          int column) override;
    bool intersect(VisVector origin, VisVector direction, float& near, float& far) override;
    void normalAt(VisVector point, VisVector& normal, float& length, int invert) override;
    bool blocksLight(VisVector point, VisVector toLight) override;

    float hx, hy, hz;
    VisPlane faces[4]; // z - hz, z + hz, x - hx, x + hx
    VisCylinderY bound;
    int faceHit = 0;

  private:
    // The four faces' distances along origin + t x direction. A face the ray does not meet
    // ahead was crossed before the ray began: -infinity. A ray parallel to a pair of faces
    // stays inside that pair (-infinity and +infinity) or outside it (both -infinity).
    void faceDistances(VisVector origin, VisVector direction, bool primary, float t[4]);
    // Picks near and far from the distances.
    bool pick(const float t[4], float& near, float& far);
    VisVector eye_;
};
