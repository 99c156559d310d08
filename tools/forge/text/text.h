#pragma once
// Credits texts in the show's word format: words separated by white space; the word "#" ends
// the current line, the word "END" ends the text; every other word joins the current line
// after one blank (so every line read back begins with a blank).
//
//   creditsText(lines)       the file for these lines (each line's words, then " #", one line
//                            of the file per credit line, "END" last)
//   saveCreditsText(dir, name, lines, error)
//                            also refuses lines the format cannot carry: a word "#" or "END"
//   readCreditsText(text, lines)
//                            the lines the show reads back; false when "END" never comes
//                            (the show's reader would run past the end)
#include <string>
#include <vector>

namespace forge {

std::string creditsText(const std::vector<std::string>& lines);
bool saveCreditsText(const std::string& dir, const std::string& name,
                     const std::vector<std::string>& lines, std::string& error);
bool readCreditsText(const std::string& text, std::vector<std::string>& lines);

} // namespace forge
