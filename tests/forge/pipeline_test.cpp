// The whole data pipeline as the build runs it: forge, precalc, pack, check. Two runs in fresh
// directories must give the same bytes.
#include "forge/units.h"
#include "temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

using namespace forge;

namespace {

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell command in `dir`; its output goes to dir/log.txt. Returns the exit status.
int runIn(const TempDir& dir, const std::string& command) {
    const std::string line =
        "cd '" + dir.str() + "' && " + command + " >> '" + dir / "log.txt" + "' 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One data build into dir/data, as cmake/data.cmake runs it.
void buildData(const TempDir& dir) {
    const std::string forge = VELMORA_FORGE_BIN;
    ASSERT_EQ(runIn(dir, forge + " --music-dir data data/assets"), 0);
    ASSERT_EQ(runIn(dir, "cd data && " + std::string(VELMORA_BIN) + " --precalc assets"), 0);
    ASSERT_EQ(runIn(dir, std::string(VELMORA_PACK_BIN) + " pack data/assets data/velmora.dat"), 0);
    ASSERT_EQ(runIn(dir, forge + " --check data/velmora.dat"), 0)
        << std::string(readAll(dir / "log.txt").data(), readAll(dir / "log.txt").size());
}

} // namespace

TEST(DataPipeline, TwoBuildsInFreshDirectoriesGiveTheSameBytes) {
    TempDir first("data-a"), second("data-b");
    buildData(first);
    buildData(second);
    for (const char* name : {"data/velmora.dat", "data/velmora.s3m", "data/velmora-timeline.txt"}) {
        const std::vector<char> a = readAll(first / name), b = readAll(second / name);
        EXPECT_EQ(a, b) << name;
    }
    EXPECT_GT(readAll(first / "data/velmora.dat").size(), 2u);
    bool music = false;
    for (const ForgeUnit& u : forgeUnits())
        music = music || u.music;
    if (music) {
        EXPECT_FALSE(readAll(first / "data/velmora.s3m").empty());
    }
}

TEST(DataPipeline, PrecalcComputesTablesUnlessTheMarkerFileIsInTheWorkingDirectory) {
    TempDir dir("precalc");
    ASSERT_EQ(runIn(dir, std::string(VELMORA_FORGE_BIN) + " --music-dir music assets"), 0);
    // GrupName's mix table is computed at setup in development mode.
    ASSERT_EQ(runIn(dir, std::string(VELMORA_BIN) + " --precalc assets"), 0);
    EXPECT_EQ(readAll(dir / "assets/trans01.gn").size(), 65536u);

    std::filesystem::remove(dir / "assets/trans01.gn");
    std::ofstream(dir / "GrupName.dat") << "done\n";
    ASSERT_EQ(runIn(dir, std::string(VELMORA_BIN) + " --precalc assets"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "assets/trans01.gn"));

    // Missing source assets are the show's usual fatal error, and the build stops.
    std::filesystem::remove(dir / "GrupName.dat");
    std::filesystem::remove(dir / "assets/gn01.gif");
    EXPECT_EQ(runIn(dir, std::string(VELMORA_BIN) + " --precalc assets"), 1);
}
