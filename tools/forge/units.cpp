#include "forge/units.h"

#include "forge/fonts/forge_fonts.h"
#include "forge/scenes/endpart.h"
#include "forge/scenes/foc.h"
#include "forge/scenes/grupname.h"

#include <atomic>
#include <filesystem>
#include <thread>

// The music unit arrives with its own module; until then the forge writes no module and the
// show plays in silence.
#if __has_include("forge/music/music.h")
#include "forge/music/music.h"
#define VELMORA_FORGE_HAS_MUSIC 1
#endif

const std::vector<ForgeUnit>& forgeUnits() {
    static const std::vector<ForgeUnit> units = {
#ifdef VELMORA_FORGE_HAS_MUSIC
        // First: it is likely the longest, and the other thread takes the rest meanwhile.
        {"music", forgeMusic, true},
#endif
        {"fonts", forgeFonts, false},
        {"grupname", forgeGrupName, false},
        {"foc", forgeFoc, false},
        {"endpart", forgeEndPart, false},
    };
    return units;
}

bool runUnits(const std::string& assetDir, const std::string& musicDir, int threads,
              std::vector<std::string>& errors) {
    errors.clear();
    for (const std::string& dir : {assetDir, musicDir}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) errors.push_back("cannot create " + dir + ": " + ec.message());
    }
    if (!errors.empty()) return false;
    const std::vector<ForgeUnit>& units = forgeUnits();
    std::vector<std::string> unitErrors(units.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < units.size();) {
            const ForgeUnit& u = units[i];
            std::string error;
            if (!u.run(u.music ? musicDir : assetDir, error))
                unitErrors[i] = std::string(u.name) + ": " + (error.empty() ? "failed" : error);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
    errors.clear();
    for (std::string& e : unitErrors)
        if (!e.empty()) errors.push_back(std::move(e));
    return errors.empty();
}
