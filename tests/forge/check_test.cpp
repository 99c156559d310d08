// The archive check against the manifest: what is missing, what is malformed, what is still
// to come.
#include "forge/check.h"

#include "assets/fixed_assets.h"
#include "forge/common/output.h"
#include "forge/fonts/fonts.h"
#include "forge/models/models.h"
#include "forge/paths/paths.h"
#include "forge/pictures/pictures.h"
#include "forge/units.h"
#include "pack/path_keys.h"
#include "temp_dir.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using namespace forge;
using namespace packtool;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Saves the picture as p.gif in the temporary directory and reads it back, so each case checks the
// very bytes savePicture writes. Each call overwrites the last p.gif, but its bytes have already
// been copied into the returned vector.
std::vector<uint8_t> gifBytes(const TempDir& dir, const Picture& p) {
    std::string error;
    EXPECT_TRUE(savePicture(dir.str(), "p.gif", p, error)) << error;
    return fileBytes(dir / "p.gif");
}

// Wraps the bytes in a manifest entry named "x" with the given kind and size, and returns
// checkAsset's message. The cases below read an empty message as a good asset and otherwise look
// for a phrase in it.
std::string check(AssetKind kind, int w, int h, const std::vector<uint8_t>& bytes) {
    const ManifestEntry e{"x", kind, w, h, "Test", Origin::Forge, true};
    return checkAsset(e, bytes.data(), bytes.size());
}

} // namespace

TEST(ArchiveCheck, FindsMalformedAssetsOfEveryKind) {
    TempDir dir("check-kinds");
    // A palette of 63s is good. Setting byte 400 to 64 puts one component just past the 0..63
    // range, and the expected message names that byte.
    std::vector<uint8_t> palette(768, 63), badPalette(768, 0);
    badPalette[400] = 64;
    // The smallest good model is a 0x4D4D chunk holding one 0x0002 chunk with a 32-bit value. Each
    // end() closes the chunk opened by the latest open begin().
    ChunkWriter model;
    model.begin(0x4D4D);
    model.begin(0x0002);
    model.u32(3);
    model.end();
    model.end();
    // shortModel starts as a copy of the good model. After one byte is appended, the expected
    // message still reads "main chunk of 16", the length the header keeps claiming.
    std::vector<uint8_t> shortModel = model.bytes();
    shortModel.push_back(0); // the main chunk no longer spans the entry
    // noInk stays blank, so the check fails on glyph 0. inked sets pixel (3, 3) of each of the 80
    // glyphs.
    GlyphSet noInk(8, 8);
    GlyphSet inked(8, 8);
    for (int g = 0; g < 80; ++g)
        inked.at(g, 3, 3) = 20;
    // oneEmpty clears only glyph 79, the last one, so the check has to look through every glyph to
    // report it.
    GlyphSet oneEmpty = inked;
    oneEmpty.at(79, 3, 3) = 0;
    // Overwriting pixel (0, 0) of a good sheet with 6 is what the check reports under "marker".
    Picture unmarked = fontSheet(inked, {});
    unmarked.at(0, 0) = 6;
    const std::string text = "a b # c #\nEND\n", noEnd = "a b # c #\n";
    // These two keys are written in the loose layout, which the check refuses with "16 per key".
    // widenPathKeys turns them into the packed form that passes.
    const std::vector<uint8_t> loosePath = pathBytes({{1, 2, 3, 0}, {4, 5, 6, 10}});
    std::vector<uint8_t> packedPath;
    std::string error;
    ASSERT_TRUE(widenPathKeys(loosePath, packedPath, error)) << error;

    struct Case {
        const char* what;
        AssetKind kind;
        int w, h;
        std::vector<uint8_t> bytes;
        const char* expected; // empty: good
    } cases[] = {
        {"palette", AssetKind::Palette, 0, 0, palette, ""},
        {"palette too short", AssetKind::Palette, 0, 0, std::vector<uint8_t>(767), "not 768"},
        {"palette component 64", AssetKind::Palette, 0, 0, badPalette, "above 63 at byte 400"},
        {"table", AssetKind::Table, 0, 0, std::vector<uint8_t>(65536), ""},
        {"table too long", AssetKind::Table, 0, 0, std::vector<uint8_t>(65537), "not 65536"},
        {"picture", AssetKind::Picture, 64, 32, gifBytes(dir, Picture(64, 32)), ""},
        {"picture of another size", AssetKind::Picture, 64, 64, gifBytes(dir, Picture(64, 32)),
         "is 64x32, not 64x64"},
        {"picture not a GIF", AssetKind::Picture, 64, 64, palette, "not a GIF"},
        {"font", AssetKind::Font, 8, 8, gifBytes(dir, fontSheet(inked, {})), ""},
        {"font below the smallest glyph", AssetKind::Font, 9, 8,
         gifBytes(dir, fontSheet(inked, {})), "smaller than 9x8"},
        {"font without marker", AssetKind::Font, 8, 8, gifBytes(dir, unmarked), "marker"},
        {"font without ink", AssetKind::Font, 8, 8, gifBytes(dir, fontSheet(noInk, {})),
         "empty glyph 0"},
        {"font with the last glyph empty", AssetKind::Font, 8, 8,
         gifBytes(dir, fontSheet(oneEmpty, {})), "empty glyph 79"},
        {"model", AssetKind::Model, 0, 0, model.bytes(), ""},
        {"model with a short main chunk", AssetKind::Model, 0, 0, shortModel, "main chunk of 16"},
        {"path", AssetKind::Path, 0, 0, packedPath, ""},
        {"path of loose 14-byte keys", AssetKind::Path, 0, 0, loosePath, "16 per key"},
        {"text", AssetKind::Text, 0, 0, {text.begin(), text.end()}, ""},
        {"text without END", AssetKind::Text, 0, 0, {noEnd.begin(), noEnd.end()}, "END"},
    };
    for (const Case& c : cases) {
        const std::string result = check(c.kind, c.w, c.h, c.bytes);
        // An empty expected phrase means the asset must pass with no message at all. Otherwise
        // only a substring is matched, so the words around it are free to change.
        if (*c.expected == 0)
            EXPECT_EQ(result, "") << c.what;
        else
            EXPECT_NE(result.find(c.expected), std::string::npos) << c.what << ": " << result;
    }
}

TEST(ArchiveCheck, ReportsAMissingAndAWronglySizedAssetAndWhatIsToCome) {
    TempDir dir("check-archive");
    std::vector<std::string> errors;
    // Forges every asset into the assets directory, with music in its own directory; errors
    // collects the failures.
    ASSERT_TRUE(runUnits(dir / "assets", dir / "music", 2, errors));
    // The scenes' tables as the data build makes them, so that only the two faults remain.
    const std::string precalc =
        "cd '" + dir.str() + "' && " + VELMORA_BIN + " --precalc assets > precalc.txt 2>&1";
    ASSERT_EQ(std::system(precalc.c_str()), 0);
    // Two faults are made on purpose: font4.gif is removed, and Col1.map is cut to 700 bytes, 68
    // short of a palette's 768.
    std::filesystem::remove(dir / "assets/font4.gif");
    std::filesystem::resize_file(dir / "assets/Col1.map", 700);
    std::string error;
    ASSERT_TRUE(packDirectory(dir / "assets", dir / "velmora.dat", error)) << error;

    PackedArchive archive;
    ASSERT_TRUE(loadArchive(dir / "velmora.dat", archive, error)) << error;
    // The exact strings fix the report's wording and order for these two faults.
    const CheckReport report = checkArchive(archive, manifest());
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0], "missing: font4.gif (font of Lletres EndPart)");
    EXPECT_EQ(report.problems[1], "wrong: Col1.map (palette of EndPart) holds 700 bytes, not 768");

    // The program says the same and fails, and lists what is still to come on one line.
    const std::string command = std::string(VELMORA_FORGE_BIN) + " --check " +
                                (dir / "velmora.dat") + " > " + (dir / "out.txt");
    // std::system returns a wait status here, so WIFEXITED and WEXITSTATUS unpack it. The program
    // must exit with 1 when the archive has problems.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::vector<uint8_t> out = fileBytes(dir / "out.txt");
    const std::string text(out.begin(), out.end());
    EXPECT_NE(text.find("missing: font4.gif"), std::string::npos) << text;
    EXPECT_NE(text.find("wrong: Col1.map"), std::string::npos) << text;
    // With every scene made nothing is to come, and the line is left out.
    if (report.toCome.empty()) {
        EXPECT_EQ(text.find("to come"), std::string::npos) << text;
    } else {
        // The line starts after a newline and carries the count in parentheses, for example "to
        // come (3): " for three assets.
        EXPECT_NE(text.find("\nto come (" + std::to_string(report.toCome.size()) + "): "),
                  std::string::npos)
            << text;
    }
}

TEST(Manifest, NamesFitTheArchiveAndNoAssetIsListedTwice) {
    std::set<std::string> seen;
    for (const ManifestEntry& e : manifest()) {
        // Col1.map and COL1.MAP would both become col1.map, so the second insert would fail and
        // the entry is reported.
        std::string lower = e.name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(lower).second) << e.name; // the show looks names up ignoring case
        // 1 to 13 characters is the name range that packing accepts for an archive entry.
        EXPECT_GE(std::strlen(e.name), 1u);
        EXPECT_LE(std::strlen(e.name), 13u) << e.name;
        if (e.kind == AssetKind::Picture || e.kind == AssetKind::Font) {
            EXPECT_GT(e.width, 0) << e.name;
            EXPECT_GT(e.height, 0) << e.name;
        }
    }
}

// The sizes the show and velmora-pack verify hold palettes and tables to are the manifest's.
TEST(Manifest, PalettesAndTablesHaveTheShowsFixedSizes) {
    for (const ManifestEntry& e : manifest()) {
        // Each palette must map to 768, each table to 65536 (256 rows of 256), and any other kind
        // to 0.
        const uint32_t size = e.kind == AssetKind::Palette ? 768u
                              : e.kind == AssetKind::Table ? 65536u
                                                           : 0u;
        EXPECT_EQ(fixedAssetSize(e.name), size) << e.name;
    }
}
