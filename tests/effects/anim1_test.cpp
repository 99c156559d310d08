// Anim1: the banded palettes, the negative flash, the quarter-resolution expansion with its
// miniature, the order of a shot (render, then move) and the mosaic of eight views.
#include "effects/anim1/anim1.h"

#include "anim_support.h"
#include "effects/memory_pictures.h"
#include "forge/scenes/anim.h"

#include <algorithm>

namespace {

TEST(Anim1Palettes, BrightenShadeAndNegate) {
    std::vector<uint8_t> source(768, 0), palette(768, 9), inverse(768, 9);
    source[3 * 65] = 20; // band 1, colour 1: (20, 0, 63)
    source[3 * 65 + 2] = 63;
    source[3 * 0] = 40; // colour 0 of band 0: entry 0 stays black all the same
    buildBandedPalettes(source.data(), palette.data(), inverse.data());
    // Brightened: (4 x + 63) / 5 = (28, 12, 63); shade k: x (k + 4) / 11, truncated.
    const struct {
        int entry;
        uint8_t r, g, b;
    } cases[] = {{65, 10, 4, 22}, {65 + 8 * 3, 17, 7, 40}, {65 + 56, 28, 12, 63}, {0, 0, 0, 0},
                 {8, 20, 5, 5},   {66, 4, 4, 4},           {255, 12, 12, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(palette[3 * c.entry], c.r) << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 1], c.g) << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 2], c.b) << c.entry;
        if (c.entry != 0) {
            EXPECT_EQ(inverse[3 * c.entry], 63 - c.r) << c.entry;
        }
    }
    EXPECT_EQ(inverse[0], 0);
    EXPECT_EQ(source[3 * 65], 28); // brightened in place
}

struct Anim1Flash : AnimGlobals {
    Anim1 scene;
    void SetUp() override {
        AnimGlobals::SetUp();
        scene.palette = newBlock(768, 0);
        scene.inversePalette = newBlock(768, 63);
        scene.workPalette = newBlock(768, 0);
        scene.palette[3] = 10; // entry 1 red: 10, its negative 63
    }
    void TearDown() override {
        freeBlock(scene.palette);
        freeBlock(scene.inversePalette);
        freeBlock(scene.workPalette);
        scene.palette = scene.inversePalette = scene.workPalette = nullptr;
        AnimGlobals::TearDown();
    }
};

// Event 1: two frames of 16 steps towards the negative, the jump, three frames back.
TEST_F(Anim1Flash, CountsThroughTheNegativeAndBack) {
    scene.syncMode = 1;
    const struct {
        int32_t modeAfter;
        int red0, red1; // DisplayPalette red (8-bit) of entries 0 and 1 after the frame
    } frames[] = {
        {2, 0, 0},     // work := palette, nothing shown yet
        {3, 64, 104},  // 16 steps: 0 -> 16, 10 -> 26
        {4, 128, 168}, // 32 steps: 32, 42
        {5, 128, 168}, // work := negative, still not shown
        {6, 188, 188}, // 16 back from 63: 47, 47
        {7, 124, 124}, // 31, 31
        {8, 60, 60},   // 15, 15: more than 48 apart, not fully restored
        {8, 60, 60},   // idle
    };
    std::memset(DisplayPalette, 0, sizeof DisplayPalette);
    for (const auto& f : frames) {
        scene.flash();
        EXPECT_EQ(scene.syncMode.load(), f.modeAfter);
        EXPECT_EQ(DisplayPalette[0] >> 16, uint32_t(f.red0)) << f.modeAfter;
        EXPECT_EQ(DisplayPalette[1] >> 16, uint32_t(f.red1)) << f.modeAfter;
    }
    scene.syncMode = 66; // the mosaic's value is no flash
    scene.flash();
    EXPECT_EQ(scene.syncMode.load(), 66);
}

// A 12 x 8 window at steps of 4: six cells around the frame's centre, covering a lit record,
// one in shadow, the two reflection marks, a reflection into nothing and an unwritten record.
struct ExpandCase {
    int x, y; // the record of the cell's top left pixel
    uint8_t written, shadow;
    float brightness;
    int shade; // what the cell adds to the texel, -1 for black
};

using Anim1Expand = AnimGlobals;

TEST_F(Anim1Expand, FillsThreeByThreeOfEachCellAndTheMiniature) {
    std::vector<HitRecord> records(kAnimRecordCount, HitRecord{});
    const std::vector<uint8_t> texture = rampTexture();
    TextureSet textures;
    for (auto& t : textures)
        t = texture.data();
    const ExpandCase cells[] = {
        {154, 96, 1, 0, 0.5f, 32},     // 8 x round(3.5)
        {158, 96, 1, 1, 0.9f, 0},      // in shadow: the texel alone
        {162, 96, 1, 0, 16.0f, 128},   // the +16 mark: 8 x 112 mod 256
        {154, 100, 0, 0, 0.5f, -1},    // unwritten: the whole cell 0
        {158, 100, 1, 2, 0.5f, -1},    // the reflection left the scene
        {162, 100, 1, 0, 666.0f, 176}, // 8 x 4662 mod 256
    };
    for (const ExpandCase& c : cells) {
        HitRecord& r = records[size_t(c.x + 320 * c.y)];
        r.written = c.written;
        r.shadow = c.shadow;
        r.brightness = c.brightness;
        r.u = int16_t(c.x);
        r.v = int16_t(-c.y); // read as unsigned 16-bit: 65536 - y
    }
    std::vector<uint8_t> frame(64000, 0xEE);
    expandSamples(records.data(), textures, 12, 8, 4, 4, frame.data());

    for (const ExpandCase& c : cells) {
        // Along a row u steps by (R.u - B.u) x 64 in 8.8, so by one texel when the right
        // neighbour's u is 4 more; the last cell of a row reads an empty record (u 0).
        const HitRecord& b = records[size_t(c.x + 320 * c.y)];
        const HitRecord& right = records[size_t(c.x + 4 + 320 * c.y)];
        const HitRecord& down = records[size_t(c.x + 320 * (c.y + 4))];
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                const uint8_t got = frame[size_t(320 * (c.y + r) + c.x + k)];
                if (c.shade < 0 && !c.written) {
                    EXPECT_EQ(got, 0) << c.x << "," << c.y;
                } else if (r == 3 || k == 3) {
                    EXPECT_EQ(got, 0xEE) << "kept " << c.x << "," << c.y << " " << r << k;
                } else if (c.shade < 0) {
                    EXPECT_EQ(got, 0) << c.x << "," << c.y;
                } else {
                    const int32_t u = uint16_t(b.u) * 256 +
                                      k * (uint16_t(right.u) - uint16_t(b.u)) * 64 +
                                      r * (uint16_t(down.u) - uint16_t(b.u)) * 64;
                    const int32_t v = uint16_t(b.v) * 256 +
                                      k * (uint16_t(right.v) - uint16_t(b.v)) * 64 +
                                      r * (uint16_t(down.v) - uint16_t(b.v)) * 64;
                    EXPECT_EQ(got, uint8_t(rampAt(v >> 8, u >> 8) + c.shade))
                        << c.x << "," << c.y << " " << r << k;
                }
            }
    }
    // One worked pixel: the lit cell's first pixel, texel (row 65536 - 96, column 154) + 32.
    EXPECT_EQ(frame[size_t(320 * 96 + 154)], uint8_t(3 * 160 + 154 + 32));

    // The miniature: one pixel per sample at row 139, column 236, and the row below cleared.
    for (int i = 0; i < 6; ++i) {
        const ExpandCase& c = cells[i];
        const uint8_t got = frame[size_t(320 * (139 + i / 3) + 236 + i % 3)];
        const uint8_t texel = rampAt(uint16_t(-c.y) & 255, c.x & 255);
        EXPECT_EQ(got, c.shade < 0 ? 0 : uint8_t(texel + c.shade)) << i;
    }
    for (int x = 236; x < 320; ++x)
        EXPECT_EQ(frame[size_t(320 * 141 + x)], 0) << x;
    EXPECT_EQ(frame[size_t(320 * 141 + 235)], 0xEE);
}

// Any other spacing takes the same rules at run time: at steps of 2 a cell writes its top left
// pixel only (texel + shade) and keeps the rest; an unwritten record blacks its whole cell.
TEST_F(Anim1Expand, OtherSpacingsFollowTheSameRules) {
    std::vector<HitRecord> records(kAnimRecordCount, HitRecord{});
    const std::vector<uint8_t> texture = rampTexture();
    TextureSet textures;
    for (auto& t : textures)
        t = texture.data();
    HitRecord& lit = records[size_t(158 + 320 * 98)]; // the window's first cell
    lit.written = 1;
    lit.brightness = 0.5f; // shade 8 x round(3.5) = 32
    lit.u = 40;
    lit.v = 7;
    std::vector<uint8_t> frame(64000, 0xEE);
    expandSamples(records.data(), textures, 4, 4, 2, 2, frame.data());
    EXPECT_EQ(frame[size_t(320 * 98 + 158)], uint8_t(rampAt(7, 40) + 32));
    for (int at : {320 * 98 + 159, 320 * 99 + 158, 320 * 99 + 159})
        EXPECT_EQ(frame[size_t(at)], 0xEE) << at;
    for (int at : {320 * 98 + 160, 320 * 98 + 161, 320 * 99 + 160, 320 * 99 + 161})
        EXPECT_EQ(frame[size_t(at)], 0) << at; // the next cell's record is unwritten
}

// Anim1 loaded from its forged assets in a development directory.
using Anim1Scene = ForgedScene<Anim1, forge::forgeAnim1>;

// A shot renders with the camera of the previous frame, then moves the camera to its clock.
TEST_F(Anim1Scene, ShotRendersBeforeItMovesTheCamera) {
    frameAt(300);
    const VisCamera before = scene.camera;
    std::vector<HitRecord> expected(kAnimRecordCount, HitRecord{});
    scene.world.renderAll(before, expected.data(), 320, 170, 0, 4, 4);
    frameAt(900);
    for (int y = 15; y < 185; y += 4)
        for (int x = 0; x < 320; x += 4) {
            const HitRecord& a = scene.records[x + 320 * y];
            const HitRecord& b = expected[size_t(x + 320 * y)];
            ASSERT_EQ(a.written, b.written) << x << "," << y;
            if (a.written) {
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << x << "," << y;
            }
        }
    const Vector3 p = evalVector(&scene.cameraPosition, 900, TrackMode::Repeat);
    EXPECT_EQ(scene.camera.position.x, p.x);
    EXPECT_EQ(scene.camera.position.z, p.z);
    EXPECT_EQ(scene.stage, 1);
    EXPECT_EQ(0, std::memcmp(ScreenBuffer8, scene.buffers[0], 64000));
}

// The clock brings the objects in one after another.
TEST_F(Anim1Scene, StagesFollowTheClock) {
    const struct {
        float t;
        uint16_t stage;
        bool bead, smallBall, boredBall, post, pillar;
    } steps[] = {
        {100, 1, false, false, false, false, true}, {2750, 2, true, false, false, false, true},
        {4000, 3, true, true, false, false, true},  {5300, 4, false, false, true, false, false},
        {5700, 5, false, false, true, true, false},
    };
    for (const auto& s : steps) {
        frameAt(s.t);
        EXPECT_EQ(scene.stage, s.stage) << s.t;
        EXPECT_EQ(scene.world.object(scene.bead)->active, s.bead) << s.t;
        EXPECT_EQ(scene.world.object(scene.smallBall)->active, s.smallBall) << s.t;
        EXPECT_EQ(scene.world.object(scene.boredBall)->active, s.boredBall) << s.t;
        EXPECT_EQ(scene.world.object(scene.centrePost)->active, s.post) << s.t;
        EXPECT_EQ(scene.world.object(scene.pillars[2])->active, s.pillar) << s.t;
    }
}

// Event 144: eight views of 80 x 85, one per frame, each with a black last column and a black
// row below; then nothing more is drawn.
TEST_F(Anim1Scene, MosaicDrawsEightViewsOnePerFrame) {
    for (float t : {100.0f, 2800.0f, 4100.0f, 5400.0f, 5750.0f})
        frameAt(t);
    scene.syncMode = 66;
    const int origins[8][2] = {{15, 0},   {100, 240}, {15, 240}, {100, 0},
                               {15, 160}, {100, 160}, {15, 80},  {100, 80}};
    for (int k = 0; k < 8; ++k) {
        std::vector<uint8_t> before(scene.buffers[0], scene.buffers[0] + 64000);
        frameAt(5760.0f + float(k));
        EXPECT_EQ(scene.stage, 7 + k);
        const uint8_t* b = scene.buffers[0];
        const int row = origins[k][0], column = origins[k][1];
        int changed = 0;
        for (int y = 0; y < 86; ++y)
            for (int x = 0; x < 80; ++x) {
                const uint8_t got = b[320 * (row + y) + column + x];
                if (x == 79 || y == 85)
                    ASSERT_EQ(got, 0) << k << ": " << x << "," << y;
                else
                    changed += got != before[size_t(320 * (row + y) + column + x)];
            }
        EXPECT_GT(changed, 80 * 85 / 2) << k;
        // Only the view's own 80 x 86 block changes.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (y < row || y > row + 85 || x < column || x >= column + 80) {
                    ASSERT_EQ(b[320 * y + x], before[size_t(320 * y + x)]) << k;
                }
    }
    EXPECT_EQ(scene.columnStep, 1);
    EXPECT_EQ(scene.viewWidth, 80);
    const std::vector<uint8_t> done(scene.buffers[0], scene.buffers[0] + 64000);
    frameAt(5800);
    EXPECT_EQ(scene.stage, 14);
    EXPECT_TRUE(std::equal(done.begin(), done.end(), scene.buffers[0]));
    scene.syncMode = 1; // an event 1 now flashes the palette but draws no shot over the mosaic
    frameAt(5810);
    EXPECT_EQ(scene.syncMode.load(), 2);
    EXPECT_TRUE(std::equal(done.begin(), done.end(), scene.buffers[0]));
    // Every record a view read was cleared; the window's 80th column is traced but not read.
    for (int y = 58; y < 143; ++y)
        for (int x = 120; x < 200; ++x)
            ASSERT_EQ(scene.records[x + 320 * y].written, x == 199 ? 1 : 0) << x << "," << y;
}

} // namespace
