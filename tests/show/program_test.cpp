// The built program, run as a user runs it.
#include "support/show_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status;
    std::string output;
};

RunResult run(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + " " + VELMORA_BIN + " " + arguments + " 2>&1";
    RunResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The forged data when the build made it, else a data directory the test makes.
std::string dataDirectory() {
    fs::path forged = fs::path(VELMORA_BUILD_DIR) / "data";
    if (fs::exists(forged / "velmora.dat") && fs::exists(forged / "velmora.s3m"))
        return forged.string();
    fs::path dir =
        fs::temp_directory_path() / ("velmora_program_test_data_" + std::to_string(getpid()));
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / "velmora.dat").c_str(), "wb");
    std::fputc(0, f);
    std::fputc(0, f);
    std::fclose(f);
    putTestModule(dir);
    return dir.string();
}

size_t countFiles(const fs::path& dir) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        n += entry.is_regular_file();
    return n;
}

TEST(Program, HeadlessRunQuitsFadesAndWritesEveryFrame) {
    for (const char* resolution : {"320", "640"}) {
        fs::path frames = fs::temp_directory_path() / ("velmora_frames_" + std::string(resolution) +
                                                       "_" + std::to_string(getpid()));
        fs::remove_all(frames);
        RunResult r =
            run(std::string("--headless --resolution ") + resolution + " --quit-after 2 --frames " +
                frames.string() + " --data " + dataDirectory());
        EXPECT_EQ(r.status, 0) << r.output;
        // 16 loading-bar frames (12 steps and Catedral's four for its glow tables), the scenes
        // from then until the frame 2000 ms later that sees the quit (121 frames), then the
        // fade-out while fewer than 1260 ms have passed (76 frames).
        EXPECT_EQ(countFiles(frames), 16u + 121u + 76u) << resolution;
        fs::remove_all(frames);
    }
}

TEST(Program, HeadlessRunsAreTheSameToTheByte) {
    std::map<std::string, std::string> frames[2]; // file name -> bytes
    for (int i = 0; i < 2; ++i) {
        fs::path dir = fs::temp_directory_path() /
                       ("velmora_repeat_" + std::to_string(i) + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        RunResult r = run("--headless --resolution 320 --quit-after 1 --frame-step 7 --frames " +
                          dir.string() + " --data " + dataDirectory());
        ASSERT_EQ(r.status, 0) << r.output;
        for (const auto& entry : fs::directory_iterator(dir)) {
            FILE* f = std::fopen(entry.path().c_str(), "rb");
            char buffer[65536];
            size_t n;
            std::string& bytes = frames[i][entry.path().filename().string()];
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                bytes.append(buffer, n);
            std::fclose(f);
        }
        fs::remove_all(dir);
    }
    EXPECT_FALSE(frames[0].empty());
    EXPECT_TRUE(frames[0] == frames[1]);
}

std::string fileBytes(const fs::path& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// An output naming an input, or inside a directory the show reads, is refused before anything
// is opened: exit 2, a message, and every input as it was.
TEST(Program, OutputsNeverWriteOverInputs) {
    const fs::path dir = fs::temp_directory_path() / ("velmora_inputs_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "dev");
    FILE* f = std::fopen((dir / "velmora.dat").c_str(), "wb");
    std::fwrite("ab\0\0", 1, 4, f); // two bytes of assets, no entries
    std::fclose(f);
    putTestModule(dir);
    fs::create_symlink(dir / "velmora.s3m", dir / "dev" / "link.s3m");
    const std::string archive = fileBytes(dir / "velmora.dat");
    const std::string module = fileBytes(dir / "velmora.s3m");
    const std::string d = dir.string();
    struct Case {
        std::string outputs;
        const char* says;
    };
    const Case cases[] = {
        {"--wav " + d + "/velmora.dat", "is the archive"},
        {"--wav " + d + "/velmora.s3m", "is the module"},
        {"--wav " + d + "/dev/../velmora.s3m", "is the module"},
        {"--wav " + d + "/dev/link.s3m", "is the module"},
        {"--frames " + d, "lies in the data directory"},
        {"--wav " + d + "/new.wav", "lies in the data directory"},
        {"--dev " + d + "/dev --wav " + d + "/dev/new.wav --data /tmp/elsewhere",
         "lies in the development directory"},
    };
    for (const Case& c : cases) {
        RunResult r =
            run("--headless --resolution 320 --quit-after 1 --data " + d + " " + c.outputs);
        EXPECT_EQ(r.status, 2) << c.outputs;
        EXPECT_NE(r.output.find("velmora: refused: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(fileBytes(dir / "velmora.dat"), archive) << c.outputs;
        EXPECT_EQ(fileBytes(dir / "velmora.s3m"), module) << c.outputs;
        EXPECT_FALSE(fs::exists(dir / "new.wav"));
        EXPECT_FALSE(fs::exists(dir / "dev" / "new.wav"));
    }
    fs::remove_all(dir);
}

// A frame or the sound that cannot be written ends the run with exit 1 and names the file.
TEST(Program, FailedWritesEndTheRun) {
    struct Case {
        const char* outputs;
        const char* says;
    };
    const Case cases[] = {
        // A directory no file can be made in, even by root.
        {"--frames /proc/self", "velmora: cannot write /proc/self/frame000000.png: "},
        {"--wav /dev/full", "velmora: cannot write /dev/full: No space left on device"},
        {"--wav /nonexistent/velmora.wav", "velmora: cannot write /nonexistent/velmora.wav: "},
        {"--frames /dev/null/frames", "velmora: cannot create /dev/null/frames: "},
    };
    for (const Case& c : cases) {
        RunResult r = run(std::string("--headless --resolution 320 --quit-after 1 --data ") +
                          dataDirectory() + " " + c.outputs);
        EXPECT_EQ(r.status, 1) << c.outputs << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// The report has a row for every scene and the closing part; two seconds of a timedemo are the
// same 121 GrupName frames a headless run presents, and no other part was reached.
TEST(Program, TimedemoReportsEveryPart) {
    RunResult r = run("--timedemo --resolution 320 --quit-after 2 --data " + dataDirectory());
    ASSERT_EQ(r.status, 0) << r.output;
    std::map<std::string, int> frames;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        int count = -1;
        if (fields >> name >> count) frames[name] = count;
    }
    for (const char* part : {"GrupName", "Catedral", "Sala", "Spiral", "Foc", "TunnelMo", "Anim1",
                             "Group", "Tunnel3D", "Esfera", "Lletres", "Anim2", "closing"})
        EXPECT_EQ(frames.count(part), 1u) << part << "\n" << r.output;
    EXPECT_EQ(frames["GrupName"], 121) << r.output;
    EXPECT_EQ(frames["Catedral"], 0);
    EXPECT_EQ(frames["closing"], 0);
    EXPECT_NE(r.output.find("timedemo: 320x200, 60 frames a second"), std::string::npos);
    // The 121 frames and the fade-out's 76, at 1000/60 ms each.
    EXPECT_NE(r.output.find("whole run: 3.3 s of show"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" of 121"), std::string::npos) << "the long steps' line, " << r.output;
}

// An unknown scene ends with status 2 and the parts to choose from, without the usage text;
// with the data's timeline the list gives each part's start and length.
TEST(Program, UnknownSceneListsTheParts) {
    for (const char* given : {"nope", "12", "Esferas"}) {
        RunResult r = run(std::string("--scene ") + given + " --data " + dataDirectory());
        EXPECT_EQ(r.status, 2) << given;
        EXPECT_NE(
            r.output.find(std::string("no scene called ") + given + "; the show's parts are:\n"),
            std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("Lletres"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Usage: velmora"), std::string::npos) << r.output;
    }
    const std::string data = dataDirectory();
    if (!fs::exists(fs::path(data) / "velmora-timeline.txt")) return;
    RunResult r = run("--list-scenes --data " + data);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find(" 0  GrupName   0:00.014    15.6 s\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("    closing "), std::string::npos) << r.output;
}

// -h and --help print the usage; a refused command line ends with status 2 and one line on
// standard error that says why and points to --help, never the whole usage text.
TEST(Program, OptionErrorsAndHelp) {
    struct Case {
        const char* arguments;
        int status;
        const char* text;
    } cases[] = {
        {"--help", 0, "--quit-after SECONDS"},
        {"-h", 0, "Usage: velmora [OPTION]...\n"},
        {"--help", 0, "  -h, --help "},
        {"--version", 0, "velmora " VELMORA_VERSION "\n"},
        {"--help", 0, "Tab        information overlay"},
        {"--no-such-option", 2, "unknown option: --no-such-option"},
        {"-x", 2, "unknown option: -x"},
        {"--resolution 800", 2, "must be 320 or 640"},
        {"--fps", 2, "--fps needs a value"},
        {"--fps 0", 2, "must be from 1 to 1000"},
        {"--frame-step two", 2, "not a whole number"},
        {"--quit-after soon", 2, "a number of seconds"},
        {"--audio-latency -5", 2, "must be from 0 to 1000"},
        {"--record-size 500x300", 2, "not 4:3"},
        {"--record-size 324x243", 2, "not even"},
        {"--record-size large", 2, "must be WxH"},
        {"--frames=", 2, "an empty name"},
        {"--mute=yes", 2, "--mute takes no value"},
        {"--help", 0, "--keys SCRIPT|@FILE"},
        {"--keys '3:Right 4:Jump'", 2, "\"4:Jump\": unknown key \"Jump\""},
        {"--keys '5:Right 4:Left'", 2, "\"4:Left\" comes before"},
        {"--keys 'soon:Left'", 2, "\"soon:Left\": the time is not a number"},
        {"--keys @/nonexistent/keys.txt", 2, "cannot read /nonexistent/keys.txt"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << c.arguments << "\n" << r.output;
        if (c.status == 2) {
            EXPECT_EQ(r.output.find("Usage: velmora"), std::string::npos) << r.output;
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
            EXPECT_EQ(r.output.rfind("velmora: ", 0), 0u) << r.output;
            EXPECT_NE(r.output.find("; see velmora --help\n"), std::string::npos) << r.output;
        }
    }
}

TEST(Program, WithoutADisplayItNamesHeadlessAndLoadsNothing) {
    fs::path empty = fs::temp_directory_path() / "velmora_no_data_here";
    fs::create_directories(empty);
    // --quit-after only bounds the run should some display answer after all.
    RunResult r = run("--resolution 320 --quit-after 5 --data " + empty.string(),
                      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << "loaded something: " << r.output;
    // The show's one line, without what the video drivers' libraries would print themselves
    // ("XDG_RUNTIME_DIR is invalid or not set in the environment").
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(r.output.rfind("velmora: ", 0), 0u) << r.output;
}

} // namespace

namespace {

// Development mode on a directory that does not exist: the first scene's precalc cannot open
// its first asset. The numbered error starts a line of its own, not the end of the
// "PreCalculating" text.
TEST(Program, MissingDevelopmentDirectoryErrorStartsItsOwnLine) {
    const fs::path missing =
        fs::temp_directory_path() / ("velmora_no_such_dir_" + std::to_string(getpid()));
    RunResult r =
        run("--headless --resolution 320 --data " + dataDirectory() + " --dev " + missing.string());
    EXPECT_EQ(r.status, 1);
    const std::string error =
        " \xE2\x96\xA0 ERROR  14: Unable to open file. File: " + missing.string() + "/";
    const size_t at = r.output.find(error);
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_TRUE(at == 0 || r.output[at - 1] == '\n') << r.output;
    EXPECT_NE(r.output.find("PreCalculating"), std::string::npos) << r.output;
}

} // namespace
