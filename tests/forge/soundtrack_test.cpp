// The forged soundtrack: its timeline against the scenes' clocks, the module's sync channel
// against the timeline, clean samples, and byte-identical output.
#include "forge/music/arrange.h"
#include "forge/music/instruments.h"
#include "forge/music/music.h"
#include "forge/s3m_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace forge;

namespace {

const Soundtrack& soundtrack() {
    static Soundtrack s = [] {
        Soundtrack out;
        std::string error;
        EXPECT_TRUE(buildSoundtrack(out, error)) << error;
        return out;
    }();
    return s;
}

std::vector<TimelineEvent> eventsOf(int scene) {
    std::vector<TimelineEvent> out;
    for (const TimelineEvent& e : soundtrack().timeline.events)
        if (e.scene == scene) out.push_back(e);
    return out;
}

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Soundtrack, SceneLengthsFollowTheClock) {
    // C / (0.06968641 x S) ms, the constant and the speed in single precision.
    EXPECT_NEAR(sceneSeconds(1527, 1.38f), 15.8786, 0.0005);
    EXPECT_NEAR(sceneSeconds(1650, 0.385f), 61.5000, 0.0005);
    EXPECT_NEAR(sceneSeconds(900, 0.25f), 51.6600, 0.0005);
}

TEST(Soundtrack, RowsLastWholeFramesPerTickAsThePlayerRendersThem) {
    EXPECT_DOUBLE_EQ(rowSeconds(125), 0.12);              // 882 frames a tick, exactly
    EXPECT_DOUBLE_EQ(rowSeconds(115), 6 * 958 / 44100.0); // not 958.7
    EXPECT_DOUBLE_EQ(rowSeconds(86), 6 * 1281 / 44100.0); // not 1282.0
}

TEST(Soundtrack, EventsLieInsideTheirScenesInOrder) {
    const Timeline& tl = soundtrack().timeline;
    EXPECT_EQ(checkTimeline(tl), "");
    for (size_t i = 1; i < tl.events.size(); i++)
        EXPECT_LT(tl.events[i - 1].time, tl.events[i].time);
    for (const TimelineEvent& e : tl.events) {
        const TimelineScene& s = tl.scenes[size_t(e.scene)];
        EXPECT_GE(e.time, s.start) << "event " << int(e.value) << " of scene " << e.scene;
        EXPECT_LE(e.time, s.end) << "event " << int(e.value) << " of scene " << e.scene;
    }
    for (int i = 1; i < kSceneCount; i++)
        EXPECT_GE(tl.scenes[size_t(i)].start, tl.scenes[size_t(i - 1)].end) << i;
}

TEST(Soundtrack, EndEventsMeetTheScenesOwnEnds) {
    const Timeline& tl = soundtrack().timeline;
    for (int i = 0; i < kSceneCount; i++) {
        const SceneInfo& planned = SceneTable[i];
        std::vector<TimelineEvent> ev = eventsOf(i);
        double start = tl.scenes[size_t(i)].start;
        if (planned.end == SceneEnd::Itself) {
            EXPECT_TRUE(ev.empty() || ev.back().value < 152) << planned.name;
            continue;
        }
        ASSERT_FALSE(ev.empty()) << planned.name;
        EXPECT_EQ(ev.back().value, planned.endEvent) << planned.name;
        if (planned.end == SceneEnd::ItselfAndEvent) {
            // Before the scene's own end with room to spare (after it, the event would reach
            // the next scene), yet close to it.
            double own = start + sceneSeconds(planned.endClock, planned.speed);
            EXPECT_LE(ev.back().time, own - 0.2) << planned.name;
            EXPECT_GT(ev.back().time, own - 0.35) << planned.name;
        }
    }
    // The mosaic comes after clock 5700 of Anim1, the end four seconds later.
    std::vector<TimelineEvent> anim1 = eventsOf(6);
    ASSERT_GE(anim1.size(), 2u);
    const TimelineEvent& mosaic = anim1[anim1.size() - 2];
    EXPECT_EQ(mosaic.value, 144);
    EXPECT_GT(mosaic.time - tl.scenes[6].start, sceneSeconds(5700, 1.9f) + 0.1);
    EXPECT_NEAR(anim1.back().time - mosaic.time, 4.0, 0.5);
    // Lletres: five words, all once its letters' phase (clock 256) has begun.
    std::vector<TimelineEvent> words = eventsOf(10);
    ASSERT_EQ(words.size(), 6u);
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(words[i].value, 1);
        EXPECT_GT(words[i].time - tl.scenes[10].start, sceneSeconds(256, 1.0f));
    }
    // Anim2 ends after its two shots of 600 clock units.
    EXPECT_GT(eventsOf(11).back().time - tl.scenes[11].start, 2 * sceneSeconds(600, 1.0f) + 0.2);
}

TEST(Soundtrack, ModuleCarriesTheTimelinesEvents) {
    std::vector<uint8_t> bytes = writeS3m(soundtrack().module);
    EXPECT_LT(bytes.size(), 600000u);
    ReadS3m m = readS3m(bytes);
    ASSERT_TRUE(m.wellFormed);
    // Play the order list once, row by row, timing rows by the tempo commands.
    struct Heard {
        uint8_t value;
        double time;
    };
    std::vector<Heard> heard;
    double time = 0;
    int tempo = bytes[0x32];
    int jumpTo = -1;
    for (size_t o = 0; o < m.orders.size() && m.orders[o] != kS3mOrderEnd; o++) {
        const S3mPattern& p = m.patterns.at(m.orders[o]);
        for (int r = 0; r < kS3mRows; r++) {
            const S3mCell& control = p.cells[r][kChControl];
            if (control.command == s3mCommand('T')) tempo = control.info;
            const S3mCell& sync = p.cells[r][kChSync];
            if (sync.command == s3mCommand('W')) {
                heard.push_back({sync.info, time});
                // A sync number that a player may read as a volume slide down is undone.
                if (sync.info < 16) {
                    const S3mCell& next = r + 1 < kS3mRows
                                              ? p.cells[r + 1][kChRestore]
                                              : m.patterns.at(m.orders[o + 1]).cells[0][kChRestore];
                    EXPECT_EQ(next.command, s3mCommand('V'));
                    EXPECT_EQ(next.info, 64);
                }
            }
            time += rowSeconds(tempo);
            if (control.command == s3mCommand('C')) break;
            if (control.command == s3mCommand('B')) {
                jumpTo = control.info;
                break;
            }
        }
    }
    const Timeline& tl = soundtrack().timeline;
    ASSERT_EQ(heard.size(), tl.events.size());
    for (size_t i = 0; i < heard.size(); i++) {
        EXPECT_EQ(heard[i].value, tl.events[i].value) << i;
        EXPECT_NEAR(heard[i].time, tl.events[i].time, 1e-6) << i;
    }
    EXPECT_NEAR(time, tl.loopEnd, 1e-6);
    // The closing section loops for ever, from a pattern after the last event.
    ASSERT_GE(jumpTo, 0);
    ASSERT_LT(size_t(jumpTo), m.orders.size());
    EXPECT_GT(tl.loopStart, tl.events.back().time);
}

TEST(Soundtrack, SamplesAreCleanAndLoopWithoutAClick) {
    std::vector<S3mSample> samples = makeInstruments();
    ASSERT_EQ(samples.size(), size_t(kInstrumentCount));
    for (const S3mSample& s : samples) {
        ASSERT_FALSE(s.data.empty()) << s.name;
        double sum = 0;
        int steepest = 0;
        for (size_t i = 0; i < s.data.size(); i++) {
            sum += s.data[i];
            if (i > 0) steepest = std::max(steepest, std::abs(s.data[i] - s.data[i - 1]));
        }
        EXPECT_LT(std::fabs(sum / double(s.data.size())), 1.5) << s.name << ": DC";
        EXPECT_LE(std::abs(s.data.front()), 2) << s.name;
        if (!s.loop) {
            EXPECT_LE(std::abs(s.data.back()), 2) << s.name;
            continue;
        }
        // A loop holds whole periods of middle C (64 samples) and joins like any two neighbours.
        EXPECT_EQ((s.loopEnd - s.loopStart) % 64, 0u) << s.name;
        EXPECT_EQ(s.loopEnd, s.data.size()) << s.name;
        int seam = std::abs(s.data[s.loopStart] - s.data[s.loopEnd - 1]);
        EXPECT_LE(seam, steepest) << s.name;
    }
}

TEST(Soundtrack, ForgingTwiceGivesTheSameBytes) {
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path() / ("velmora-music-" + std::to_string(::getpid()));
    fs::create_directories(base / "a");
    fs::create_directories(base / "b");
    std::string error;
    ASSERT_TRUE(forgeMusic((base / "a").string(), error)) << error;
    ASSERT_TRUE(forgeMusic((base / "b").string(), error)) << error;
    for (const char* name : {"velmora.s3m", "velmora-timeline.txt"}) {
        std::vector<uint8_t> a = readFile(base / "a" / name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == readFile(base / "b" / name)) << name;
    }
    fs::remove_all(base);
}
