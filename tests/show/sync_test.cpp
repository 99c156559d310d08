/*
 * Checks what onSync does for each pair of running scene and event number: which sync field it
 * writes, with what value, and that nothing else changes. resetFields zeroes every scene's
 * finished flag and all the per-scene sync fields. The fixture's TearDown runs it and sets
 * sceneIndex back to 0, so later tests start from a fresh show. Each table case resets, picks the
 * scene, sends one event and then checks every field, so a write to the wrong field fails as well.
 */
#include "show/sync.h"

#include "core/scene.h"
#include "show/cast.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Covers every field the table checks; a field left out here would carry a value from one case
// into the next.
void resetFields() {
    for (Scene* s : showCast().scenes)
        s->finished = 0;
    catedral.syncEvent = 0;
    sala.syncFlag = 0;
    spiral.syncFlag = 0;
    anim1.syncMode = 0;
    group.syncMode = 0;
    lletres.syncFlagA = 0;
    lletres.syncFlagB = 0;
}

// Leaves the scenes' sync fields and the running scene as a fresh show has them.
class OnSync : public ::testing::Test {
  protected:
    void TearDown() override {
        resetFields();
        sceneIndex = 0;
    }
};

// What one event does to the running scene: the field it writes and the value it leaves.
TEST_F(OnSync, DispatchTable) {
    // field names the one field expected to be nonzero, and "none" means none is; for "lletres"
    // both flags must be 1 and value is not used.
    struct Case {
        int scene;
        uint32_t event;
        const char* field;
        int value;
    } cases[] = {
        {0, 153, "finished", 1},      {0, 152, "none", 0},
        {1, 7, "syncEvent", 7},       {1, 153, "syncEvent", 153},
        {2, 1, "sala.syncFlag", 1},   {2, 2, "none", 0},
        {3, 5, "spiral.syncFlag", 1}, {3, 153, "finished", 1},
        {3, 152, "none", 0},          {4, 153, "finished", 1},
        {5, 153, "none", 0},          {5, 152, "none", 0},
        {6, 1, "anim1.syncMode", 1},  {6, 144, "anim1.syncMode", 66},
        {6, 152, "finished", 1},      {6, 153, "none", 0},
        {7, 1, "group.syncMode", 1},  {7, 2, "group.syncMode", 2},
        {7, 3, "group.syncMode", 4},  {7, 153, "finished", 1},
        {8, 152, "finished", 1},      {8, 153, "none", 0},
        {9, 153, "finished", 1},      {10, 1, "lletres", 1},
        {10, 153, "finished", 1},     {11, 153, "finished", 1},
        {11, 152, "none", 0},         {12, 153, "none", 0},
        {13, 153, "none", 0},
    };
    for (const Case& c : cases) {
        resetFields();
        sceneIndex = c.scene;
        onSync(c.event);
        // Summing over all scenes catches a second scene being marked; the check below confirms
        // the mark is on the running scene.
        int finishedCount = 0;
        for (Scene* s : showCast().scenes)
            finishedCount += s->finished.load();
        std::string field = c.field;
        SCOPED_TRACE(std::to_string(c.scene) + " event " + std::to_string(c.event));
        EXPECT_EQ(finishedCount, field == "finished" ? 1 : 0);
        if (field == "finished") {
            EXPECT_EQ(showCast().scenes[size_t(c.scene)]->finished.load(), 1);
        }
        EXPECT_EQ(catedral.syncEvent.load(), field == "syncEvent" ? c.value : 0);
        EXPECT_EQ(sala.syncFlag.load(), field == "sala.syncFlag" ? c.value : 0);
        EXPECT_EQ(spiral.syncFlag.load(), field == "spiral.syncFlag" ? c.value : 0);
        // For example, case {6, 144, "anim1.syncMode", 66} expects scene 6 to leave anim1.syncMode
        // at 66 and every other field at 0.
        EXPECT_EQ(anim1.syncMode.load(), field == "anim1.syncMode" ? c.value : 0);
        EXPECT_EQ(group.syncMode.load(), field == "group.syncMode" ? c.value : 0);
        EXPECT_EQ(lletres.syncFlagA.load(), field == "lletres" ? 1 : 0);
        EXPECT_EQ(lletres.syncFlagB.load(), field == "lletres" ? 1 : 0);
    }
}

} // namespace
