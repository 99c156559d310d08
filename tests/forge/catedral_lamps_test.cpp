// The forged cathedral as the scene lights it: drawn by the Catedral scene itself from the
// forged model and lit by its own glow pass, it is dark except around its lamps. Measured on
// glow levels (a table whose row i is i everywhere): level 192 keeps a colour, level 0 is black.
#include "assets/data_source.h"
#include "assets/palette.h"
#include "core/clock.h"
#include "effects/catedral/catedral.h"
#include "forge/scenes/catedral.h"
#include "render/render_list.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

constexpr int kDark = 32; // a sixth of the colour or less: reads as black
constexpr int kLit = 96;  // half the colour or more

struct Sample {
    int frame;
    double dark, lit; // shares of the picture
    double pulsed;    // share whose level the pulse at its height changes by 16 or more
    double flickered; // the same for the flicker lamp from its smallest to its largest size
};

double share(const std::vector<uint8_t>& levels, int (*test)(int)) {
    return double(std::count_if(levels.begin(), levels.end(), test)) / double(levels.size());
}

double changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += std::abs(int(a[i]) - int(b[i])) >= 16;
    return double(n) / double(a.size());
}

// The frame's levels with the pulse level p and the flicker lamp's size, from the depth and the
// lamp places the scene's own frame left.
std::vector<uint8_t> levels(const Catedral& scene, float t, float p, float flicker) {
    float sizes[kCatedralLights];
    lightSizes(t, p, flicker, sizes);
    CameraLight lights[kCatedralLights];
    for (int k = 0; k < kCatedralLights; ++k) {
        lights[k] = scene.cameraLights[k];
        lights[k].scale = 1.0f / sizes[k];
    }
    std::vector<uint8_t> frame(kGlowPixels, 0), out(kGlowPixels);
    applyLightGlowPlain(scene.glow, lights, frame.data(), scene.target.depth, out.data());
    return out;
}

std::vector<Sample> sampleTheFlight() {
    TempDir dir("catedral-lamps");
    std::string error;
    EXPECT_TRUE(forge::forgeCatedral(dir.path.string(), error)) << error;
    std::ofstream(dir / "pal01.cat", std::ios::binary) << std::string(768, '\x20');
    dataSource.open("", (dir.path.string() + "/").c_str(), 0);
    createRenderList(1500000, 15000, 15000);
    std::vector<uint8_t> screen(64000);
    uint8_t* savedScreen = ScreenBuffer8;
    ScreenBuffer8 = screen.data();

    auto scene = std::make_unique<Catedral>();
    std::vector<uint8_t> frame(kGlowPixels);
    scene->buffers[0] = frame.data();
    scene->load();
    scene->start();
    for (int i = 0; i < 256; ++i)
        std::fill_n(scene->glow.table.begin() + 256 * i, 256, uint8_t(i));

    std::vector<Sample> samples;
    for (int f = 60; f < 1650; f += 40) {
        ShowClock = float(f);
        scene->drawFrame();
        const float t = float(f);
        const std::vector<uint8_t> calm = levels(*scene, t, 0, 3);
        Sample s{f, share(calm, [](int l) { return int(l < kDark); }),
                 share(calm, [](int l) { return int(l >= kLit); }),
                 changed(calm, levels(*scene, t, 2, 3)),
                 changed(levels(*scene, t, 0, 2.5f), levels(*scene, t, 0, 3.5f))};
        samples.push_back(s);
    }
    scene->buffers[0] = nullptr;
    scene->release();
    ScreenBuffer8 = savedScreen;
    destroyRenderList();
    dataSource.close();
    return samples;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// Pools of light travel through dark architecture: past the lamps' growth the median picture
// is between 35% and 85% dark, every picture shows lit architecture, and the pulse and the
// flicker change what is seen.
TEST(CatedralLamps, PoolsOfLightInDarkArchitecture) {
    const std::vector<Sample> samples = sampleTheFlight();
    ASSERT_FALSE(samples.empty());
    std::vector<double> dark, pulsed, flickered;
    for (const Sample& s : samples) {
        dark.push_back(s.dark);
        pulsed.push_back(s.pulsed);
        flickered.push_back(s.flickered);
        EXPECT_GE(s.lit, 0.03) << "frame " << s.frame;
    }
    EXPECT_GE(median(dark), 0.35);
    EXPECT_LE(median(dark), 0.85);
    EXPECT_GE(median(pulsed), 0.2);
    EXPECT_GE(median(flickered), 0.05);
}
