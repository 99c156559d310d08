/*
 * Checks a run of frames for flashing, one frame at a time. Each frame's pixels are averaged, in
 * linear light, into a grid of cells; each cell's luminance and its red measure drive swing
 * trackers, and the times of their transitions are kept for the last second. addFrame sets the
 * grid up from the first frame and refuses any later frame of another size, then measure fills the
 * sums and judge finds what share of the picture, and of the busiest field-sized window of cells,
 * is flashing. The results are folded into one report for each whole second and a single worst
 * moment, which clockText, secondLine and summaryLine turn into text.
 */
#include "flashcheck/flash_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace flashcheck {

namespace {

constexpr float kLargeShare = 0.25f; // a quarter of the picture or of a field
// A transition this long ago or longer has left the second ending now (frames are stamped in
// whole frames of their rate, so a hair's slack absorbs the rounding of the stamps).
constexpr double kWindow = 1.0 - 1e-6;

} // namespace

// Grid sizes below 1 are raised to 1, so the grid always has at least one cell.
FlashCheck::FlashCheck(const CheckSettings& s) : settings(s) {
    settings.gridWidth = std::max(1, settings.gridWidth);
    settings.gridHeight = std::max(1, settings.gridHeight);
}

// Runs on the first frame only. With the grid narrowed to the picture, every cell gets at least
// one column and one row, so pixelsInCell is never zero. Worked: w = 10, gw = 4 maps columns to
// cells 0,0,0,1,1,2,2,2,3,3.
void FlashCheck::setUp(int w, int h) {
    width = w;
    height = h;
    const int gw = std::min(settings.gridWidth, w), gh = std::min(settings.gridHeight, h);
    settings.gridWidth = gw;
    settings.gridHeight = gh;
    cellOfColumn.resize(size_t(w));
    cellOfRow.resize(size_t(h));
    for (int x = 0; x < w; ++x)
        cellOfColumn[size_t(x)] = int(int64_t(x) * gw / w);
    for (int y = 0; y < h; ++y)
        cellOfRow[size_t(y)] = int(int64_t(y) * gh / h);
    columnEnd.assign(size_t(gw), 0);
    columnWidth.assign(size_t(gw), 0);
    // A cell's columns are contiguous, so the last column seen gives its end and the count its
    // width; measure walks [end - width, end). For the example above the ends are 3, 5, 8, 10.
    for (int x = 0; x < w; ++x) {
        columnEnd[size_t(cellOfColumn[size_t(x)])] = x + 1;
        ++columnWidth[size_t(cellOfColumn[size_t(x)])];
    }
    const size_t cells = size_t(gw) * size_t(gh);
    pixelsInCell.assign(cells, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixelsInCell[size_t(cellOfRow[size_t(y)] * gw + cellOfColumn[size_t(x)])] += 1.0f;
    sumR.assign(cells, 0.0f);
    sumG.assign(cells, 0.0f);
    sumB.assign(cells, 0.0f);
    // (gw + 1) × (gh + 1) entries; the extra row and column stay zero and serve as the table's
    // border.
    summed.assign((cells + size_t(gw) + size_t(gh) + 1), 0);
    for (Rule* rule : {&general, &red}) {
        rule->trackers.assign(cells, flash::SwingTracker{});
        rule->times.assign(cells, {});
        rule->flashing.assign(cells, 0);
    }
    // Red trackers use the red swing and strict mode; the general ones keep their defaults.
    for (flash::SwingTracker& t : red.trackers) {
        t.swing = flash::kRedSwing;
        t.strict = true;
    }
    // The 10-degree field in cells, at least one, at most the grid.
    const double side = 2.0 * settings.distance * std::tan(5.0 * 3.14159265358979323846 / 180.0);
    // Worked: 640x480 with a 16 × 12 grid gives cells 0.0833 high and wide, so 0.525 / 0.0833
    // rounds to 6 columns and 6 rows.
    const double cellWidth = double(w) / h / gw, cellHeight = 1.0 / gh; // in picture heights
    fieldCols = std::clamp(int(std::lround(side / cellWidth)), 1, gw);
    fieldRowCount = std::clamp(int(std::lround(side / cellHeight)), 1, gh);
}

// Channels are taken from bits 16, 8 and 0 of each pixel and turned into linear values through
// LinearOf before summing.
void FlashCheck::measure(const uint32_t* pixels) {
    std::fill(sumR.begin(), sumR.end(), 0.0f);
    std::fill(sumG.begin(), sumG.end(), 0.0f);
    std::fill(sumB.begin(), sumB.end(), 0.0f);
    const float* lin = flash::LinearOf.data();
    const int gw = settings.gridWidth;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        const int base = cellOfRow[size_t(y)] * gw;
        // Each cell's stretch of the row is summed in registers, then added once.
        for (int cell = 0; cell < gw; ++cell) {
            // Two sums of each colour, pixels in pairs: twice the additions in flight.
            float r0 = 0.0f, g0 = 0.0f, b0 = 0.0f, r1 = 0.0f, g1 = 0.0f, b1 = 0.0f;
            const int end = columnEnd[size_t(cell)];
            int x = end - columnWidth[size_t(cell)];
            for (; x + 1 < end; x += 2) {
                const uint32_t p = row[x], q = row[x + 1];
                r0 += lin[(p >> 16) & 0xFF];
                g0 += lin[(p >> 8) & 0xFF];
                b0 += lin[p & 0xFF];
                r1 += lin[(q >> 16) & 0xFF];
                g1 += lin[(q >> 8) & 0xFF];
                b1 += lin[q & 0xFF];
            }
            // A cell of odd width leaves one last pixel.
            if (x < end) {
                const uint32_t p = row[x];
                r0 += lin[(p >> 16) & 0xFF];
                g0 += lin[(p >> 8) & 0xFF];
                b0 += lin[p & 0xFF];
            }
            sumR[size_t(base + cell)] += r0 + r1;
            sumG[size_t(base + cell)] += g0 + g1;
            sumB[size_t(base + cell)] += b0 + b1;
        }
    }
}

// Drops transition times at least kWindow old, so each list holds only the last second; a cell
// flashes with kFailingTransitions or more. transitions returns the busiest cell's count.
void FlashCheck::judge(Rule& rule, double now, float& pictureShare, float& fieldShare,
                       int& transitions) {
    const int gw = settings.gridWidth, gh = settings.gridHeight;
    int flashingCells = 0;
    transitions = 0;
    for (size_t c = 0; c < rule.times.size(); ++c) {
        std::vector<double>& t = rule.times[c];
        size_t old = 0;
        while (old < t.size() && t[old] <= now - kWindow)
            ++old;
        if (old) t.erase(t.begin(), t.begin() + long(old));
        transitions = std::max(transitions, int(t.size()));
        rule.flashing[c] = t.size() >= size_t(flash::kFailingTransitions);
        flashingCells += rule.flashing[c];
    }
    pictureShare = float(flashingCells) / float(gw * gh);
    fieldShare = 0.0f;
    // With no flashing cell the field share stays 0 and the table is not built.
    if (flashingCells == 0) return;
    // The busiest field: a summed-area table over the grid.
    const int sw = gw + 1;
    // summed[(y + 1) * sw + x + 1] counts the flashing cells in rows 0..y and columns 0..x.
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x)
            summed[size_t((y + 1) * sw + x + 1)] = rule.flashing[size_t(y * gw + x)] +
                                                   summed[size_t(y * sw + x + 1)] +
                                                   summed[size_t((y + 1) * sw + x)] -
                                                   summed[size_t(y * sw + x)];
    int most = 0;
    // Tries every window of fieldRowCount × fieldCols cells; both were clamped to the grid, so at
    // least one window fits.
    for (int y = 0; y + fieldRowCount <= gh; ++y)
        for (int x = 0; x + fieldCols <= gw; ++x) {
            const int y1 = y + fieldRowCount, x1 = x + fieldCols;
            most = std::max(most, summed[size_t(y1 * sw + x1)] - summed[size_t(y * sw + x1)] -
                                      summed[size_t(y1 * sw + x)] + summed[size_t(y * sw + x)]);
        }
    fieldShare = float(most) / float(fieldCols * fieldRowCount);
}

bool FlashCheck::addFrame(const uint32_t* pixels, int w, int h, double now,
                          std::string& error) {
    if (frameCount == 0) {
        setUp(w, h);
    } else if (w != width || h != height) {
        error = "frame " + std::to_string(frameCount + 1) + " is " + std::to_string(w) + "x" +
                std::to_string(h) + ", the frames before it " + std::to_string(width) + "x" +
                std::to_string(height) + ": all frames must have one size";
        return false;
    }
    ++frameCount;
    measure(pixels);
    // Cell averages are sums over pixel counts; a tracker's step returning true records a
    // transition at now.
    for (size_t c = 0; c < pixelsInCell.size(); ++c) {
        const float n = pixelsInCell[c];
        const float r = sumR[c] / n, g = sumG[c] / n, b = sumB[c] / n;
        const float lum = flash::luminance(r, g, b);
        if (general.trackers[c].step(lum, lum < flash::kDarkLimit)) general.times[c].push_back(now);
        if (red.trackers[c].step(flash::redExcess(r, g, b), flash::saturatedRed(r, g, b)))
            red.times[c].push_back(now);
    }
    // Negative times count toward second 0; empty reports fill any skipped seconds so
    // report[second] exists.
    const int second = int(std::floor(std::max(now, 0.0)));
    while (int(report.size()) <= second) {
        SecondReport s;
        s.second = int(report.size());
        report.push_back(s);
    }
    SecondReport& here = report[size_t(second)];
    for (Rule* rule : {&general, &red}) {
        const bool isRed = rule == &red;
        float picture = 0.0f, field = 0.0f;
        int transitions = 0;
        judge(*rule, now, picture, field, transitions);
        RuleSecond& r = isRed ? here.red : here.general;
        // Each field keeps the largest value seen over the frames of that second.
        r.pictureShare = std::max(r.pictureShare, picture);
        r.fieldShare = std::max(r.fieldShare, field);
        r.transitions = std::max(r.transitions, transitions);
        if (picture >= kLargeShare || field >= kLargeShare) r.fails = true;
        // The worst moment: the most of the picture, then of a field, then the most flashes;
        // on a tie the earlier frame, and the general rule before the red one.
        const WorstMoment& so = worstMoment;
        // seconds < 0 marks that no worst moment has been recorded yet.
        if (field > 0.0f &&
            (so.seconds < 0.0 || std::tie(picture, field, transitions) >
                                     std::tie(so.pictureShare, so.fieldShare, so.transitions)))
            worstMoment = {now, isRed, picture, field, transitions};
    }
    return true;
}

// A second fails when either rule fails in it.
int FlashCheck::failingSeconds() const {
    return int(std::count_if(report.begin(), report.end(),
                             [](const SecondReport& s) { return s.fails(); }));
}

int FlashCheck::failingSeconds(bool isRed) const {
    return int(std::count_if(report.begin(), report.end(), [&](const SecondReport& s) {
        return isRed ? s.red.fails : s.general.fails;
    }));
}

// Worked: 75.5 seconds gives 1:15.50 with a fraction and 1:15 without.
std::string clockText(double seconds, bool fraction) {
    char text[32];
    const int minutes = int(seconds / 60.0);
    if (fraction)
        std::snprintf(text, sizeof text, "%d:%05.2f", minutes, seconds - 60.0 * minutes);
    else
        std::snprintf(text, sizeof text, "%d:%02d", minutes, int(seconds) - 60 * minutes);
    return text;
}

namespace {

std::string ruleText(const char* name, const RuleSecond& r) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %s (%3.0f%% of the picture, %3.0f%% of a field, %4.1f flashes)",
                  name, r.fails ? "FAILS" : "passes", 100.0 * r.pictureShare,
                  100.0 * r.fieldShare, r.transitions / 2.0);
    return text;
}

} // namespace

std::string secondLine(const SecondReport& s) {
    return clockText(s.second) + "  " + ruleText("general", s.general) + "  " +
           ruleText("red", s.red);
}

std::string summaryLine(const FlashCheck& check) {
    const int total = int(check.seconds().size());
    char text[300];
    std::snprintf(text, sizeof text, "%d of %d seconds fail (general %d, red %d)",
                  check.failingSeconds(), total, check.failingSeconds(false),
                  check.failingSeconds(true));
    std::string line = text;
    const WorstMoment& w = check.worst();
    // No frame had any flashing field, so there is no worst moment to report.
    if (w.seconds < 0.0) return line + "; nothing flashes more than three times a second";
    std::snprintf(text, sizeof text,
                  "; worst at %s: %.1f flashes in a second (%s) over %.0f%% of the picture, "
                  "%.0f%% of a field",
                  clockText(w.seconds, true).c_str(), w.transitions / 2.0,
                  w.red ? "red" : "general", 100.0 * w.pictureShare, 100.0 * w.fieldShare);
    return line + text;
}

} // namespace flashcheck
