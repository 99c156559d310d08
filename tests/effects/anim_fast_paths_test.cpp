// The ray tracer's fast paths against their plain forms in the two ray-traced scenes: the same
// scene is loaded twice, one copy traced the plain way and one the fast way, and after every
// frame the records, the scene's frame and the screen must match byte for byte.
#include "effects/anim1/anim1.h"
#include "effects/anim2/anim2.h"
#include "effects/anim_support.h"
#include "forge/scenes/anim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The scene of the fixture traced plainly beside a twin traced with the fast paths.
template <class SceneType, bool (*forgeUnit)(const std::string&, std::string&), int kRecords>
struct FastTwin : ForgedScene<SceneType, forgeUnit> {
    SceneType twin;
    bool savedPlain = visPlainTracing;

    void SetUp() override {
        ForgedScene<SceneType, forgeUnit>::SetUp();
        twin.load();
        twin.buffers[0] = newBlock(64000, 0);
        twin.start();
    }
    void TearDown() override {
        destroy(twin);
        visPlainTracing = savedPlain;
        ForgedScene<SceneType, forgeUnit>::TearDown();
    }

    // Draws one frame at t plainly and in the twin, then compares what both drew.
    void bothAt(float t) {
        visPlainTracing = true;
        this->frameAt(t);
        const std::vector<uint8_t> plainScreen(ScreenBuffer8, ScreenBuffer8 + 64000);
        visPlainTracing = false;
        ShowClock = t;
        twin.drawFrame();
        ASSERT_EQ(0, std::memcmp(this->scene.records, twin.records, sizeof(HitRecord) * kRecords))
            << "records at " << t;
        ASSERT_EQ(0, std::memcmp(this->scene.buffers[0], twin.buffers[0], 64000))
            << "frame at " << t;
        ASSERT_EQ(0, std::memcmp(plainScreen.data(), ScreenBuffer8, 64000)) << "screen at " << t;
    }
};

using Anim1Twin = FastTwin<Anim1, forge::forgeAnim1, kAnimRecordCount>;
using Anim2Twin = FastTwin<Anim2, forge::forgeAnim2, kAnim2RecordCount>;

// Every stage of the shots, then the eight mosaic views.
TEST_F(Anim1Twin, FastPathsDrawTheShotsAndTheMosaicAsThePlainOnes) {
    for (float t = 0; t < 6750; t += 23)
        ASSERT_NO_FATAL_FAILURE(bothAt(t));
    scene.syncMode = twin.syncMode = 66;
    for (int k = 0; k < 9; ++k)
        ASSERT_NO_FATAL_FAILURE(bothAt(6800.0f + float(k)));
    EXPECT_EQ(twin.stage, 14);
}

// Both shots, across the change of set.
TEST_F(Anim2Twin, FastPathsDrawBothShotsAsThePlainOnes) {
    for (float t = 0; t < 600; t += 7)
        ASSERT_NO_FATAL_FAILURE(bothAt(t));
    ASSERT_NO_FATAL_FAILURE(bothAt(600));
    EXPECT_EQ(twin.stage, 2);
    for (float t = 0; t < 600; t += 7)
        ASSERT_NO_FATAL_FAILURE(bothAt(t));
}

} // namespace
