/*
 * Routes each sync event of the music to the running scene, chosen by sceneIndex, by storing a
 * flag or value into that scene's atomic fields, and records the event number for lastSyncEvent.
 * Every store is relaxed and writes one field on its own, with no ordering promised between two
 * fields. missingEndEvents works apart from the dispatch: it checks a module's sync numbers
 * against the scene table.
 */
#include "show/sync.h"

#include "core/scene.h"
#include "show/cast.h"

#include <algorithm>
#include <atomic>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
// Starts at -1 so lastSyncEvent can tell "no event yet" from event 0.
std::atomic<int> lastEvent{-1};
} // namespace

int lastSyncEvent() {
    return lastEvent.load(relaxed);
}

void onSync(uint32_t event) {
    // Stored before the switch, so an event that no scene takes is still reported by
    // lastSyncEvent.
    lastEvent.store(int(event), relaxed);
    switch (sceneIndex) {
    case 0:
        if (event == 153) grupName.finished.store(1, relaxed);
        break;
    case 1:
        catedral.syncEvent.store(int32_t(event), relaxed);
        break;
    case 2:
        if (event == 1) sala.syncFlag.store(1, relaxed);
        break;
    case 3:
        // Events 1 to 4 reach trigger shifted down by one, so event 1 becomes 0 and event 4
        // becomes 3.
        if (event <= 4)
            spiral.trigger(int32_t(event) - 1);
        else if (event == 5)
            spiral.syncFlag.store(1, relaxed);
        else if (event == 153)
            spiral.finished.store(1, relaxed);
        break;
    case 4:
        if (event == 153) foc.finished.store(1, relaxed);
        break;
    case 6:
        if (event == 1)
            anim1.syncMode.store(1, relaxed);
        else if (event == 144)
            anim1.syncMode.store(66, relaxed);
        else if (event == 152)
            anim1.finished.store(1, relaxed);
        break;
    case 7:
        if (event == 1)
            group.syncMode.store(1, relaxed);
        else if (event == 2)
            group.syncMode.store(2, relaxed);
        else if (event == 3)
            group.syncMode.store(4, relaxed);
        else if (event == 153)
            group.finished.store(1, relaxed);
        break;
    case 8:
        if (event == 152) tunnel3D.finished.store(1, relaxed);
        break;
    case 9:
        if (event == 153) esfera.finished.store(1, relaxed);
        break;
    case 10:
        // One event sets both flags.
        if (event == 1) {
            lletres.syncFlagA.store(1, relaxed);
            lletres.syncFlagB.store(1, relaxed);
        } else if (event == 153) {
            lletres.finished.store(1, relaxed);
        }
        break;
    case 11:
        if (event == 153) anim2.finished.store(1, relaxed);
        break;
    default: // 5 TunnelMo ends by itself; 12 and 13 take no events
        break;
    }
}

std::string missingEndEvents(const std::vector<uint8_t>& heard) {
    std::string missing;
    // Each event number from 0 to 255 is tried in turn. It is reported only when some music-ended
    // scene ends on it and `heard` lacks it, with all such scenes joined by commas. For example,
    // `heard` {1, 153} and one scene ending on 152 gives "152 (name)".
    for (int event = 0; event < 256; ++event) {
        std::string scenes;
        for (const SceneInfo& scene : SceneTable)
            if (scene.end == SceneEnd::Music && scene.endEvent == event)
                scenes += (scenes.empty() ? "" : ", ") + std::string(scene.name);
        if (scenes.empty() || std::find(heard.begin(), heard.end(), event) != heard.end()) continue;
        missing += (missing.empty() ? "" : ", ") + std::to_string(event) + " (" + scenes + ")";
    }
    return missing;
}
