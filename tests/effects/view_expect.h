#pragma once
// What a 3D scene's start sets for its frames: the render list's view (near 1, far 65536, y
// scale 1.312), a 320 x 200 target about (159.5, 99.5) with clip distances 1 and 65536 drawing
// into the scene's frame, and the blend table bound. Scenes differ in their side slope and
// target scales, given here.
#include "render/raster.h"
#include "render/render_list.h"
#include "render/render_target.h"

#include <gtest/gtest.h>

#include <cstdint>

struct ExpectedView {
    float slope, scaleX, scaleY;
    const uint8_t* frame;      // the scene's colour buffer
    const uint8_t* blendTable; // the table the frames blend through
};

inline void expectView(const RenderTarget& t, const ExpectedView& v) {
    EXPECT_FLOAT_EQ(renderList.slope, v.slope);
    EXPECT_EQ(renderList.near, 1.0f);
    EXPECT_EQ(renderList.far, 65536.0f);
    EXPECT_EQ(renderList.yScale, 1.312f);
    EXPECT_EQ(t.scaleX, v.scaleX);
    EXPECT_EQ(t.scaleY, v.scaleY);
    EXPECT_EQ(t.centreX, 159.5f);
    EXPECT_EQ(t.centreY, 99.5f);
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 200);
    EXPECT_EQ(t.nearClip, 1.0f);
    EXPECT_EQ(t.farClip, 65536.0f);
    EXPECT_EQ(t.colour, v.frame);
    EXPECT_EQ(rasterState.colour, v.frame);
    EXPECT_EQ(rasterState.blendTable, v.blendTable);
}
