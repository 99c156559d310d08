/*
 * Builds and renders the closing part's ray-traced pictures into a 300x340 window. buildPicture
 * jitters a camera from the picture's setup, clears the world together with the kept operands,
 * adds the light and the room, then calls the picture's builder; runPicture prepares the world and
 * renders it step by step, presenting with the credits now and then. Objects that only serve as
 * operands of intersections and differences are owned by part.operands so they last as long as the
 * world uses them. runFinalPicture keeps building random ten-sphere mirror arrangements, one after
 * another finishes, until a quit, a key or the headless end. All random values come from
 * showRandom in a fixed draw order, so one seed gives the same pictures.
 */
#include "endpart/pictures.h"

#include "core/random.h"
#include "core/scene.h"

namespace {

constexpr int kWidth = 300, kHeight = 340;
const VisVector kTarget{1, 1, 1};

struct PictureSetup {
    VisVector origin, light;
    float floorY;
    bool hasFloor;
};

// Indexed by picture number: the camera origin before jitter, the light, and the floor height,
// used only when hasFloor is set.
const PictureSetup Setups[7] = {
    {{100, 140, -360}, {200, 200, -200}, -20, true},
    {{320, 320, -360}, {30, 450, -160}, -20, true},
    {{370, 300, -180}, {150, 330, -150}, -20, true},
    {{320, 320, -180}, {30, 450, -160}, -160, true},
    {{22, 820, 22}, {30, 450, -160}, 0, false},
    {{-260, 270, -260}, {-390, 1250, -390}, -160, true},
    {{-360, 170, -360}, {-390, 100, -290}, -160, true},
};

int draw(int modulus) {
    return showRandom() % modulus;
}

// Up vectors lean a little at random: (0.1 - 0.01 u3, 1.1 - 0.01 u2, 0.1 - 0.01 u1), with u1
// (for z) drawn first.
VisVector randomUp() {
    // With draws 5, 0, 19 the up vector is (-0.09, 1.1, 0.05).
    const float z = 0.1f - 0.01f * float(draw(20));
    const float y = 1.1f - 0.01f * float(draw(20));
    const float x = 0.1f - 0.01f * float(draw(20));
    return {x, y, z};
}

// The room: planes that receive shadows and cast none. Returns the numbers of the floor (0 when
// there is none) and of the first wall.
struct Room {
    int floor, firstWall;
};

// Walls stand at x = -400, x = 400, z = 400 and z = -400, each facing inward, with bases 64, 128,
// 192, 192; buildPicture addresses them as firstWall to firstWall + 3 in this order.
Room addRoom(VisWorld& world, bool hasFloor, float floorY) {
    Room room{0, 0};
    if (hasFloor) {
        room.floor = world.addPlane({0, floorY, 0}, {0, 1, 0}, true, false);
        world.setPlaneAxes(room.floor, 0);
    }
    struct Wall {
        VisVector point, normal;
        uint8_t axes, base;
    };
    const Wall walls[4] = {{{-400, 10, 10}, {1, 0, 0}, 2, 64},
                           {{400, 10, 10}, {-1, 0, 0}, 2, 128},
                           {{10, 10, 400}, {0, 0, -1}, 1, 192},
                           {{10, 10, -400}, {0, 0, 1}, 1, 192}};
    for (const Wall& wall : walls) {
        const int n = world.addPlane(wall.point, wall.normal, true, false);
        if (!room.firstWall) room.firstWall = n;
        world.setPlaneAxes(n, wall.axes);
        world.setBaseColour(n, wall.base);
    }
    return room;
}

// Operands live in the part until the next picture clears the world.
template <class T, class... Args> T* keep(EndPart& part, Args&&... args) {
    part.operands.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return static_cast<T*>(part.operands.back().get());
}

// The sphere is only kept as an operand and is not added to the world.
VisSphere* wavySphere(EndPart& part, VisVector c, float r) {
    VisSphere* s = keep<VisSphere>(part, c, r, true, true);
    s->wavy = 1;
    return s;
}

void mirror(VisWorld& world, int n, uint8_t base) {
    world.setBaseColour(n, base);
    world.makeReflective(n);
}

void picture0(EndPart& part) {
    VisWorld& w = part.world;
    mirror(w, w.addSphere({0, 0, 0}, 70, true, true), 64);
    mirror(w, w.addSphere({-120, 120, 250}, 100, true, true), 128);
    mirror(w, w.addCylinderZ({-200, 10, 0}, 50, true, true), 192);
    mirror(w, w.addCylinderY({110, 0, -120}, 15, true, true), 0);
    mirror(w, w.addSphere({74, 60, 75}, 50, true, true), 128);
    mirror(w, w.addSphere({400, 0, 400}, 200, true, true), 128);
    mirror(w, w.addCylinderX({0, 100, 20}, 15, true, true), 0);
}

void picture1(EndPart& part) {
    VisWorld& w = part.world;
    // The bowl is the radius-150 sphere minus the radius-100 one centred at (86, 86, -86); neither
    // sphere is added to the world by itself.
    const int bowl =
        w.addDifference(wavySphere(part, {0, 0, 0}, 150), wavySphere(part, {86, 86, -86}, 100));
    w.setBaseColour(bowl, 128);
    w.setBaseColour(w.addCylinderY({0, 0, 0}, 20, true, true), 192);
    w.setBaseColour(w.addCylinderZ({0, 10, 0}, 20, true, true), 192);
    const int rod = w.addCylinderX({0, 10, 0}, 20, true, true);
    w.setBaseColour(rod, 192);
    w.setWavy(rod);
    mirror(w, w.addSphere({-400, 10, 0}, 120, true, true), 0);
    mirror(w, w.addSphere({0, 10, 400}, 120, true, true), 0);
    const int core = w.addSphere({0, 0, 0}, 90, true, true);
    w.setBaseColour(core, 64);
    w.setWavy(core);
    w.setWaveKind(core, 1);
}

void picture2(EndPart& part) {
    VisWorld& w = part.world;
    // One large sphere is cut from all twelve rods, nine along z and three along x, so a single
    // kept operand serves twelve differences.
    VisSphere* cut = keep<VisSphere>(part, VisVector{0, 80, -400}, 400.0f, true, true);
    for (float y : {0.0f, 80.0f, 160.0f})
        for (float x : {-80.0f, 0.0f, 80.0f})
            w.setBaseColour(
                w.addDifference(keep<VisCylinderZ>(part, VisVector{x, y, 0}, 20.0f, true, true),
                                cut),
                0);
    for (float y : {0.0f, 80.0f, 160.0f}) {
        VisCylinderX* rod = keep<VisCylinderX>(part, VisVector{0, y, 0}, 20.0f, true, true);
        rod->wavy = 1;
        rod->waveKind = 1;
        w.setBaseColour(w.addDifference(rod, cut), 128);
    }
    const int pillar = w.addCylinderY({0, 0, -150}, 60, true, true);
    w.setWavy(pillar);
    mirror(w, pillar, 0);
}

void picture3(EndPart& part) {
    VisWorld& w = part.world;
    VisSphere* a = wavySphere(part, {0, 0, 0}, 150);
    VisSphere* b = wavySphere(part, {0, 0, 0}, 125);
    VisSphere* c = wavySphere(part, {86, 86, -86}, 100);
    VisSphere* d = wavySphere(part, {86, 86, 6}, 60);
    VisSphere* e = wavySphere(part, {0, 0, 0}, 165);
    // Five wavy spheres make three solids: a minus c minus d, the intersection of b and c minus d,
    // and the intersection of e and d.
    w.setBaseColour(w.addDifference(keep<VisDifference>(part, a, c), d), 0);
    w.setBaseColour(w.addDifference(keep<VisIntersection>(part, b, c), d), 64);
    w.setBaseColour(w.addIntersection(e, d), 128);
}

void picture4(EndPart& part) {
    VisWorld& w = part.world;
    // Each of the fifteen rods takes a coin for z or x, radius 20..99, height 0 down to -2799, the
    // other coordinate -300..299, and base 0, 64, 128 or 192. Draws 1, 30, 1400, 350, 2 give a z
    // rod of radius 50 at (50, -1400, 0) with base 128.
    for (int rod = 0; rod < 15; ++rod) {
        const int c = draw(2);
        const float radius = float(20 + draw(80));
        int n;
        if (c == 1) {
            const float y = float(-draw(2800));
            const float x = float(draw(600) - 300);
            n = w.addCylinderZ({x, y, 0}, radius, true, true);
        } else {
            const float z = float(draw(600) - 300);
            const float y = float(-draw(2800));
            n = w.addCylinderX({0, y, z}, radius, true, true);
        }
        w.setBaseColour(n, uint8_t(draw(4) * 64));
    }
}

void picture5(EndPart& part) {
    VisWorld& w = part.world;
    VisCylinderY* hole = keep<VisCylinderY>(part, VisVector{-50, 100, -50}, 60.0f, false, false);
    VisSphere* s1 = keep<VisSphere>(part, VisVector{-50, 100, -50}, 100.0f, false, false);
    VisSphere* s2 = keep<VisSphere>(part, VisVector{-120, 100, -120}, 80.0f, false, false);
    // The glass is sphere s1 minus s2 minus the vertical hole, made reflective with factor 0.02.
    const int glass = w.addDifference(keep<VisDifference>(part, s1, s2), hole);
    w.setBaseColour(glass, 0);
    w.makeReflective(glass);
    w.setReflectionFactor(glass, 0.02f);
    w.setBaseColour(w.addCylinderY({200, 0, 200}, 50, true, true), 64);
    w.setBaseColour(w.addCylinderZ({200, 0, 0}, 45, true, true), 128);
    w.setBaseColour(w.addCylinderX({0, 0, 200}, 45, true, true), 192);
}

void picture6(EndPart& part) {
    VisWorld& w = part.world;
    // Ring at height y: (sphere 180 intersected with a cylinder 50) minus the core, minus a
    // cylinder 30 on the same axis (x at 50 and 150, z at 0 and 100).
    VisCylinderY* core = keep<VisCylinderY>(part, VisVector{0, 0, 0}, 160.0f, false, false);
    auto ring = [&](float y, bool alongX) {
        VisSphere* s = keep<VisSphere>(part, VisVector{0, y, 0}, 180.0f, false, false);
        TVisualize* outer;
        TVisualize* inner;
        if (alongX) {
            outer = keep<VisCylinderX>(part, VisVector{0, y, 0}, 50.0f, false, false);
            inner = keep<VisCylinderX>(part, VisVector{0, y, 0}, 30.0f, false, false);
        } else {
            outer = keep<VisCylinderZ>(part, VisVector{0, y, 0}, 50.0f, false, false);
            inner = keep<VisCylinderZ>(part, VisVector{0, y, 0}, 30.0f, false, false);
        }
        VisDifference* band =
            keep<VisDifference>(part, keep<VisIntersection>(part, s, outer), core);
        // Each call keeps five operands, the sphere, both cylinders, the intersection and the
        // band, and adds only the final difference to the world.
        return w.addDifference(band, inner);
    };
    mirror(w, w.addCylinderY({0, 0, 0}, 50, true, true), 0);
    w.setBaseColour(ring(50, true), 64);
    w.setBaseColour(ring(100, false), 128);
    w.setBaseColour(ring(150, true), 192);
    w.setBaseColour(ring(0, false), 0);
    VisPrism* slab = keep<VisPrism>(part, VisVector{-250, 0, 200}, 25.0f, 0.0f, 350.0f, true, true);
    VisSphere* bite = keep<VisSphere>(part, VisVector{-250, 100, -100}, 150.0f, false, false);
    w.setBaseColour(w.addDifference(slab, bite), 0);
    mirror(w, w.addSphere({0, -160, 0}, 130, true, true), 0);
}

void (*const Pictures[7])(EndPart&) = {picture0, picture1, picture2, picture3,
                                       picture4, picture5, picture6};

// The credits step runs before the presentation, so a line drawn on this tick appears in the same
// frame.
void presentWithCredits(EndPart& part) {
    part.textStep();
    if (part.present) part.present(ScreenBuffer8);
}

// Renders the prepared world into the window; false when the user quit first.
bool renderLoop(EndPart& part, int depth) {
    uint8_t* window = ScreenBuffer8 + part.windowOffset;
    int counter = 0;
    while (!part.quitting()) {
        if (part.world.renderStep(window, kWidth, kHeight, depth)) return true;
        if (counter > 300) {
            presentWithCredits(part);
            counter = 0;
        }
        counter += 3;
    }
    return false;
}

} // namespace

// The origin is lowered by 0..39 on each axis, drawn z, y, x: setup 0 with draws 10, 20, 5 puts
// the camera at (95, 120, -370). Returns the reflection depth, 1 for picture 4 with its four
// mirror walls and part.reflectionDepth otherwise.
int buildPicture(EndPart& part, int k, VisCamera& camera) {
    const PictureSetup& setup = Setups[k];
    const float z = setup.origin.z - float(draw(40));
    const float y = setup.origin.y - float(draw(40));
    const float x = setup.origin.x - float(draw(40));
    part.cameraPosition = {x, y, z};
    part.cameraUp = randomUp();
    part.cameraTarget = kTarget;
    camera.setCamera(part.cameraPosition, part.cameraTarget, part.cameraUp,
                     visSettings.viewDistance, visSettings.fieldOfView);
    camera.setFieldOfView(160);
    camera.setViewport(kWidth, kHeight);

    part.world.clear();
    part.operands.clear();
    part.world.addLight(setup.light.x, setup.light.y, setup.light.z);
    const Room room = addRoom(part.world, setup.hasFloor, setup.floorY);
    // Pictures 1 and 2 have a floor, so room.floor names a plane here; both get a mirror floor and
    // picture 1's also waves.
    if (k == 1 || k == 2) {
        part.world.makeReflective(room.floor);
        if (k == 1) part.world.setWavy(room.floor);
    }
    if (k == 4)
        for (int wall = 0; wall < 4; ++wall)
            part.world.makeReflective(room.firstWall + wall);
    Pictures[k](part);
    return k == 4 ? 1 : part.reflectionDepth;
}

// The render loop's result is not used: the return reports only whether a key waits on the show's
// terminal once rendering stops.
int32_t runPicture(EndPart& part, int k) {
    VisCamera camera;
    const int depth = buildPicture(part, k, camera);
    part.world.prepare(camera, kWidth, kHeight, part.columnStep, part.rowStep);
    renderLoop(part, depth);
    return part.consoleKeyWaiting() ? 1 : 0;
}

// Every arrangement redraws the camera, x -100..99, y 0..199, z -300..-251, then ten mirror
// spheres with base 64, radius 40..139, z -50..249, y 0..199, x -300..299.
void buildFinalArrangement(EndPart& part, VisCamera& camera) {
    VisWorld& w = part.world;
    w.clear();
    part.operands.clear();
    w.addLight(200, 200, -200);
    addRoom(w, true, -20);
    const float x = float(draw(200) - 100);
    const float y = float(draw(200));
    const float z = float(draw(50) - 300);
    part.cameraPosition = {x, y, z};
    part.cameraUp = randomUp();
    camera.setView(part.cameraPosition, kTarget, part.cameraUp);
    camera.setViewport(kWidth, kHeight);
    for (int ball = 0; ball < 10; ++ball) {
        const float radius = float(draw(100) + 40);
        const float bz = float(draw(300) - 50);
        const float by = float(draw(200));
        const float bx = float(draw(600) - 300);
        mirror(w, w.addSphere({bx, by, bz}, radius, true, true), 64);
    }
}

// A new arrangement is built whenever renderStep reports the previous one done. A key is checked
// only at a presentation, so it takes effect at the next one; a quit, a key and the headless end
// all return 1.
int32_t runFinalPicture(EndPart& part) {
    VisCamera camera;
    camera.setCamera({-380, 150, -380}, kTarget, {0, 1, 0}, visSettings.viewDistance,
                     visSettings.fieldOfView);
    camera.setFieldOfView(160);
    camera.setViewport(kWidth, kHeight);
    uint8_t* window = ScreenBuffer8 + part.windowOffset;
    int counter = 0;
    bool due = true;
    while (!part.quitting()) {
        if (due) {
            buildFinalArrangement(part, camera);
            part.world.prepare(camera, kWidth, kHeight, part.columnStep, part.rowStep);
            due = false;
        }
        if (part.world.renderStep(window, kWidth, kHeight, part.reflectionDepth)) {
            due = true;
            // headless without a quit time: the last arrangement once the credits are done
            if (part.endsOnItsOwn && part.credits && creditsDone(*part.credits)) break;
        }
        if (counter > 300) {
            presentWithCredits(part);
            counter = 0;
            if (part.consoleKeyWaiting()) break; // a key on the terminal ends them at once
        }
        counter += 3;
    }
    return 1;
}
