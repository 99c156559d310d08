/*
 * Checks the credits reader and drawer: parseCredits turns lines ended by '#' into texts at column
 * 340, each word led by a space, stopping at END or at the last byte. creditsStep draws one parsed
 * line for each lineTick and fades the credits area for each fadeTick. The drawing fixture swaps
 * in a 640 x 480 row table and a one-pixel font, then restores the table and clears both tick
 * flags after each test, because these are shared globals.
 */
#include "endpart/credits.h"

#include "assets/palette.h"
#include "core/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses text into a fresh CreditsText and returns its lines' texts, also checking that every line
// starts at column 340.
std::vector<std::string> read(const std::string& text) {
    CreditsText credits;
    parseCredits(text.data(), text.size(), credits);
    std::vector<std::string> lines;
    for (int i = 0; i < credits.lineCount; ++i) {
        EXPECT_EQ(credits.lines[i].column, 340);
        lines.push_back(credits.lines[i].text);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(Credits, ReaderRules) {
    const std::string w300(300, 'w');
    // Each word gets a leading space, so a 300-byte word is cut to 255 bytes: one space and 254
    // letters.
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"two_lines", "a b # c #\nEND\n", {" a b", " c"}},
        {"words_after_the_last_mark_dropped", "a b # c END", {" a b"}},
        {"words_after_end_ignored", "a # END b #", {" a"}},
        {"marks_and_end_compared_with_case", "end ## #\nEnd #", {" end ##", " End"}},
        {"any_white_space", "\ta\r\n  b\f\v#", {" a b"}},
        {"empty_line", "# x #", {"", " x"}},
        {"no_end_stops_at_the_last_byte", "a # b #", {" a", " b"}},
        {"no_end_unfinished_line_dropped", "a # b", {" a"}},
        {"nothing", "", {}},
        {"word_cut_at_255", w300 + " #", {" " + std::string(254, 'w')}},
        {"bytes_after_a_nul_are_a_word", std::string("a\0b #", 5), {std::string(" a\0b", 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text), c.lines);
    }
}

// Each "abcd " adds five bytes, so 100 of them overrun the 255-byte line and are cut; of 250 lines
// only 200 are kept, the last being line199.
TEST(Credits, LongLinesAndLongFilesAreCutAtTheLimits) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "abcd ";
    text += "#\nEND";
    const Lines one = read(text);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 255u);
    EXPECT_EQ(one[0].substr(0, 10), " abcd abcd");

    std::string many;
    for (int i = 0; i < 250; ++i)
        many += "line" + std::to_string(i) + " #\n";
    const Lines lines = read(many + "END");
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines[199], " line199");
}

// A one-pixel font: every glyph is a single pixel of colour 1.
class CreditsDrawing : public testing::Test {
  protected:
    // The row table is global, so it is saved here before buildRowOffsets replaces it for the 640
    // x 480 screen.
    CreditsDrawing() : savedRows_(RowOffsets), glyphs_(kGlyphCount, 1), screen_(640 * 480, 0) {
        font_.glyphWidth = 1;
        font_.glyphHeight = 1;
        font_.glyphs = glyphs_.data();
        credits_.font = &font_;
        buildRowOffsets(640, 480);
    }
    ~CreditsDrawing() override {
        RowOffsets = savedRows_;
        // Clearing the shared ticks keeps a tick left over from one test from driving the next
        // test's first step.
        fadeTick.store(0);
        lineTick.store(0);
    }

    // Rows of the screen that hold a nonzero pixel.
    std::vector<int> rowsDrawn() const {
        std::vector<int> rows;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (screen_[size_t(y * 640 + x)]) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }

    RowOffsetTable savedRows_;
    std::vector<uint8_t> glyphs_;
    BitmapFont font_;
    CreditsText credits_;
    std::vector<uint8_t> screen_;
};

TEST_F(CreditsDrawing, LinesTakeTheSlotsFrom120AndWrapOverOlderLines) {
    const std::string text = "x # x # x # x # x # x # x # END";
    parseCredits(text.data(), text.size(), credits_);
    ASSERT_EQ(credits_.lineCount, 7);
    // Five slots 40 rows apart, from 120 to 280; the sixth and seventh lines wrap back to 120 and
    // 160.
    const int expectedRow[7] = {120, 160, 200, 240, 280, 120, 160};
    for (int line = 0; line < 7; ++line) {
        std::fill(screen_.begin(), screen_.end(), 0);
        creditsStep(credits_, screen_.data()); // no tick: nothing
        EXPECT_TRUE(rowsDrawn().empty());
        lineTick.store(1);
        creditsStep(credits_, screen_.data());
        EXPECT_EQ(lineTick.load(), 0);
        EXPECT_EQ(rowsDrawn(), std::vector<int>{expectedRow[line]}) << "line " << line;
        // Column 340 holds the leading blank, so the first glyph lands at 341.
        EXPECT_EQ(screen_[size_t(expectedRow[line] * 640 + 341)], 255); // after the blank
    }
    EXPECT_TRUE(creditsDone(credits_));
    std::fill(screen_.begin(), screen_.end(), 0);
    lineTick.store(1);
    creditsStep(credits_, screen_.data()); // the credits run once
    EXPECT_TRUE(rowsDrawn().empty());
}

TEST_F(CreditsDrawing, FadingStopsAt192InsideTheCreditsAreaOnly) {
    // The area spans x 320 to 639 and y 120 to 359. A fade takes 3 from pixels above 192 only, so
    // 193 drops to 190 while 192 and 10 stay, and the pixels just outside each edge keep 255.
    const struct {
        int x, y;
        uint8_t before, after1, after2;
    } pixels[] = {
        {320, 120, 193, 190, 190},  {639, 359, 255, 252, 249}, {400, 200, 192, 192, 192},
        {400, 200 + 1, 10, 10, 10}, {319, 200, 255, 255, 255}, {400, 119, 255, 255, 255},
        {400, 360, 255, 255, 255},
    };
    for (const auto& p : pixels)
        screen_[size_t(p.y * 640 + p.x)] = p.before;
    fadeTick.store(1);
    creditsStep(credits_, screen_.data());
    EXPECT_EQ(fadeTick.load(), 0);
    for (const auto& p : pixels)
        EXPECT_EQ(screen_[size_t(p.y * 640 + p.x)], p.after1) << p.x << ", " << p.y;
    // Without a tick creditsStep does not fade, so the second fade comes from calling
    // fadeCreditsArea directly.
    creditsStep(credits_, screen_.data()); // no tick, no fade
    fadeCreditsArea(screen_.data());
    for (const auto& p : pixels)
        EXPECT_EQ(screen_[size_t(p.y * 640 + p.x)], p.after2) << p.x << ", " << p.y;

    // A line in colour 255 reaches 192 after 21 fades and stays there.
    screen_[size_t(300 * 640 + 500)] = 255;
    // 255 - 21 x 3 = 192: each of these 21 fades starts above 192, and a further fade starting at
    // 192 leaves the pixel as it is.
    for (int fade = 0; fade < 21; ++fade) {
        EXPECT_GT(screen_[size_t(300 * 640 + 500)], 192);
        fadeCreditsArea(screen_.data());
    }
    EXPECT_EQ(screen_[size_t(300 * 640 + 500)], 192);
}

} // namespace
