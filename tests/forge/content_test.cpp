// The forged fonts and credits as the show will read them.
#include "forge/fonts/base_glyphs.h"
#include "forge/fonts/fonts.h"
#include "forge/fonts/forge_fonts.h"
#include "forge/scenes/endpart.h"
#include "temp_dir.h"

#include <fstream>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>

namespace {

struct Sheet {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

Sheet decode(const std::string& path) {
    int error = 0;
    Sheet s;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return s;
    if (DGifSlurp(gif) == GIF_OK) {
        s.width = gif->SavedImages[0].ImageDesc.Width;
        s.height = gif->SavedImages[0].ImageDesc.Height;
        s.pixels.assign(gif->SavedImages[0].RasterBits,
                        gif->SavedImages[0].RasterBits + s.width * s.height);
    }
    DGifCloseFile(gif, &error);
    return s;
}

// The credits reader's rules: "#" ends a line, "END" ends the text, other words join the line
// after one blank.
std::vector<std::string> readCredits(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string word, line;
    while (in >> word && word != "END") {
        if (word == "#")
            lines.push_back(std::exchange(line, ""));
        else
            line += " " + word;
    }
    return lines;
}

} // namespace

TEST(ForgedFonts, ReadBackByTheMarkerRulesIntoTheDesignedGlyphs) {
    TempDir dir("fonts");
    std::string error;
    ASSERT_TRUE(forgeFonts(dir.str(), error)) << error;
    const struct {
        const char* name;
        GlyphSet set;
    } fonts[] = {{"font1.gif", cleanGlyphs()},
                 {"font3.gif", boldGlyphs()},
                 {"font4.gif", decorativeGlyphs()}};
    static constexpr int kBandCells[4] = {10, 26, 26, 18};
    std::set<std::string> styles;
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        const Sheet s = decode(dir / f.name);
        ASSERT_GT(s.width, 0);
        int w = 0, h = 0;
        while (w < s.width && s.at(w, 0) == 5)
            ++w;
        while (h < s.height && s.at(0, h) == 5)
            ++h;
        EXPECT_EQ(w, f.set.width);
        EXPECT_EQ(h, f.set.height);
        EXPECT_GE(w, 8);
        EXPECT_GE(h, 8);
        std::set<std::string> shapes;
        for (int band = 0, g = 0; band < 4; ++band)
            for (int n = 0; n < kBandCells[band]; ++n, ++g) {
                std::string shape;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint8_t p = s.at(n * w + x, (band + 1) * h + y);
                        p = p == 4 ? 0 : p; // colour 4 is the transparent background
                        ASSERT_EQ(p, f.set.at(g, x, y)) << "glyph " << g;
                        shape.push_back(p != 0 ? '#' : '.');
                    }
                shapes.insert(shape);
            }
        // Every glyph has its own shape (a slip in the design would make two alike).
        EXPECT_EQ(shapes.size(), 80u);
        styles.insert(std::string(f.set.cells.begin(), f.set.cells.end()));
    }
    EXPECT_EQ(styles.size(), 3u);
}

TEST(ForgedCredits, TheReaderRulesGiveTheIntendedLines) {
    EXPECT_EQ(readCredits("a b # c #\nEND\n"), (std::vector<std::string>{" a b", " c"}));
    EXPECT_EQ(readCredits("a b # c END"), (std::vector<std::string>{" a b"}));

    TempDir dir("credits");
    std::string error;
    ASSERT_TRUE(forgeEndPart(dir.str(), error)) << error;
    std::ifstream in(dir / "Text.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.substr(text.size() - 4), "END\n");
    const std::vector<std::string> lines = readCredits(text);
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
            const int brightness = p[3 * i] + p[3 * i + 1] + p[3 * i + 2];
            EXPECT_GE(brightness, previous) << "colour " << i;
            previous = brightness;
        }
        EXPECT_LE(p[3 * band * 64] + p[3 * band * 64 + 1] + p[3 * band * 64 + 2], 15);
        EXPECT_GE(previous, 150) << "band " << band;
    }
}
