#pragma once
// What the tests of the ray-traced scenes share: the globals a scene touches saved and restored,
// and the scenes' forged assets in a development directory.
#include "assets/data_source.h"
#include "assets/palette.h"
#include "core/scene.h"
#include "effects/memory_pictures.h"
#include "endpart/ray_types.h"
#include "forge/temp_dir.h"
#include "platform/ticks.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct AnimGlobals : ::testing::Test {
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
    uint8_t* savedScreen = nullptr;
    RowOffsetTable savedRows;
    VisSettings savedSettings;
    uint32_t savedDisplay[256];
    float savedClock = 0;
    uint32_t savedOrigin = 0;

    void SetUp() override {
        savedScreen = ScreenBuffer8;
        ScreenBuffer8 = screen.data();
        savedRows = RowOffsets;
        buildRowOffsets(320, 200);
        savedSettings = visSettings;
        std::memcpy(savedDisplay, DisplayPalette, sizeof DisplayPalette);
        savedClock = ShowClock;
        savedOrigin = clockOrigin;
        useVirtualTime(true);
    }
    void TearDown() override {
        useVirtualTime(false);
        ShowClock = savedClock;
        clockOrigin = savedOrigin;
        std::memcpy(DisplayPalette, savedDisplay, sizeof DisplayPalette);
        visSettings = savedSettings;
        RowOffsets = savedRows;
        ScreenBuffer8 = savedScreen;
        dataSource.close();
    }
};

// A 256 x 256 texture whose texel at (row, column) is (3 row + column) mod 256.
inline std::vector<uint8_t> rampTexture() {
    std::vector<uint8_t> t(65536);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            t[size_t(r * 256 + c)] = uint8_t(3 * r + c);
    return t;
}

inline uint8_t rampAt(int row, int column) {
    return uint8_t(3 * (row & 255) + (column & 255));
}

// A scene loaded from its forged assets (written once per test suite by `forgeUnit`) in a
// development directory, started with a cleared frame.
template <class SceneType, bool (*forgeUnit)(const std::string&, std::string&)>
struct ForgedScene : AnimGlobals {
    static inline TempDir* assets = nullptr;
    SceneType scene;

    static void SetUpTestSuite() {
        assets = new TempDir("anim-assets");
        std::string error;
        ASSERT_TRUE(forgeUnit(assets->str(), error)) << error;
    }
    static void TearDownTestSuite() {
        delete assets;
        assets = nullptr;
    }
    void SetUp() override {
        AnimGlobals::SetUp();
        dataSource.open("", assets->str().c_str(), 0);
        ShowClock = 0;
        scene.load();
        scene.buffers[0] = newBlock(64000, 0);
        scene.start();
    }
    void TearDown() override {
        destroy(scene);
        AnimGlobals::TearDown();
    }
    void frameAt(float t) {
        ShowClock = t;
        scene.drawFrame();
    }
};
