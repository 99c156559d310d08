#pragma once
// The flash check: frames in, per second of show whether the general flash threshold and the
// red flash threshold are passed, and the share of the picture involved.
//
// The picture is divided into a grid of cells (16x12 by default); each cell's mean linear
// colour gives its relative luminance and its red excess (core/flash.h), whose transitions
// are counted cell by cell. A cell flashes at a frame when the second ending there (the frames
// of the last second, this one included) holds seven transitions or more: more than three
// flashes. A frame fails when the flashing cells cover a quarter of the picture or more, or a
// quarter or more of some 10-degree field of view: a square whose side is 2 d tan 5 degrees at
// a viewing distance of d picture heights (3 by default, which makes the field about half the
// picture's height). A second of show fails when one of its frames does.
#include "core/flash.h"

#include <cstdint>
#include <string>
#include <vector>

namespace flashcheck {

struct CheckSettings {
    int gridWidth = 16, gridHeight = 12;
    double distance = 3.0; // viewing distance in picture heights
};

// One rule's result over one second of show.
struct RuleSecond {
    bool fails = false;
    float pictureShare = 0.0f; // the largest share of the picture flashing at one frame
    float fieldShare = 0.0f;   // the largest share of one 10-degree field
    int transitions = 0;       // the most in one cell in one second (two make a flash)
};

struct SecondReport {
    int second = 0;
    RuleSecond general, red;
    bool fails() const { return general.fails || red.fails; }
};

// The frame where the most of the picture flashed (by the general rule, else the red one).
struct WorstMoment {
    double seconds = -1.0; // < 0: nothing flashed
    bool red = false;
    float pictureShare = 0.0f, fieldShare = 0.0f;
    int transitions = 0;
};

class FlashCheck {
  public:
    explicit FlashCheck(const CheckSettings& settings = {});

    // One frame of width x height 0x00RRGGBB pixels, shown from `seconds` on (increasing).
    // False (with the reason) when its size differs from the first frame's.
    bool addFrame(const uint32_t* pixels, int width, int height, double seconds,
                  std::string& error);

    int frames() const { return frameCount; }
    const std::vector<SecondReport>& seconds() const { return report; }
    int failingSeconds() const;
    int failingSeconds(bool red) const;
    const WorstMoment& worst() const { return worstMoment; }
    // The field's size in cells, for the report: columns x rows.
    int fieldColumns() const { return fieldCols; }
    int fieldRows() const { return fieldRowCount; }

  private:
    struct Rule {
        std::vector<flash::SwingTracker> trackers;
        std::vector<std::vector<double>> times; // each cell's transitions in the last second
        std::vector<uint8_t> flashing;
    };
    void setUp(int width, int height);
    void measure(const uint32_t* pixels);
    // Counts the rule's cells that flash at `now`; fills the rule's result for the frame.
    void judge(Rule& rule, double now, float& pictureShare, float& fieldShare,
               int& transitions);

    CheckSettings settings;
    int width = 0, height = 0, frameCount = 0;
    int fieldCols = 0, fieldRowCount = 0;
    std::vector<int> cellOfColumn, cellOfRow;
    std::vector<int> columnEnd, columnWidth; // each cell column's pixels: [end - width, end)
    std::vector<float> pixelsInCell;
    std::vector<float> sumR, sumG, sumB;
    std::vector<int> summed; // summed-area table of flashing cells
    Rule general, red;
    std::vector<SecondReport> report;
    WorstMoment worstMoment;
};

// "m:ss" of a number of seconds; with `fraction`, "m:ss.ss".
std::string clockText(double seconds, bool fraction = false);
// One line for a second: "  1:23  general fails (100% of the picture, ...)  red passes".
std::string secondLine(const SecondReport& second);
// The closing line: the number of failing seconds and the worst moment.
std::string summaryLine(const FlashCheck& check);

} // namespace flashcheck
