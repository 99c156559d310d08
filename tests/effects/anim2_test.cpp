// Anim2: the shaded palette, 2 x 2 cells with the marks of rays bent through glass or water,
// the background before any tracing, and the change of set at clock 600.
#include "effects/anim2/anim2.h"

#include "anim_support.h"
#include "effects/memory_pictures.h"
#include "forge/scenes/anim.h"

namespace {

TEST(Anim2Palette, BrightenAndShadeThirtyTwoColours) {
    std::vector<uint8_t> source(768, 0), palette(768, 9);
    source[3 * 5] = 20; // colour 5: (20, 0, 63) -> brightened (28, 12, 63)
    source[3 * 5 + 2] = 63;
    source[3 * 40] = 63; // beyond the first 32 colours: not read
    buildShadedPalette(source.data(), palette.data());
    const struct {
        int entry;
        uint8_t r, g, b;
    } cases[] = {{5, 10, 4, 22}, {5 + 32 * 3, 17, 7, 40}, {5 + 32 * 7, 28, 12, 63}, {0, 4, 4, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(palette[3 * c.entry], c.r) << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 1], c.g) << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 2], c.b) << c.entry;
    }
    EXPECT_EQ(source[3 * 40], 63);
}

// One sample's cell under each rule: the shade added to the texel, or -1 for black.
struct CellCase {
    const char* what;
    uint8_t written, shadow;
    float brightness;
    int shade;
};

using Anim2Cells = AnimGlobals;

TEST_F(Anim2Cells, ShadeMarksAndPlacement) {
    const std::vector<uint8_t> texture = rampTexture();
    Anim2Textures textures = {texture.data(), texture.data(), texture.data(), texture.data()};
    const CellCase cases[] = {
        {"lit", 1, 0, 0.5f, 128},           // 32 x round(3.5)
        {"seen through", 1, 0, 16.5f, 144}, // 16 + 32 x round(3.5)
        {"dark", 1, 1, 0.3f, 0},
        {"dark through", 1, 1, 666.0f, 16},
        {"left the scene", 1, 2, 0.5f, -1},
        {"not written", 0, 0, 0.5f, -1},
    };
    for (const CellCase& c : cases) {
        std::vector<HitRecord> records(kAnim2RecordCount, HitRecord{});
        // The window's first sample (84, 34), its right (86, 34) and lower (84, 36) neighbours:
        // u grows by one texel per pixel along the row, v by one per row.
        HitRecord& b = records[84 + 320 * 34];
        b = {};
        b.written = c.written;
        b.shadow = c.shadow;
        b.brightness = c.brightness;
        b.u = 10;
        b.v = -20;
        records[86 + 320 * 34].u = 12;
        records[86 + 320 * 34].v = -20;
        records[84 + 320 * 36].u = 10;
        records[84 + 320 * 36].v = -18;
        std::vector<uint8_t> buffer(64000, 0xEE);
        windowToPixels(records.data(), textures, buffer.data(), 79, 19);
        // The first shot's cell has its top left pixel at (5, 15).
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k) {
                const uint8_t expected =
                    c.shade < 0 ? 0 : uint8_t(rampAt(65516 + r, 10 + k) + c.shade);
                EXPECT_EQ(buffer[size_t(320 * (15 + r) + 5 + k)], expected)
                    << c.what << " " << r << k;
            }
        EXPECT_EQ(buffer[320 * 14 + 5], 0xEE) << c.what;
        EXPECT_EQ(buffer[320 * 15 + 4], 0xEE) << c.what;
    }
}

// Every window cell is written: the first shot covers columns 5..156 and rows 15..146, the
// second columns 165..316 and rows 55..186, and nothing else.
TEST_F(Anim2Cells, WindowsCoverTheirRectangles) {
    const std::vector<uint8_t> texture = rampTexture();
    Anim2Textures textures = {texture.data(), texture.data(), texture.data(), texture.data()};
    const std::vector<HitRecord> records(kAnim2RecordCount, HitRecord{});
    const struct {
        int dx, dy, x0, y0, x1, y1;
    } windows[] = {{79, 19, 5, 15, 156, 146}, {-81, -21, 165, 55, 316, 186}};
    for (const auto& w : windows) {
        std::vector<uint8_t> buffer(64000, 0xEE);
        windowToPixels(records.data(), textures, buffer.data(), w.dx, w.dy);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1;
                ASSERT_EQ(buffer[size_t(320 * y + x)], inside ? 0 : 0xEE) << x << "," << y;
            }
    }
}

using Anim2Scene = ForgedScene<Anim2, forge::forgeAnim2>;

TEST_F(Anim2Scene, BackgroundFirstThenTheFirstWindow) {
    ShowClock = 1;
    scene.drawFrame();
    EXPECT_EQ(scene.stage, 1);
    const uint8_t* background = scene.bitmaps[3]->pixels;
    int inside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool window = x >= 5 && x <= 156 && y >= 15 && y <= 146;
            if (!window)
                ASSERT_EQ(ScreenBuffer8[320 * y + x], background[320 * y + x]) << x << "," << y;
            else
                inside += ScreenBuffer8[320 * y + x] != background[320 * y + x];
        }
    EXPECT_GT(inside, 152 * 132 / 2); // the goblet's room is drawn over the picture
}

// At 600 the clock restarts, the goblet leaves, the water and the pierced ball come.
TEST_F(Anim2Scene, ChangeOfSetAtSixHundred) {
    ShowClock = 1;
    scene.drawFrame();
    advanceVirtualTime(5000);
    ShowClock = 600;
    scene.drawFrame();
    EXPECT_EQ(scene.stage, 2);
    EXPECT_EQ(ShowClock, 0.0f);
    EXPECT_EQ(clockOrigin, tickCount());
    const struct {
        uint16_t n;
        bool casts, active;
    } flags[] = {{scene.rodX, true, true},     {scene.rodZ, true, true},
                 {scene.lowRodX, false, true}, {scene.lowRodZ, false, true},
                 {scene.stem, true, false},    {scene.bowl, true, false},
                 {scene.ball, true, true},     {scene.lowBall, false, true}};
    for (const auto& f : flags) {
        const TVisualize* o = scene.world.object(f.n);
        EXPECT_EQ(o->active, f.active) << f.n;
        if (f.active) {
            EXPECT_EQ(o->castsShadows, f.casts) << f.n;
        }
    }
    const TVisualize* floor = scene.world.object(scene.floorPlane);
    EXPECT_TRUE(floor->reflective);
    EXPECT_TRUE(floor->wavy);
    EXPECT_EQ(floor->reflectionFactor, 0.2f);
    EXPECT_EQ(scene.world.object(scene.walls[2])->textureScale, 0.5f);
    EXPECT_EQ(scene.world.object(scene.rodX)->textureScale, 4.0f);
    EXPECT_EQ(scene.standalone[Anim2::BallSphere]->centre.y, 50.0f);
    EXPECT_EQ(scene.standalone[Anim2::BowlCut]->centre.x, 2000.0f);
    // The second window is drawn, the first keeps its last picture.
    const std::vector<uint8_t> first(ScreenBuffer8, ScreenBuffer8 + 64000);
    ShowClock = 300;
    scene.drawFrame();
    for (int y = 15; y <= 146; ++y)
        for (int x = 5; x <= 156; ++x)
            ASSERT_EQ(ScreenBuffer8[320 * y + x], first[size_t(320 * y + x)]);
    ShowClock = 600; // the second shot ends: the screen keeps its last image
    const std::vector<uint8_t> last(ScreenBuffer8, ScreenBuffer8 + 64000);
    scene.drawFrame();
    EXPECT_TRUE(std::equal(last.begin(), last.end(), ScreenBuffer8));
}

} // namespace
