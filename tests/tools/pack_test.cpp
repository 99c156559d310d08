// velmora-pack: packing is deterministic, lists and extracts back byte for byte (path files
// narrowed again), refuses names the show could not look up, and never leaves a half archive.
#include "assets/data_source.h"
#include "assets/files.h"
#include "forge/models/animation.h"
#include "forge/models/geometry.h"
#include "forge/models/writer3ds.h"
#include "pack/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using namespace packtool;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Outcome of one tool run: the exit status (-1 when the process did not exit normally), the
// captured standard output and the standard error text read back from a file.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string,
// because the stream fails and the iterator range is empty.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes readBytes(const fs::path& p) {
    const std::string s = readText(p);
    return Bytes(s.begin(), s.end());
}

// Creates or truncates the file, so an empty vector leaves an empty file, as empty.pal needs.
void writeBytes(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Each test works in its own directory, named after the test under the gtest temporary directory
// and wiped before and after, so tests never see each other's files.
class PackTool : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) /
               ("pack_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "src");
    }
    void TearDown() override { fs::remove_all(root); }

    // popen captures only standard output, so the shell sends standard error to root/stderr.txt;
    // the arguments are pasted in unquoted, so a path with spaces would be split by the shell.
    ToolRun pack(const std::string& arguments) {
        const std::string errPath = (root / "stderr.txt").string();
        const std::string command =
            std::string(VELMORA_PACK_BIN) + " " + arguments + " 2>" + errPath;
        ToolRun r{};
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, got);
        // pclose returns a wait status; WEXITSTATUS means something only after a normal exit, so a
        // death by signal is reported as -1.
        const int status = pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read after pclose, when the child has finished writing its error output.
        r.err = readText(errPath);
        return r;
    }
    std::string at(const char* name) const { return (root / name).string(); }

    fs::path root;
};

// Two keys of a path file as a separate file: count, then x, y, z, frame in 14 bytes each.
const Bytes kLoosePath = {2, 0,                                                       //
                          0, 0, 0x80, 0x3f, 0, 0, 0,    0x40, 0, 0, 0x40, 0x40, 7, 0, //
                          0, 0, 0x80, 0x40, 0, 0, 0xa0, 0x40, 0, 0, 0xc0, 0x40, 9, 1};

TEST_F(PackTool, PackListExtractReproducesTheDirectory) {
    writeBytes(root / "src" / "Text.txt", {'h', 'e', 'l', 'l', 'o'});
    writeBytes(root / "src" / "abcdefghijklm", {1, 2, 3}); // 13 characters: no terminator
    writeBytes(root / "src" / "camera_p.a", kLoosePath);
    writeBytes(root / "src" / "empty.pal", {});
    fs::create_directories(root / "src" / "subdir"); // not a regular file: left out

    ToolRun r = pack("pack " + at("src") + " " + at("a.dat"));
    ASSERT_EQ(r.status, 0) << r.err;
    r = pack("pack " + at("src") + " " + at("b.dat"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Two runs over one unchanged directory must give identical bytes.
    EXPECT_EQ(readBytes(root / "a.dat"), readBytes(root / "b.dat"));

    // Byte order of names: upper case before lower case. The path file's keys are widened to
    // 16 bytes with two zero bytes after each frame.
    r = pack("list " + at("a.dat"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Columns are name, stored size and offset: 5 bytes at 0, 3 at 0 + 5 = 5, 34 at 5 + 3 = 8, and
    // the empty file at 8 + 34 = 42. The 34 is the 30 loose bytes plus 2 zero bytes for each of
    // the 2 keys.
    EXPECT_EQ(r.out, "Text.txt               5          0\n"
                     "abcdefghijklm          3          5\n"
                     "camera_p.a            34          8\n"
                     "empty.pal              0         42\n");
    const Bytes archive = readBytes(root / "a.dat");
    // 42 asset bytes, then four 21-byte entries, then the 2-byte count: 42 + 84 + 2 = 128.
    ASSERT_EQ(archive.size(), 42u + 4 * 21 + 2);
    // camera_p.a's stored bytes run from offset 8 to 42.
    const Bytes widened(archive.begin() + 8, archive.begin() + 42);
    Bytes expected = kLoosePath;
    // The first zero pair goes after the count and the first key (2 + 14 = 16), the second goes at
    // the end after the second key.
    expected.insert(expected.begin() + 16, {0, 0});
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(widened, expected);
    // Entry 0 lies directly before the count.
    EXPECT_EQ(std::string(archive.end() - 23, archive.end() - 15), "Text.txt");
    // Low byte of the little-endian count: 4 entries.
    EXPECT_EQ(archive[archive.size() - 2], 4);

    r = pack("extract " + at("a.dat") + " " + at("out"));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"Text.txt", "abcdefghijklm", "camera_p.a", "empty.pal"})
        EXPECT_EQ(readBytes(root / "out" / name), readBytes(root / "src" / name)) << name;
    EXPECT_FALSE(fs::exists(root / "out" / "subdir"));

    r = pack("verify " + at("a.dat"));
    EXPECT_EQ(r.status, 0) << r.err;
}

// Packs in process with packDirectory and reads the result through the show's DataSource, whose
// lookups here ignore the case of the name asked for.
TEST_F(PackTool, ShowReadsWhatPackWrites) {
    writeBytes(root / "src" / "Foc1.gif", {'G', 'I', 'F'});
    writeBytes(root / "src" / "brefl.a", kLoosePath);
    std::string error;
    ASSERT_TRUE(packDirectory(at("src"), at("a.dat"), error)) << error;

    DataSource source;
    source.open(at("a.dat").c_str(), "", 1);
    EXPECT_EQ(source.sizeOf("FOC1.GIF"), 3u);
    EXPECT_EQ(source.offsetOf("foc1.gif"), 0u); // 'F' sorts before 'b'
    EXPECT_EQ(source.offsetOf("brefl.a"), 3u);
    // The stored size is the widened one: a 2-byte count plus two 16-byte keys, 34 bytes.
    EXPECT_EQ(source.sizeOf("BREFL.A"), 2u + 2 * 16);
}

// Each refused directory must exit 1 with its own message, keep an existing archive's bytes as
// they were, and leave no second regular file in root.
TEST_F(PackTool, RefusedDirectoriesLeaveNoArchive) {
    struct Case {
        std::vector<const char*> names;
        const char* message;
    };
    const Case cases[] = {
        {{"fourteen_chars"}, "name longer than 13 characters: fourteen_chars"},
        {{"Foc1.gif", "FOC1.GIF"}, "two names equal ignoring case"},
        {{"bad.A"}, "does not hold"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root / "src");
        fs::create_directories(root / "src");
        for (const char* name : c.names)
            writeBytes(root / "src" / name, {1, 0, 2, 3});
        writeBytes(root / "a.dat", {'o', 'l', 'd'});
        const ToolRun r = pack("pack " + at("src") + " " + at("a.dat"));
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readText(root / "a.dat"), "old"); // untouched, and no temporary left
        // Counting the regular files in root catches a leftover temporary beside a.dat; stderr.txt
        // is the harness's own file.
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(root))
            files += entry.is_regular_file() && entry.path().filename() != "stderr.txt";
        EXPECT_EQ(files, 1u) << c.message;
    }
}

// Hand-made archives: assets, then entries stored backwards, then the count.
Bytes archiveOf(const Bytes& assets, const std::vector<ArchiveEntry>& entries) {
    Bytes out = assets;
    // Entries are written last to first, so entries[0] ends up directly before the count, as the
    // listing test found in packed archives.
    for (size_t i = entries.size(); i-- > 0;) {
        // A 21-byte entry: a 13-byte zero-padded name, then a 4-byte size at byte 13 and a 4-byte
        // offset at byte 17, both lowest byte first.
        uint8_t e[21] = {};
        std::copy(entries[i].name.begin(), entries[i].name.end(), e);
        for (int k = 0; k < 4; ++k) {
            e[13 + k] = uint8_t(entries[i].size >> (8 * k));
            e[17 + k] = uint8_t(entries[i].offset >> (8 * k));
        }
        out.insert(out.end(), e, e + 21);
    }
    // The count is written low byte first, then high byte.
    out.push_back(uint8_t(entries.size()));
    out.push_back(uint8_t(entries.size() >> 8));
    return out;
}

// Every damaged archive must make both verify and extract exit 1, and extract must create neither
// the output directory nor anything outside it.
TEST_F(PackTool, VerifyAndExtractRefuseDamagedArchives) {
    struct Case {
        const char* what;
        Bytes archive;
        const char* message;
    };
    const Bytes assets = {1, 2, 3, 4};
    // Worked cases: b.gif at offset 2 with size 4 ends at 6, past the 4 asset bytes; {9, 0} claims
    // 9 entries, which would need 9 × 21 = 189 bytes before the count; a single byte cannot hold
    // even the 2-byte count.
    const Case cases[] = {
        {"beyond the end", archiveOf(assets, {{"a.gif", 4, 0}, {"b.gif", 4, 2}}), "reaches beyond"},
        {"duplicate", archiveOf(assets, {{"a.gif", 2, 0}, {"A.GIF", 2, 2}}), "repeats"},
        {"path name", archiveOf(assets, {{"../x", 4, 0}}), "not a usable file name"},
        {"path file", archiveOf(assets, {{"p.a", 4, 0}}), "16-byte keys"},
        {"empty path file", archiveOf(assets, {{"q.gif", 4, 0}, {"p.a", 0, 4}}), "16-byte keys"},
        // Palettes and tables have one size: another would give the show the wrong bytes.
        {"short palette", archiveOf(assets, {{"pal01.cat", 4, 0}}), "reads it as 768 bytes"},
        {"long palette", archiveOf(Bytes(800, 1), {{"COL1.MAP", 800, 0}}), "reads it as 768 bytes"},
        {"short table", archiveOf(assets, {{"taula01.sal", 4, 0}}), "reads it as 65536 bytes"},
        {"count", Bytes{9, 0}, "claims 9 entries"},
        {"one byte", Bytes{0}, "too short"},
    };
    for (const Case& c : cases) {
        writeBytes(root / "bad.dat", c.archive);
        ToolRun r = pack("verify " + at("bad.dat"));
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // Refused before anything is written: verify refuses what extract would.
        r = pack("extract " + at("bad.dat") + " " + at("out"));
        EXPECT_EQ(r.status, 1) << c.what;
        // out/../x is root/x, where the ../x entry would land if it were extracted.
        EXPECT_FALSE(fs::exists(root / "x"));
        EXPECT_FALSE(fs::exists(root / "out")) << c.what;
    }
}

// Renaming the finished archive into place would replace a device or a pipe node itself.
TEST_F(PackTool, PacksOnlyOverARegularFile) {
    // 768 bytes is the size a palette is read at, so the only thing left to refuse is the target.
    writeBytes(root / "src" / "Col1.map", Bytes(768, 9));
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    ToolRun r = pack("pack " + at("src") + " " + at("pipe"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    // The pipe node must still be a pipe afterwards, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(root / "pipe"));
}

// --help prints the usage on standard output with status 0; no command, an unknown command or too
// few arguments give status 2, nothing on standard output and the usage on standard error.
TEST_F(PackTool, UsageAndExitStatus) {
    ToolRun r = pack("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("pack DIR ARCHIVE"), std::string::npos);
    for (const char* bad : {"", "frobnicate", "list", "pack onlyone"}) {
        r = pack(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.out.empty()) << bad;
        EXPECT_NE(r.err.find("usage: velmora-pack"), std::string::npos) << bad;
    }
}

// describe tells what the show reads, the same for a loose file and an archive entry; what is
// not a model or a path file ends with a reason and status 1.
TEST_F(PackTool, DescribesModelsAndPathFilesLooseAndPacked) {
    // Builds a small model in memory, saves it as box.3ds beside the loose path file, then
    // describes both loose and packed, and checks that damaged inputs are refused.
    forge::Model model;
    model.endFrame = 90;
    forge::addMaterial(model, "Stone", "stone.gif");
    forge::addMaterial(model, "Glass", "glass.gif", true, true);
    forge::ModelMesh box;
    box.name = "Box";
    forge::addBox(box, {0, 0, 0}, {1, 1, 1}, 1, 1);
    // Position keys at frames 0 and 90, which the expected text shows as "2 keys (0..90)".
    box.position = {{0, {0, 0, 0}, {}}, {90, {0, 5, 0}, {}}};
    model.meshes.push_back(box);
    forge::ModelCamera cam;
    cam.name = "Camera01";
    cam.positionKeys = {{10, {0, 0, -9}, {}}, {40, {0, 1, -9}, {}}, {90, {0, 2, -9}, {}}};
    model.cameras.push_back(cam);
    std::string error;
    ASSERT_TRUE(forge::saveModel3ds(at("src"), "box.3ds", model, error)) << error;
    writeBytes(root / "src" / "camera_p.a", kLoosePath);

    const std::string modelText =
        "objects:\n"
        "  mesh   Box                         24 vertices    12 faces  mapped\n"
        "         position 2 keys (0..90), rotation 1 key (0), scale 1 key (0)\n"
        "  camera Camera01\n"
        "         position 3 keys (10..90), target 1 key (0), roll 1 key (0)\n"
        "materials:\n"
        "    0 Stone                    stone.gif\n"
        "    1 Glass                    glass.gif     transparent  two-sided\n"
        "texture groups:\n"
        "    0 stone.gif    materials 0\n"
        "    1 glass.gif    materials 1\n";
    const std::string pathText =
        "camera_p.a: path: 2 keys, frames 7..265, box (1, 2, 3) .. (4, 5, 6)\n";
    ToolRun r = pack("describe " + at("src/box.3ds"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("end frame 90, 2 objects, 2 materials, 2 texture groups\n" + modelText),
              std::string::npos)
        << r.out;
    r = pack("describe " + at("src/camera_p.a"));
    // A loose file's description starts with its path as given on the command line.
    EXPECT_EQ(r.out, at("src/") + pathText);

    ASSERT_EQ(pack("pack " + at("src") + " " + at("a.dat")).status, 0);
    r = pack("describe " + at("a.dat") + " BOX.3DS");
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind at position 0 checks a prefix: the entry is described under its stored name, box.3ds,
    // although it was asked for as BOX.3DS.
    EXPECT_EQ(r.out.rfind("box.3ds: 3DS model:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(modelText), std::string::npos) << r.out;
    r = pack("describe " + at("a.dat") + " camera_p.a"); // 16-byte keys inside the archive
    EXPECT_EQ(r.out, pathText);

    Bytes cut = readBytes(root / "src" / "box.3ds");
    // Half the file, so the data ends before the file's chunks are complete.
    cut.resize(cut.size() / 2);
    writeBytes(root / "cut.3ds", cut);
    // One byte short of the 30 bytes a two-key loose path file takes.
    writeBytes(root / "short.a", Bytes(kLoosePath.begin(), kLoosePath.end() - 1));
    writeBytes(root / "hello.3ds", {'h', 'e', 'l', 'l', 'o', '!', '!'});
    Bytes counted = readBytes(root / "src" / "box.3ds"); // a vertex count beyond its chunk
    const Bytes vertexList = {0x10, 0x41};
    const auto list =
        std::search(counted.begin(), counted.end(), vertexList.begin(), vertexList.end());
    ASSERT_NE(list, counted.end());
    // After the 2-byte chunk id and the 4-byte chunk length, bytes 6 and 7 hold the count; 0xFF,
    // 0xFF sets it to 65535, far more vertices than the chunk holds.
    list[6] = list[7] = 0xFF;
    writeBytes(root / "count.3ds", counted);
    const struct {
        std::string arguments, reason;
    } bad[] = {
        {"describe " + at("cut.3ds"), "cut short"},
        {"describe " + at("hello.3ds"), "not a 3DS model"},
        {"describe " + at("count.3ds"), "the show's reader refuses it"},
        {"describe " + at("short.a"), "not a path file"},
        {"describe " + at("missing.3ds"), "cannot read"},
        {"describe " + at("a.dat") + " nothing.3ds", "has no entry nothing.3ds"},
        {"describe " + at("src/camera_p.a") + "x", "cannot read"},
    };
    // Every bad input must exit with status 1 and name its reason on standard error.
    for (const auto& b : bad) {
        r = pack(b.arguments);
        EXPECT_EQ(r.status, 1) << b.arguments;
        EXPECT_NE(r.err.find(b.reason), std::string::npos) << b.arguments << ": " << r.err;
    }
}

} // namespace
