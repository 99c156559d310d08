#pragma once
// The gentle mode (--gentle, the G key): the presented frame is limited so that no large part
// of the picture flashes more than twice a second, while a picture that does not flash is
// presented as it is.
//
// The frame is divided into the flash check's grid (16x12 regions). Each region's relative
// luminance and red excess are followed frame by frame with the check's rules (core/flash.h),
// a little stricter: a swing of 0.08 counts (0.1 in the check), a state up to 0.82 counts as
// dark (0.8), and a red swing of 0.05 (0.0625). A region may make four such transitions in any
// second. A few regions may go over (a flash over so small an area is no hazard: up to an
// eighth of the picture, seven regions in any 6x6, a 10-degree field at three picture heights,
// where the guidelines allow under a quarter). A frame that would take more regions over is
// limited as a whole: it is laid over the picture shown at a quarter, so a strobe becomes a
// steady mix of its pictures, their movement still seen, and what stands still is unchanged;
// where even that would go over, the picture shown is kept. A picture in which nothing has
// flashed for a second is never touched.
//
// Only the 32-bit frame changes, after the 8-bit screen and the palette; the show's pixels,
// sync and timing do not. presentScreen/presentScreenLarge apply it to FrameBuffer32 before
// presenting, so the window, --frames and --record all get the frame it presents.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/flash.h"

// Where a frame came from, when it is an 8-bit screen through a palette: screen pixel (x, y)
// is the palette's colour in the scale x scale block at (scale x, top + scale y) of the frame.
// The limiter then measures the screen's bytes, a quarter of the frame's words at 640x480.
struct IndexedSource {
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int scale = 1, top = 0;
    const uint32_t* palette = nullptr; // 256 colours, 0x00RRGGBB
    // The rows of the frame outside the picture are as they were last presented.
    bool unchangedAround = false;
};

class GentleLimiter {
  public:
    static constexpr int kGridWidth = 16, kGridHeight = 12;
    static constexpr int kBudget = 4;            // transitions a region may make in a second
    static constexpr uint32_t kWindowMs = 1000;
    static constexpr float kSwing = 0.08f, kDarkLimit = 0.82f, kRedSwing = 0.05f;
    // Regions that may be over their budget at once: an eighth of the picture, and seven in
    // any 6x6 regions (a 10-degree field at three picture heights), where the guidelines
    // allow under a quarter (nine).
    static constexpr int kFieldSide = 6, kFieldAllowance = 7;
    static constexpr int kPictureAllowance = kGridWidth * kGridHeight / 8;

    // Limits `frame` (width x height, 0x00RRGGBB) in place, as presented at `ms` (a time that
    // never goes back). A change of size starts afresh.
    // `source`, when given, is what the frame was made from.
    void apply(uint32_t* frame, int width, int height, uint32_t ms,
               const IndexedSource* source = nullptr);
    void reset();
    // A region's sums of linear red, green and blue in the frame it measured last (that frame
    // softened, when it was).
    std::array<float, 3> regionSums(int region) const {
        return {sumR[std::size_t(region)], sumG[std::size_t(region)], sumB[std::size_t(region)]};
    }

    // What it did since the last reset: frames seen, softened by a blend, held.
    int64_t frames = 0, framesBlended = 0, framesHeld = 0;
    // The processor time gentleFrame's apply() took (for --timedemo), in total and at worst.
    double totalMs = 0.0, worstMs = 0.0;

  private:
    struct Region {
        flash::SwingTracker luminance, red;
        uint32_t times[kBudget + 1] = {}; // its last transitions (either rule), oldest first
        int count = 0;                // how many of times[] are set
        float shownLuminance = 0.0f, shownRed = 0.0f;
        bool shownSaturated = false;
        int recent(uint32_t now) const;
        void note(uint32_t now);
    };
    void setUp(int width, int height);
    using Float4 = float __attribute__((vector_size(16)));
    void measure(const uint32_t* frame, const IndexedSource* source);
    template <typename PixelAt> void sumRow(int regionRow, PixelAt pixelAt);
    void measureRow(const uint32_t* frame, int regionRow);
    void measureBlend(const uint32_t* frame);
    bool prepareIndexed(const IndexedSource& source);
    void measureIndexedRow(const IndexedSource& source, int regionRow);
    int evaluate(uint32_t now);
    bool fewOver() const;
    bool mustLimit(uint32_t now);
    bool nextMayBeLimited(uint32_t now);
    void blendOverShown(uint32_t* frame);

    int width = 0, height = 0, step = 1;
    std::vector<int> columnStart, rowStart; // kGridWidth + 1 and kGridHeight + 1 bounds
    std::vector<Region> regions;
    std::vector<float> sumR, sumG, sumB, samples;
    std::array<Float4, 256> paletteLinear{}; // each palette entry's linear red, green, blue
    bool sumsPresented = false; // the sums are those of the frame presented last
    // What a region would make of the frame being limited.
    struct Next {
        float luminance = 0.0f, red = 0.0f;
        bool saturated = false;
        flash::SwingTracker luminanceTracker, redTracker; // after this frame
        int made = 0;                                      // transitions it would make
        bool over = false; // with them, more than its budget in the last second
    };
    std::vector<Next> nexts;
    // The picture presented last, kept while the next frame may be limited.
    std::vector<uint32_t> shown;
};

// The show's gentle mode: off unless switched on.
void setGentle(bool on);
bool gentleOn();
// Limits FrameBuffer32 (of the display's size) when the mode is on; presentScreen calls it.
void gentleFrame(uint32_t* frame, int width, int height, const IndexedSource* source = nullptr);
// The show's limiter, for its counts.
const GentleLimiter& gentleLimiter();
