#include "endpart/vis_world.h"

#include "assets/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRecordsForTest = 320 * 200;

// HitRecord is packed: its wider fields are read by value (unary +), never bound to references.

// The tracer's settings and the row table are globals: every test gets them back.
class VisWorldTest : public testing::Test {
  protected:
    VisWorldTest() : savedSettings_(visSettings), savedRows_(RowOffsets) { resetSettings(); }
    ~VisWorldTest() override {
        visPlainTracing = savedPlain_;
        visSettings = savedSettings_;
        RowOffsets = savedRows_;
    }

    // From the origin along +z, 90 degrees: pixel (i, j) of an 8x8 picture looks along
    // (-1 + i / 4, 1 - j / 4, 1).
    static VisCamera straightCamera() {
        VisCamera camera;
        camera.setCamera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 200.0f, 90.0f);
        camera.setViewport(8, 8);
        return camera;
    }

    // Renders an 8x8 picture into a buffer of 7s and returns it.
    std::vector<uint8_t> render(VisWorld& world, int depth) {
        buildRowOffsets(8, 8);
        std::vector<uint8_t> pixels(64, 7);
        world.prepare(straightCamera(), 8, 8, 1, 1);
        int calls = 1;
        while (!world.renderStep(pixels.data(), 8, 8, depth))
            ++calls;
        EXPECT_EQ(calls, 64);
        return pixels;
    }

    // A floor at y = -1 lit from (0, 5, 10) and a small sphere on the light's way to the
    // floor point (0, -1, 2) that pixel (4, 6) sees; pixel (4, 3) sees the sphere.
    static void buildShadowWorld(VisWorld& world) {
        world.addLight(0, 5, 10);
        const int floor = world.addPlane({0, -1, 0}, {0, 1, 0}, true, false);
        world.setPlaneAxes(floor, 3);
        const int ball = world.addSphere({0, 1.25f, 5}, 0.5f, true, true);
        world.setBaseColour(ball, 64);
    }

    // A mirror at z = 10 facing the eye and a wall of base 128 behind the eye at z = -10.
    static void buildMirrorWorld(VisWorld& world, bool wallIsMirror) {
        world.addLight(0, 0, 5);
        const int mirror = world.addPlane({0, 0, 10}, {0, 0, -1}, true, false);
        world.setPlaneAxes(mirror, 3);
        world.makeReflective(mirror);
        const int wall = world.addPlane({0, 0, -10}, {0, 0, 1}, true, false);
        world.setPlaneAxes(wall, 3);
        world.setBaseColour(wall, 128);
        if (wallIsMirror) world.makeReflective(wall);
    }

    std::vector<std::unique_ptr<TVisualize>> owned_; // operands the world does not own

  private:
    VisSettings savedSettings_;
    RowOffsetTable savedRows_;
    bool savedPlain_ = visPlainTracing;
};

TEST_F(VisWorldTest, CameraRaysSubtractThePositionFromTheCorners) {
    VisCamera camera;
    camera.setCamera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 200.0f, 90.0f);
    EXPECT_NEAR(camera.halfExtent, 200.0f, 1e-3f);
    camera.setViewport(4, 2); // aspect 0.5
    const float k = 1.0f / std::sqrt(2.25f);
    EXPECT_NEAR(camera.firstRay.x, -k, 1e-6f);
    EXPECT_NEAR(camera.firstRay.y, 0.5f * k, 1e-6f);
    EXPECT_NEAR(camera.firstRay.z, k, 1e-6f);
    EXPECT_NEAR(camera.stepX.x, 2 * k / 4, 1e-6f);
    EXPECT_NEAR(camera.stepY.y, -k / 2, 1e-6f);

    // From (0, 0, -200) the corner (-200, 200, 200) becomes (-200, 200, 400).
    camera.setView({0, 0, -200}, {0, 0, 1}, {0, 1, 0});
    camera.setViewport(4, 4);
    const float m = 1.0f / std::sqrt(6.0f);
    EXPECT_NEAR(camera.firstRay.x, -m, 1e-6f);
    EXPECT_NEAR(camera.firstRay.y, m, 1e-6f);
    EXPECT_NEAR(camera.firstRay.z, 2 * m, 1e-6f);
}

// The show's openings give glibc's half extents whatever the C library: the tangents of the
// float angles 30° and 80° lie close to halfway between two floats, and glibc and Emscripten's
// musl round them to different ones. Other openings take the library's tangent.
TEST_F(VisWorldTest, TheShowsOpeningsHaveFixedTangents) {
    const struct {
        float degrees, tangent;
    } cases[] = {{60.0f, 0x1.279a76p-1f}, {90.0f, 1.0f}, {160.0f, 0x1.6af652p+2f}};
    VisCamera camera;
    for (const auto& c : cases) {
        camera.setCamera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, c.degrees);
        EXPECT_EQ(camera.halfExtent, c.tangent) << c.degrees;
        camera.viewDistance = 200.0f;
        camera.setFieldOfView(c.degrees);
        EXPECT_EQ(camera.halfExtent, c.tangent * 200.0f) << c.degrees;
    }
    camera.setFieldOfView(45.0f);
    EXPECT_EQ(camera.halfExtent, std::tan(45.0f * kVisPi / 180.0f / 2.0f) * 200.0f);
}

TEST_F(VisWorldTest, ShadeAtAmbient03) {
    VisWorld world;
    world.addLight(0, 0, 0);
    visSettings.ambient = 0.3f;
    const VisVector q{0, 0, 100};
    // Facing the light squarely: brightness 1, colour base + 63.
    EXPECT_EQ(int(world.shade(q, {0, 0, -1}, 1.0f) * 63.0f), 63);
    EXPECT_EQ(int(world.shade(q, {0, 0, -2}, 0.0f) * 63.0f), 63); // length unknown: |N|
    // Facing away: the ambient share, 0.3 x 63 = 18.9.
    EXPECT_EQ(int(world.shade(q, {0, 0, 1}, 1.0f) * 63.0f), 18);
    // At 60 degrees: 0.3 + 0.5 x 0.7.
    EXPECT_NEAR(world.shade(q, {0, std::sqrt(0.75f), -0.5f}, 1.0f), 0.65f, 1e-6f);
}

TEST_F(VisWorldTest, RenderStepWritesLitShadowedAndLeavesTheBackground) {
    visSettings.ambient = 0.3f;
    VisWorld world;
    buildShadowWorld(world);
    const std::vector<uint8_t> p = render(world, 10);
    auto at = [&](int i, int j) { return int(p[j * 8 + i]); };
    EXPECT_EQ(at(4, 1), 7);  // nothing hit: not written
    EXPECT_EQ(at(4, 3), 82); // the sphere's side away from the light: 64 + 18.9
    EXPECT_EQ(at(4, 6), 23); // shadowed: 18.9 + 0.72 x 6
    EXPECT_EQ(at(0, 7), 43); // lit: 0.6953 x 63
}

TEST_F(VisWorldTest, RenderStepFollowsMirrors) {
    visSettings.ambient = 0.3f;
    VisWorld world;
    buildMirrorWorld(world, false);
    // Pixel (2, 4) meets the mirror at (-5, 0, 10): brightness 0.3 + 0.7 / sqrt(2) = 0.795,
    // and takes the colour of the wall behind the eye.
    EXPECT_EQ(render(world, 10)[4 * 8 + 2], 128 + 50);
    // The direction is not normalised, so the bounce is not a true mirror image: the reflected
    // ray meets the wall at (-9.77, 0, -10), where the wall's own shade is 0.8866.
    visSettings.multiplyReflections = true;
    EXPECT_EQ(render(world, 10)[4 * 8 + 2], 128 + 44);
    visSettings.multiplyReflections = false;
    EXPECT_EQ(render(world, 0)[4 * 8 + 2], 50); // no bounces: the mirror's own colour

    // Two mirrors and one bounce: the wall's colour, not a second reflection.
    VisWorld twoMirrors;
    buildMirrorWorld(twoMirrors, true);
    EXPECT_EQ(render(twoMirrors, 1)[4 * 8 + 2], 128 + 50);
}

// An object switched off stands between the mirror and the wall it reflects: the mirror shows
// the wall. Spheres and the combined kinds do not check activity in their own intersect; the
// mirror's search does. Switched on, the same object is what the mirror shows.
TEST_F(VisWorldTest, MirrorSkipsSwitchedOffObjects) {
    visSettings.ambient = 0.3f;
    struct Case {
        const char* kind;
        bool difference;
    };
    for (const Case c : {Case{"sphere", false}, Case{"difference", true}}) {
        SCOPED_TRACE(c.kind);
        for (bool active : {false, true}) {
            VisWorld world;
            buildMirrorWorld(world, false);
            // Pixel (2, 4)'s reflected ray runs from (-5, 0, 10) to (-9.77, 0, -10): it passes
            // (-7.39, 0, 0), where the object stands; the primary ray passes it 6.6 away.
            auto* ball = new VisSphere({-7.4f, 0, 0}, 1.5f, true, false);
            auto* cut = new VisSphere({-7.4f, 50, 0}, 1.0f, false, false);
            owned_.emplace_back(ball);
            owned_.emplace_back(cut);
            const int n = c.difference ? world.addDifference(ball, cut)
                                       : world.addSphere({-7.4f, 0, 0}, 1.5f, true, false);
            world.setBaseColour(n, 64);
            world.setFlags(n, 0, active ? 1 : 0);
            const int pixel = render(world, 10)[4 * 8 + 2];
            if (active) {
                EXPECT_GE(pixel, 64);
                EXPECT_LT(pixel, 128);
            } else {
                EXPECT_EQ(pixel, 128 + 50); // the wall, as without the object
            }
        }
    }
}

TEST_F(VisWorldTest, MirrorIntoEmptySpaceIsShadowedWithTheColourItHeld) {
    visSettings.ambient = 0.3f;
    VisWorld world;
    world.addLight(0, 0, 5);
    world.makeReflective(world.addPlane({0, 0, 10}, {0, 0, -1}, true, false));
    world.setPlaneAxes(1, 3);
    buildRowOffsets(8, 8);
    std::vector<uint8_t> pixels(64, 7);
    world.prepare(straightCamera(), 8, 8, 1, 1);
    world.stepRecord().colour = 64; // what an earlier pixel left
    while (!world.renderStep(pixels.data(), 8, 8, 10)) {
    }
    EXPECT_EQ(pixels[4 * 8 + 2], 64 + 23); // 18.9 + 0.795 x 6
    EXPECT_EQ(world.stepRecord().shadow, 2);
}

// The mirror is lit, but its reflected ray lands on the wall at (-9.77, 0, -10) in the shadow
// of a ball between that point and the light: the pixel takes the shadowed form, 0.3 x 63 +
// 0.795 x 6 over the wall's base, and the record says shadowed.
TEST_F(VisWorldTest, ReflectionLandingInShadowShadowsThePixel) {
    visSettings.ambient = 0.3f;
    VisWorld world;
    buildMirrorWorld(world, false);
    EXPECT_EQ(render(world, 10)[4 * 8 + 2], 128 + 50);
    world.addSphere({-4.9f, 0, -2.5f}, 1, true, true);
    EXPECT_EQ(render(world, 10)[4 * 8 + 2], 128 + 23);
}

TEST_F(VisWorldTest, EmptyWorldCompletesAndLaterCallsWriteNothing) {
    VisWorld world;
    world.addLight(0, 0, 0);
    buildRowOffsets(3, 2);
    std::vector<uint8_t> pixels(6, 9);
    VisCamera camera = straightCamera();
    camera.setViewport(3, 2);
    world.prepare(camera, 3, 2, 1, 1);
    for (int call = 1; call < 6; ++call)
        EXPECT_FALSE(world.renderStep(pixels.data(), 3, 2, 10));
    EXPECT_TRUE(world.renderStep(pixels.data(), 3, 2, 10));
    EXPECT_EQ(pixels, std::vector<uint8_t>(6, 9));

    world.addPlane({0, 0, 10}, {0, 0, -1}, true, false); // would cover every pixel
    EXPECT_TRUE(world.renderStep(pixels.data(), 3, 2, 10));
    EXPECT_EQ(pixels, std::vector<uint8_t>(6, 9));
}

TEST_F(VisWorldTest, RenderAllFillsRecordsOfTheCentredWindow) {
    visSettings.ambient = 0.3f;
    VisWorld world;
    buildShadowWorld(world);
    buildRowOffsets(320, 200);
    std::vector<HitRecord> records(64000);
    for (HitRecord& r : records)
        r.written = 9;
    world.renderAll(straightCamera(), records.data(), 8, 8, 10, 1, 1);
    auto at = [&](int i, int j) -> const HitRecord& { return records[(96 + j) * 320 + 156 + i]; };
    EXPECT_EQ(at(4, 1).written, 0);
    EXPECT_EQ(at(4, 3).written, 1);
    EXPECT_EQ(at(4, 3).object, 1);
    EXPECT_EQ(at(4, 3).colour, 64);
    EXPECT_EQ(at(4, 3).shadow, 0);
    EXPECT_NEAR(+at(4, 3).brightness, 0.3f, 1e-6f);
    EXPECT_EQ(at(4, 6).object, 0);
    EXPECT_EQ(at(4, 6).shadow, 1);
    EXPECT_EQ(+at(4, 6).brightness, 0.0f); // shadowed: not shaded
    EXPECT_EQ(at(0, 7).shadow, 0);
    EXPECT_NEAR(+at(0, 7).brightness, 0.6953f, 1e-3f);
    EXPECT_EQ(records[95 * 320 + 160].written, 9); // outside the window: untouched
    EXPECT_EQ(at(4, 0).written, 0);

    // Every second column and row: visited pixels only, the steps scaled.
    for (HitRecord& r : records)
        r.written = 9;
    world.renderAll(straightCamera(), records.data(), 8, 8, 10, 2, 2);
    EXPECT_EQ(at(4, 6).shadow, 1);
    EXPECT_EQ(at(0, 6).written, 1);
    EXPECT_EQ(at(1, 6).written, 9);
    EXPECT_EQ(at(4, 7).written, 9);
}

TEST_F(VisWorldTest, RenderAllMarksTexturedReflections) {
    visSettings.texturedMode = true;
    visSettings.ambient = 0.3f;
    VisWorld world;
    buildMirrorWorld(world, false);
    world.setTexture(2, 5);
    buildRowOffsets(320, 200);
    std::vector<HitRecord> records(64000);
    world.renderAll(straightCamera(), records.data(), 8, 8, 10, 1, 1);
    const HitRecord& mirrored = records[100 * 320 + 158];
    EXPECT_EQ(mirrored.object, 0);
    EXPECT_EQ(+mirrored.texture, 5);
    EXPECT_EQ(mirrored.shadow, 0);
    EXPECT_NEAR(+mirrored.brightness, 0.795f, 1e-3f); // the smaller of both shades
}

TEST_F(VisWorldTest, RenderAllMarksTexturedRaysThatPassOnStraight) {
    visSettings.texturedMode = true;
    visSettings.ambient = 0.3f;
    buildRowOffsets(320, 200);
    std::vector<HitRecord> records(64000);
    for (bool glassCastsShadows : {false, true}) {
        VisWorld world;
        world.addLight(0, 0, 5);
        const int glass = world.addPlane({0, 0, 10}, {0, 0, -1}, true, glassCastsShadows);
        world.makeReflective(glass);
        world.setReflectionFactor(glass, 0.02f);
        world.setPlaneAxes(glass, 3);
        const int back = world.addPlane({0, 0, 20}, {0, 0, -1}, true, false);
        world.setPlaneAxes(back, 3);
        world.setTexture(back, 6);
        world.renderAll(straightCamera(), records.data(), 8, 8, 10, 1, 1);
        const HitRecord& r = records[100 * 320 + 158];
        EXPECT_EQ(+r.texture, 6);
        if (glassCastsShadows) { // the glass shades the wall behind it
            EXPECT_EQ(r.shadow, 1);
            EXPECT_EQ(+r.brightness, 666.0f);
        } else { // the glass's own 0.795 is the smaller shade
            EXPECT_EQ(r.shadow, 0);
            EXPECT_NEAR(+r.brightness, 16.795f, 1e-3f);
        }
    }
}

// The blocker found swaps places with the first object of the shadow order, also when that one
// casts no shadows (the fast search walks the casters alone and must keep the same order).
TEST_F(VisWorldTest, ShadowTestTriesTheLastBlockerFirst) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        visPlainTracing = plain;
        VisWorld world;
        world.addLight(0, 0, 100);
        world.addPlane({0, -5, 0}, {0, 1, 0}, true, false);
        world.addSphere({0, 0, 30}, 5, true, true);
        world.addSphere({0, 0, 60}, 5, true, true);
        world.addSphere({0, 0, 40}, 5, true, true);
        world.prepare(straightCamera(), 8, 8, 1, 1);
        const auto order = [&world] {
            const uint8_t* o = world.shadowOrder();
            return std::vector<int>{o[0], o[1], o[2], o[3]};
        };
        // object 1 is the point's own; only object 3 lies on the segment
        EXPECT_TRUE(world.shadowTest({0, 0, 0}, {0, 0, 50}, 1));
        EXPECT_EQ(order(), (std::vector<int>{3, 1, 2, 0}));
        EXPECT_TRUE(world.shadowTest({0, 0, 0}, {0, 0, 100}, 3)); // 1 and 2 block: 1 comes first
        EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 0}));
        EXPECT_FALSE(world.shadowTest({0, 0, 0}, {0, 0, 20}, 0)); // all beyond the light
        world.prepare(straightCamera(), 8, 8, 1, 1);
        EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
    }
}

TEST_F(VisWorldTest, LimitsAndSettersOnNumbersThatNameNoObject) {
    VisWorld world;
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(world.addLight(0, 0, float(n)), n);
    EXPECT_EQ(world.addLight(0, 0, 4), 0);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(world.addSphere({0, 0, 0}, 1, true, true), n);
    EXPECT_EQ(world.addSphere({0, 0, 0}, 1, true, true), 0);
    EXPECT_EQ(world.addCylinderY({0, 0, 0}, 1, true, true), 0);
    EXPECT_EQ(world.objectCount(), 20);
    world.setBaseColour(0, 64);
    world.setBaseColour(21, 64);
    world.makeReflective(21);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(world.object(n)->material.baseColour, 0);
        EXPECT_EQ(world.object(n)->reflective, 0);
    }
    world.makeReflective(20);
    EXPECT_EQ(world.object(20)->reflectionFactor, -2.0f);
    world.setObjectPosition(3, 1, 2, 3);
    EXPECT_EQ(world.object(3)->centre.z, 3.0f);
    world.clear();
    EXPECT_EQ(world.objectCount(), 0);
    EXPECT_EQ(world.addLight(0, 0, 0), 1);
}

// A room with random spheres, cylinders, planes and their differences and intersections (some
// nested, some sharing an operand, some inactive, shadowless, mirrors, rays passing on, wavy),
// seen from a random place. The operands live in `operands`.
void buildRandomWorld(VisWorld& world, uint32_t seed,
                      std::vector<std::unique_ptr<TVisualize>>& operands) {
    uint32_t state = seed;
    auto next = [&](int range) {
        state = state * 214013u + 2531011u;
        return int((state >> 16) % uint32_t(range));
    };
    auto point = [&] {
        return VisVector{float(next(300) - 150), float(next(200) - 20), float(next(300) - 150)};
    };
    auto leaf = [&](int kind) -> TVisualize* {
        const VisVector c = point();
        const float r = float(10 + next(60));
        const bool receives = next(2), casts = next(4) != 0;
        switch (kind) {
        case 0:
            return new VisSphere(c, r, receives, casts);
        case 1:
            return new VisCylinderX(c, r, receives, casts);
        case 2:
            return new VisCylinderY(c, r, receives, casts);
        case 3:
            return new VisCylinderZ(c, r, receives, casts);
        default:
            return new VisPlane(c, {0, 1, 0.1f * float(next(5))}, receives, casts);
        }
    };
    auto operand = [&](int kind) {
        operands.emplace_back(leaf(kind));
        return operands.back().get();
    };
    world.addLight(float(next(400) - 200), 300, float(next(400) - 200));
    const VisVector walls[5][2] = {{{0, -20, 0}, {0, 1, 0}},
                                   {{-400, 10, 10}, {1, 0, 0}},
                                   {{400, 10, 10}, {-1, 0, 0}},
                                   {{10, 10, 400}, {0, 0, -1}},
                                   {{10, 10, -400}, {0, 0, 1}}};
    for (const auto& w : walls)
        world.setPlaneAxes(world.addPlane(w[0], w[1], true, false), uint8_t(next(4)));
    TVisualize* shared = nullptr; // cut out of every object of case 5
    for (int k = 0; k < 12; ++k) {
        int n = 0;
        switch (next(7)) {
        case 0:
            n = world.addObject(leaf(next(4)));
            break;
        case 1:
            n = world.addDifference(operand(next(4)), operand(next(4)));
            break;
        case 2:
            n = world.addIntersection(operand(next(4)), operand(next(5)));
            break;
        case 3: { // a pillar: a shaft cut twice
            TVisualize* core = new VisDifference(operand(2), operand(0));
            operands.emplace_back(core);
            n = world.addDifference(core, operand(0));
            break;
        }
        case 4:
            n = world.addIntersection(operand(0), operand(1 + next(3)));
            break;
        case 5:
            if (!shared) shared = operand(0);
            n = world.addDifference(operand(next(4)), shared);
            break;
        default:
            operands.emplace_back(new VisPrism(point(), 30, 0, 60, true, true));
            n = world.addDifference(operands.back().get(), operand(0));
        }
        world.setBaseColour(n, uint8_t(64 * next(4)));
        world.setTexture(n, next(4));
        if (next(3) == 0) world.setFlags(n, next(2), next(2));
        if (next(4) == 0) world.makeReflective(n);
        if (next(6) == 0) world.setReflectionFactor(n, 0.03f);
        if (next(5) == 0) world.setWavy(n);
        world.setWaveKind(n, uint8_t(next(2)));
    }
}

// The tracer's fast paths against their plain forms in random worlds: the same records from
// renderAll (textured and plain, every pixel and every second one; a second picture after an
// object and the light moved) and the same pixels from renderStep, byte for byte.
TEST_F(VisWorldTest, FastPathsMatchThePlainFormsInRandomWorlds) {
    buildRowOffsets(320, 200);
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        visSettings.texturedMode = seed % 2 == 0;
        visSettings.ambient = 0.3f;
        visSettings.multiplyReflections = seed % 3 == 0;
        const int step = 1 + int(seed % 3 == 1);
        std::vector<HitRecord> records[2], moved[2];
        std::vector<uint8_t> pixels[2];
        for (int plain = 0; plain < 2; ++plain) {
            visPlainTracing = plain == 1;
            VisWorld world;
            std::vector<std::unique_ptr<TVisualize>> operands;
            buildRandomWorld(world, seed, operands);
            VisCamera camera;
            camera.setCamera({float(seed * 7 % 200) - 100, 120, -300}, {0, 40, 0},
                             {0.1f * float(seed % 4), 1, 0}, 200, 60 + float(seed * 5 % 90));
            camera.setViewport(96, 64);
            records[plain].assign(kRecordsForTest, HitRecord{});
            world.renderAll(camera, records[plain].data(), 96, 64, 3, step, step);
            moved[plain] = records[plain];
            world.setObjectPosition(7, 20, 30, float(seed) * 9 - 60);
            world.setLightPosition(1, -150, 250, 100);
            world.renderAll(camera, moved[plain].data(), 96, 64, 3, step, step);
            pixels[plain].assign(64000, 7);
            world.prepare(camera, 96, 64, 1, 1);
            while (!world.renderStep(pixels[plain].data(), 96, 64, 3)) {
            }
            world.clear();
        }
        EXPECT_EQ(0, std::memcmp(records[0].data(), records[1].data(),
                                 sizeof(HitRecord) * kRecordsForTest));
        EXPECT_EQ(0, std::memcmp(moved[0].data(), moved[1].data(),
                                 sizeof(HitRecord) * kRecordsForTest));
        EXPECT_TRUE(pixels[0] == pixels[1]);
    }
}

} // namespace
