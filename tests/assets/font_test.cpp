// Bitmap fonts: measuring and cutting the font picture, and the text drawing with clipping.
#include "asset_test_support.h"

#include "assets/font.h"
#include "assets/palette.h"
#include "forge/common/font_picture.h"

#include <cstring>

using namespace forge;

namespace {

// Glyph g's pixel (c, r): 0 (transparent) on every third diagonal, else 10 + g.
uint8_t inkOf(int g, int c, int r) {
    return (c + r + g) % 3 == 0 ? 0 : uint8_t(10 + g);
}

std::vector<uint8_t> patternGlyphs(int w, int h) {
    std::vector<uint8_t> glyphs;
    for (int g = 0; g < kGlyphCount; ++g)
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                glyphs.push_back(inkOf(g, c, r));
    return glyphs;
}

// A font made in memory, owning its glyphs.
struct TestFont {
    BitmapFont font;
    std::vector<uint8_t> glyphs;
    TestFont(int w, int h, std::vector<uint8_t> cells) : glyphs(std::move(cells)) {
        font.glyphWidth = uint8_t(w);
        font.glyphHeight = uint8_t(h);
        font.glyphs = glyphs.data();
    }
};

// A buffer described by RowOffsets, with the expected picture kept beside it.
struct Surface {
    int width, rows;
    Bytes pixels, expected;
    Surface(int w, int r, uint8_t fill = 1)
        : width(w), rows(r), pixels(size_t(w * r), fill), expected(pixels) {
        buildRowOffsets(w, r);
    }
    // What drawGlyph should leave: the cell at (x, y), clipped to the surface.
    void expectGlyph(const TestFont& f, int x, int y, int g, uint8_t colour, bool transparent) {
        for (int r = 0; r < f.font.glyphHeight; ++r)
            for (int c = 0; c < f.font.glyphWidth; ++c) {
                uint8_t p = f.glyphs[size_t((g * f.font.glyphHeight + r) * f.font.glyphWidth + c)];
                if (transparent && p == 0) continue;
                if (x + c >= width || y + r >= rows) continue;
                expected[size_t((y + r) * width + x + c)] = colour ? colour : p;
            }
    }
};

TEST(Font, GlyphMap) {
    const char* chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                        ".,[](){}?:@<>+-!\"'";
    for (int g = 0; g < kGlyphCount; ++g)
        EXPECT_EQ(glyphIndex(chars[g]), g) << chars[g];
    for (char c : {' ', '%', '~', '#', '\0', char(0xE9)})
        EXPECT_EQ(glyphIndex(c), -1) << int(c);
}

TEST(Font, LoadsTheCellsTheForgeDrew) {
    const int w = 3, h = 4;
    Picture picture;
    std::string error;
    ASSERT_TRUE(drawFontPicture(patternGlyphs(w, h), w, h, picture, error)) << error;
    std::string path = tempPath("font.gif");
    ASSERT_TRUE(writeGif(path, picture));
    BitmapFont* font = loadFont(path.c_str(), 0);
    std::remove(path.c_str());
    ASSERT_EQ(font->glyphWidth, w);
    ASSERT_EQ(font->glyphHeight, h);
    std::vector<uint8_t> expected = patternGlyphs(w, h); // the background 4 became 0
    EXPECT_EQ(0, std::memcmp(font->glyphs, expected.data(), expected.size()));
    freeFont(font);
    freeFont(nullptr);
}

TEST(Font, NoMarkerGivesEmptyCells) {
    Picture picture(26, 5);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 5);
    picture.at(0, 0) = 4;
    std::string path = tempPath("no_marker.gif");
    ASSERT_TRUE(writeGif(path, picture));
    BitmapFont* font = loadFont(path.c_str(), 0);
    std::remove(path.c_str());
    EXPECT_EQ(font->glyphWidth, 0);
    EXPECT_EQ(font->glyphHeight, 0);
    Surface s(8, 4);
    drawText(font, s.pixels.data(), 0, 0, 0, "Ab 9", false);
    EXPECT_EQ(s.pixels, s.expected);
    freeFont(font);
}

// A marker larger than the picture's bands: cells beyond the picture are empty, not garbage.
TEST(Font, SmallPictureCutsEmptyCells) {
    Picture picture(12, 12);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 9);
    for (int x = 0; x < 3; ++x)
        picture.at(x, 0) = 5;
    for (int y = 0; y < 3; ++y)
        picture.at(0, y) = 5;
    std::string path = tempPath("small_font.gif");
    ASSERT_TRUE(writeGif(path, picture));
    BitmapFont* font = loadFont(path.c_str(), 0);
    std::remove(path.c_str());
    ASSERT_EQ(font->glyphWidth, 3);
    ASSERT_EQ(font->glyphHeight, 3);
    EXPECT_EQ(font->glyphs[0], 9);                  // glyph 0 lies inside
    EXPECT_EQ(font->glyphs[4 * 9], 0);              // glyph 4 begins at column 12: outside
    EXPECT_EQ(font->glyphs[size_t(79 * 9 + 8)], 0); // band 4 lies below the picture
    freeFont(font);
}

TEST(Font, TextAdvancesByTheCellWidth) {
    TestFont f(3, 2, patternGlyphs(3, 2));
    Surface s(20, 4);
    drawText(&f.font, s.pixels.data(), 2, 1, 0, "Ab 9", true);
    s.expectGlyph(f, 2, 1, 10, 0, true);
    s.expectGlyph(f, 5, 1, 37, 0, true);
    s.expectGlyph(f, 11, 1, 9, 0, true); // the blank moved the pen without drawing
    EXPECT_EQ(s.pixels, s.expected);

    // Characters without a glyph neither draw nor advance.
    Surface t(20, 4);
    drawText(&f.font, t.pixels.data(), 2, 1, 0, "%A\x80~b", true);
    t.expectGlyph(f, 2, 1, 10, 0, true);
    t.expectGlyph(f, 5, 1, 37, 0, true);
    EXPECT_EQ(t.pixels, t.expected);
}

TEST(Font, ColourAndTransparency) {
    TestFont f(3, 2, patternGlyphs(3, 2));
    struct Case {
        uint8_t colour;
        bool transparent;
    };
    for (Case c : {Case{7, false}, Case{7, true}, Case{0, false}, Case{0, true}}) {
        Surface s(6, 3);
        drawGlyph(&f.font, s.pixels.data(), 1, 1, c.colour, 12, c.transparent);
        s.expectGlyph(f, 1, 1, 12, c.colour, c.transparent);
        EXPECT_EQ(s.pixels, s.expected) << int(c.colour) << c.transparent;
    }
    Surface solid(6, 3);
    drawGlyph(&f.font, solid.pixels.data(), 1, 1, 7, 12, false);
    EXPECT_EQ(solid.pixels, (Bytes{1, 1, 1, 1, 1, 1, 1, 7, 7, 7, 1, 1, 1, 7, 7, 7, 1, 1}));
}

TEST(Font, ShadedThroughTheTable) {
    TestFont f(3, 2, patternGlyphs(3, 2));
    Bytes table(65536);
    for (int i = 0; i < 65536; ++i)
        table[size_t(i)] = uint8_t((i >> 8) * 2 + (i & 255));
    Surface s(8, 3, 20);
    drawTextShaded(&f.font, s.pixels.data(), 0, 0, 0, "0", table.data());
    s.expectGlyph(f, 0, 0, 0, 0, true); // level 0: the glyph's own pixels
    drawGlyphShaded(&f.font, s.pixels.data(), 4, 1, 9, 0, table.data());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            if (inkOf(0, c, r) != 0) s.expected[size_t((1 + r) * 8 + 4 + c)] = 20 * 2 + 9;
    EXPECT_EQ(s.pixels, s.expected);
}

TEST(Font, ClipsAtTheBufferEdges) {
    TestFont f(3, 2, patternGlyphs(3, 2));
    // Room beyond the surface catches any write past its last row.
    const int width = 10, rows = 4;
    Surface s(width, rows);
    s.pixels.resize(s.pixels.size() + 64, 0xEE);
    s.expected.resize(s.pixels.size(), 0xEE);
    drawText(&f.font, s.pixels.data(), 8, 3, 0, "ABCD", false); // right and bottom edges
    drawText(&f.font, s.pixels.data(), 0, 0, 0, "0123456789", false);
    drawText(&f.font, s.pixels.data(), 60000, 0, 0, "XY", false);
    drawText(&f.font, s.pixels.data(), 0, 4, 0, "XY", false);
    drawGlyphShaded(&f.font, s.pixels.data(), 9, 3, 0, 5, nullptr);
    s.expectGlyph(f, 8, 3, 10, 0, false);
    for (int g = 0; g < 10; ++g)
        s.expectGlyph(f, 3 * g, 0, g, 0, false);
    s.expectGlyph(f, 9, 3, 5, 0, true);
    EXPECT_EQ(s.pixels, s.expected);
}

namespace {
// A generator of the show's kind, seeded with 230, that touches no global of the show.
uint32_t testRandomState = 230;
int32_t testRandom() {
    testRandomState = testRandomState * 214013u + 2531011u;
    return int32_t((testRandomState >> 16) & 0x7FFF);
}
} // namespace

TEST(Font, RandomFontsFromTheGivenGenerator) {
    TestFont narrow(2, 1, std::vector<uint8_t>(2 * kGlyphCount, 1));
    TestFont wide(3, 1, std::vector<uint8_t>(3 * kGlyphCount, 2));
    Surface s(40, 1, 0);
    testRandomState = 230;
    drawTextRandomFonts(&narrow.font, nullptr, &wide.font, nullptr, testRandom, s.pixels.data(), 1,
                        0, 0, true, "%s%%%d", "AB",
                        42); // "AB%42": the sign costs a draw, no advance

    // The same generator, step by step: font r % 4, drawn again while it is null.
    uint32_t state = 230;
    auto draw = [&] {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    };
    int pen = 1;
    for (char c : std::string("AB%42")) {
        int k;
        do
            k = draw() % 4;
        while (k == 1 || k == 3);
        const TestFont& f = k == 0 ? narrow : wide;
        if (c == '%') continue;
        s.expectGlyph(f, pen, 0, glyphIndex(c), 0, true);
        pen += f.font.glyphWidth;
    }
    EXPECT_EQ(s.pixels, s.expected);
    EXPECT_EQ(testRandomState, state);

    drawTextRandomFonts(nullptr, nullptr, nullptr, nullptr, testRandom, s.pixels.data(), 0, 0, 0,
                        true, "A");
    EXPECT_EQ(testRandomState, state); // no font: nothing drawn, no number drawn
    EXPECT_EQ(s.pixels, s.expected);
}

TEST(FontPicture, RefusesGlyphsTheLoaderWouldMisread) {
    Picture picture;
    std::string error;
    std::vector<uint8_t> glyphs = patternGlyphs(2, 2);
    EXPECT_FALSE(drawFontPicture(glyphs, 2, 3, picture, error));
    glyphs[7] = 4;
    EXPECT_FALSE(drawFontPicture(glyphs, 2, 2, picture, error));
    EXPECT_NE(error.find("colour 4"), std::string::npos);
    glyphs[7] = 0;
    glyphs[0] = 5;
    EXPECT_FALSE(drawFontPicture(glyphs, 2, 2, picture, error));
}

} // namespace
