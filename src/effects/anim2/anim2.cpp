/*
 * Loads six paths, three 256 x 256 textures and a 320 x 200 background, then builds a ray-traced
 * world of planes, a goblet and a ball made from sphere and cylinder differences, and rods. Load
 * reads everything and calls setFirstShot; start rebuilds the world only if a frame has been drawn
 * since then. drawFrame moves stage from 0 to 1 to 2: it shows the background once, traces the
 * first shot until clock 600, then lets changeSet rearrange the objects and restart the clock for
 * the second shot. Each shot traces into records and turns them into 2 x 2 cells of buffers[0],
 * which is then copied to the screen.
 */
#include "effects/anim2/anim2.h"

#include "assets/files.h"
#include "assets/palette.h"
#include "effects/common/path_file.h"
#include "effects/common/sized_picture.h"
#include "platform/ticks.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kFrameWidth = 320;
// Indexes bitmaps; Background (3) is never a texture slot.
enum Picture { Wood, Water, Stone, Background };

VisVector at(const Track& track, int32_t frame) {
    const Vector3 v = evalVector(&track, frame, TrackMode::Repeat);
    return {v.x, v.y, v.z};
}

// Reads a signed coordinate as unsigned, so -1 becomes 65535; only its low byte picks a texel,
// e.g. 300 gives column 44.
uint16_t u16(int16_t v) {
    return uint16_t(v);
}

} // namespace

void buildShadedPalette(uint8_t* source, uint8_t* palette) {
    std::memset(palette, 0, kPaletteBytes);
    for (int a = 0; a < 32; ++a)
        for (int i = 0; i < 3; ++i) {
            uint8_t& x = source[3 * a + i];
            // Example: 0 becomes 12, and 63 stays 63.
            x = uint8_t((4 * x + 63) / 5); // brightened in place
            for (int o = 0; o < 8; ++o)
                palette[3 * (a + 32 * o) + i] = uint8_t(x * (o + 4) / 11);
        }
}

void windowToPixels(const HitRecord* records, const Anim2Textures& textures, uint8_t* buffer,
                    int dx, int dy) {
    // A 152 x 132 window centred on (160, 100) has its top left at (84, 34); f turns a difference
    // between samples two pixels apart into an 8.8 step per pixel: a difference of 4 gives 512,
    // i.e. 2.0.
    constexpr int width = 152, height = 132, step = 2, f = 256 / step;
    constexpr int left = 160 - width / 2, top = 100 - height / 2;
    for (int y = top; y < top + height; y += step)
        for (int x = left; x < left + width; x += step) {
            const HitRecord& b = records[x + RowOffsets.offset[y]];
            // The first shot's (79, 19) puts the window's top left at (5, 15); the second's (-81,
            // -21) puts it at (165, 55).
            uint8_t* cell = buffer + RowOffsets.offset[y - dy] + (x - dx);
            int shade = -1; // a black cell
            if (b.written && b.shadow < 2) {
                const bool marked = b.brightness >= 16.0f;
                if (b.shadow == 1)
                    shade = marked ? 16 : 0;
                else if (marked)
                    shade = 16 + 32 * int(std::lrintf(7.0f * (b.brightness - 16.0f)));
                else
                    shade = 32 * int(std::lrintf(7.0f * b.brightness));
            }
            // An unwritten record or a shadow value of 2 or more blacks all four pixels.
            if (shade < 0) {
                cell[0] = cell[1] = cell[kFrameWidth] = cell[kFrameWidth + 1] = 0;
                continue;
            }
            const HitRecord& right = records[x + step + RowOffsets.offset[y]];
            const HitRecord& down = records[x + RowOffsets.offset[y + step]];
            // 8.8 fixed point texture coordinates and their steps along and down the rows.
            const int32_t u = int32_t(u16(b.u)) * 256, v = int32_t(u16(b.v)) * 256;
            const int32_t du = (int32_t(u16(right.u)) - u16(b.u)) * f;
            const int32_t dv = (int32_t(u16(right.v)) - u16(b.v)) * f;
            const int32_t eu = (int32_t(u16(down.u)) - u16(b.u)) * f;
            const int32_t ev = (int32_t(u16(down.v)) - u16(b.v)) * f;
            const uint8_t* texture = textures[b.texture & 3];
            auto texel = [&](int32_t tu, int32_t tv) {
                // The uint8_t cast wraps texel + shade modulo 256; the row is the high byte of v,
                // the column that of u.
                return uint8_t(texture[((tv >> 8) & 255) * 256 + ((tu >> 8) & 255)] + shade);
            };
            // The four pixels take u and v at offsets of 0 and 1 pixel along and down from the
            // sample.
            cell[0] = texel(u, v);
            cell[1] = texel(u + du, v + dv);
            cell[kFrameWidth] = texel(u + eu, v + ev);
            cell[kFrameWidth + 1] = texel(u + eu + du, v + ev + dv);
        }
}

void Anim2::textures(Anim2Textures& set) const {
    set[0] = bitmaps[Wood]->pixels;
    set[1] = bitmaps[Water]->pixels;
    set[2] = bitmaps[Stone]->pixels;
    // Slot 3 repeats wood, so texture handles 0 and 3 look alike.
    set[3] = bitmaps[Wood]->pixels;
}

void Anim2::load() {
    resetSettings();
    Track* tracks[6] = {&cameraPosition, &cameraTarget, &firstUp,
                        &secondUp,       &firstLight,   &secondLight};
    const char* names[6] = {"camera2p.a", "camera2l.a", "camera2t.a",
                            "camer2t2.a", "light2p.a",  "light3p.a"};
    for (int k = 0; k < 6; ++k)
        readPath(names[k], *tracks[k]);
    for (Track* track : tracks)
        setUpVectorSpline(*track);

    // Filled at 104 from wood's palette, which buildShadedPalette also brightens in place.
    palette = static_cast<uint8_t*>(allocBlock(1, kPaletteBytes));
    const char* pictures[3] = {"RFusta.gif", "RAigua.gif", "RParets.gif"};
    for (int k = 0; k < 3; ++k)
        bitmaps[k] = loadSizedPicture(pictures[k], 256, 256);
    bitmaps[Background] = loadSizedPicture("RFons.gif", 320, 200);
    buildShadedPalette(bitmaps[Wood]->palette, palette);

    viewWidth = 152;
    viewHeight = 132;
    columnStep = rowStep = 2;
    visSettings.texturedMode = true;
    // Must come before setFirstShot, which clears these records.
    records = static_cast<HitRecord*>(allocBlock(sizeof(HitRecord), kAnim2RecordCount));
    setFirstShot();
}

// The world and the camera as the first shot takes them. Load makes them; a later start (the
// scene entered again) makes them again, as the second shot has moved the objects since.
void Anim2::setFirstShot() {
    // Cleared so that a record a bent ray leaves untouched holds a valid handle.
    std::memset(records, 0, sizeof(HitRecord) * kAnim2RecordCount);
    const int32_t frame = int32_t(ShowClock);
    camera.setCamera(at(cameraPosition, frame), at(cameraTarget, frame), at(firstUp, frame),
                     visSettings.viewDistance, visSettings.fieldOfView);
    // Overrides the field of view that setCamera just took from visSettings.
    camera.setFieldOfView(160);

    buildWorld();
    // The ball, the rods and the lower ball start with both flags off; changeSet switches them on.
    for (uint16_t n : {rodX, rodZ, lowRodX, lowRodZ, ball, lowBall})
        world.setFlags(n, false, false);
    camera.setViewport(152, 132);
    // Both paths move the same light, so secondLight's position is the one kept.
    for (const Track* path : {&firstLight, &secondLight}) {
        const VisVector l = at(*path, frame);
        world.setLightPosition(light, l.x, l.y, l.z);
    }
    stage = 0;
    asLoaded = true;
}

void Anim2::start() {
    // The tracer's settings as every load leaves them (the closing part sets its own).
    resetSettings();
    visSettings.texturedMode = true;
    // After load the world is already fresh; otherwise the owned standalone parts are deleted and
    // everything is rebuilt, and asLoaded is cleared so the next start rebuilds as well.
    if (!asLoaded) {
        world.clear();
        for (TVisualize*& object : standalone) {
            delete object;
            object = nullptr;
        }
        setFirstShot();
    }
    asLoaded = false;
}

void Anim2::buildWorld() {
    TVisualize** s = standalone;
    light = uint16_t(world.addLight(200, 20, -200));
    floorPlane = uint16_t(world.addPlane({0, -20, 0}, {0, 1, 0}, true, false));
    world.setTexture(floorPlane, Wood);
    // Walls at x = ±400 and z = ±400, each normal facing the room's centre.
    const VisVector wallPoints[4] = {{-400, 10, 10}, {400, 10, 10}, {10, 10, 400}, {10, 10, -400}};
    const VisVector wallNormals[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        walls[k] = uint16_t(world.addPlane(wallPoints[k], wallNormals[k], true, false));
        world.setTexture(walls[k], Stone);
        world.setPlaneAxes(walls[k], k < 2 ? 2 : 1);
    }

    // The goblet: a stem cut off under a wide sphere, and a bowl: a sphere's lower part hollowed.
    s[StemShaft] = new VisCylinderY({0, 0, 0}, 10, true, true);
    // The sphere spans y 20..280, so the shaft is cut off above y 20.
    s[StemCut] = new VisSphere({0, 150, 0}, 130, false, false);
    stem = uint16_t(world.addDifference(s[StemShaft], s[StemCut]));
    world.setBaseColour(stem, 189);
    world.setColourBytes(stem, 31, 21, 11);
    s[BowlOuter] = new VisSphere({0, 50, 0}, 35, false, false);
    // This sphere's bottom is at y 55, so only the outer sphere's part below it (y 15..55)
    // remains; the r 25 hollow then empties it.
    s[BowlCut] = new VisSphere({0, 350, 0}, 295, false, false);
    s[BowlShell] = new VisDifference(s[BowlOuter], s[BowlCut]);
    s[BowlHollow] = new VisSphere({0, 50, 0}, 25, false, false);
    bowl = uint16_t(world.addDifference(s[BowlShell], s[BowlHollow]));
    for (uint16_t n : {stem, bowl}) {
        world.makeReflective(n);
        world.setReflectionFactor(n, 0.03f);
        world.setTexture(n, Wood);
    }

    // The ball with a bite out of its top, parked far above until the second shot.
    s[BallSphere] = new VisSphere({0, 3450, 0}, 50, true, true);
    s[BallSphere]->wavy = 1;
    s[BallBite] = new VisSphere({0, 100, 0}, 50, false, false);
    s[BallBite]->wavy = 1;
    ball = uint16_t(world.addDifference(s[BallSphere], s[BallBite]));
    world.setTexture(ball, Water);
    world.setWavy(ball);
    // Its centre is 50 under the floor plane (y -20), like the lower rods.
    lowBall = uint16_t(world.addSphere({0, -70, 0}, 50, false, false));
    world.setTexture(lowBall, Water);
    world.setWavy(lowBall);

    rodX = uint16_t(world.addCylinderX({0, 3450, 0}, 11, true, true));
    rodZ = uint16_t(world.addCylinderZ({0, 3450, 0}, 11, true, true));
    lowRodX = uint16_t(world.addCylinderX({0, -70, 0}, 11, false, false));
    lowRodZ = uint16_t(world.addCylinderZ({0, -70, 0}, 11, false, false));
    for (uint16_t n : {rodX, rodZ, lowRodX, lowRodZ})
        world.setTexture(n, Stone);
}

void Anim2::release() {
    freeBlock(records);
    records = nullptr;
    for (TVisualize*& object : standalone) {
        delete object;
        object = nullptr;
    }
    for (Track* track :
         {&cameraPosition, &cameraTarget, &firstUp, &secondUp, &firstLight, &secondLight})
        emptyTrack(*track);
}

// Renders with the camera of the previous frame, then moves camera and light for the next.
void Anim2::shot(int depth, const Track& up, const Track& lightPath, int dx, int dy) {
    // Traces with the camera the previous call set, and only then moves camera and light to this
    // frame, so each picture lags one frame.
    world.renderAll(camera, records, 152, 132, depth, 2, 2);
    const int32_t frame = int32_t(ShowClock);
    camera.setView(at(cameraPosition, frame), at(cameraTarget, frame), at(up, frame));
    camera.setViewport(152, 132);
    const VisVector l = at(lightPath, frame);
    world.setLightPosition(light, l.x, l.y, l.z);
    Anim2Textures set;
    textures(set);
    windowToPixels(records, set, buffers[0], dx, dy);
    // 64000 bytes is one 320 x 200 frame.
    std::memcpy(ScreenBuffer8, buffers[0], 64000);
}

void Anim2::changeSet() {
    TVisualize** s = standalone;
    clockOrigin = tickCount();
    ShowClock = 0.0f;
    world.makeReflective(floorPlane);
    world.setReflectionFactor(floorPlane, 0.2f);
    world.setWavy(floorPlane);
    world.setFlags(rodX, true, true);
    world.setFlags(rodZ, true, true);
    world.setFlags(lowRodZ, false, true);
    world.setFlags(lowRodX, false, true);
    world.setFlags(stem, false, false);
    world.setFlags(bowl, false, false);
    world.setFlags(ball, true, true);
    world.setFlags(lowBall, false, true);
    for (uint16_t n : {rodX, rodZ, lowRodX, lowRodZ})
        world.setTextureScale(n, 4);
    // Stem and bowl are moved both as world objects and through their standalone parts (246) to
    // leave the view.
    world.setObjectX(stem, 1150);
    world.setObjectX(bowl, 1150);
    for (int k : {BowlHollow, BowlOuter, BowlCut, StemCut, StemShaft})
        s[k]->centre = {2000, -200, 0};
    s[BallSphere]->centre = {0, 50, 0};
    for (uint16_t n : {ball, rodX, rodZ})
        world.setObjectY(n, 50);
    // Always true here, since load and start both set textured mode.
    if (visSettings.texturedMode)
        for (uint16_t n : walls) {
            world.setTexture(n, Wood);
            world.setTextureScale(n, 0.5f);
        }
    // Frame 0, since ShowClock was just reset.
    const int32_t frame = int32_t(ShowClock);
    const VisVector l = at(secondLight, frame);
    world.setLightPosition(light, l.x, l.y, l.z);
    camera.setView(at(cameraPosition, frame), at(cameraTarget, frame), at(firstUp, frame));
    camera.setViewport(152, 132);
    stage = 2;
    // Taken again so that the time spent on the change is not counted.
    clockOrigin = tickCount();
}

void Anim2::drawFrame() {
    if (stage == 0) {
        std::memcpy(buffers[0], bitmaps[Background]->pixels, 64000);
        std::memcpy(ScreenBuffer8, buffers[0], 64000);
        stage = 1;
    }
    if (ShowClock < 600 && stage == 1) shot(5, firstUp, firstLight, 79, 19);
    if (ShowClock >= 600 && stage == 1) changeSet();
    if (ShowClock < 600 && stage == 2) shot(1, secondUp, secondLight, -81, -21);
}
