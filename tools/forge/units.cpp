/*
 * Runs the forge's units, each a function that writes files into one directory and reports an
 * error string, on a small pool of threads. forgeUnits holds the fixed list. runUnits creates both
 * directories first. Then each thread claims the next unclaimed unit from a shared atomic counter
 * until the list runs out. Each unit's error goes into a slot of its own, so the report keeps list
 * order.
 */
#include "forge/units.h"

#include "forge/fonts/forge_fonts.h"
#include "forge/music/music.h"
#include "forge/scenes/anim.h"
#include "forge/scenes/catedral.h"
#include "forge/scenes/endpart.h"
#include "forge/scenes/esfera.h"
#include "forge/scenes/foc.h"
#include "forge/scenes/group.h"
#include "forge/scenes/grupname.h"
#include "forge/scenes/lletres.h"
#include "forge/scenes/sala.h"
#include "forge/scenes/spiral.h"
#include "forge/scenes/tunnel3d.h"
#include "forge/scenes/tunnelmo.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace forge {

const std::vector<ForgeUnit>& forgeUnits() {
    // Built once on first call, and a function-local static's initialisation is thread-safe. The
    // list's order is the order in which units are claimed and errors reported.
    static const std::vector<ForgeUnit> units = {
        // First: it is the longest, and the other thread takes the rest meanwhile.
        {"music", forgeMusic, true},
        {"fonts", forgeFonts, false},
        {"grupname", forgeGrupName, false},
        {"foc", forgeFoc, false},
        {"group", forgeGroup, false},
        {"endpart", forgeEndPart, false},
        {"catedral", forge::forgeCatedral, false},
        {"tunnelmo", forge::forgeTunnel, false},
        {"sala", forge::forgeSala, false},
        {"spiral", forge::forgeSpiral, false},
        {"tunnel3d", forge::forgeTunnel3D, false},
        {"esfera", forge::forgeEsfera, false},
        {"anim1", forgeAnim1, false},
        {"anim2", forgeAnim2, false},
        {"lletres", forgeLletres, false},
    };
    return units;
}

bool runUnits(const std::string& assetDir, const std::string& musicDir, int threads,
              std::vector<std::string>& errors) {
    errors.clear();
    // Both directories are tried before giving up, so one run can report two creation failures. No
    // unit runs if either fails.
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
        // fetch_add hands each index to exactly one thread. A thread stops at its first index past
        // the end, and the counter growing past the size is harmless.
        for (size_t i; (i = next.fetch_add(1)) < units.size();) {
            const ForgeUnit& u = units[i];
            std::string error;
            // A unit's music flag picks its directory. A unit that fails with an empty error
            // string is reported as "failed".
            if (!u.run(u.music ? musicDir : assetDir, error))
                unitErrors[i] = std::string(u.name) + ": " + (error.empty() ? "failed" : error);
        }
    };
    std::vector<std::thread> pool;
    // The calling thread works too, so threads = 2 starts one extra thread. A count of 1, 0 or
    // less runs every unit on the caller alone.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
    errors.clear();
    // Each slot is written by one thread only and read after every join, so no lock is needed.
    // Empty slots belong to units that succeeded and are dropped.
    for (std::string& e : unitErrors)
        if (!e.empty()) errors.push_back(std::move(e));
    return errors.empty();
}

} // namespace forge
