/*
 * Runs the opening scene. load reads the pictures, the mix table and the font, then binds each
 * layer to its picture and tween. start resets the stage and flash state and picks the frame
 * colours from the palette. Each drawFrame finds the stage from the clock and sets that stage's
 * layers from their tweens. It then draws the background, the numbers, the layers and the
 * thumbnail into buffers[0], and blends the result into ScreenBuffer8. precalc writes the mix
 * table that load reads back.
 */
#include "effects/grupname/grupname.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/fixed_assets.h"
#include "assets/font.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "assets/palette_tables.h"
#include "core/random.h"
#include "effects/grupname/frame_ops.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// bitmaps[] slots, in load order.
enum Picture { Gn01, Gn02, Gn03, Gn04, Gn05, Gn06, Fonslle, Gn07, PictureCount };
const char* const PictureNames[PictureCount] = {"gn01.gif", "gn02.gif", "gn03.gif",    "gn04.gif",
                                                "gn05.gif", "gn06.gif", "fonslle.gif", "gn07.gif"};
constexpr int kMixTable = 5;  // buffers[5]: "trans01.gn"
constexpr int kThreshold = 6; // buffers[6]: gn07's 64000 pixels
const char* const MixTableName = "trans01.gn";

// One layer's picture slot and its motion; bindLayers copies the tween into tweens[], where
// drawFrame may overwrite it.
struct LayerRow {
    Picture source;
    LayerTween tween;
};
// Each of L0..L7 turns 0.3 degree per unit and zooms from 5 towards 0 over its 200 units.
const LayerRow LayerTable[GrupName::kLayerCount] = {
    {Gn01, {0, {0, 0.3f}, {5, -0.025f}, {150, -0.0425f}, {150, -0.2575f}}},
    {Gn02, {100, {10, 0.3f}, {5, -0.025f}, {141.5f, -0.125f}, {98.5f, 0.045f}}},
    {Gn01, {200, {20, 0.3f}, {5, -0.025f}, {116.5f, 0.125f}, {107.5f, -0.045f}}},
    {Gn03, {300, {0, 0.3f}, {5, -0.025f}, {141.5f, 0.15f}, {98.5f, -0.245f}}},
    {Gn04, {400, {-10, 0.3f}, {5, -0.025f}, {171.5f, -0.395f}, {49.5f, 0.755f}}},
    {Gn02, {500, {-20, 0.3f}, {5, -0.025f}, {92.5f, 0.12f}, {200.5f, -0.465f}}},
    {Gn05, {600, {0, 0.3f}, {5, -0.025f}, {116.5f, 0.165f}, {107.5f, -0.065f}}},
    {Gn01, {700, {0, 0.3f}, {5, -0.025f}, {129.5f, 0.06f}, {94.5f, 0.02f}}},
    // 0.0666667 is 20/300 and 0.0258333 is 7.75/300, as single-precision constants.
    {Gn06, {800, {40, -0.0666667f}, {8, -0.0258333f}, {141.5f, 0.38f}, {48.5f, 0.69f}}},
};
constexpr int kL8 = 8;

struct StageRow {
    float end; // the stage runs below this clock value
    int layerCount;
    int layers[2];      // in drawing order: the new picture first, the previous one over it
    int thumbX, thumbY; // -1: no thumbnail
};
// For example, t = 450 gives stage 4, which draws layer 4 and then layer 3, with the thumbnail at
// (20, 140). Stages 9 to 11 draw only L8.
const StageRow Stages[12] = {
    {100, 1, {0, 0}, -1, -1},    {200, 2, {1, 0}, 220, 140}, {300, 2, {2, 1}, 220, 20},
    {400, 2, {3, 2}, 20, 20},    {500, 2, {4, 3}, 20, 140},  {600, 2, {5, 4}, 220, 140},
    {700, 2, {6, 5}, 220, 20},   {800, 2, {7, 6}, 20, 20},   {900, 2, {8, 7}, 20, 140},
    {1100, 1, {8, 8}, 220, 140}, {1400, 1, {8, 8}, -1, -1},  {1527, 1, {8, 8}, -1, -1},
};

// Each value is a straight line in t - t0, for example angle = start + rate x (t - t0).
void setFromTween(Rotozoom& r, const LayerTween& tw, float t) {
    r.angle = tw.angle.at(t, tw.t0);
    r.scale = tw.scale.at(t, tw.t0);
    r.centreU = tw.centreU.at(t, tw.t0);
    r.centreV = tw.centreV.at(t, tw.t0);
}

// A missing picture, or one without pixels, leaves source null and size 0; drawLayer then skips
// that layer.
void bindSource(Rotozoom& r, const BitMap* picture) {
    r.source = picture ? picture->pixels : nullptr;
    r.sourceSize = picture && picture->pixels ? picture->size : 0;
}

// L8 goes through the 512 variant of the mapper, and every other layer through the 256 variant.
void drawLayer(Rotozoom& r, int index) {
    if (!r.source) return;
    if (index == kL8)
        rotozoom512(r);
    else
        rotozoom256(r);
}

} // namespace

// Returns the first stage whose end lies above t: t = 1099.5 gives 9, a negative t gives 0, and t
// = 1527 gives -1.
int grupNameStage(float t) {
    for (int s = 0; s < 12; ++s)
        if (t < Stages[s].end) return s;
    return -1;
}

void GrupName::load() {
    for (int k = 0; k < PictureCount; ++k) {
        std::snprintf(nameBuffer, sizeof nameBuffer, "%s", PictureNames[k]);
        bitmaps[k] = loadGif(dataSource.pathFor(nameBuffer), dataSource.offsetOf(nameBuffer));
    }
    // Frames and flashes fade against this copy of gn01's palette, not against the bitmap itself.
    palette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    std::memcpy(palette, bitmaps[Gn01]->palette, kPaletteBytes);
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", MixTableName);
    // The table file precalc writes; drawNumbers and both blends read it through
    // buffers[kMixTable].
    buffers[kMixTable] = readTableAsset(nameBuffer);
    font = loadFont(dataSource.pathFor("font1.gif"), dataSource.offsetOf("font1.gif"));
    bindLayers();
}

void GrupName::bindLayers() {
    for (int k = 0; k < kLayerCount; ++k) {
        bindSource(layers[k], bitmaps[LayerTable[k].source]);
        tweens[k] = LayerTable[k].tween;
    }
    bindSource(background, bitmaps[Fonslle]);
    // The dissolve reads 64000 threshold bytes; a smaller picture reads 0 beyond its end.
    freeBlock(buffers[kThreshold]);
    buffers[kThreshold] = static_cast<uint8_t*>(allocBlock(1, kFramePixels));
    std::memset(buffers[kThreshold], 0, kFramePixels);
    // The copy is capped at 64000 bytes; any bytes left over stay 0. Since 0 < level from level 1
    // on, those pixels turn to the dissolve colour at once.
    if (const BitMap* t = bitmaps[Gn07]; t && t->pixels)
        std::memcpy(buffers[kThreshold], t->pixels,
                    t->size < kFramePixels ? t->size : kFramePixels);
}

void GrupName::precalc() {
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", PictureNames[Gn01]);
    // precalc loads its own copy of gn01 only for the palette and frees it at the end. The table
    // has 65536 = 256 x 256 entries, indexed as blendRightNeighbour reads them.
    BitMap* gn01 = loadGif(dataSource.pathFor(nameBuffer), dataSource.offsetOf(nameBuffer));
    auto* table = static_cast<uint8_t*>(allocBlock(1, 65536));
    buildMixTable(0.5f, gn01->palette, table);
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", MixTableName);
    writeTable(table, dataSource.pathFor(nameBuffer), 0);
    freeBlock(table);
    freeBitMap(gn01);
}

// Frees only the font; the bitmaps, the palette and the buffers are not touched here.
void GrupName::release() {
    freeFont(font);
    font = nullptr;
}

void GrupName::start() {
    // As load leaves them, for a later start (the scene entered again): the last stage's zoom
    // changes its layer's tween.
    stage = lastStage = 0;
    phi = 0.0f;
    for (int k = 0; k < kLayerCount; ++k)
        tweens[k] = LayerTable[k].tween;
    lateFlag = 0;
    // -1 means no flash is pending and no palette restore is due.
    flashCounter = -1;
    // The colours are given in 0..63 components and matched to the nearest palette entry.
    green = uint8_t(nearestColour(0, 63, 0, palette, 256, 256));
    cyan = uint8_t(nearestColour(0, 63, 63, palette, 256, 256));
    white = uint8_t(nearestColour(63, 63, 63, palette, 256, 256));
    // The background and every layer draw into the same working frame, buffers[0].
    for (Rotozoom& r : layers)
        r.destination = buffers[0];
    background.destination = buffers[0];
}

void GrupName::drawNumbers(int rows) {
    for (int i = 0; i < rows; ++i) {
        for (int d = 0; d < 4; ++d)
            numberText[d] = char('0' + showRandom() % 10);
        numberText[4] = 0;
        // Every covered pixel becomes the mix of itself and white.
        if (font)
            drawTextShaded(font, buffers[0], 0, uint16_t(30 * i + 10), white, numberText,
                           buffers[kMixTable]);
    }
    if (lateFlag) return;
    // Stage only takes the values 1 to 10, so the first change, to stage 1, already flashes.
    if (stage != lastStage) {
        flashCounter = 5;
        lastStage = stage;
    }
    if (flashCounter > 0) {
        // Levels 0, 51, 102, 153, 204 over five frames, then the palette itself.
        fadePalette(float(255 - 51 * flashCounter), palette, 63.0f, 63.0f, 63.0f);
        setPalette(PaletteWork);
        --flashCounter;
    } else if (flashCounter-- == 0) {
        setPalette(palette);
    }
}

void GrupName::drawFrame() {
    const float t = ShowClock;
    const int s = grupNameStage(t);
    uint8_t* frame = buffers[0];
    const uint8_t* mix = buffers[kMixTable];

    if (s >= 0) {
        // The palette fades in from black: 3.4 x 75 = 255, so the fade reaches full level at t =
        // 75.
        if (s == 0 && t < 75.0f) {
            fadePalette(3.4f * t, palette, 0.0f, 0.0f, 0.0f);
            setPalette(PaletteWork);
        }
        const StageRow& row = Stages[s];
        if (s >= 1 && s <= 10) stage = s;
        // lateFlag makes this rewrite happen once per start; start restores the table tween.
        if (s == 10 && !lateFlag) {
            // The last zoom out: new angle and scale; the centre stays where stage 9 left it.
            lateFlag = 1;
            LayerTween& tw = tweens[kL8];
            tw.t0 = 1100.0f;
            tw.angle = {20.0f, -0.06666667f};
            tw.scale = {0.25f, 0.002f};
            tw.centreU = {layers[kL8].centreU, 0.0f};
            tw.centreV = {layers[kL8].centreV, 0.0f};
        }
        // Stage 11 stops the tweens, so L8 keeps the values of the last stage-10 frame.
        if (s <= 10)
            for (int k = 0; k < row.layerCount; ++k)
                setFromTween(layers[row.layers[k]], tweens[row.layers[k]], t);

        background.angle = 0.4571429f * t; // 640/1400
        // phi grows by one per frame drawn, not with the clock, and is turned from degrees into
        // radians here.
        const float a = phi * 6.2831855f * 0.0027777778f;
        const float sine = std::sin(a);
        // At phi = 90, sine is 1, so centreU = 148.5, centreV = 128.5 and the scale is 0.8.
        background.centreU = 20.0f * sine + 128.5f;
        background.centreV = 20.0f * std::cos(a) + 128.5f;
        background.scale = 0.2f * sine + 0.6f;
        // The background is drawn first, so the numbers, the layers and the thumbnail go over it.
        if (background.source) rotozoom256Opaque(background);
        phi += 1.0f;

        if (s <= 10) {
            // In stage 10 the rows shrink with the clock: t = 1100 gives 6, t = 1200 gives 4, and
            // t = 1399 gives int(0.02) = 0.
            drawNumbers(s == 10 ? int(6.0f - (t - 1100.0f) * 0.02f) : 6);
            for (int k = 0; k < row.layerCount; ++k)
                drawLayer(layers[row.layers[k]], row.layers[k]);
            if (row.thumbX >= 0) drawThumbnail(frame, row.thumbX, row.thumbY, green, cyan);
            // The softened picture goes straight to the screen, and buffers[0] itself stays
            // unblended.
            blendRightNeighbour(frame, ScreenBuffer8, mix);
        } else {
            drawLayer(layers[kL8], kL8);
            // In stage 11 the blend works in place before the dissolve. At t = 1450 the level is
            // 50, so pixels whose threshold is below 50 become blackIndex.
            blendRightNeighbour(frame, frame, mix);
            dissolveToColour(frame, buffers[kThreshold], int(t - 1400.0f), blackIndex,
                             ScreenBuffer8);
        }
    }
    // From 1527 on the stage is -1, so nothing is drawn and the previous picture stays on screen.
    if (t >= 1527.0f) finished.store(1, std::memory_order_relaxed);
}
