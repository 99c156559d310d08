// Recorded path files: 16-byte keys inside the archive, 14-byte keys as loose files, and counts
// that announce more keys than the file holds ending in error 17 instead of a read into the
// next asset.
#include "effects/common/path_file.h"

#include "assets/data_source.h"
#include "assets/fatal_line.h"
#include "forge/temp_dir.h"
#include "scene3d/track.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A path file of `keyBytes`-byte keys; `count` may differ from keys.size() to make it lie.
Bytes pathFile(const std::vector<RecordedKey>& keys, size_t keyBytes, int count) {
    Bytes out = {uint8_t(count), uint8_t(count >> 8)};
    for (const RecordedKey& k : keys) {
        const float v[3] = {k.x, k.y, k.z};
        const size_t at = out.size();
        out.resize(at + keyBytes, 0xEE); // the unused pair of an archive key is not read
        std::memcpy(&out[at], v, 12);
        out[at + 12] = uint8_t(k.frame);
        out[at + 13] = uint8_t(k.frame >> 8);
    }
    return out;
}

const std::vector<RecordedKey> kKeys = {
    {1.5f, -20.0f, 399.0f, 0}, {-250.25f, 60.0f, 0.0f, 700}, {3.0f, 4.0f, 5.0f, 65535}};

void expectKeys(const std::vector<RecordedKey>& got, const std::vector<RecordedKey>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].z, want[i].z) << i;
        EXPECT_EQ(got[i].frame, want[i].frame) << i;
    }
}

TEST(PathFile, ParsesBothKeyWidths) {
    for (size_t width : {kLoosePathKeyBytes, kArchivePathKeyBytes}) {
        const Bytes file = pathFile(kKeys, width, 3);
        std::vector<RecordedKey> keys;
        ASSERT_TRUE(parsePathKeys(file.data(), file.size(), width, keys)) << width;
        expectKeys(keys, kKeys);
    }
}

Bytes withoutLastByte(Bytes b) {
    b.pop_back();
    return b;
}

TEST(PathFile, RejectsCountsTheDataDoesNotHold) {
    const struct {
        const char* what;
        Bytes file;
        size_t width;
        bool ok;
        size_t keys;
    } cases[] = {
        {"no count", {7}, 14, false, 0},
        {"empty path", {0, 0}, 14, true, 0},
        {"one key short", pathFile(kKeys, 14, 4), 14, false, 0},
        {"last key cut", withoutLastByte(pathFile(kKeys, 14, 3)), 14, false, 0},
        {"loose keys read as archive keys", pathFile(kKeys, 14, 3), 16, false, 0},
        {"count 65535 over three keys", pathFile(kKeys, 16, 65535), 16, false, 0},
        {"fewer keys than the file holds", pathFile(kKeys, 16, 2), 16, true, 2},
    };
    for (const auto& c : cases) {
        std::vector<RecordedKey> keys = {{}};
        EXPECT_EQ(parsePathKeys(c.file.data(), c.file.size(), c.width, keys), c.ok) << c.what;
        EXPECT_EQ(keys.size(), c.keys) << c.what;
    }
}

// Assets, then the directory of 21-byte entries backwards, then the count.
std::string archiveBytes(const std::vector<std::pair<std::string, Bytes>>& assets) {
    std::string data, directory;
    for (const auto& [name, bytes] : assets) {
        std::string entry = name;
        entry.resize(13, '\0');
        const uint32_t size = uint32_t(bytes.size()), offset = uint32_t(data.size());
        for (int k = 0; k < 4; ++k)
            entry += char(size >> (8 * k));
        for (int k = 0; k < 4; ++k)
            entry += char(offset >> (8 * k));
        directory = entry + directory;
        data.append(bytes.begin(), bytes.end());
    }
    const size_t count = assets.size();
    return data + directory + char(count) + char(count >> 8);
}

struct PathFileSource : ::testing::Test {
    TempDir dir{"path-file"};
    void TearDown() override { dataSource.close(); }

    void openArchive(const std::vector<std::pair<std::string, Bytes>>& assets) {
        std::ofstream(dir / "test.dat", std::ios::binary) << archiveBytes(assets);
        dataSource.open((dir / "test.dat").c_str(), "", 1);
    }
    void openDirectory(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        dataSource.open("", (dir.str() + "/").c_str(), 0);
    }
};

TEST_F(PathFileSource, ReadsArchiveAndLooseFiles) {
    openArchive({{"first.a", pathFile({kKeys[1]}, 16, 1)}, {"camera_p.a", pathFile(kKeys, 16, 3)}});
    expectKeys(readPathKeys("CAMERA_P.A"), kKeys);
    expectKeys(readPathKeys("first.a"), {kKeys[1]});
    openDirectory("light_p.a", pathFile(kKeys, 14, 3));
    expectKeys(readPathKeys("light_p.a"), kKeys);
}

// In the archive a count one too large would read the next asset's first bytes as a key.
TEST_F(PathFileSource, ArchiveCountBeyondTheEntryIsError17) {
    openArchive({{"Csg1.a", pathFile(kKeys, 16, 4)}, {"next.a", pathFile(kKeys, 16, 3)}});
    EXPECT_FATAL_OUTPUT(
        readPathKeys("Csg1.a"),
        errorLine(" 17: Couldn't read file.", "Path Csg1.a: 50 bytes hold no 4 keys of 16 bytes."));
}

TEST_F(PathFileSource, LooseFileShorterThanItsCountIsError17) {
    openDirectory("Cyl1.a", pathFile(kKeys, 14, 9));
    EXPECT_FATAL_OUTPUT(
        readPathKeys("Cyl1.a"),
        errorLine(" 17: Couldn't read file.", "Path Cyl1.a: 44 bytes hold no 9 keys of 14 bytes."));
}

// A NaN or an infinity in a key would make every value of the path's spline NaN.
TEST_F(PathFileSource, KeyThatIsNotAFinitePointIsError17) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        RecordedKey bad;
        const char* detail;
    } cases[] = {
        {{nan, 0, 0, 5}, "Path Ebcsg.a: key 1 is not a finite point."},
        {{0, -inf, 0, 5}, "Path Ebcsg.a: key 1 is not a finite point."},
        {{0, 0, inf, 5}, "Path Ebcsg.a: key 1 is not a finite point."},
    };
    for (const auto& c : cases) {
        openArchive({{"Ebcsg.a", pathFile({kKeys[0], c.bad, kKeys[2]}, 16, 3)}});
        EXPECT_FATAL_OUTPUT(readPathKeys("Ebcsg.a"),
                            errorLine(" 17: Couldn't read file.", c.detail));
    }
}

// Keys become position keys of the track with their values as they stand (no y/z exchange);
// an empty path reaches the spline set-up, which refuses it.
TEST_F(PathFileSource, FillsTracksAndRefusesAnEmptyPath) {
    openArchive({{"brefl.a", pathFile(kKeys, 16, 3)}, {"empty.a", {0, 0}}});
    Track track;
    readPath("brefl.a", track);
    ASSERT_EQ(track.keyCount(), 3);
    EXPECT_EQ(track.keys[1].value.y, 60.0f);
    EXPECT_EQ(track.keys[1].value.z, 0.0f);
    EXPECT_EQ(track.keys[2].frame, 65535);
    Track empty;
    readPath("empty.a", empty);
    EXPECT_EQ(empty.keyCount(), 0);
    EXPECT_FATAL_OUTPUT(setUpVectorSpline(empty),
                        errorLine(" 34: 3DS Error.", "Can not initialize an empty spline."));
}

} // namespace
