// The module renderer: sync cells silent for the library, events at the frames of their rows,
// the same bytes and events however the rendering is split.
#include "platform/module_renderer.h"
#include "sync_module.h"

#include <gtest/gtest.h>

namespace {

struct Heard {
    uint64_t frame;
    uint32_t number;
    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{" << h.frame << ", " << h.number << "}";
}

struct Rendering {
    std::vector<int16_t> pcm;
    std::vector<uint32_t> events;
};

// Renders `total` frames in requests of the given sizes (repeated), taking each event as soon
// as its frame has been rendered.
Rendering render(const std::vector<uint8_t>& file, size_t total, std::vector<size_t> steps) {
    ModuleRenderer renderer;
    std::string error;
    EXPECT_TRUE(renderer.load(file, error)) << error;
    Rendering out;
    out.pcm.resize(2 * total);
    size_t done = 0;
    for (size_t k = 0; done < total; ++k) {
        size_t n = std::min(steps[k % steps.size()], total - done);
        renderer.render(out.pcm.data() + 2 * done, n);
        done += n;
        QueuedSync event{};
        while (renderer.takeSync(renderer.position(), event))
            out.events.push_back(event.number);
    }
    return out;
}

// The events of `total` frames rendered (and discarded) in requests of `step` frames.
std::vector<Heard> eventFrames(const std::vector<uint8_t>& file, size_t total, size_t step) {
    ModuleRenderer renderer;
    std::string error;
    EXPECT_TRUE(renderer.load(file, error)) << error;
    std::vector<Heard> heard;
    for (size_t done = 0; done < total; done += step) {
        renderer.render(nullptr, step);
        QueuedSync event{};
        while (renderer.takeSync(renderer.position(), event))
            heard.push_back({event.frame, event.number});
    }
    return heard;
}

const std::vector<PlacedSync> kMarks = {
    {0, 0, 3, 153}, {0, 0, 1, 1}, {0, 8, 0, 0x0F}, {1, 4, 5, 0xF0}, {1, 40, 2, 0x90}};

TEST(ModuleRenderer, SyncCommandsLeaveTheSoundAsWithout) {
    // As a global volume slide, W0F or WF0 would change every following sample.
    const size_t total = 10 * kMusicRate;
    Rendering with = render(syncTestFile(kMarks, true), total, {4096});
    Rendering without = render(syncTestFile(kMarks, false), total, {4096});
    EXPECT_TRUE(with.pcm == without.pcm);
    EXPECT_FALSE(without.events.size());
    bool sound = false;
    for (int16_t v : with.pcm)
        sound |= v != 0;
    EXPECT_TRUE(sound);
}

// A row is 5292 frames; an event is placed at the start of the 32-frame slice in which its row
// began: row 8 at 42336 = 1323 x 32, row 64 + 4 at 359856, in the slice from 359840; row
// 64 + 40 at 550368 = 17199 x 32. After the
// jump on row 127 the module starts over at frame 128 x 5292 = 677376.
TEST(ModuleRenderer, EventsAtTheFramesOfTheirRows) {
    std::vector<Heard> heard = eventFrames(syncTestFile(kMarks), 800000, 1000);
    std::vector<Heard> want = {{0, 1},         {0, 153},    {42336, 15},   {359840, 0xF0},
                               {550368, 0x90}, {677376, 1}, {677376, 153}, {719712, 15}};
    EXPECT_EQ(heard, want);
}

TEST(ModuleRenderer, SameBytesAndEventsHoweverSplit) {
    const std::vector<uint8_t> file = syncTestFile(kMarks);
    const size_t total = 13 * kMusicRate; // past the fifth event, at 550368
    std::vector<Heard> whole = eventFrames(file, total, 7);
    EXPECT_EQ(eventFrames(file, total, 735), whole); // 60 frames per second of virtual time
    EXPECT_EQ(eventFrames(file, total, 4096), whole);
    Rendering a = render(file, total, {total});
    Rendering b = render(file, total, {735, 736, 1, 31, 4096});
    EXPECT_TRUE(a.pcm == b.pcm);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.events.size(), 5u);
}

// Mixed without interpolation (for a rendering no one hears), the sound changes and every
// event comes at the same frame.
TEST(ModuleRenderer, MixingWithoutInterpolationKeepsTheEventsFrames) {
    const std::vector<uint8_t> file = syncTestFile(kMarks);
    const size_t total = 13 * kMusicRate;
    const auto rendering = [&](bool rough) {
        ModuleRenderer renderer;
        std::string error;
        EXPECT_TRUE(renderer.load(file, error)) << error;
        if (rough) renderer.mixWithoutInterpolation();
        std::pair<std::vector<int16_t>, std::vector<Heard>> out;
        out.first.resize(2 * total);
        for (size_t done = 0; done < total; done += 735) {
            const size_t n = std::min<size_t>(735, total - done);
            renderer.render(out.first.data() + 2 * done, n);
            QueuedSync event{};
            while (renderer.takeSync(renderer.position(), event))
                out.second.push_back({event.frame, event.number});
        }
        return out;
    };
    const auto fine = rendering(false), rough = rendering(true);
    EXPECT_FALSE(rough.first == fine.first) << "the setting changed nothing";
    EXPECT_EQ(rough.second, fine.second);
    EXPECT_EQ(fine.second.size(), 5u);
}

TEST(ModuleRenderer, RefusesWhatIsNoModule) {
    ModuleRenderer renderer;
    std::string error;
    EXPECT_FALSE(renderer.load(std::vector<uint8_t>(300, 0x41), error));
    EXPECT_FALSE(renderer.loaded());
    std::vector<int16_t> pcm(64, 7);
    renderer.render(pcm.data(), 32); // silence, no crash
    renderer.render(nullptr, 100);
    EXPECT_EQ(pcm, std::vector<int16_t>(64, 0));
    EXPECT_EQ(renderer.position(), 132u);
}

} // namespace
