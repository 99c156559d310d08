#pragma once
// The ray tracer: a world of up to 20 TVisualize objects lit by one point light (of up to 3
// stored) with an ambient term, hard shadows and recursive mirror reflections, seen through a
// VisCamera. Two renderers:
//
//   prepare + renderStep   progressive, one pixel per call, palette indices straight into an
//                          8-bit buffer (pixel (i, j) at buffer + RowOffsets.offset[j] + i):
//                          truncate(brightness x 63 + colour) lit, truncate(ambient x 63 +
//                          brightness x 6 + colour) in shadow; a pixel no ray hits is not written
//   renderAll              a width x height window centred in a 320x200 frame of HitRecords
//                          (record (x, y) at records[x + RowOffsets.offset[y]]), for callers
//                          that turn records into pixels themselves (the textured mode)
//
// Objects are numbered 1..20 in the order they were added; setters given a number that names
// no object do nothing. The world owns what it adds; operands of intersections and differences
// belong to the caller and must outlive the world's use of them.
//
// Usage: resetSettings(); world.clear(); world.addLight(...); n = world.addSphere(...);
// world.setBaseColour(n, 64); camera.setCamera(...); camera.setViewport(w, h);
// world.prepare(camera, w, h, 1, 1); while (!world.renderStep(buffer, w, h, depth)) {}
#include "endpart/vis_lanes.h"

#include <cstdint>

struct VisCamera {
    VisVector position, target, up;
    float viewDistance = 200.0f;
    float fieldOfView = 0.0f; // radians
    float halfExtent = 0.0f;  // tan(fieldOfView / 2) x viewDistance
    // After setViewport: the top-left pixel's ray and the per-column and per-row steps.
    VisVector firstRay, stepX, stepY;

    void setCamera(VisVector position, VisVector target, VisVector up, float viewDistance,
                   float fieldOfViewDegrees);
    void setFieldOfView(float degrees);
    void setView(VisVector position, VisVector target, VisVector up);
    // Must follow any change of the camera. The camera position is subtracted from the scaled
    // corner vectors before they are normalised, which bends the view with the position.
    void setViewport(int width, int height);
};

constexpr int kMaxVisLights = 3;

class VisWorld {
  public:
    VisWorld() = default;
    VisWorld(const VisWorld&) = delete;
    VisWorld& operator=(const VisWorld&) = delete;
    ~VisWorld() { clear(); }

    void clear(); // frees all objects and lights

    // Each returns the new number (1-based), or 0 when the world is full.
    int addLight(float x, float y, float z);
    int addSphere(VisVector centre, float radius, bool receivesShadows, bool castsShadows);
    int addCylinderX(VisVector centre, float radius, bool receivesShadows, bool castsShadows);
    int addCylinderY(VisVector centre, float radius, bool receivesShadows, bool castsShadows);
    int addCylinderZ(VisVector centre, float radius, bool receivesShadows, bool castsShadows);
    int addPlane(VisVector point, VisVector normal, bool receivesShadows, bool castsShadows);
    int addDifference(TVisualize* a, TVisualize* b);
    int addIntersection(TVisualize* a, TVisualize* b);
    // Any object made by the caller (the world takes ownership; deleted at once when full).
    int addObject(TVisualize* object);

    void setBaseColour(int n, uint8_t colour);
    void setColourBytes(int n, uint8_t a, uint8_t b, uint8_t c);
    void setTexture(int n, int32_t handle);
    void setTextureScale(int n, float scale);
    void setPlaneAxes(int n, uint8_t kind);
    void makeReflective(int n); // a mirror: reflective, factor -2
    void setReflectionFactor(int n, float factor);
    void setWavy(int n);
    void setWaveKind(int n, uint8_t kind);
    void setFlags(int n, bool castsShadows, bool active);
    void setObjectX(int n, float x);
    void setObjectY(int n, float y);
    void setObjectPosition(int n, float x, float y, float z);
    void setLightPosition(int n, float x, float y, float z);

    // Object n (1-based), or null.
    TVisualize* object(int n) const;
    int objectCount() const { return objectCount_; }
    int lightCount() const { return lightCount_; }

    // Sets the objects up for the eye and copies the leaves the tracer asks four at a time: the
    // objects must not change until the picture is done (renderAll prepares itself).
    void prepare(const VisCamera& camera, int width, int height, int columnStep, int rowStep);
    // One pixel; true once the picture is complete (later calls then do nothing).
    bool renderStep(uint8_t* buffer, int width, int height, int depth);
    void renderAll(const VisCamera& camera, HitRecord* records, int width, int height, int depth,
                   int columnStep, int rowStep);

    // Brightness at q with normal n (length: n's length when known, 0 when not).
    float shade(VisVector q, VisVector n, float length) const;
    // Whether an object other than `hit` blocks the segment q .. q + toLight; the blocker
    // found moves to the front of the shadow order.
    bool shadowTest(VisVector q, VisVector toLight, int hit);
    const uint8_t* shadowOrder() const { return shadowOrder_; }

    // The progressive position: the next pixel renderStep draws.
    int currentColumn() const { return column_; }
    int currentRow() const { return row_; }
    // The scratch record of renderStep (its base colour carries over from pixel to pixel).
    HitRecord& stepRecord() { return record_; }

  private:
    template <class T, class... Args> int make(Args... args) {
        return objectCount_ < kMaxVisObjects ? addObject(new T(args...)) : 0;
    }
    // The primary hit's point, its normal (inverted as the object asks) and its shadow.
    struct Surface {
        VisVector q, n;
        float length = 0;
        bool shadowed = false;
    };
    Surface surfaceAt(int hit, VisVector ray, float t);
    int primaryHit(VisVector direction, int row, int column, float& best);
    // renderAll's record of one primary ray, given its nearest hit (-1 for none).
    void shadePrimary(int hit, VisVector ray, float best, HitRecord& record, int depth);
    // Follows the mirror ray from q on object h (normal n) for up to `bounces` bounces.
    void reflect(VisVector q, VisVector d, VisVector n, int h, HitRecord& record, int bounces);
    VisVector light() const;

    TVisualize* objects_[kMaxVisObjects] = {};
    VisVector lights_[kMaxVisLights];
    int objectCount_ = 0;
    int lightCount_ = 0;
    uint8_t shadowOrder_[kMaxVisObjects] = {};
    // The shadow order's inverse, and the objects that cast shadows in its sequence.
    void listCasters();
    uint8_t positionOf_[kMaxVisObjects] = {};
    uint8_t casters_[kMaxVisObjects] = {};
    int casterCount_ = 0;
    bool frontIsCaster_ = false;
    // The leaves in lanes for mirror rays and shadow tests (built by prepare), and the active
    // objects they do not hold.
    VisLanes lanes_;
    uint8_t mirrorOthers_[kMaxVisObjects] = {};
    int mirrorOtherCount_ = 0;

    VisVector eye_, firstRay_, stepX_, stepY_;
    int column_ = 0, row_ = 0;
    bool complete_ = false;
    VisVector rowRay_, ray_;
    HitRecord record_ = {};
};
