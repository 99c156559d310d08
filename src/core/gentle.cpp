#include "core/gentle.h"

#include "platform/display.h"
#include "platform/ticks.h"

#include <algorithm>
#include <ctime>
#include <cstring>

namespace {

bool gentle = false;
GentleLimiter showLimiter;

// The processor time of this thread in ms: what the limiter costs, whatever else the machine
// runs meanwhile (the wall clock counts the time others take the processor away too).
double threadMs() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0.0;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int GentleLimiter::Region::recent(uint32_t now) const {
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += now - times[i] < kWindowMs;
    return n;
}

void GentleLimiter::Region::note(uint32_t now) {
    if (count == kBudget + 1) {
        std::memmove(times, times + 1, sizeof times[0] * kBudget);
        --count;
    }
    times[count++] = now;
}

void GentleLimiter::reset() {
    width = height = 0;
    regions.clear();
    shown.clear();
    frames = framesBlended = framesHeld = 0;
    totalMs = worstMs = 0.0;
}

void GentleLimiter::setUp(int w, int h) {
    width = w;
    height = h;
    // A 640-wide frame is the 320-wide screen doubled: every other pixel of every other row
    // sees each of its pixels.
    step = w >= 640 && h >= 400 ? 2 : 1;
    columnStart.resize(kGridWidth + 1);
    rowStart.resize(kGridHeight + 1);
    // The check's cells: pixel x is in cell x * grid / width.
    for (int c = 0; c <= kGridWidth; ++c)
        columnStart[size_t(c)] = int((int64_t(c) * w + kGridWidth - 1) / kGridWidth);
    for (int r = 0; r <= kGridHeight; ++r)
        rowStart[size_t(r)] = int((int64_t(r) * h + kGridHeight - 1) / kGridHeight);
    regions.assign(kGridWidth * kGridHeight, Region{});
    nexts.assign(regions.size(), Next{});
    for (Region& region : regions) {
        region.luminance.swing = kSwing;
        region.red.swing = kRedSwing;
        region.red.strict = true;
    }
    const size_t cells = regions.size();
    sumR.assign(cells, 0.0f);
    sumG.assign(cells, 0.0f);
    sumB.assign(cells, 0.0f);
    samples.assign(cells, 0.0f);
    for (int r = 0; r < kGridHeight; ++r)
        for (int c = 0; c < kGridWidth; ++c) {
            const int ys = (rowStart[size_t(r + 1)] - rowStart[size_t(r)] + step - 1) / step;
            const int xs = (columnStart[size_t(c + 1)] - columnStart[size_t(c)] + step - 1) / step;
            samples[size_t(r * kGridWidth + c)] = float(std::max(1, xs * ys));
        }
    shown.assign(size_t(w) * size_t(h), 0);
    sumsPresented = false;
}

// Each region's sums of linear red, green and blue over its sampled pixels (a region's first
// row and column are sampled, then every step-th). A region row wholly inside the picture of
// an 8-bit source is measured from its bytes, with the same sums.
// A region row wholly outside the picture that is as it was presented keeps its sums.
void GentleLimiter::measure(const uint32_t* frame, const IndexedSource* source) {
    const bool indexed = source && prepareIndexed(*source);
    for (int r = 0; r < kGridHeight; ++r) {
        const int y0 = rowStart[size_t(r)], y1 = rowStart[size_t(r + 1)];
        if (indexed && y0 >= source->top && y1 <= source->top + source->height * source->scale)
            measureIndexedRow(*source, r);
        else if (!(indexed && source->unchangedAround && sumsPresented &&
                   (y1 <= source->top || y0 >= source->top + source->height * source->scale)))
            measureRow(frame, r);
    }
}

// A quarter of the new pixel over three quarters of the one shown: each 8-bit component is
// (3 shown + new) / 4, rounded down.
inline uint32_t blendPixel(uint32_t shown, uint32_t next) {
    const uint32_t rb = ((shown & 0xFF00FFu) * 3 + (next & 0xFF00FFu)) >> 2 & 0xFF00FFu;
    const uint32_t g = ((shown & 0x00FF00u) * 3 + (next & 0x00FF00u)) >> 2 & 0x00FF00u;
    return rb | g;
}

// The sums of region row r over the sampled pixels, pixelAt(i) giving the i-th of the frame.
template <typename PixelAt> void GentleLimiter::sumRow(int r, PixelAt pixelAt) {
    const float* lin = flash::LinearOf.data();
    for (int c = 0; c < kGridWidth; ++c) {
        // Four sums of each colour, samples in fours (the last few to the first sums): the
        // additions' latency, not the loads, bounds this loop, and four chains quarter it.
        float r0 = 0.0f, g0 = 0.0f, b0 = 0.0f, r1 = 0.0f, g1 = 0.0f, b1 = 0.0f;
        float r2 = 0.0f, g2 = 0.0f, b2 = 0.0f, r3 = 0.0f, g3 = 0.0f, b3 = 0.0f;
        const int x0 = columnStart[size_t(c)], x1 = columnStart[size_t(c + 1)];
        for (int y = rowStart[size_t(r)]; y < rowStart[size_t(r + 1)]; y += step) {
            const size_t row = size_t(y) * size_t(width);
            int x = x0;
            for (; x + 3 * step < x1; x += 4 * step) {
                const uint32_t p0 = pixelAt(row + size_t(x));
                const uint32_t p1 = pixelAt(row + size_t(x + step));
                const uint32_t p2 = pixelAt(row + size_t(x + 2 * step));
                const uint32_t p3 = pixelAt(row + size_t(x + 3 * step));
                r0 += lin[(p0 >> 16) & 0xFF];
                g0 += lin[(p0 >> 8) & 0xFF];
                b0 += lin[p0 & 0xFF];
                r1 += lin[(p1 >> 16) & 0xFF];
                g1 += lin[(p1 >> 8) & 0xFF];
                b1 += lin[p1 & 0xFF];
                r2 += lin[(p2 >> 16) & 0xFF];
                g2 += lin[(p2 >> 8) & 0xFF];
                b2 += lin[p2 & 0xFF];
                r3 += lin[(p3 >> 16) & 0xFF];
                g3 += lin[(p3 >> 8) & 0xFF];
                b3 += lin[p3 & 0xFF];
            }
            // The last few samples of the row go to the first sums, in order.
            float* rs[3] = {&r0, &r1, &r2};
            float* gs[3] = {&g0, &g1, &g2};
            float* bs[3] = {&b0, &b1, &b2};
            for (int i = 0; x < x1; x += step, ++i) {
                const uint32_t p = pixelAt(row + size_t(x));
                *rs[i] += lin[(p >> 16) & 0xFF];
                *gs[i] += lin[(p >> 8) & 0xFF];
                *bs[i] += lin[p & 0xFF];
            }
        }
        const size_t k = size_t(r * kGridWidth + c);
        sumR[k] = (r0 + r1) + (r2 + r3);
        sumG[k] = (g0 + g1) + (g2 + g3);
        sumB[k] = (b0 + b1) + (b2 + b3);
    }
}

void GentleLimiter::measureRow(const uint32_t* frame, int r) {
    sumRow(r, [frame](size_t i) { return frame[i]; });
}

// The sums the frame laid over the picture shown would give, without laying it: a blend
// that is then not shown costs no writes.
void GentleLimiter::measureBlend(const uint32_t* frame) {
    const uint32_t* old = shown.data();
    for (int r = 0; r < kGridHeight; ++r)
        sumRow(r, [old, frame](size_t i) { return blendPixel(old[i], frame[i]); });
}

// The source can stand for the frame when its pixels land on the sampled ones: the frame is
// as wide as the scaled screen, and a sampling step is a whole number of screen pixels from a
// region's first column. Fills the table of each palette entry's linear colour.
bool GentleLimiter::prepareIndexed(const IndexedSource& source) {
    if (source.scale < 1 || source.width * source.scale != width || step % source.scale != 0)
        return false;
    for (int c = 0; c < kGridWidth; ++c)
        if (columnStart[size_t(c)] % source.scale != 0) return false;
    for (int r = 0; r < kGridHeight; ++r)
        if ((rowStart[size_t(r)] - source.top) % source.scale != 0) return false;
    const float* lin = flash::LinearOf.data();
    for (int i = 0; i < 256; ++i) {
        const uint32_t p = source.palette[i];
        paletteLinear[size_t(i)] = Float4{lin[(p >> 16) & 0xFF], lin[(p >> 8) & 0xFF], lin[p & 0xFF], 0.0f};
    }
    return true;
}

// measureRow's twin over the screen's bytes: a lane of each sum takes the same values in the
// same order, so the sums are the same to the bit.
void GentleLimiter::measureIndexedRow(const IndexedSource& source, int r) {
    const Float4* colour = paletteLinear.data();
    const int sxStep = step / source.scale;
    for (int c = 0; c < kGridWidth; ++c) {
        Float4 sum[4] = {};
        const int x0 = columnStart[size_t(c)] / source.scale;
        const int x1 = (columnStart[size_t(c + 1)] + source.scale - 1) / source.scale;
        for (int y = rowStart[size_t(r)]; y < rowStart[size_t(r + 1)]; y += step) {
            const uint8_t* row =
                source.pixels + size_t((y - source.top) / source.scale) * size_t(source.width);
            int x = x0;
            for (; x + 3 * sxStep < x1; x += 4 * sxStep) {
                sum[0] += colour[row[x]];
                sum[1] += colour[row[x + sxStep]];
                sum[2] += colour[row[x + 2 * sxStep]];
                sum[3] += colour[row[x + 3 * sxStep]];
            }
            for (int i = 0; x < x1; x += sxStep, ++i)
                sum[i] += colour[row[x]];
        }
        const Float4 total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        const size_t k = size_t(r * kGridWidth + c);
        sumR[k] = total[0];
        sumG[k] = total[1];
        sumB[k] = total[2];
    }
}

// What each region would make of the measured frame, and whether it has room for it; returns
// how many would go over their budget by it.
int GentleLimiter::evaluate(uint32_t now) {
    int goingOver = 0;
    for (int k = 0; k < int(regions.size()); ++k) {
        const Region& region = regions[size_t(k)];
        const float n = samples[size_t(k)];
        const float r = sumR[size_t(k)] / n, g = sumG[size_t(k)] / n, b = sumB[size_t(k)] / n;
        Next& next = nexts[size_t(k)];
        next.luminance = flash::luminance(r, g, b);
        next.red = flash::redExcess(r, g, b);
        next.saturated = flash::saturatedRed(r, g, b);
        next.luminanceTracker = region.luminance;
        next.redTracker = region.red;
        next.made = int(next.luminanceTracker.step(next.luminance, next.luminance < kDarkLimit)) +
                    int(next.redTracker.step(next.red, next.saturated));
        next.over = region.recent(now) + next.made > kBudget;
        goingOver += next.made > 0 && next.over;
    }
    return goingOver;
}

// True when the regions over their budget are so few, in the picture and in every field, that
// they may all go on.
bool GentleLimiter::fewOver() const {
    int total = 0;
    for (const Next& next : nexts)
        total += next.over;
    if (total > kPictureAllowance) return false;
    if (total <= kFieldAllowance) return true;
    for (int y = 0; y + kFieldSide <= kGridHeight; ++y)
        for (int x = 0; x + kFieldSide <= kGridWidth; ++x) {
            int inField = 0;
            for (int r = y; r < y + kFieldSide; ++r)
                for (int c = x; c < x + kFieldSide; ++c)
                    inField += nexts[size_t(r * kGridWidth + c)].over;
            if (inField > kFieldAllowance) return false;
        }
    return true;
}

// Lays the frame over the picture shown, in both: the blend is the picture shown from now on.
void GentleLimiter::blendOverShown(uint32_t* frame) {
    uint32_t* old = shown.data();
    for (size_t i = 0; i < shown.size(); ++i)
        frame[i] = old[i] = blendPixel(old[i], frame[i]);
}

// The regions that could go over with the next frame are those with kBudget - 1 transitions
// in the last second or more (a frame makes at most two). Only when they are too many to be
// let through can the next frame be limited, and need the picture presented now.
bool GentleLimiter::nextMayBeLimited(uint32_t now) {
    for (size_t k = 0; k < regions.size(); ++k)
        nexts[k].over = regions[k].recent(now) >= kBudget - 1;
    return !fewOver();
}

bool GentleLimiter::mustLimit(uint32_t now) {
    return evaluate(now) > 0 && !fewOver();
}

void GentleLimiter::apply(uint32_t* frame, int w, int h, uint32_t now,
                          const IndexedSource* source) {
    if (w < kGridWidth || h < kGridHeight) return; // too small to hold regions
    if (w != width || h != height) setUp(w, h);
    ++frames;
    measure(frame, source);
    // The picture is limited as a whole, never as a patchwork of blocks from different frames:
    // first the new frame is laid over the picture shown at a quarter (a strobe becomes a
    // steady mix of its pictures whose movement stays seen, and what stands still is
    // unchanged), and where even that would flash, the whole picture holds.
    const bool soften = mustLimit(now);
    bool hold = false;
    if (soften) {
        measureBlend(frame);
        hold = mustLimit(now);
        if (!hold) blendOverShown(frame);
    }
    for (int k = 0; k < int(regions.size()); ++k) {
        Region& region = regions[size_t(k)];
        const Next& next = nexts[size_t(k)];
        if (hold) {
            // The region keeps what it showed: its trackers see that picture again.
            region.luminance.step(region.shownLuminance, region.shownLuminance < kDarkLimit);
            region.red.step(region.shownRed, region.shownSaturated);
        } else {
            region.luminance = next.luminanceTracker;
            region.red = next.redTracker;
            for (int i = 0; i < next.made; ++i)
                region.note(now);
            region.shownLuminance = next.luminance;
            region.shownRed = next.red;
            region.shownSaturated = next.saturated;
        }
    }
    if (hold) {
        std::memcpy(frame, shown.data(), shown.size() * sizeof(uint32_t));
    } else if (!soften && nextMayBeLimited(now)) {
        std::memcpy(shown.data(), frame, shown.size() * sizeof(uint32_t));
    }
    framesBlended += soften && !hold;
    framesHeld += hold;
    sumsPresented = !hold; // held, the sums are of the blend that was not shown
}

void setGentle(bool on) {
    if (on && !gentle) showLimiter.reset();
    gentle = on;
}

bool gentleOn() {
    return gentle;
}

void gentleFrame(uint32_t* frame, int width, int height, const IndexedSource* source) {
    if (!gentle || inRehearsal()) return;
    const double t0 = threadMs();
    showLimiter.apply(frame, width, height, tickCount(), source);
    const double took = threadMs() - t0;
    showLimiter.totalMs += took;
    showLimiter.worstMs = std::max(showLimiter.worstMs, took);
}

const GentleLimiter& gentleLimiter() {
    return showLimiter;
}
