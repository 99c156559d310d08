#include "endpart/end_part.h"

#include "assets/files.h"
#include "assets/palette.h"
#include "core/present.h"
#include "core/random.h"
#include "endpart/pictures.h"
#include "platform/ticks.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kWindowTop = 70, kWindowLeft = 10;
constexpr uint8_t kSentinel = 77; // as good as any value: every value can be a colour

// A closing part without its files: a black palette, no credits. The display is headless at
// 640x480; every global the part touches comes back afterwards.
class EndPartTest : public testing::Test {
  protected:
    explicit EndPartTest(DisplayConfig config = {})
        : savedSettings_(visSettings), savedRows_(RowOffsets), savedRandom_(RandomState),
          display_(640, 480, config) {
        resetSettings();
        visSettings.ambient = 0.3f;
        visSettings.multiplyReflections = true;
        buildRowOffsets(640, 480);
        part_.endPalette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
        std::memset(part_.endPalette, 0, kPaletteBytes);
        part_.quit = &quitRequested;
        part_.present = presentScreenLarge;
    }
    ~EndPartTest() override {
        visSettings = savedSettings_;
        RowOffsets = savedRows_;
        RandomState = savedRandom_;
        visPlainTracing = savedPlain_;
    }

    uint8_t pixel(int x, int y) const {
        return display_.screen[size_t((kWindowTop + y) * 640 + kWindowLeft + x)];
    }
    bool pictureComplete() const { return part_.world.currentRow() == 340; }

    VisSettings savedSettings_;
    RowOffsetTable savedRows_;
    uint32_t savedRandom_;
    bool savedPlain_ = visPlainTracing;
    HeadlessDisplay display_;
    EndPart part_;
};

TEST_F(EndPartTest, EachPictureOnceInAnOrderThatFollowsTheClock) {
    std::vector<std::string> orders;
    for (int run = 0; run < 4; ++run) {
        advanceVirtualTime(1000); // the seed is the time of day in seconds
        part_.start();
        std::vector<uint8_t> order(part_.effectOrder, part_.effectOrder + 7);
        std::vector<uint8_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
        orders.emplace_back(order.begin(), order.end());
    }
    EXPECT_NE(std::count(orders.begin(), orders.end(), orders[0]), 4);
}

TEST_F(EndPartTest, AConsoleKeyEndsThePicturesAndPicture4IsStillDrawnInFull) {
    part_.start();
    part_.consoleKey = [] { return true; };
    part_.runEffects();
    EXPECT_EQ(part_.finished.load(), 1);
    EXPECT_EQ(part_.world.objectCount(), 19); // the four mirror walls and fifteen rods
    EXPECT_TRUE(pictureComplete());
}

class EndPartQuitTest : public EndPartTest {
  protected:
    static DisplayConfig quitSoon() {
        DisplayConfig config;
        config.quitAfterMs = 200;
        return config;
    }
    EndPartQuitTest() : EndPartTest(quitSoon()) {}
};

TEST_F(EndPartQuitTest, QuittingStopsThePictureAtOnceAndTheRestOnlySetUp) {
    std::fill(display_.screen.begin(), display_.screen.end(), kSentinel);
    part_.start();
    armQuitAfter();
    part_.runEffects();
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(part_.finished.load(), 1);
    // The last picture set up is picture 4, prepared and never drawn.
    EXPECT_EQ(part_.world.objectCount(), 19);
    EXPECT_EQ(part_.world.currentRow(), 0);
    // The first picture got only a few rows before the quit.
    int drawnInRow0 = 0;
    for (int x = 0; x < 300; ++x) {
        drawnInRow0 += pixel(x, 0) != kSentinel;
        ASSERT_EQ(pixel(x, 339), kSentinel) << x;
    }
    EXPECT_GT(drawnInRow0, 0);
}

TEST_F(EndPartTest, HeadlessTheSpheresEndAfterOneArrangementOnceCreditsAreDone) {
    std::fill(display_.screen.begin(), display_.screen.end(), kSentinel);
    CreditsText credits; // no lines: done from the start
    part_.credits = &credits;
    part_.endsOnItsOwn = true;
    EXPECT_EQ(runFinalPicture(part_), 1);
    part_.credits = nullptr;
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(part_.world.objectCount(), 15); // the room and ten mirror spheres
    EXPECT_TRUE(pictureComplete());
    EXPECT_NE(pixel(0, 0), kSentinel);
    EXPECT_NE(pixel(299, 339), kSentinel);
}

TEST_F(EndPartTest, PicturesFollowTheGeneratorAndFillTheWindow) {
    // The same seed gives the same picture. Drawn over two different backgrounds, every pixel
    // of the window is written (the room encloses the camera), except in picture 4, which looks
    // down into the open. (Any value is a colour: a checkerboard's second colour shaded past
    // 255 wraps around to the first band.)
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        std::vector<uint8_t> first;
        for (uint8_t background : {uint8_t(0), kSentinel}) {
            std::fill(display_.screen.begin(), display_.screen.end(), background);
            seedRandom(1000u + uint32_t(k));
            VisCamera camera;
            const int depth = buildPicture(part_, k, camera);
            EXPECT_EQ(depth, k == 4 ? 1 : 10);
            part_.world.prepare(camera, 300, 340, 1, 1);
            while (!part_.world.renderStep(display_.screen.data() + 44810, 300, 340, depth)) {
            }
            if (background == 0) first = display_.screen;
        }
        int unwritten = 0;
        for (int y = 0; y < 340; ++y)
            for (int x = 0; x < 300; ++x) {
                const size_t i = size_t((kWindowTop + y) * 640 + kWindowLeft + x);
                unwritten += first[i] != display_.screen[i];
            }
        if (k == 4)
            EXPECT_GT(unwritten, 0);
        else
            EXPECT_EQ(unwritten, 0);
    }
}

// The base colour an object reports: combined objects pass it to their first operand.
int baseOf(const TVisualize& o) {
    if (const auto* c = dynamic_cast<const VisCombined*>(&o)) return baseOf(*c->a);
    return o.material.baseColour;
}

// What an object is, as a word: its kind (S sphere, X, Y, Z cylinders, P plane, D difference,
// I intersection), its base colour, then m for a mirror (factor -2), r for another reflection
// factor, w for wavy.
std::string describe(const TVisualize& o) {
    std::string kind = dynamic_cast<const VisSphere*>(&o)         ? "S"
                       : dynamic_cast<const VisCylinderX*>(&o)    ? "X"
                       : dynamic_cast<const VisCylinderY*>(&o)    ? "Y"
                       : dynamic_cast<const VisCylinderZ*>(&o)    ? "Z"
                       : dynamic_cast<const VisPlane*>(&o)        ? "P"
                       : dynamic_cast<const VisDifference*>(&o)   ? "D"
                       : dynamic_cast<const VisIntersection*>(&o) ? "I"
                                                                  : "?";
    kind += std::to_string(baseOf(o));
    if (o.reflective) kind += o.reflectionFactor == -2.0f ? "m" : "r";
    if (o.wavy) kind += "w";
    return kind;
}

// A row per picture: every object in the order added (the room first; picture 4's rods are
// random), and one pixel of the window, (column, row), whose primary ray meets a known object
// that is no mirror: its number (0-based) and the colour it reports there, its base colour or,
// for picture 0's wall 1 (x = -400, pattern of y and z), the checkerboard square the ray's hit
// point falls in. Checked through renderAll over the window's top 200 rows (a 300 x 200 window
// centred in a 320 x 200 frame of records: picture pixel (i, j) at record 10 + i + 320 j). The
// camera comes from a fixed seed.
TEST_F(EndPartTest, EachPictureHasItsObjectsAndAKnownPixel) {
    const std::string room = "P0 P64 P128 P192 P192 ";
    struct Row {
        int k;
        std::string objects;
        int column, row, object;
    } rows[] = {
        {0, room + "S64m S128m Z192m Y0m S128m S128m X0m", 0, 0, 1},
        {1, "P0mw P64 P128 P192 P192 D128 Y192 Z192 X192w S0m S0m S64w", 144, 40, 6},
        {2, "P0m P64 P128 P192 P192 D0 D0 D0 D0 D0 D0 D0 D0 D0 D128 D128 D128 Y0mw", 270, 180,
         16},
        {3, room + "D0 D64 I128", 180, 160, 7},
        {4, "P64m P128m P192m P192m", 150, 100, 11},
        {5, room + "D0r Y64 Z128 X192", 144, 40, 6},
        {6, room + "Y0m D64 D128 D192 D0 D0 S0m", 90, 140, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.k);
        seedRandom(3000u + uint32_t(r.k));
        VisCamera camera;
        const int depth = buildPicture(part_, r.k, camera);
        std::string objects;
        for (int n = 1; n <= part_.world.objectCount(); ++n) {
            if (n > 1) objects += ' ';
            objects += describe(*part_.world.object(n));
        }
        if (r.k == 4) objects = objects.substr(0, r.objects.size());
        EXPECT_EQ(objects, r.objects);
        buildRowOffsets(320, 200);
        std::vector<HitRecord> records(64000);
        part_.world.renderAll(camera, records.data(), 300, 200, depth, 1, 1);
        const HitRecord& h = records[size_t(10 + r.column + 320 * r.row)];
        ASSERT_EQ(h.written, 1);
        EXPECT_EQ(+h.object, r.object);
        int colour = baseOf(*part_.world.object(r.object + 1));
        if (r.k == 0) {
            // The wall x = -400 through (-400, 10, 10): squares of 80 in z (a) and y (b).
            const VisVector d = camera.firstRay + camera.stepX * float(r.column) +
                                camera.stepY * float(r.row);
            const VisVector eye = part_.cameraPosition;
            const float t = (-400 - eye.x) / d.x;
            const int a = int(std::fabs(eye.z + t * d.z - 10)) % 160;
            const int b = int(std::fabs(eye.y + t * d.y - 10)) % 160;
            if (!((b < 80 && a < 80) || (b > 80 && a > 80))) colour += 63;
        }
        EXPECT_EQ(+h.colour, colour);
    }
    buildRowOffsets(640, 480);
}

// The render loop presents after the 102nd pixel and then after every 101 more: a counter that
// starts at 0, is checked before it grows by 3 and presents (and restarts) once above 300.
EndPart* presentedPart = nullptr;
std::vector<int> presentedAt; // pixels drawn at each presentation
void recordPresentation(const uint8_t*) {
    presentedAt.push_back(presentedPart->world.currentRow() * 300 +
                          presentedPart->world.currentColumn());
}

TEST_F(EndPartTest, PicturesArePresentedAfter102PixelsThenEvery101) {
    presentedPart = &part_;
    presentedAt.clear();
    part_.present = recordPresentation;
    seedRandom(5);
    runPicture(part_, 3);
    ASSERT_FALSE(presentedAt.empty());
    EXPECT_EQ(presentedAt.size(), size_t((300 * 340 - 102) / 101 + 1));
    for (size_t n = 0; n < presentedAt.size(); ++n)
        ASSERT_EQ(presentedAt[n], 102 + 101 * int(n)) << n;
    part_.present = presentScreenLarge;
}

// The tracer's fast paths against their plain forms: every picture and one arrangement of the
// final picture, drawn both ways from the same seed, match pixel for pixel.
TEST_F(EndPartTest, FastPathsDrawEveryPictureAsThePlainOnes) {
    for (int k = 0; k <= 7; ++k) { // 7: an arrangement of the final picture
        SCOPED_TRACE(k);
        std::vector<uint8_t> drawn[2];
        for (bool plain : {true, false}) {
            visPlainTracing = plain;
            std::fill(display_.screen.begin(), display_.screen.end(), kSentinel);
            seedRandom(2000u + uint32_t(k));
            VisCamera camera;
            int depth = 10;
            if (k < 7) {
                depth = buildPicture(part_, k, camera);
            } else {
                camera.setCamera({-380, 150, -380}, {1, 1, 1}, {0, 1, 0}, 200, 60);
                camera.setFieldOfView(160);
                buildFinalArrangement(part_, camera);
            }
            part_.world.prepare(camera, 300, 340, 1, 1);
            while (!part_.world.renderStep(display_.screen.data() + 44810, 300, 340, depth)) {
            }
            drawn[plain ? 0 : 1] = display_.screen;
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

} // namespace
