#include "render/face_drawers.h"
#include "render/render_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int W = 320, H = 200;

// A 320x200 target framed like the cathedral's (focal 500: slope 0.512, scales 312.5 and
// 195.3125, so the frustum meets the buffer's sides), a list, a texture and a blend table.
// The global raster state is restored afterwards.
class Target : public ::testing::Test {
  protected:
    RasterState saved = rasterState;
    RenderList list;
    RenderTarget target;
    std::vector<uint8_t> colour = std::vector<uint8_t>(W * H, 0);
    std::vector<uint8_t> texture = std::vector<uint8_t>(65536), table = std::vector<uint8_t>(65536);

    void SetUp() override {
        list.create(1 << 20, 4096, 4096);
        list.setFrustum(500.0f, 1.0f, 10000.0f);
        frame(312.5f, 195.3125f, 160.0f, 100.0f);
        for (int i = 0; i < 65536; ++i) {
            texture[i] = uint8_t(((i & 255) ^ ((i >> 8) * 7)) | 1);
            table[i] = uint8_t(((i >> 8) * 7 + (i & 255) * 3) & 255);
        }
        bindBlendTable(table.data());
    }
    void TearDown() override {
        target.releaseTarget();
        rasterState = saved;
    }
    void frame(float sx, float sy, float cx, float cy, float nearClip = 1.0f,
               float farClip = 10000.0f) {
        target.initTarget(sx, sy, cx, cy, W, H, nearClip, farClip, colour.data());
        target.allocDepth(W * H);
        target.clearDepth(65536.0f / 10000.0f);
        target.addTexture(texture.data(), 256, 256, 264);
        target.bindTarget();
    }
    int touched() const { return W * H - int(std::count(colour.begin(), colour.end(), 0)); }
    int rowCount(int y) const {
        return W - int(std::count(colour.begin() + y * W, colour.begin() + (y + 1) * W, 0));
    }
};

} // namespace

// Centre (160, 100) gives (0, 0)-(320, 200); centre 160.2 gives trunc(-0.3) = 0 on the left.
TEST_F(Target, ClipRectangleFollowsTheCentre) {
    struct Case {
        float cx, cy;
        int left, top, right, bottom;
    } cases[] = {
        {160, 100, 0, 0, 320, 200}, {160.2f, 100, 0, 0, 320, 200}, {200, 90, 39, -10, 359, 190}};
    for (const Case& c : cases) {
        frame(1, 1, c.cx, c.cy);
        EXPECT_EQ(target.clipLeft, c.left);
        EXPECT_EQ(target.clipTop, c.top);
        EXPECT_EQ(target.clipRight, c.right);
        EXPECT_EQ(target.clipBottom, c.bottom);
    }
}

TEST_F(Target, AddTextureTakesTheLowestEmptySlot) {
    RenderTarget t;
    t.initTarget(1, 1, 160, 100, W, H, 1, 100, colour.data());
    EXPECT_EQ(t.addTexture(texture.data(), 256, 256, 264), 0);
    EXPECT_EQ(t.addTexture(texture.data(), 256, 256, 264), 1);
    EXPECT_EQ(t.textures[1].size, 65536u + 33u);
    t.initTarget(1, 1, 160, 100, W, H, 1, 100, colour.data()); // empties every slot
    t.setTexture(0, texture.data(), 256, 256, 264);
    t.setTexture(2, texture.data(), 256, 256, 264);
    EXPECT_EQ(t.addTexture(texture.data(), 256, 256, 264), 1);
    EXPECT_EQ(t.addTexture(texture.data(), 256, 256, 264), 3);
    for (int i = 4; i < kTextureSlots; ++i)
        t.addTexture(texture.data(), 256, 256, 264);
    EXPECT_EQ(t.addTexture(texture.data(), 256, 256, 264), -1);
}

// Records with a mode outside the table are skipped; the others draw as if alone.
TEST_F(Target, UnknownModesAreSkipped) {
    target.renderFaces(list);
    EXPECT_EQ(touched(), 0);
    const uint32_t white = 15;
    const float tri[] = {-2, -1, 5, 2, -1, 5, 0, 2, 5};
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&white), 0);
    list.addTriangles(1, tri, 0x770000);
    list.addTriangles(1, tri, attributeWord(ModeSprite)); // a point mode on a triangle
    list.addTriangles(1, tri, attributeWord(ModeFlat));
    target.renderFaces(list);
    const int drawn = touched();
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(int(std::count(colour.begin(), colour.end(), 15)), drawn);
}

// A clipped polygon of five vertices is drawn as (0,1,2), (0,2,3), (0,3,4).
TEST_F(Target, ClippedPentagonIsDrawnAsAFan) {
    static std::vector<std::vector<ScreenVertex>> calls;
    calls.clear();
    auto record = [](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
        calls.push_back({a, b, c});
    };
    frame(312.5f, 195.3125f, 160, 100, 1.0f, 10.0f);
    const uint32_t white = 15;
    ClippedTriangleRecord r{};
    r.kind = ClippedTriangleKind;
    r.attributes = attributeWord(ModeFlat);
    r.faceAttribute = reinterpret_cast<uintptr_t>(&white);
    r.v[0] = {0, 0, 0, 0}, r.v[1] = {0.1f, 0, 20, 20}, r.v[2] = {0, 0.1f, 5, 5};
    r.clipCode = OutNear | OutFar;
    target.current = &r;
    drawFlatFaceClipped(target, record);
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i][0].x, target.projected[0].x);
        EXPECT_EQ(calls[i][1].x, target.projected[i + 1].x);
        EXPECT_EQ(calls[i][2].y, target.projected[i + 2].y);
    }
}

// 0x50 with face attribute 0x80 and 0xA1 pointing at a word holding 0x80 give the same pixels,
// table[0x80][p], clipped (crossing the left side) or not.
TEST_F(Target, FlatBlendDirectAndIndirectAgree) {
    const float tris[] = {-2, -1, 5, 2, -1, 5, 0, 2, 5, -9, -1, 5, -1, -1, 5, -1, 1, 5};
    std::fill(colour.begin(), colour.end(), uint8_t(3));
    list.setFaceAttributes(0x80, 0);
    list.addTriangles(2, tris, attributeWord(ModeFlatBlend));
    ASSERT_EQ(list.faces[1]->kind, ClippedTriangleKind);
    target.renderFaces(list);
    const std::vector<uint8_t> direct = colour;
    EXPECT_EQ(direct[100 * W + 160], table[0x80 * 256 + 3]);

    std::fill(colour.begin(), colour.end(), uint8_t(3));
    const uint32_t word = 0x80;
    list.beginFrame();
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&word), 0);
    list.addTriangles(2, tris, attributeWord(ModeFlatBlendIndirect));
    target.renderFaces(list);
    EXPECT_TRUE(colour == direct);
}

// A sprite's texel selects the row of the blend table, the old pixel the column.
TEST_F(Target, SpritesBlendWithTheTexelAsRow) {
    std::fill(colour.begin(), colour.end(), uint8_t(5));
    const SpriteDesc desc{0, 64.0f, 0};
    const float p[] = {0, 0, 64};
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&desc), 0);
    list.addPoints(1, p, attributeWord(ModeSprite));
    target.renderFaces(list);
    const int x = 160 - 16, y = 100 - 16; // the sprite's top-left pixel shows texel (0, 0)
    EXPECT_EQ(colour[y * W + x], table[texture[0] * 256 + 5]);
    EXPECT_NE(table[texture[0] * 256 + 5], table[5 * 256 + texture[0]]);
}

// A sprite of size 64 is trunc(64 × 64 / (z + 64)) pixels wide: 32 at z = 64, 16 at z = 192.
TEST_F(Target, SpriteSizeShrinksWithDistance) {
    for (auto [z, side] : {std::pair{64.0f, 32}, std::pair{192.0f, 16}}) {
        std::fill(colour.begin(), colour.end(), uint8_t(0));
        const SpriteDesc desc{0, 64.0f, 0};
        const float p[] = {0, 0, z};
        list.beginFrame();
        list.setFaceAttributes(reinterpret_cast<uintptr_t>(&desc), 0);
        list.addPoints(1, p, attributeWord(ModeSprite));
        target.renderFaces(list);
        EXPECT_EQ(rowCount(100), side) << z;
        EXPECT_EQ(touched(), side * side) << z;
    }
}

// A sprite of an odd side n stands half a pixel off centre: its corner is ceil(s - trunc(n / 2)).
// Size 64 at z = 68 gives n = trunc(4096 / 132) = 31, h = 15: columns 145..175 about the centre
// 159.5 and rows 85..115 about 99.5 (a rounded-up half, 16, would start at 144 and 84).
TEST_F(Target, OddSpriteSideStartsAtTheTruncatedHalf) {
    std::fill(colour.begin(), colour.end(), uint8_t(0));
    const SpriteDesc desc{0, 64.0f, 0};
    const float p[] = {0, 0, 68};
    list.beginFrame();
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&desc), 0);
    list.addPoints(1, p, attributeWord(ModeSprite));
    target.renderFaces(list);
    EXPECT_EQ(touched(), 31 * 31);
    EXPECT_NE(colour[85 * W + 145], 0);
    EXPECT_NE(colour[115 * W + 175], 0);
    EXPECT_EQ(colour[85 * W + 144], 0);
    EXPECT_EQ(colour[84 * W + 145], 0);
}

// A sprite cut at the top-left shows the same texels where it is visible; one reaching the
// right and bottom sides stops a pixel before them.
TEST_F(Target, SpritesAreCutByTheClipRectangle) {
    frame(1, 1, 160, 100);
    for (int i = 0; i < 65536; ++i)
        table[i] = uint8_t(i >> 8); // table[t][p] = t: the texel itself
    const SpriteDesc desc{0, 64.0f, 0};
    auto draw = [&](float x, float y) {
        std::fill(colour.begin(), colour.end(), uint8_t(0));
        const float p[] = {x, y, 64};
        list.beginFrame();
        list.setFaceAttributes(reinterpret_cast<uintptr_t>(&desc), 0);
        list.addPoints(1, p, attributeWord(ModeSprite));
        target.renderFaces(list);
        return colour;
    };
    // x0 = ceil(159.5 + x / 64 - 16) = 144 + x / 64, y0 = ceil(99.5 - y / 64 - 16) = 84 - y / 64
    const std::vector<uint8_t> whole = draw(-134 * 64, 74 * 64); // at (10, 10)
    const std::vector<uint8_t> cut = draw(-149 * 64, 86 * 64);   // at (-5, -2)
    EXPECT_NE(cut[0], 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 27; ++x)
            ASSERT_EQ(cut[y * W + x], whole[(y + 12) * W + x + 15]) << x << " " << y;
    const std::vector<uint8_t> corner = draw(170 * 64, -110 * 64); // at (314, 194)
    EXPECT_NE(corner[198 * W + 318], 0);
    for (int y = 0; y < H; ++y)
        EXPECT_EQ(corner[y * W + 319], 0);
    for (int x = 0; x < W; ++x)
        EXPECT_EQ(corner[199 * W + x], 0);
}

// Dots: 2x2 with a depth test on the first pixel; nothing within 2 pixels of the border, and
// nothing where the stored depth equals the dot's.
TEST_F(Target, DotsAreDepthTestedAndKeptOffTheBorder) {
    frame(1, 1, 160, 100);
    struct Case {
        float x, y, z, stored;
        bool drawn;
    } cases[] = {
        {-157, 0, 1, 0, true},      // column 2
        {-158, 0, 1, 0, false},     // column 1
        {0, 0, 1, 65536.0f, false}, // equal depth
        {0, 0, 2, 65536.0f, false}, // behind
        {0, 97, 1, 0, true},        // row 2
        {157, -96, 1, 0, true},     // column 316 + 2 = 318 <= 320, row 195 + 2 <= 200
        {158.5f, 0, 1, 0, true},    // column 318 + 2 = 320: the last column a dot may take
        {159.5f, 0, 1, 0, false},   // column 319 + 2 > 320
        {0, -98.5f, 1, 0, true},    // row 198 + 2 = 200: the last row a dot may take
        {0, -99.5f, 1, 0, false},   // row 199 + 2 > 200
    };
    for (const Case& c : cases) {
        std::fill(colour.begin(), colour.end(), uint8_t(0));
        target.clearDepth(c.stored);
        const float p[] = {c.x, c.y, c.z};
        list.beginFrame();
        list.setFaceAttributes(0x1C5, 0);
        list.addPoints(1, p, attributeWord(ModeDot));
        target.renderFaces(list);
        EXPECT_EQ(touched(), c.drawn ? 4 : 0) << c.x << " " << c.y;
        if (c.drawn) {
            EXPECT_EQ(int(std::count(colour.begin(), colour.end(), 0xC5)), 4);
        }
    }
}

// clearDepth with 1.0 lets every surface nearer than z = 65536 pass.
TEST_F(Target, ClearDepthSetsTheFarValue) {
    EXPECT_EQ(target.clearDepth(1.0f), 1.0f);
    list.setFrustum(500.0f, 1.0f, 100000.0f);
    FaceMapping m{{0, 255, 0}, {0, 0, 255}, 0};
    const float tri[] = {-20000, -15000, 60000, 20000, -15000, 60000, 0, 20000, 60000};
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&m), 0);
    list.addTriangles(1, tri, attributeWord(ModePerspectiveDepth));
    target.renderFaces(list);
    EXPECT_GT(touched(), 1000);
}

// Faces whose texture cannot be read whole, and depth modes without a depth buffer, draw
// nothing; the target's other faces still draw.
TEST_F(Target, UnusableTexturesAndMissingDepthDrawNothing) {
    std::vector<uint8_t> small(128 * 128, 9);
    target.setTexture(1, small.data(), 128, 128, 264);
    const float tri[] = {-2, -1, 5, 2, -1, 5, 0, 2, 5};
    const float clippedTri[] = {-9, -1, 5, -1, -1, 5, -1, 1, 5};
    for (uint32_t slot : {1u, 2u, 50u, 1000u})
        for (const float* t : {tri, clippedTri}) {
            FaceMapping m{{0, 255, 0}, {0, 0, 255}, slot};
            list.beginFrame();
            list.setFaceAttributes(reinterpret_cast<uintptr_t>(&m), 0);
            list.addTriangles(1, t, attributeWord(ModePerspective));
            target.renderFaces(list);
            EXPECT_EQ(touched(), 0) << slot;
        }
    const SpriteDesc sprite{1, 64.0f, 0}; // a 128x128 image where 256x256 is read
    const float p[] = {0, 0, 64};
    list.beginFrame();
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&sprite), 0);
    list.addPoints(1, p, attributeWord(ModeSprite));
    target.renderFaces(list);
    EXPECT_EQ(touched(), 0);

    RenderTarget noDepth;
    noDepth.initTarget(312.5f, 195.3125f, 160, 100, W, H, 1, 10000, colour.data());
    noDepth.addTexture(texture.data(), 256, 256, 264);
    noDepth.bindTarget();
    FaceMapping m{{0, 255, 0}, {0, 0, 255}, 0};
    list.beginFrame();
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&m), 0);
    list.addTriangles(1, tri, attributeWord(ModePerspectiveDepth));
    noDepth.renderFaces(list);
    EXPECT_EQ(touched(), 0);
}

// A clip rectangle reaching past the buffer (an off-centre target) is cut to the buffer for
// sprites and dots.
TEST_F(Target, PointModesStayInsideTheBuffer) {
    std::vector<uint8_t> guarded(W * H + 2 * W, 0xEE);
    target.initTarget(1, 1, 260, 150, W, H, 1, 10000, guarded.data() + W);
    std::fill(guarded.begin() + W, guarded.end() - W, uint8_t(0));
    target.allocDepth(W * H);
    target.clearDepth(0.0f);
    target.addTexture(texture.data(), 256, 256, 264);
    target.bindTarget();
    const SpriteDesc desc{0, 200.0f, 0};
    list.setFaceAttributes(reinterpret_cast<uintptr_t>(&desc), 0);
    for (float x : {-270.0f * 8, 150.0f * 8})
        for (float y : {-120.0f * 8, 160.0f * 8}) {
            const float p[] = {x, y, 8};
            list.addPoints(1, p, attributeWord(ModeSprite));
        }
    const float dot[] = {158, -98, 1};
    list.setFaceAttributes(7, 0);
    list.addPoints(1, dot, attributeWord(ModeDot));
    target.renderFaces(list);
    for (int i = 0; i < W; ++i) {
        ASSERT_EQ(guarded[i], 0xEE);
        ASSERT_EQ(guarded[guarded.size() - 1 - i], 0xEE);
    }
}

// The fast rasterizers against their plain twins through the face drawers, on random faces
// that cross the frustum, so that every clipped fan is compared too.
TEST_F(Target, ClippedFansMatchThePlainTwins) {
    struct Mode {
        RenderMode mode;
        Rasterizer fast, plain;
    } modes[] = {
        {ModeFlat, fillFlat, plain::fillFlat},
        {ModeFlatBlend, fillBlend, plain::fillBlend},
        {ModeAffine, mapAffine, plain::mapAffine},
        {ModeAffineDepth, mapAffineDepth, plain::mapAffineDepth},
        {ModeAffineDepthBlend, mapAffineDepthBlend, plain::mapAffineDepthBlend},
        {ModePerspective, mapPerspective16, plain::mapPerspective16},
        {ModePerspectiveDepth, mapPerspective16Depth, plain::mapPerspective16Depth},
        {ModePerspectiveDepthBlend, mapPerspective16DepthBlend, plain::mapPerspective16DepthBlend},
        {ModePerspectiveFine, mapPerspective8, plain::mapPerspective8},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-12.0f, 12.0f), depth(-2.0f, 30.0f),
        tex(-300.0f, 600.0f);
    std::vector<float> corners;
    std::vector<FaceMapping> mappings;
    for (int i = 0; i < 2000; ++i) {
        const float cx = pos(rng), cy = pos(rng), cz = depth(rng);
        for (int k = 0; k < 3; ++k)
            corners.insert(corners.end(), {cx + pos(rng), cy + pos(rng), cz + pos(rng)});
        mappings.push_back({{tex(rng), tex(rng), tex(rng)}, {tex(rng), tex(rng), tex(rng)}, 0});
    }
    for (const Mode& m : modes) {
        const bool flat = m.mode == ModeFlat || m.mode == ModeFlatBlend;
        const uint32_t colourWord = 0x4D;
        list.beginFrame();
        list.setFaceAttributes(
            flat ? (m.mode == ModeFlat ? reinterpret_cast<uintptr_t>(&colourWord) : 0x4D)
                 : reinterpret_cast<uintptr_t>(mappings.data()),
            flat ? 0 : sizeof(FaceMapping));
        list.addTriangles(int32_t(mappings.size()), corners.data(), attributeWord(m.mode));
        ASSERT_GT(list.faceCount(), 500);
        std::vector<uint8_t> results[2];
        std::vector<float> depths[2];
        int clipped = 0;
        for (int twin = 0; twin < 2; ++twin) {
            std::fill(colour.begin(), colour.end(), uint8_t(0));
            target.clearDepth(65536.0f / 10000.0f);
            const Rasterizer r = twin == 0 ? m.fast : m.plain;
            const bool perspective = (uint32_t(m.mode) & 0x0F) != 1;
            for (int i = 0; i < list.faceCount(); ++i) {
                target.current = list.faces[i];
                const bool isClipped = list.faces[i]->kind == ClippedTriangleKind;
                clipped += isClipped;
                if (flat)
                    isClipped ? drawFlatFaceClipped(target, r) : drawFlatFace(target, r);
                else if (isClipped)
                    drawTexturedFaceClipped(target, r, perspective);
                else
                    drawTexturedFace(target, r, perspective);
            }
            results[twin] = colour;
            depths[twin].assign(target.depth, target.depth + W * H);
        }
        EXPECT_GT(clipped, 400) << std::hex << m.mode;
        EXPECT_GT(touched(), W * H / 2) << std::hex << m.mode;
        EXPECT_TRUE(results[0] == results[1]) << std::hex << m.mode;
        EXPECT_TRUE(depths[0] == depths[1]) << std::hex << m.mode;
    }
}
