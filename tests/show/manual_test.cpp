// The manual page and the live --help agree: the same options, every key, the exit statuses.
// Both are read as a user reads them, so an option added to the table and to the page (one
// .TP entry each, in the order of --help) keeps this test passing without touching it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string helpText() {
    std::string text;
    FILE* pipe = popen((std::string(VELMORA_BIN) + " --help").c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

// The page as text: "\-" is a hyphen, font changes and quotes are dropped.
std::string plain(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\\(em|\\&)"), "");
    return line;
}

struct Page {
    // Section name -> its lines; and the tag line of every .TP entry per section.
    std::map<std::string, std::vector<std::string>> lines, tags;
};

Page readPage(const std::string& path) {
    Page page;
    std::ifstream in(path);
    std::string line, section;
    bool tagNext = false;
    while (std::getline(in, line)) {
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            section.erase(std::remove(section.begin(), section.end(), '"'), section.end());
            continue;
        }
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (tagNext) page.tags[section].push_back(plain(line));
        tagNext = false;
        page.lines[section].push_back(plain(line));
    }
    return page;
}

// Every option named at the start of an entry: "--fps", "-h" and "--help" of "-h, --help".
std::set<std::string> optionsIn(const std::vector<std::string>& entries) {
    std::set<std::string> names;
    const std::regex option(R"((?:^|[\s",])(--?[a-z][a-z0-9-]*))");
    for (const std::string& entry : entries)
        for (std::sregex_iterator m(entry.begin(), entry.end(), option), end; m != end; ++m)
            names.insert((*m)[1]);
    return names;
}

struct Help {
    std::vector<std::string> optionColumns, keys;
    std::string exitLine;
};

// The left column of every option line ("-h, --help", "--fps N"), the keys of the key list,
// and the exit status line.
Help readHelp(const std::string& text) {
    Help help;
    std::istringstream in(text);
    std::string line;
    bool inKeys = false;
    while (std::getline(in, line)) {
        if (line.rfind("Keys while watching", 0) == 0) inKeys = true;
        if (line.rfind("Exit status", 0) == 0) help.exitLine = line;
        if (line.rfind("  ", 0) != 0) continue;
        const std::string body = line.substr(2);
        const std::string column = body.substr(0, body.find("  "));
        if (inKeys) {
            help.keys.push_back(column);
        } else if (!body.empty() && body[0] == '-') {
            // The option and its value name, up to the first space after them.
            std::istringstream words(column);
            std::string first, second;
            words >> first >> second;
            help.optionColumns.push_back(first.back() == ',' ? first + " " + second : first);
        }
    }
    return help;
}

std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += n + " ";
    return text;
}

TEST(Manual, OptionsKeysAndExitStatusesAgreeWithHelp) {
    const Help help = readHelp(helpText());
    const Page page = readPage(VELMORA_SOURCE_DIR "/share/velmora.6.in");
    ASSERT_FALSE(help.optionColumns.empty());
    ASSERT_TRUE(page.tags.count("OPTIONS"));

    const std::set<std::string> inHelp = optionsIn(help.optionColumns);
    const std::set<std::string> onPage = optionsIn(page.tags.at("OPTIONS"));
    for (const std::string& o : inHelp)
        EXPECT_TRUE(onPage.count(o)) << o << " is in --help but not in the page's OPTIONS";
    for (const std::string& o : onPage)
        EXPECT_TRUE(inHelp.count(o)) << o << " is in the page's OPTIONS but not in --help";
    EXPECT_TRUE(inHelp.count("-h") && inHelp.count("--help")) << joined(inHelp);

    // Every key of the list, each of "Up/Down" or "Up, Down" alone, among the page's keys.
    ASSERT_FALSE(help.keys.empty());
    const auto words = [](const std::string& text) {
        std::set<std::string> found;
        std::istringstream parts(std::regex_replace(text, std::regex(R"([/,"])"), " "));
        for (std::string word; parts >> word;)
            found.insert(word);
        return found;
    };
    std::set<std::string> keysOnPage;
    for (const std::string& tag : page.tags.at("KEYS"))
        keysOnPage.merge(words(tag));
    for (const std::string& column : help.keys)
        for (const std::string& key : words(column))
            EXPECT_TRUE(keysOnPage.count(key))
                << key << " is in --help's keys but not in the page's KEYS";

    // Each status --help names is an entry of EXIT STATUS, and the other way round.
    std::set<std::string> helpStatuses, pageStatuses;
    const std::regex status(R"(\b(\d+) (after|on|for)\b)");
    for (std::sregex_iterator m(help.exitLine.begin(), help.exitLine.end(), status), end; m != end;
         ++m)
        helpStatuses.insert((*m)[1]);
    for (const std::string& tag : page.tags.at("EXIT STATUS"))
        pageStatuses.insert(std::regex_replace(tag, std::regex(R"(^\.B\s+)"), ""));
    EXPECT_EQ(helpStatuses, (std::set<std::string>{"0", "1", "2"})) << help.exitLine;
    EXPECT_EQ(pageStatuses, helpStatuses);

    // Recording and the files have their own sections.
    for (const char* section : {"RECORDING", "FILES", "KEYS", "EXIT STATUS"})
        EXPECT_TRUE(page.lines.count(section)) << "no " << section << " section";
}

} // namespace
