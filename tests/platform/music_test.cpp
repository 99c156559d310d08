// The music player as the show drives it: the error for a missing module, events at the
// virtual times of their rows when headless, the captured sound, events at real time when
// muted, and no event after the stop.
#include "platform/music.h"
#include "platform/ticks.h"
#include "sync_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Heard {
    uint32_t time;
    uint32_t number;
    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{" << h.time << " ms, " << h.number << "}";
}

std::mutex heardLock;
std::vector<Heard> heard;
std::thread::id heardOn;
uint32_t timeBase = 0;

void recordSync(uint32_t number) {
    std::lock_guard<std::mutex> lock(heardLock);
    heard.push_back({tickCount() - timeBase, number});
    heardOn = std::this_thread::get_id();
}

std::vector<Heard> takeHeard() {
    std::lock_guard<std::mutex> lock(heardLock);
    return heard;
}

fs::path freshDirectory(const char* name) {
    fs::path dir =
        fs::temp_directory_path() / ("velmora_music_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::vector<PlacedSync> kMarks = {
    {0, 0, 3, 153}, {0, 0, 1, 1}, {0, 8, 0, 2}, {1, 4, 5, 3}, {1, 63, 7, 152}};

TEST(Music, MissingOrUnreadableModuleEndsWithError38) {
    struct Case {
        const char* name;
        std::vector<uint8_t> module; // empty: no file at all
        const char* line;
    };
    const Case cases[] = {
        {"missing", {}, " \xE2\x96\xA0 ERROR  38: MIDAS Error. File not found: velmora.s3m.\n"},
        {"garbage", std::vector<uint8_t>(500, 0x41),
         " \xE2\x96\xA0 ERROR  38: MIDAS Error. Not a module: velmora.s3m (error loading file).\n"},
        // Refused by the sync scan before the library sees them, in linear time.
        {"pointers-sharing-data", hostileModule(65535, true, 10000),
         " \xE2\x96\xA0 ERROR  38: MIDAS Error. Not a module: velmora.s3m (damaged patterns).\n"},
        {"rows-without-an-end", hostileModule(1, false, 300000),
         " \xE2\x96\xA0 ERROR  38: MIDAS Error. Not a module: velmora.s3m (damaged patterns).\n"},
        {"many-patterns", hostileModule(60000, false, 330000),
         " \xE2\x96\xA0 ERROR  38: MIDAS Error. Not a module: velmora.s3m (damaged patterns).\n"},
        // A module the show would wait on for ever: a scene that ends only on the music's
        // event would never end.
        {"no-sync-cells", syncTestFile({}),
         " \xE2\x96\xA0 ERROR  38: MIDAS Error. Missing sync events 152 (Anim1), 153 (Foc, Group, "
         "Anim2): velmora.s3m.\n"},
        {"no-152", syncTestFile({{0, 0, 0, 153}, {1, 4, 1, 1}}),
         " \xE2\x96\xA0 ERROR  38: MIDAS Error. Missing sync events 152 (Anim1): velmora.s3m.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshDirectory(c.name);
        if (!c.module.empty()) writeFile(dir / "velmora.s3m", c.module);
        std::string command = std::string(VELMORA_BIN) + " --headless --resolution 320 --data " +
                              dir.string() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char chunk[256];
        while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
            output.append(chunk, n);
        int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(output, c.line);
        fs::remove_all(dir);
    }
}

// Loading reports what failed and leaves the decision (the show's error 38) to the caller.
TEST(Music, LoadReportsAMissingOrUnreadableModule) {
    struct Case {
        const char* name;
        bool directory;              // the module's name is taken by a directory
        std::vector<uint8_t> module; // empty: no file at all
        const char* failure;
    };
    const Case cases[] = {
        {"missing", false, {}, "File not found: velmora.s3m."},
        {"directory", true, {}, "File not found: velmora.s3m."},
        {"garbage", false, std::vector<uint8_t>(500, 0x41),
         "Not a module: velmora.s3m (error loading file)."},
        {"damaged", false, hostileModule(1, false, 300),
         "Not a module: velmora.s3m (damaged patterns)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshDirectory(c.name);
        if (c.directory) fs::create_directories(dir / "velmora.s3m");
        if (!c.module.empty()) writeFile(dir / "velmora.s3m", c.module);
        std::string failure;
        EXPECT_FALSE(musicLoad(dir.string(), "velmora.s3m", failure));
        EXPECT_EQ(failure, c.failure);
        musicStop();
        fs::remove_all(dir);
    }
}

struct HeadlessRun {
    std::vector<Heard> events;
    std::vector<uint8_t> wav;
    uint32_t playedMs;
};

// Plays the module headless for `ms` of virtual time in steps of a 60 Hz show (16 or 17 ms),
// after 250 ms of loading; times are taken from the start of playing.
HeadlessRun playHeadless(const fs::path& dir, uint32_t ms) {
    useVirtualTime(true);
    MusicConfig config;
    config.wavPath = (dir / "run.wav").string();
    configureMusic(config);
    heard.clear();
    musicStartup();
    std::string failure;
    EXPECT_TRUE(musicLoad(dir.string(), "velmora.s3m", failure)) << failure;
    EXPECT_TRUE(musicOpenCapture()); // the capture is made once the module is read
    advanceVirtualTime(250);
    timeBase = tickCount();
    musicPlay(recordSync);
    for (uint32_t k = 1; tickCount() - timeBase < ms; ++k)
        advanceVirtualTime(k % 3 == 0 ? 16 : 17);
    uint32_t played = tickCount() - timeBase;
    musicStop();
    advanceVirtualTime(1000); // nothing comes after the stop
    useVirtualTime(false);
    configureMusic(MusicConfig{});
    return {takeHeard(), readFile(dir / "run.wav"), played};
}

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

// A row lasts 120 ms; the events of a row fire at the first presentation at or after its time
// (presentations are 16 or 17 ms apart), in channel order, and again when the module loops
// back after 128 rows (15360 ms).
TEST(Music, HeadlessEventsFireAtTheVirtualTimesOfTheirRows) {
    fs::path dir = freshDirectory("headless");
    writeFile(dir / "velmora.s3m", syncTestFile(kMarks));
    HeadlessRun run = playHeadless(dir, 17000);

    const std::vector<std::pair<int, uint32_t>> rows = {{0, 1},     {0, 153}, {8, 2},     {68, 3},
                                                        {127, 152}, {128, 1}, {128, 153}, {136, 2}};
    ASSERT_EQ(run.events.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        uint32_t rowTime = uint32_t(rows[i].first * kRowMs);
        EXPECT_EQ(run.events[i].number, rows[i].second);
        EXPECT_GE(run.events[i].time + 1, rowTime); // 1 ms: the event's 32-frame slice
        EXPECT_LT(run.events[i].time, rowTime + 17);
        if (rows[i].first == 0) {
            EXPECT_EQ(run.events[i].time, 0u); // heard as play starts
        }
    }

    // The capture: 44.1 kHz stereo 16-bit, rendered through the 32-frame slice that holds the
    // last frame due: 17000 ms is frame 749700 (44.1 per ms), so 23429 slices = 749728 frames.
    const std::vector<uint8_t>& wav = run.wav;
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(read32(wav, 24), 44100u);
    EXPECT_EQ(wav[22] | wav[23] << 8, 2);  // channels
    EXPECT_EQ(wav[34] | wav[35] << 8, 16); // bits
    EXPECT_EQ(read32(wav, 4), wav.size() - 8);
    EXPECT_EQ(read32(wav, 40), wav.size() - 44);
    ASSERT_EQ(run.playedMs, 17000u);
    EXPECT_EQ(wav.size() - 44, 749728u * 4);

    // The same module on the same virtual times: the same bytes and the same event times.
    HeadlessRun again = playHeadless(dir, 17000);
    EXPECT_EQ(again.events, run.events);
    EXPECT_TRUE(again.wav == run.wav);
    fs::remove_all(dir);
}

// The song is over when its last row has been heard: 128 rows of 120 ms, then it loops back.
TEST(Music, PlayedThroughOnceTheSongsEndIsHeard) {
    fs::path dir = freshDirectory("through");
    writeFile(dir / "velmora.s3m", syncTestFile(kMarks));
    useVirtualTime(true);
    musicStartup();
    std::string failure;
    ASSERT_TRUE(musicLoad(dir.string(), "velmora.s3m", failure)) << failure;
    EXPECT_EQ(musicSyncNumbers(), (std::vector<uint8_t>{1, 2, 3, 152, 153}));
    musicPlay(recordSync);
    advanceVirtualTime(15340);
    EXPECT_FALSE(musicPlayedThrough());
    advanceVirtualTime(40);
    EXPECT_TRUE(musicPlayedThrough());
    musicStop();
    EXPECT_FALSE(musicPlayedThrough()); // a new play starts afresh
    useVirtualTime(false);
    fs::remove_all(dir);
}

// Plays a module with events 7, 8 and 9 on rows 0, 1 and 2 at real time until the three are
// heard (or 3 s have passed), then stops.
void playThreeRowsAtRealTime(const fs::path& dir, const MusicConfig& config) {
    useVirtualTime(false); // real time, whatever an earlier test left set
    writeFile(dir / "velmora.s3m", syncTestFile({{0, 0, 0, 7}, {0, 1, 0, 8}, {0, 2, 0, 9}}));
    configureMusic(config);
    heard.clear();
    musicStartup();
    std::string failure;
    EXPECT_TRUE(musicLoad(dir.string(), "velmora.s3m", failure)) << failure;
    timeBase = tickCount();
    musicPlay(recordSync);
    for (int wait = 0; wait < 300 && takeHeard().size() < 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    musicStop();
}

// Muted (and so without a device), the module still advances at real time on its own thread.
TEST(Music, MutedShowStillHearsItsEventsAtRealTime) {
    fs::path dir = freshDirectory("muted");
    MusicConfig config;
    config.mute = true;
    playThreeRowsAtRealTime(dir, config);
    std::vector<Heard> events = takeHeard();
    ASSERT_EQ(events.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].number, 7 + i);
        EXPECT_GE(events[i].time + 1, i * kRowMs); // never before its row
    }
    EXPECT_NE(heardOn, std::this_thread::get_id());
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // row 3 would be due by now
    EXPECT_EQ(takeHeard().size(), 3u);
    musicStop(); // a second stop, with nothing loaded, does nothing
    configureMusic(MusicConfig{});
    fs::remove_all(dir);
}

// Through a device (SDL's dummy driver stands in for a sound card: it takes the sound at about
// real time), each event waits until the queued sound, the device's buffer and the configured
// latency have played: with --audio-latency 30, row 0 comes 30 ms after the device took its
// first buffer, not at once.
TEST(Music, DeviceEventsWaitUntilTheirRowIsHeard) {
    fs::path dir = freshDirectory("device");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MusicConfig config;
    config.latencyMs = 30;
    playThreeRowsAtRealTime(dir, config);
    unsetenv("SDL_AUDIODRIVER");
    std::vector<Heard> events = takeHeard();
    ASSERT_EQ(events.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].number, 7 + i);
        EXPECT_GE(events[i].time, i * kRowMs) << "row " << i;
    }
    // Without the wait the first row would come at once. (The dummy driver takes the sound
    // about 5% faster than real time, so later rows are only checked against their rows.)
    EXPECT_GE(events[0].time, 30u);
    EXPECT_NE(heardOn, std::this_thread::get_id());
    configureMusic(MusicConfig{});
    fs::remove_all(dir);
}

// Without a sound card the audio libraries print lines of their own (ALSA a dozen): the user
// reads only the show's one. A PCM name no machine has stands in for the missing card.
class MusicWithoutDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        for (Saved& v : saved) {
            const char* value = std::getenv(v.name);
            v.had = value != nullptr;
            v.value = value ? value : "";
        }
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("AUDIODEV", "velmora_no_such_pcm", 1);
        wasVirtual = virtualTimeActive();
        useVirtualTime(false);
    }
    void TearDown() override {
        musicStop();
        configureMusic(MusicConfig{});
        useVirtualTime(wasVirtual);
        for (const Saved& v : saved)
            v.had ? setenv(v.name, v.value.c_str(), 1) : unsetenv(v.name);
    }

    struct Saved {
        const char* name;
        bool had;
        std::string value;
    };
    Saved saved[2] = {{"SDL_AUDIODRIVER", false, ""}, {"AUDIODEV", false, ""}};
    bool wasVirtual = false;
};

TEST_F(MusicWithoutDevice, SaysOneLineAndGoesOn) {
    configureMusic(MusicConfig{});
    std::fflush(stderr);
    const int standardError = dup(STDERR_FILENO);
    FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    dup2(fileno(captured), STDERR_FILENO);
    musicStartup();
    std::fflush(stderr);
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    std::string text;
    std::rewind(captured);
    for (int c; (c = std::fgetc(captured)) != EOF;)
        text += char(c);
    std::fclose(captured);
    EXPECT_EQ(text, "velmora: no sound device; the show plays muted on the real clock\n");
}

} // namespace
