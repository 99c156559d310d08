// The forged soundtrack as the headless show plays it: its events fire when its timeline says.
#include "forge/music/music.h"
#include "platform/music.h"
#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace forge;

namespace {

struct Fired {
    uint32_t time;
    uint32_t number;
};
std::vector<Fired> fired;
uint32_t playStart = 0;

void record(uint32_t number) {
    fired.push_back({tickCount() - playStart, number});
}

// Every event of the show, up to the closing part, at the first presentation at or after its
// planned time, presented as a 60 Hz show presents (16 or 17 ms apart): the timeline times rows
// as the player renders them, so nothing drifts over the six minutes.
TEST(Soundtrack, HeadlessEventsFireOnTheTimeline) {
    Soundtrack soundtrack;
    std::string error;
    ASSERT_TRUE(buildSoundtrack(soundtrack, error)) << error;
    auto dir = std::filesystem::temp_directory_path() /
               ("velmora_soundtrack_sync_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(forgeMusic(dir.string(), error)) << error;

    useVirtualTime(true);
    configureMusic(MusicConfig{});
    fired.clear();
    musicStartup();
    std::string failure;
    EXPECT_TRUE(musicLoad(dir.string(), "velmora.s3m", failure)) << failure;
    playStart = tickCount();
    musicPlay(record);
    const double end = soundtrack.timeline.scenes.back().end;
    for (uint32_t k = 1; tickCount() - playStart < uint32_t(end * 1000) + 1000; ++k)
        advanceVirtualTime(k % 3 == 0 ? 16 : 17);
    musicStop();
    useVirtualTime(false);

    std::vector<TimelineEvent> planned;
    for (const TimelineEvent& e : soundtrack.timeline.events)
        if (e.time <= end) planned.push_back(e);
    ASSERT_GT(planned.size(), 60u);
    ASSERT_EQ(fired.size(), planned.size());
    for (size_t i = 0; i < planned.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fired[i].number, planned[i].value);
        // 1 ms: the 32-frame slice in which the row begins.
        EXPECT_GE(double(fired[i].time) + 1.0, planned[i].time * 1000.0);
        EXPECT_LT(double(fired[i].time), planned[i].time * 1000.0 + 17.0);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
