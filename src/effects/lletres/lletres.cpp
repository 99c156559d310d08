/*
 * Runs the Lletres scene. load reads the palette, the blend table, the two sphere textures, the
 * threshold picture and three fonts, and builds the rope. start allocates the work buffers and
 * resets the per-run values. Each drawFrame draws the sphere background into buffers[0]. Below
 * clock 256 it dissolves that background in from the source frame; from 256 on it draws the words
 * and the rope instead, then copies the frame to the screen. The layer values are set from the
 * clock after drawing, and the rope and the jitter carry their state from frame to frame.
 */
#include "effects/lletres/lletres.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/font.h"
#include "assets/gif.h"
#include "assets/palette.h"
#include "core/random.h"
#include "effects/common/blend.h"
#include "effects/common/sized_picture.h"
#include "platform/ticks.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 320, kHeight = 200, kPixels = kWidth * kHeight;
constexpr float kPhaseOneEnd = 256.0f, kEnd = 2500.0f;
constexpr float K = 0.02454369260617026f;       // 2 pi / 256: the layer values' angle unit
constexpr float G = 6.2831855f * 0.0027777778f; // degrees to radians
constexpr float K2 = 0.012271546875f;           // the rope angles are w x 4 x K2 radians
constexpr uint32_t kRopeStepMs = 14;            // the rope steps when more has passed

const char* const Words[kWordCount] = {"Aldro", "go", "to my", "ray", "world"};
constexpr int16_t WordX[kWordCount] = {185, 240, 185, 195, 185};
constexpr int16_t WordY[kWordCount] = {15, 46, 81, 116, 151};
constexpr int8_t JitterX[kJitterCount] = {-1, -2, 1, 1, -1, 2, -1, 1, -1, 1};
constexpr int8_t JitterY[kJitterCount] = {1, -2, 1, -2, -1, 2, -1, 2, 2, -2};

BitMap* loadNamed(const char* name) {
    return loadGif(dataSource.pathFor(name), dataSource.offsetOf(name));
}

BitmapFont* loadNamedFont(const char* name) {
    return loadFont(dataSource.pathFor(name), dataSource.offsetOf(name));
}

// w = 64 gives 64 x 4 x 0.0122715 = 3.1415 radians, about half a turn.
float ropeAngle(float w) {
    return w * 4.0f * K2;
}

// A screen coordinate of the second projection, or false when it is not a number a line can
// be walked to (only a rope that had blown up would give one).
bool screenCoordinate(float value, int32_t& out) {
    // The negated test also refuses NaN and infinities, because every comparison with NaN is
    // false.
    if (!(std::fabs(value) < 1.0e6f)) return false;
    // For example, -3.7 becomes -3 and 159.9 becomes 159.
    out = int32_t(value); // towards zero
    return true;
}

} // namespace

void buildRope(RopeNode* nodes) {
    for (int i = 0; i < kRopeNodes; ++i) {
        RopeNode& n = nodes[i];
        const float angle = float(2 * i) * 0.10472f;
        n.position = {float(i - 200), 30.0f * std::sin(angle), 30.0f * std::cos(angle)};
        n.velocity = {0, 0, 0};
        n.fixed = 0;
        n.pending = 0;
        n.linkCount = 0;
        for (int k = 0; k < 4; ++k) {
            n.links[k] = nullptr;
            n.linkVectors[k] = {0, 0, 0};
        }
    }
    // The end nodes keep no links. integrateRope later marks them pending, so they may be queued,
    // but with no links their sum is zero and they never move.
    for (int i = 1; i < kRopeNodes - 1; ++i) {
        RopeNode& n = nodes[i];
        n.links[0] = &nodes[i - 1];
        n.links[1] = &nodes[i + 1];
        n.linkCount = 2;
        for (int k = 0; k < 2; ++k)
            n.linkVectors[k] = n.links[k]->position - n.position;
        n.pending = 1;
    }
}

// The queue is the breadth-first frontier: count grows while k scans it, and the pass ends when k
// catches up with count.
int32_t relaxFrom(RopeNode& start, RopeNode** queue) {
    queue[0] = &start;
    int32_t count = 1;
    for (int32_t k = 0; k < count; ++k) {
        RopeNode& x = *queue[k];
        Vector3 sum = {0, 0, 0};
        for (int32_t l = 0; l < x.linkCount; ++l)
            sum = sum + x.linkVectors[l];
        // Velocity uses the stored link vectors, which are refreshed only afterwards. A straight
        // stretch sums to zero and does not move, while a bent one is pulled towards its
        // neighbours.
        x.velocity = x.velocity + 0.13f * sum;
        x.pending = 0;
        for (int32_t l = 0; l < x.linkCount; ++l) {
            RopeNode& n = *x.links[l];
            x.linkVectors[l] = n.position - x.position;
            // Once kRopeQueue entries are used, further nodes are not queued and stay unrelaxed
            // this pass.
            if (n.fixed == 0 && n.pending == 1 && count < kRopeQueue) queue[count++] = &n;
        }
    }
    return count;
}

void integrateRope(RopeNode* nodes) {
    for (int i = 0; i < kRopeNodes; ++i) {
        RopeNode& n = nodes[i];
        n.position = n.position + n.velocity;
        n.velocity = {0, 0, 0};
        // Marks every node for relaxation again, so the next frame's passes can reach them.
        n.pending = 1;
    }
}

void projectRope(const RopeNode* nodes, const Matrix34& rotation, RopePoint* points, bool pushed) {
    for (int i = 1; i < kRopeNodes - 1; ++i) {
        const Vector3 p = transformPoint(rotation, nodes[i].position);
        const float depth = p.z + 500.0f;
        // For example, a node turned to x = 100, z = 0 gives 100 x 256 / 500 - 10 = 41.2.
        points[i] = {p.x * 256.0f / depth - 10.0f, p.y * 256.0f / depth, p.z};
        // The push changes only z, and drawRopeSegment then shrinks the segment and shifts its
        // colour. For a point at z = 0, the scale falls from 1 to 256 / 356 and the colour from
        // 128 to 28.
        if (pushed) points[i].z += 100.0f;
    }
}

void drawRopeSegment(uint8_t* buffer, RopePoint a, RopePoint b) {
    const float sa = 256.0f / (a.z + 256.0f), sb = 256.0f / (b.z + 256.0f);
    int32_t x, y, xb, yb, colour;
    if (!screenCoordinate(sa * a.x + 160.0f, x) || !screenCoordinate(sa * a.y + 100.0f, y) ||
        !screenCoordinate(sb * b.x + 160.0f, xb) || !screenCoordinate(sb * b.y + 100.0f, yb) ||
        !screenCoordinate(128.0f - a.z, colour))
        return;
    // With dx = 4 and dy = 2 the line runs along x with err starting at 0. It plots four pixels
    // and stops before B.
    const int32_t dx = xb - x, dy = yb - y;
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const bool alongX = ax >= ay;
    const int32_t major = alongX ? ax : ay, minor = alongX ? ay : ax;
    // For example, a.z = 200 gives 128 - 200 = -72, and -72 & 255 = 184.
    const uint8_t c = uint8_t(colour & 255);
    int32_t err = 2 * minor - major;
    for (int32_t k = 0; k < major; ++k) {
        // Column 0 and row 0 are never written. RowOffsets gives each row's start offset.
        if (x > 0 && x < kWidth && y > 0 && y < kHeight) buffer[RowOffsets.offset[y] + x] = c;
        if (err >= 0) {
            if (alongX)
                y += sy;
            else
                x += sx;
            err -= 2 * major;
        }
        if (alongX)
            x += sx;
        else
            y += sy;
        err += 2 * minor;
    }
}

// As t grows the level rises, so fewer pixels are copied from source and more of the new frame
// shows. At t = 100, only pixels with a threshold of at least 100 keep the old image.
void dissolveByMap(uint8_t* frame, const uint8_t* source, const uint8_t* thresholds, float t) {
    // Halves to even. From 255.5 on the rounded level would be 256, whose low 8 bits (0) would
    // bring the whole previous image back for the last frame of the dissolve: it stays 255.
    const float rounded = std::nearbyint(t);
    const uint8_t level = rounded >= 255.0f ? 255 : uint8_t(int32_t(rounded) & 255);
    for (int i = 0; i < kPixels; ++i)
        if (thresholds[i] >= level) frame[i] = source[i];
}

void requireThresholdSize(BitMap* picture, const char* name) {
    // The picture is accepted if both sides reach 320 and 200; larger pictures pass.
    if (picture->width >= kWidth && picture->height >= kHeight) return;
    char detail[160];
    std::snprintf(detail, sizeof detail, "%s is %dx%d, smaller than %dx%d.", name,
                  int(picture->width), int(picture->height), kWidth, kHeight);
    freeBitMap(picture);
    fatalError(22, detail);
}

void Lletres::load() {
    palette = readPalette(dataSource.pathFor("pal01.lle"), dataSource.offsetOf("pal01.lle"));
    buffers[kBlendTable] =
        readTable(dataSource.pathFor("trans01.lle"), dataSource.offsetOf("trans01.lle"));
    // The mapper wraps texture coordinates at 256 texels: other sizes are refused here.
    bitmaps[0] = loadSizedPicture("lleimg01.gif", 256, 256);
    bitmaps[1] = loadSizedPicture("lleimg02.gif", 256, 256);
    BitMap* thresholds = loadNamed("gn07.gif");
    requireThresholdSize(thresholds, "gn07.gif");
    bitmaps[2] = thresholds;
    // Only the two textures are remapped; the threshold bytes are compared as levels, not shown as
    // colours.
    for (int b = 0; b < 2; ++b)
        remapPixels(256, bitmaps[b]->palette, palette, bitmaps[b]->pixels, bitmaps[b]->size);
    fonts[0] = loadNamedFont("font1.gif");
    fonts[1] = loadNamedFont("font4.gif");
    fonts[2] = loadNamedFont("font3.gif");

    black = uint8_t(nearestColour(0.0f, 0.0f, 0.0f, palette, 256, 256));
    grey = uint8_t(nearestColour(32.0f, 32.0f, 32.0f, palette, 256, 256));
    white = uint8_t(nearestColour(63.0f, 63.0f, 63.0f, palette, 256, 256));
    for (int w = 0; w < kWordCount; ++w) {
        // Each word is copied into a 20-byte slot; snprintf truncates a longer word.
        std::snprintf(words[w], sizeof words[w], "%s", Words[w]);
        wordX[w] = WordX[w];
        wordY[w] = WordY[w];
    }
    std::memcpy(jitterX, JitterX, sizeof jitterX);
    std::memcpy(jitterY, JitterY, sizeof jitterY);
    // The rope is built here and not in start, so its shape carries over into a later start.
    buildRope(rope);
}

void Lletres::release() {
    // Frees only the fonts; the bitmaps, the palette and the buffers are not touched here.
    for (BitmapFont*& font : fonts) {
        freeFont(font);
        font = nullptr;
    }
}

void Lletres::start() {
    // buffers[1] is allocated once and kept for later starts.
    if (!buffers[1]) buffers[1] = static_cast<uint8_t*>(allocBlock(1, kPixels));
    // Without Esfera's last image the dissolve starts from black.
    if (!sourceFrame) {
        if (!buffers[2]) buffers[2] = static_cast<uint8_t*>(allocBlock(1, kPixels));
        std::memset(buffers[2], black, kPixels);
        sourceFrame = buffers[2];
    }
    // The rope nodes, jitterIndex, ropeTimed and syncFlagA are not reset here.
    v1 = u1 = v2 = u2 = p = q = r = 0.0f;
    ropeE = ropeD = ropeC = ropeA = ropeR2 = 0.0f;
    syncFlagB.store(0, std::memory_order_relaxed);
    wordCount = 0;
}

void Lletres::drawBackground() {
    // p, q and r still hold the previous frame's values, since drawFrame sets them after drawing.
    const float du = 10.0f * std::sin(r * K), dv = std::sin(q * K);
    eye = {450.0f * std::sin(p * K), 350.0f * std::cos(r * K), 0.0f};
    frame = eulerMatrix(p * G, q * G, r * G);
    castSphere(grid, eye, frame, 800.0f, u1, v1, du, dv, 0);
    mapTexture(grid, bitmaps[0]->pixels, buffers[0]);

    eye = {350.0f * std::sin(q * K), 450.0f * std::cos(p * K), 0.0f};
    frame = eulerMatrix(r * G, p * G, q * G);
    castSphere(grid, eye, frame, 600.0f, u2, v2, du, dv, 2);
    mapTexture(grid, bitmaps[1]->pixels, buffers[1]);

    blendThroughTable(buffers[1], buffers[0], buffers[kBlendTable], kPixels);
}

void Lletres::drawWords() {
    // Exchanged, not read then cleared: an event stored in between is not lost.
    if (syncFlagB.exchange(0, std::memory_order_relaxed) != 0 && wordCount < kWordCount)
        ++wordCount;
    const BitmapFont* f1 = fonts[0];
    const BitmapFont* f4 = fonts[1];
    const BitmapFont* f3 = fonts[2];
    // Each word is drawn three times: black in all three fonts, grey in two, then white on top.
    // Every pass takes the next jitter entry, so five words use 15 entries per frame, and each
    // frame starts 5 entries further on.
    const struct {
        const BitmapFont *a, *b, *c;
        uint8_t colour;
    } layers[3] = {{f1, f4, f3, black}, {f1, f4, nullptr, grey}, {f1, nullptr, f3, white}};
    for (int w = 0; w < wordCount; ++w)
        for (const auto& layer : layers) {
            const int x = wordX[w] + jitterX[jitterIndex], y = wordY[w] + jitterY[jitterIndex];
            jitterIndex = (jitterIndex + 1) % kJitterCount;
            drawTextRandomFonts(layer.a, layer.b, layer.c, nullptr, showRandom, buffers[0],
                                uint16_t(x), uint16_t(y), layer.colour, true, "%s", words[w]);
        }
}

void Lletres::animateRope(uint8_t* buffer, bool pulse) {
    const uint32_t now = tickCount();
    // The step clock starts at the first rope frame. ropeTimed is never cleared, so a later start
    // keeps counting from the old time.
    if (!ropeTimed) {
        ropeTimed = true;
        ropeStepTime = now;
    }
    const float cp = std::cos(ropeAngle(p)), sp = std::sin(ropeAngle(p));
    const float cq = std::cos(ropeAngle(q)), sr = std::sin(ropeAngle(r));
    const float ca = std::cos(ropeAngle(ropeA)), sa = std::sin(ropeAngle(ropeA));
    const float sr2 = std::sin(ropeAngle(ropeR2));
    const struct {
        int node;
        Vector3 at;
    } anchors[5] = {
        {200, {60.0f * cp, 30.0f * sp, 60.0f * sr2}},
        {100, {60.0f * cp, 60.0f * sr2, -67.0f * sr}},
        {300, {30.0f * cq, -60.0f * sp, 60.0f * cp}},
        {240, {60.0f * cq, 60.0f * sp, -30.0f * sa}},
        {340, {20.0f * ca, -60.0f * sr2, -60.0f * cq}},
    };
    // Each pass clears pending on the nodes it relaxes, so a later anchor's pass stops where an
    // earlier pass has already been, until integrateRope marks the nodes again.
    for (const auto& anchor : anchors) {
        rope[anchor.node].position = anchor.at;
        relaxFrom(rope[anchor.node], queue);
    }
    integrateRope(rope);

    // Unsigned: a wrapped tick counter still gives the time passed.
    const bool stepDue = now - ropeStepTime > kRopeStepMs;
    projectRope(rope, eulerMatrix(ropeE * G, ropeD * G, ropeC * G), points, pulse && stepDue);
    if (stepDue) {
        ropeStepTime = now;
        // The rope steps at most once per frame and only when more than 14 ms have passed, so the
        // angles advance in real time.
        ropeA += 5.0f;
        ropeR2 += 4.0f;
        ropeE += 1.0f;
        ropeD += 1.0f;
        ropeC += 1.0f;
    }
    // Each inner segment is drawn twice, once from each end, in the colour of the first point's
    // depth; the segments to points 1 and 398 are drawn once. Points 0 and 399 are never drawn.
    for (int i = 2; i < kRopeNodes - 2; ++i) {
        drawRopeSegment(buffer, points[i], points[i - 1]);
        drawRopeSegment(buffer, points[i], points[i + 1]);
    }
}

void Lletres::drawFrame() {
    const float t = ShowClock;
    if (t >= kEnd) {
        finished = 1; // nothing is drawn: the previous picture stays
        return;
    }
    drawBackground();
    if (t < kPhaseOneEnd) {
        // t runs from 0 to below 256 here and gives the cross-fade level. Without a source palette
        // the fade starts from black.
        crossFadePalette(t, sourcePalette ? sourcePalette : BlackPalette, palette);
        setPalette(PaletteWork);
        dissolveByMap(buffers[0], sourceFrame, bitmaps[2]->pixels, t);
    } else {
        drawWords();
        // The exchange takes an event 1 for exactly one frame's pulse.
        animateRope(buffers[0], syncFlagA.exchange(0, std::memory_order_relaxed) != 0);
    }
    std::memcpy(ScreenBuffer8, buffers[0], kPixels);

    // These values are used by the next frame's drawBackground: at t = 10 they give p = -10, q =
    // 10 and r = -20.
    v1 = 2560.0f * t;
    u1 = 3.0f * t;
    v2 = 1280.0f * t;
    u2 = 6.0f * t;
    p = -t;
    q = t;
    r = -2.0f * t;
}
