// The forged fonts and credits as the show will read them.
#include "assets/font.h"
#include "assets/palette.h"
#include "assets/png_writer.h"
#include "forge/fonts/base_glyphs.h"
#include "forge/fonts/fonts.h"
#include "forge/fonts/forge_fonts.h"
#include "forge/scenes/endpart.h"
#include "temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>

using namespace forge;

namespace {

// The credits reader's rules: "#" ends a line, "END" ends the text, other words join the line
// after one blank.
std::vector<std::string> readCredits(const std::string& text) {
    // The stream splits on any whitespace, so newlines count as blanks. Each word is added with a
    // blank before it, which is why every line starts with " ". Words after the last "#" are
    // dropped when END or the end of the text comes first.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string word, line;
    while (in >> word && word != "END") {
        // std::exchange pushes the line built so far and empties it in the same step.
        if (word == "#")
            lines.push_back(std::exchange(line, ""));
        else
            line += " " + word;
    }
    return lines;
}

} // namespace

TEST(ForgedFonts, TheShowsLoaderReadsTheDesignedGlyphs) {
    TempDir dir("fonts");
    std::string error;
    ASSERT_TRUE(forgeFonts(dir.str(), error)) << error;
    // Each forged file is paired with the glyph set it is drawn from, so the loaded cells can be
    // compared byte for byte.
    const struct {
        const char* name;
        GlyphSet set;
    } fonts[] = {{"font1.gif", cleanGlyphs()},
                 {"font3.gif", boldGlyphs()},
                 {"font4.gif", decorativeGlyphs()}};
    std::set<std::string> styles;
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        BitmapFont* font = loadFont((dir / f.name).c_str(), 0);
        ASSERT_EQ(font->glyphWidth, f.set.width);
        ASSERT_EQ(font->glyphHeight, f.set.height);
        EXPECT_GE(font->glyphWidth, 8);
        EXPECT_GE(font->glyphHeight, 8);
        // Copies as many bytes as the design holds: 80 glyphs of width times height cells each.
        const std::vector<uint8_t> cells(font->glyphs, font->glyphs + f.set.cells.size());
        EXPECT_EQ(cells, f.set.cells);
        // Every glyph has a shape of its own (a slip in the design would make two alike).
        std::set<std::string> shapes;
        const size_t cell = size_t(f.set.width) * f.set.height;
        for (size_t g = 0; g < 80; ++g) {
            std::string shape;
            // Only ink against blank counts here, so two glyphs that differ only in shade still
            // collapse into one set entry.
            for (size_t i = 0; i < cell; ++i)
                shape += cells[g * cell + i] ? '#' : '.';
            shapes.insert(shape);
        }
        EXPECT_EQ(shapes.size(), 80u);
        // The whole cell data of each font is one entry, so three entries means no two fonts are
        // identical.
        styles.insert(std::string(cells.begin(), cells.end()));
        freeFont(font);
    }
    EXPECT_EQ(styles.size(), 3u);
}

// A straight bar is drawn with straight edges: the pen's pieces are joined as one shape, so
// the edges do not bulge at every node of the design.
TEST(ForgedFonts, StraightStrokesHaveStraightEdges) {
    for (const GlyphSet& set : {cleanGlyphs(), boldGlyphs(), decorativeGlyphs()}) {
        SCOPED_TRACE(set.width);
        const int minus = glyphFor('-');
        std::vector<std::pair<int, int>> spans; // top and bottom face row of each inked column
        for (int x = 0; x < set.width; ++x) {
            int top = -1, bottom = -1;
            for (int y = 0; y < set.height; ++y)
                if (set.at(minus, x, y) >= 16 && set.at(minus, x, y) < 48) {
                    if (top < 0) top = y;
                    bottom = y;
                }
            if (top >= 0) spans.emplace_back(top, bottom);
        }
        // At least 8 columns, so the middle half holds several. With 12 spans, columns 3 to 8 are
        // checked against span 6.
        ASSERT_GE(spans.size(), 8u);
        // The middle half of the bar, away from its round ends.
        for (size_t i = spans.size() / 4; i < spans.size() * 3 / 4; ++i)
            EXPECT_EQ(spans[i], spans[spans.size() / 2]) << "column " << i;
    }
}

TEST(ForgedCredits, TheReaderRulesGiveTheIntendedLines) {
    // In the second text "c" has no "#" before END, so only " a b" comes out.
    EXPECT_EQ(readCredits("a b # c #\nEND\n"), (std::vector<std::string>{" a b", " c"}));
    EXPECT_EQ(readCredits("a b # c END"), (std::vector<std::string>{" a b"}));

    TempDir dir("credits");
    std::string error;
    ASSERT_TRUE(forgeEndPart(dir.str(), error)) << error;
    std::ifstream in(dir / "Text.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.substr(text.size() - 4), "END\n");
    const std::vector<std::string> lines = readCredits(text);
    // One line per credit line, each read back with its leading blank.
    ASSERT_EQ(lines.size(), creditLines().size());
    const int glyphWidth = decorativeGlyphs().width;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], " " + creditLines()[i]);
        // Drawn from column 340 of 640: every cell, the leading blank too, within the screen.
        EXPECT_LE(340 + int(lines[i].size()) * glyphWidth, 640) << lines[i];
        for (char c : lines[i])
            EXPECT_TRUE(c == ' ' || glyphFor(c) >= 0) << lines[i];
    }
    EXPECT_NE(text.find("Velmora"), std::string::npos);
}

TEST(ForgedColourMap, FourBandsEachRisingFromDarkToBright) {
    const Palette768 p = endPartPalette();
    for (int band = 0; band < 4; ++band) {
        int previous = -1;
        for (int i = band * 64; i < band * 64 + 64; ++i) {
            // Brightness is the sum of the three 0..63 components, so 0..189. Within each
            // 64-colour band it never falls. Each band starts at 15 or less and ends at 150 or
            // more.
            const int brightness = p[3 * i] + p[3 * i + 1] + p[3 * i + 2];
            EXPECT_GE(brightness, previous) << "colour " << i;
            previous = brightness;
        }
        EXPECT_LE(p[3 * band * 64] + p[3 * band * 64 + 1] + p[3 * band * 64 + 2], 15);
        EXPECT_GE(previous, 150) << "band " << band;
    }
    if (const char* preview = std::getenv("VELMORA_PREVIEW_DIR")) {
        std::vector<uint32_t> strip(256 * 4 * 32);
        for (size_t i = 0; i < strip.size(); ++i) {
            // i % 1024 is the column, and dividing by 4 gives each of the 256 colours a stripe 4
            // pixels wide.
            const size_t c = (i % 1024) / 4;
            // Each 6-bit component is shifted to the top of its byte in 0xRRGGBB, so 63 becomes
            // 252.
            strip[i] = uint32_t(p[3 * c]) << 18 | uint32_t(p[3 * c + 1]) << 10 |
                       uint32_t(p[3 * c + 2]) << 2;
        }
        writePng(std::string(preview) + "/Col1.png", strip.data(), 1024, 32);
    }
}

TEST(ForgedCredits, FiveLinesDrawnAsTheClosingPartDrawsThemStayInTheirSlots) {
    TempDir dir("credits-draw");
    std::string error;
    ASSERT_TRUE(forgeFonts(dir.str(), error)) << error;
    BitmapFont* font = loadFont((dir / "font4.gif").c_str(), 0);
    std::vector<uint8_t> screen(640 * 480, 0);
    // Row offsets for 640 by 480 are built before any text is drawn.
    buildRowOffsets(640, 480);
    // Slots 3..7: rows 120, 160, ..., 280, from column 340, colour 255, transparent.
    for (int slot = 3; slot <= 7; ++slot) {
        const std::string line = " " + creditLines()[size_t(slot - 3)];
        drawText(font, screen.data(), 340, uint16_t(slot * 40), 255, line.c_str(), true);
    }
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (screen[size_t(y * 640 + x)]) {
                ASSERT_GE(x, 340);
                ASSERT_GE(y, 120);
                // Each inked pixel must lie within the first glyphHeight rows of its 40-row slot.
                // For example, y = 165 is 45 rows past 120, which is 5 rows into slot 4.
                ASSERT_LT((y - 120) % 40, font->glyphHeight) << "row " << y;
            }
    // More than 500 pixels of colour 255 shows that the lines were actually drawn.
    EXPECT_GT(std::count(screen.begin(), screen.end(), 255), 500);
    if (const char* preview = std::getenv("VELMORA_PREVIEW_DIR")) {
        const Palette768 p = endPartPalette();
        std::vector<uint32_t> rgb(screen.size());
        for (size_t i = 0; i < rgb.size(); ++i) {
            // Each screen byte is a palette index, and its colour starts at three times that
            // index.
            const uint8_t* c = &p[size_t(screen[i]) * 3];
            rgb[i] = uint32_t(c[0]) << 18 | uint32_t(c[1]) << 10 | uint32_t(c[2]) << 2;
        }
        writePng(std::string(preview) + "/credits.png", rgb.data(), 640, 480);
    }
    freeFont(font);
}
