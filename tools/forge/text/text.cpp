/*
 * Writes and reads credits in the show's word format. saveCreditsText checks the words before
 * creditsText builds the file, and readCreditsText parses a file back into lines.
 */
#include "forge/text/text.h"

#include "forge/common/output.h"

#include <sstream>

namespace forge {

std::string creditsText(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            out += word + " ";
        // Runs of white space collapse to one blank: the line "A  B" gives "A B #", and an empty
        // line gives just "#".
        out += "#\n";
    }
    out += "END\n";
    return out;
}

bool saveCreditsText(const std::string& dir, const std::string& name,
                     const std::vector<std::string>& lines, std::string& error) {
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            if (word == "#" || word == "END") {
                error = name + ": the word \"" + word + "\" cannot stand in a credit line";
                return false;
            }
    }
    const std::string text = creditsText(lines);
    return writeBytes(dir, name, text.data(), text.size(), error);
}

bool readCreditsText(const std::string& text, std::vector<std::string>& lines) {
    lines.clear();
    std::istringstream in(text);
    std::string word, line;
    while (in >> word) {
        // A line still open when END comes is dropped. Text without END, empty text included,
        // returns false.
        if (word == "END") return true;
        if (word == "#") {
            lines.push_back(line);
            line.clear();
        } else {
            line += " " + word;
        }
    }
    return false;
}

} // namespace forge
