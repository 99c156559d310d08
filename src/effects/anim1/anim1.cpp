/*
 * Ray-traced Anim1 scene. load reads nine paths and six 256x256 pictures, builds the banded
 * palettes and the CSG world, and setFirstShot places the camera and light. Each drawFrame steps
 * the palette flash that syncMode drives, and shows objects as the clock passes the stage
 * thresholds. It then traces a shot into the HitRecord array, expands it into buffers[0] and
 * copies that to ScreenBuffer8. A shot renders with the camera set on the previous frame, then
 * moves the camera and light for the next. Once syncMode is 66, stages 6..13 draw one of eight
 * fixed 80x85 mosaic tiles per frame at one ray per pixel, and after that the screen keeps its
 * last picture.
 */
#include "effects/anim1/anim1.h"

#include "assets/files.h"
#include "assets/palette.h"
#include "effects/common/path_file.h"
#include "effects/common/sized_picture.h"

#include <cmath>
#include <cstring>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kFrameWidth = 320;
constexpr int kPictureCount = 6; // mtext, mtext1, mtext2, mtext3, mtext7, Paret
// Each value indexes both bitmaps and a TextureSet. Wall is Paret.gif, and TextureSet slots 6 and
// 7 repeat Floor.
enum Texture { Floor, Bead, BoredBall, Pillar, Brass, Wall };

VisVector visVector(Vector3 v) {
    return {v.x, v.y, v.z};
}

// Callers pass the truncated ShowClock as the frame.
VisVector at(const Track& track, int32_t frame) {
    return visVector(evalVector(&track, frame, TrackMode::Repeat));
}

// What a written record adds to its texel (the shade), or -1 for a black pixel.
int shadeOf(const HitRecord& b) {
    // The lit shade picks one of eight bands 8 apart. For example, brightness 0.5 gives
    // lrintf(3.5) = 4 (round to even), so the shade is 32.
    if (b.shadow == 0) return 8 * int(std::lrintf(7.0f * b.brightness));
    return b.shadow == 1 ? 0 : -1;
}

// The uint8_t cast adds the shade modulo 256. A negative shade gives index 0, which
// buildBandedPalettes keeps black.
uint8_t coloured(uint8_t texel, int shade) {
    return shade < 0 ? 0 : uint8_t(texel + shade);
}

// Coordinates are read as 0..65535, so the differences and masks below work on unsigned values.
uint16_t u16(int16_t v) {
    return uint16_t(v);
}

// Where a mosaic tile lands (frame row and column of its top left), and the light and camera it
// renders with.
struct MosaicView {
    int row, column;
    VisVector light, position, up, target;
};

// The tiles sit at rows 15 and 100 and columns 0, 80, 160 and 240, so the eight 80x85 views
// together cover 320x170 from row 15.
const MosaicView kMosaic[8] = {
    {15, 0, {200, 0, 100}, {220, 450, 150}, {0.2f, 1, 0}, {0, 60, 0}},
    {100, 240, {20, 420, 200}, {60, -10, 30}, {0, 1, 0}, {0, 60, 0}},
    {15, 240, {-160, 110, 100}, {90, 400, 90}, {1, 1, 0}, {0, 60, 0}},
    {100, 0, {20, 420, 200}, {-220, 150, 300}, {0, 1, 0}, {0, 60, 0}},
    {15, 160, {390, 2990, 290}, {20, 40, 100}, {1, 0, 0}, {0, 60, 0}},
    {100, 160, {-120, 420, -200}, {40, 3000, 40}, {-0.3f, 1, 0.5f}, {0, 60, 0}},
    {15, 80, {20, 420, 200}, {-390, 130, 390}, {0, 1, 0}, {0, 160, 0}},
    {100, 80, {20, 420, 200}, {200, 100, 60}, {0, 1, 0}, {0, 60, 0}},
};

} // namespace

// Equal components stay as they are. flash calls this 16 times per frame, so a component moves at
// most 16 units per frame.
void stepPaletteTowards(uint8_t* palette, const uint8_t* target) {
    for (int k = 0; k < kPaletteBytes; ++k)
        palette[k] += palette[k] < target[k] ? 1 : palette[k] > target[k] ? -1 : 0;
}

void buildBandedPalettes(uint8_t* source, uint8_t* palette, uint8_t* inverse) {
    std::memset(palette, 0, kPaletteBytes);
    std::memset(inverse, 0, kPaletteBytes);
    // Base colour c = 64 b + n with k = 0..7 fills entries 64 b .. 64 b + 63, so shadeOf's step of
    // 8 moves a texel through these eight shades. For example, a component of 0 brightens to 12
    // and gives shades 48/11 = 4 up to 132/11 = 12.
    for (int b = 0; b < 4; ++b)
        for (int n = 0; n < 8; ++n) {
            const int c = 64 * b + n;
            for (int i = 0; i < 3; ++i) {
                uint8_t& x = source[3 * c + i];
                x = uint8_t((4 * x + 63) / 5); // brightened in place
                for (int k = 0; k < 8; ++k) {
                    const int shaded = x * (k + 4) / 11;
                    palette[3 * (c + 8 * k) + i] = uint8_t(shaded);
                    inverse[3 * (c + 8 * k) + i] = uint8_t(63 - shaded);
                }
            }
        }
    // Entry 0 is black in both palettes, because coloured() and the cleared cells use index 0 for
    // black.
    std::memset(palette, 0, 3);
    std::memset(inverse, 0, 3);
}

namespace {

// The sample spacing of expandSamples: the scene's 4 x 4 as constants (the compiler unrolls a
// cell's 3 x 3 pixels), or any spacing at run time.
struct FourByFour {
    static constexpr int column = 4, row = 4;
};
struct AnySpacing {
    int column, row;
};

// Each sample sits at the top left of a step.column x step.row cell. Its right and lower
// neighbours give per-pixel steps for u and v, so one traced ray fills the cell by linear
// interpolation of texture coordinates.
template <class Spacing>
void expandCells(const HitRecord* records, const TextureSet& textures, int viewWidth,
                 int viewHeight, Spacing step, uint8_t* frame) {
    // The view is centred in the 320x200 frame: 320x170 gives left 0 and top 15.
    const int left = 160 - viewWidth / 2, top = 100 - viewHeight / 2;
    // f turns a difference between neighbouring samples into an 8.8 step per pixel. At spacing 4,
    // f = 64, so a difference of 8 texels becomes 512, which is 2 texels per pixel.
    const int32_t f = 256 / step.column;
    for (int j = 0; j < viewHeight; j += step.row) {
        const int y = top + j;
        for (int i = 0; i < viewWidth; i += step.column) {
            const int x = left + i;
            // Records share the frame's RowOffsets addressing, so a sample's record and its pixel
            // have the same index.
            const HitRecord& b = records[x + RowOffsets.offset[y]];
            uint8_t* cell = frame + RowOffsets.offset[y] + x;
            // An unwritten sample blanks the whole cell, including the last row and column that a
            // written cell leaves alone.
            if (!b.written) {
                for (int r = 0; r < step.row; ++r)
                    std::memset(cell + r * kFrameWidth, 0, size_t(step.column));
                continue;
            }
            // For samples in the last column or last row, these neighbours lie one step past the
            // view's edge.
            const HitRecord& right = records[x + step.column + RowOffsets.offset[y]];
            const HitRecord& down = records[x + RowOffsets.offset[y + step.row]];
            // 8.8 fixed point texture coordinates and their steps along and down the rows.
            const int32_t du = (int32_t(u16(right.u)) - u16(b.u)) * f;
            const int32_t dv = (int32_t(u16(right.v)) - u16(b.v)) * f;
            const int32_t eu = (int32_t(u16(down.u)) - u16(b.u)) * f;
            const int32_t ev = (int32_t(u16(down.v)) - u16(b.v)) * f;
            const uint8_t* texture = textures[b.texture & 7];
            const int shade = shadeOf(b);
            int32_t rowU = int32_t(u16(b.u)) * 256, rowV = int32_t(u16(b.v)) * 256;
            // The cell's last row and last column are not written: they keep what was there.
            for (int r = 0; r < step.row - 1; ++r, rowU += eu, rowV += ev) {
                uint8_t* out = cell + r * kFrameWidth;
                int32_t u = rowU, v = rowV;
                // After the fraction is dropped, u and v wrap to 0..255, so the coordinates tile
                // the 256x256 texture.
                for (int c = 0; c < step.column - 1; ++c, u += du, v += dv)
                    out[c] = coloured(texture[((v >> 8) & 255) * 256 + ((u >> 8) & 255)], shade);
            }
        }
    }
}

} // namespace

void expandSamples(const HitRecord* records, const TextureSet& textures, int viewWidth,
                   int viewHeight, int columnStep, int rowStep, uint8_t* frame) {
    const int left = 160 - viewWidth / 2, top = 100 - viewHeight / 2;
    // The usual 4x4 spacing takes the version with constant bounds. Any other spacing runs the
    // same code with bounds read at run time.
    if (columnStep == FourByFour::column && rowStep == FourByFour::row)
        expandCells(records, textures, viewWidth, viewHeight, FourByFour{}, frame);
    else
        expandCells(records, textures, viewWidth, viewHeight, AnySpacing{columnStep, rowStep},
                    frame);
    // The miniature: one pixel per sample from row 139, column 236, then a cleared row below.
    int row = 139;
    // At 4x4 over 320x170 the miniature is 80 x 43 pixels (j = 0, 4, ..., 168) in rows 139..181
    // and columns 236..315, and row 182 is cleared.
    for (int j = 0; j < viewHeight; j += rowStep, ++row) {
        const int y = top + j;
        uint8_t* out = frame + RowOffsets.offset[row] + 236;
        for (int i = 0; i < viewWidth; i += columnStep, ++out) {
            // Each sample reads the texel at its own coordinates, with no interpolation.
            const HitRecord& b = records[left + i + RowOffsets.offset[y]];
            *out =
                b.written
                    ? coloured(textures[b.texture & 7][(u16(b.v) & 255) * 256 + (u16(b.u) & 255)],
                               shadeOf(b))
                    : 0;
        }
    }
    std::memset(frame + RowOffsets.offset[row] + 236, 0, kFrameWidth - 236);
}

// Writes one pixel per sample at origin, with the frame's stride of 320. It clears each record's
// written flag as it reads it, so the next tile starts from unwritten records. For the mosaic's
// 80x85 view, reading starts at column 120 and row 58 of the record frame.
void samplesToPixels(HitRecord* records, const TextureSet& textures, int viewWidth, int viewHeight,
                     int columnStep, int rowStep, uint8_t* origin) {
    const int left = 160 - viewWidth / 2, top = 100 - viewHeight / 2;
    // For a view 80 wide at one sample per pixel this gives 79 traced pixels per row. The 80th
    // pixel is set to 0, so every tile has a black right column.
    const int perRow = viewWidth / columnStep - 1;
    uint8_t* out = origin;
    for (int j = 0; j < viewHeight; j += rowStep, out += kFrameWidth) {
        HitRecord* b = records + left + RowOffsets.offset[top + j];
        for (int c = 0; c < perRow; ++c, b += columnStep) {
            out[c] =
                b->written
                    ? coloured(textures[b->texture & 7][(u16(b->v) * 256 + u16(b->u)) & 0xFFFF],
                               shadeOf(*b))
                    : 0;
            b->written = 0;
        }
        out[perRow] = 0;
    }
    // After the loop, out points at the row below the tile, so a tile also blanks the row under
    // it.
    std::memset(out, 0, size_t(perRow + 1));
}

void Anim1::textures(TextureSet& set) const {
    // Slots 0..5 are the loaded pictures; 6 and 7 repeat the floor.
    for (int k = 0; k < 8; ++k)
        set[k] = bitmaps[k < kPictureCount ? k : Floor]->pixels;
}

void Anim1::load() {
    resetSettings();
    Track* tracks[9] = {&cameraPosition, &cameraTarget, &cameraUp,      &lightPath,    &beadPath,
                        &holePath,       &firstRodPath, &secondRodPath, &boredBallPath};
    const char* names[9] = {"camera_p.a", "camera_l.a", "camera_t.a", "light_p.a", "brefl.a",
                            "Csg1.a",     "Cyl1.a",     "Cyl2.a",     "Ebcsg.a"};
    // Names and tracks pair index by index, and each track is prepared as a spline after reading.
    for (int k = 0; k < 9; ++k)
        readPath(names[k], *tracks[k]);
    for (Track* track : tracks)
        setUpVectorSpline(*track);

    // palette is the host's slot, which destroy frees together with the bitmaps. release frees the
    // other two palettes.
    palette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    inversePalette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    workPalette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    const char* pictures[kPictureCount] = {"mtext.gif",  "mtext1.gif", "mtext2.gif",
                                           "mtext3.gif", "mtext7.gif", "Paret.gif"};
    for (int k = 0; k < kPictureCount; ++k)
        bitmaps[k] = loadSizedPicture(pictures[k], 256, 256);
    // Only the Floor picture's palette is used, and it serves every texture.
    buildBandedPalettes(bitmaps[Floor]->palette, palette, inversePalette);
    // The records are not cleared here; setFirstShot clears them.
    records = static_cast<HitRecord*>(allocBlock(sizeof(HitRecord), kAnimRecordCount));
    visSettings.texturedMode = true;
    // setFirstShot sets asLoaded, so the first start uses this world instead of building it again.
    setFirstShot();
}

// The palettes, the view, the world and the camera as the first frame takes them. Load makes
// them; a later start (the scene entered again) makes them again, as the shots and the mosaic
// have moved them since.
void Anim1::setFirstShot() {
    std::memcpy(workPalette, palette, kPaletteBytes);
    viewWidth = 320;
    viewHeight = 170;
    // Quarter resolution: one ray per 4x4 cell.
    columnStep = rowStep = 4;
    // Cleared so that a record a reflection leaves untouched holds a valid handle.
    std::memset(records, 0, sizeof(HitRecord) * kAnimRecordCount);

    // The camera is placed at the clock's current frame, and the first shot renders from there.
    const int32_t frame = int32_t(ShowClock);
    camera.setCamera(at(cameraPosition, frame), at(cameraTarget, frame), at(cameraUp, frame),
                     visSettings.viewDistance, visSettings.fieldOfView);
    buildWorld();
    camera.setViewport(320, 170);
    moveLight(frame);
    // These start with both flags cleared; changeStage sets them as the clock passes each
    // threshold. The walls, floor and pillars keep theirs.
    for (uint16_t n : {bead, smallBall, boredBall, centrePost, firstRod, secondRod})
        world.setFlags(n, false, false);
    stage = 0;
    asLoaded = true;
}

// Adds the light, floor, walls and CSG objects to world. The operands are kept in standalone, so
// the paths can move their centres and release or start can delete them.
void Anim1::buildWorld() {
    TVisualize** s = standalone;
    const VisVector far = {100, 500, 100}; // operands parked out of the way until a path moves them
    // The light starts at this fixed point, and moveLight then puts it on lightPath.
    light = uint16_t(world.addLight(200, 20, -200));

    floorPlane = uint16_t(world.addPlane({0, -20, 0}, {0, 1, 0}, true, false));
    world.setTexture(floorPlane, Floor);
    world.setPlaneAxes(floorPlane, 0);
    const VisVector wallPoints[4] = {{-400, 10, 10}, {400, 10, 10}, {10, 10, 400}, {10, 10, -400}};
    const VisVector wallNormals[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        walls[k] = uint16_t(world.addPlane(wallPoints[k], wallNormals[k], true, false));
        world.setTexture(walls[k], Wall);
        world.setPlaneAxes(walls[k], k < 2 ? 2 : 1);
    }

    // The bead is a radius-30 sphere minus a radius-20 Z cylinder. The hole stays at far until
    // holePath moves it, from clock 4000.
    s[BeadSphere] = new VisSphere({0, 30, 0}, 30, false, true);
    s[BeadHole] = new VisCylinderZ(far, 20, true, true);
    bead = uint16_t(world.addDifference(s[BeadSphere], s[BeadHole]));
    world.setTexture(bead, Bead);
    world.makeReflective(bead);

    // The bored ball is a radius-45 sphere minus a Z cylinder and an X cylinder, each of radius
    // 25, combined as two nested differences.
    s[BoredSphere] = new VisSphere({0, 30, 0}, 45, true, true);
    s[BoredHoleZ] = new VisCylinderZ(far, 25, true, true);
    s[BoredCore] = new VisDifference(s[BoredSphere], s[BoredHoleZ]);
    s[BoredHoleX] = new VisCylinderX(far, 25, true, true);
    boredBall = uint16_t(world.addDifference(s[BoredCore], s[BoredHoleX]));
    world.setTexture(boredBall, BoredBall);

    smallBall = uint16_t(world.addSphere({0, 0, 0}, 10, true, true));
    world.setTexture(smallBall, Bead);
    world.setTextureScale(smallBall, 1);

    // Pillars: shafts cut at the top by a wide dome and at the bottom by a sphere under the floor.
    s[Dome] = new VisSphere({0, 800, 0}, 675, false, false);
    s[Base] = new VisSphere({0, -120, 0}, 200, false, false);
    const VisVector shafts[4] = {{100, 0, 100}, {-100, 0, 100}, {-100, 0, -100}, {100, 0, -100}};
    for (int k = 0; k < 4; ++k) {
        // Shafts of radius 20 stand at (±100, ±100).
        s[PillarShaft0 + k] = new VisCylinderY(shafts[k], 20, true, true);
        s[PillarCore0 + k] = new VisDifference(s[PillarShaft0 + k], s[Dome]);
        pillars[k] = uint16_t(world.addDifference(s[PillarCore0 + k], s[Base]));
        world.setTexture(pillars[k], Pillar);
    }

    centrePost = uint16_t(world.addCylinderY({0, 0, 0}, 15, true, true));
    world.setTexture(centrePost, Brass);
    world.setTextureScale(centrePost, 2);

    // Each rod is a radius-10 cylinder clipped to a radius-140 sphere. Both operands follow one
    // path, so the rod moves as a unit.
    s[FirstRodSphere] = new VisSphere({0, 30, 0}, 140, true, true);
    s[FirstRodCylinder] = new VisCylinderZ(far, 10, true, true);
    firstRod = uint16_t(world.addIntersection(s[FirstRodSphere], s[FirstRodCylinder]));
    world.setTexture(firstRod, Brass);
    s[SecondRodSphere] = new VisSphere({0, 30, 0}, 140, true, true);
    s[SecondRodCylinder] = new VisCylinderX(far, 10, true, true);
    secondRod = uint16_t(world.addIntersection(s[SecondRodSphere], s[SecondRodCylinder]));
    world.setTexture(secondRod, Brass);
}

void Anim1::release() {
    freeBlock(records);
    records = nullptr;
    for (TVisualize*& object : standalone) {
        delete object;
        object = nullptr;
    }
    // destroy has already freed the palette and bitmaps before it calls release.
    for (Track* track : {&cameraPosition, &cameraTarget, &cameraUp, &lightPath, &beadPath,
                         &holePath, &firstRodPath, &secondRodPath, &boredBallPath})
        emptyTrack(*track);
    freeBlock(inversePalette);
    freeBlock(workPalette);
    inversePalette = workPalette = nullptr;
}

void Anim1::start() {
    // The tracer's settings as every load leaves them (the closing part sets its own).
    resetSettings();
    visSettings.texturedMode = true;
    // Only a start after frames were drawn rebuilds the world: it clears the world, deletes the
    // operands, then setFirstShot builds both again.
    if (!asLoaded) {
        world.clear();
        for (TVisualize*& object : standalone) {
            delete object;
            object = nullptr;
        }
        setFirstShot();
    }
    asLoaded = false;
    // 64000 is 320x200. The frame is filled with the nearest-black index that step computed before
    // calling start.
    std::memset(buffers[0], blackIndex, 64000);
    // Drops any flash or mosaic request left over from a previous run.
    syncMode.store(0, relaxed);
}

void Anim1::flash() {
    // Event 1 stores 1, and each frame advances one step. Mode 1 resets workPalette, 2 and 3 move
    // it towards the negative and show it, and 4 snaps it to the negative without showing it.
    // Modes 5..7 move it back towards the plain palette and show it. 8, 0, 66 and any other value
    // return unchanged.
    const int32_t mode = syncMode.load(relaxed);
    if (mode == 4) {
        std::memcpy(workPalette, inversePalette, kPaletteBytes);
    } else if (mode == 1) {
        std::memcpy(workPalette, palette, kPaletteBytes);
    } else if (mode == 2 || mode == 3 || (mode >= 5 && mode <= 7)) {
        const uint8_t* target = mode <= 3 ? inversePalette : palette;
        for (int k = 0; k < 16; ++k)
            stepPaletteTowards(workPalette, target);
        setPalette(workPalette);
    } else {
        return;
    }
    // Event 1 may have stored a new 1 meanwhile; it then starts a new flash next frame.
    int32_t expected = mode;
    // A 66 stored by the audio thread during this frame also survives, because the exchange fails.
    syncMode.compare_exchange_strong(expected, mode + 1, relaxed);
}

void Anim1::moveCamera(int32_t frame) {
    camera.setView(at(cameraPosition, frame), at(cameraTarget, frame), at(cameraUp, frame));
    camera.setViewport(viewWidth, viewHeight);
}

void Anim1::moveLight(int32_t frame) {
    const VisVector l = at(lightPath, frame);
    world.setLightPosition(light, l.x, l.y, l.z);
}

// Renders with the camera of the previous frame, then moves camera and light for the next.
void Anim1::shot(int depth) {
    // depth is 0 before the bead appears and 1 from then on; clockShot picks it.
    world.renderAll(camera, records, viewWidth, viewHeight, depth, columnStep, rowStep);
    const int32_t frame = int32_t(ShowClock);
    moveCamera(frame);
    moveLight(frame);
}

void Anim1::changeStage(int32_t frame) {
    TVisualize** s = standalone;
    // The thresholds match those of clockShot. Each test needs the stage before it, so a single
    // call can pass several thresholds one after another. The chain starts from stage 1, which
    // clockShot sets on a frame before 2750.
    const float t = ShowClock;
    if (stage == 1 && t >= 2750) {
        world.setFlags(bead, true, true);
        moveLight(frame);
        // The bead's sphere is put on its path at the moment it appears.
        s[BeadSphere]->centre = at(beadPath, frame);
        stage = 2;
    }
    if (stage == 2 && t >= 4000) {
        world.setFlags(smallBall, true, true);
        stage = 3;
    }
    if (stage == 3 && t >= 5300) {
        // At 5300 the bead, small ball and pillars are hidden, and the rods and bored ball are
        // shown at their path positions.
        for (uint16_t n : {bead, smallBall, pillars[0], pillars[1], pillars[2], pillars[3]})
            world.setFlags(n, false, false);
        for (uint16_t n : {firstRod, secondRod, boredBall})
            world.setFlags(n, true, true);
        s[FirstRodSphere]->centre = s[FirstRodCylinder]->centre = at(firstRodPath, frame);
        s[SecondRodCylinder]->centre = s[SecondRodSphere]->centre = at(secondRodPath, frame);
        s[BoredSphere]->centre = at(boredBallPath, frame);
        stage = 4;
    }
    if (stage == 4 && t >= 5700) {
        world.setFlags(centrePost, true, true);
        stage = 5;
    }
}

void Anim1::mosaicView() {
    // Stages 6..13 select kMosaic[0..7]. The view is rendered at one ray per pixel, with depth 1,
    // straight into its tile in buffers[0].
    const MosaicView& view = kMosaic[stage - 6];
    world.setLightPosition(light, view.light.x, view.light.y, view.light.z);
    camera.setView(view.position, view.target, view.up);
    camera.setViewport(80, 85);
    world.renderAll(camera, records, 80, 85, 1, 1, 1);
    TextureSet set;
    textures(set);
    samplesToPixels(records, set, 80, 85, 1, 1,
                    buffers[0] + RowOffsets.offset[view.row] + view.column);
}

// The shot the clock chooses, with the paths it applies; false when nothing is drawn.
bool Anim1::clockShot(float t, int32_t frame) {
    TVisualize** s = standalone;
    // Each branch shoots first, using the positions set on the last frame, then moves the operands
    // for the next shot.
    if (t < 2750) {
        shot(0);
        stage = 1;
    } else if (t < 4000) {
        shot(1);
        s[BeadSphere]->centre = at(beadPath, frame);
    } else if (t < 5300) {
        shot(1);
        const VisVector hole = at(holePath, frame);
        s[BeadHole]->centre = hole;
        // The small ball follows the bead's hole.
        world.setObjectPosition(smallBall, hole.x, hole.y, hole.z);
        s[BeadSphere]->centre = at(beadPath, frame);
    } else if (t < 5700) {
        shot(1);
    } else if (t < 6750 && syncMode.load(relaxed) != 66) {
        shot(1);
        s[FirstRodSphere]->centre = s[FirstRodCylinder]->centre = s[BoredHoleZ]->centre =
            at(firstRodPath, frame);
        s[SecondRodSphere]->centre = s[SecondRodCylinder]->centre = s[BoredHoleX]->centre =
            at(secondRodPath, frame);
        s[BoredSphere]->centre = at(boredBallPath, frame);
    } else {
        return false; // from 6750 on the screen keeps its last picture
    }
    return true;
}

void Anim1::drawFrame() {
    flash();
    const float t = ShowClock;
    const int32_t frame = int32_t(t);
    changeStage(frame);
    // Once the mosaic has begun the shots stay away, also when an event 1 moves syncMode off
    // 66: a shot at the mosaic's steps would reach below the frame with its miniature.
    if (stage < 6 && clockShot(t, frame)) {
        TextureSet set;
        textures(set);
        // The interpolated view and the miniature go into buffers[0], and then the whole 320x200
        // frame is copied to the screen.
        expandSamples(records, set, viewWidth, viewHeight, columnStep, rowStep, buffers[0]);
        std::memcpy(ScreenBuffer8, buffers[0], 64000);
    }

    if (syncMode.load(relaxed) == 66 && stage < 6) {
        // Mosaic settings: one ray per pixel, field of view 90, and an 80x85 view. Clearing the
        // written flags keeps the quarter-resolution samples from showing in the first tile.
        columnStep = rowStep = 1;
        camera.setFieldOfView(90);
        viewHeight = 85;
        viewWidth = 80;
        for (int k = 0; k < 64000; ++k)
            records[k].written = 0;
        stage = 6;
    }
    // One tile is drawn per frame. After stage 14 nothing is drawn, and the screen keeps the
    // finished mosaic.
    if (stage >= 6 && stage <= 13) {
        mosaicView();
        std::memcpy(ScreenBuffer8, buffers[0], 64000);
        ++stage;
    }
}
