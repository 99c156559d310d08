// The forged paths of the ray-traced scenes, evaluated as the scenes evaluate them (the show's
// spline over the keys, Repeat): the camera stays clear of the room and its objects, and each
// object is in the picture when it comes.
#include "forge/scenes/anim_paths.h"

#include "scene3d/track.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using namespace forge;

struct Paths {
    std::map<std::string, Track> tracks;
    explicit Paths(const std::vector<NamedPath>& paths) {
        for (const auto& [name, keys] : paths) {
            Track& t = tracks[name];
            for (const PathKey& k : keys) {
                TrackKey key;
                key.value = {k.x, k.y, k.z};
                key.frame = k.frame;
                appendKey(t, key);
            }
            setUpVectorSpline(t);
        }
    }
    Vec3 at(const std::string& name, int frame) const {
        const Vector3 v = evalVector(&tracks.at(name), frame, TrackMode::Repeat);
        return {v.x, v.y, v.z};
    }
};

float across(float a, float b) {
    return std::sqrt(a * a + b * b);
}

TEST(AnimPaths, Anim1CameraKeepsClearOfTheRoom) {
    const Paths p(anim1Paths());
    for (int f = 0; f <= 6400; f += 5) {
        const Vec3 c = p.at("camera_p.a", f);
        EXPECT_LT(std::fmax(std::fabs(c.x), std::fabs(c.z)), 400.0f - 50.0f) << f;
        EXPECT_GT(c.y, -20.0f + 40.0f) << f;
        EXPECT_GT(across(c.x, c.z), 15.0f + 30.0f) << "centre post at " << f;
        if (f < 5300) { // the pillars stand until the rods come
            for (float px : {-100.0f, 100.0f})
                for (float pz : {-100.0f, 100.0f})
                    EXPECT_GT(across(c.x - px, c.z - pz), 20.0f + 30.0f) << "pillar at " << f;
        }
        if (f >= 4000 && f < 5300) { // the small ball flies along z through the bead
            const Vec3 hole = p.at("Csg1.a", f);
            EXPECT_GT(across(c.x - hole.x, c.y - hole.y), 10.0f + 40.0f) << f;
        }
        const Vec3 up = p.at("camera_t.a", f);
        EXPECT_GT(up.y / std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z), 0.95f) << f;
    }
}

// Where a point shows in the 320 x 170 picture of the camera at frame f.
bool inPicture(const Paths& p, int f, Vec3 point, const char* position, const char* target,
               const char* up, float halfExtent, int width, int height) {
    const ViewRays rays =
        viewRays(p.at(position, f), p.at(target, f), p.at(up, f), halfExtent, width, height);
    float column, row;
    return projectPoint(rays, point, column, row) && column > 0.1f * float(width) &&
           column < 0.9f * float(width) && row > 0.1f * float(height) && row < 0.9f * float(height);
}

TEST(AnimPaths, Anim1FramesEachObjectAsItComes) {
    const Paths p(anim1Paths());
    const struct {
        const char* what;
        int from, to;
        const char* path; // the object's path, or none for a fixed point
        Vec3 fixed;
    } objects[] = {
        {"bead", 2750, 4000, "brefl.a", {}},
        {"bead, bored", 4000, 5300, "brefl.a", {}},
        {"bored ball", 5300, 5700, "Ebcsg.a", {}},
        {"centre post", 5700, 6300, nullptr, {0, 60, 0}},
    };
    for (const auto& o : objects)
        for (int f = o.from; f < o.to; f += 10) {
            const Vec3 point = o.path ? p.at(o.path, f) : o.fixed;
            EXPECT_TRUE(inPicture(p, f, point, "camera_p.a", "camera_l.a", "camera_t.a",
                                  kAnim1HalfExtent, 320, 170))
                << o.what << " at " << f;
        }
}

TEST(AnimPaths, Anim2OrbitsClearOfGobletBallAndRods) {
    const Paths p(anim2Paths());
    for (int f = 0; f <= 600; f += 2) {
        const Vec3 c = p.at("camera2p.a", f);
        EXPECT_GT(std::sqrt(c.x * c.x + (c.y - 50) * (c.y - 50) + c.z * c.z), 50.0f + 15.0f) << f;
        EXPECT_GT(across(c.y - 50, c.z), 11.0f + 15.0f) << "rod along x at " << f;
        EXPECT_GT(across(c.y - 50, c.x), 11.0f + 15.0f) << "rod along z at " << f;
        for (const char* up : {"camera2t.a", "camer2t2.a"})
            EXPECT_TRUE(inPicture(p, f, {0, 22, 0}, "camera2p.a", "camera2l.a", up,
                                  kAnim2HalfExtent, 152, 132))
                << up << " at " << f;
    }
}

} // namespace
