// The credits reader on its own: it depends on nothing, so the fuzz target links only this.
#include "endpart/credits.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

void parseCredits(const char* text, size_t size, CreditsText& credits) {
    credits.lineCount = 0;
    std::string line, word;
    size_t i = 0;
    while (credits.lineCount < kMaxCreditLines) {
        while (i < size && isBlank(text[i]))
            ++i;
        if (i == size) return; // no "END": the text ends with its bytes
        word.clear();
        for (; i < size && !isBlank(text[i]); ++i)
            if (word.size() < kMaxCreditChars) word += text[i];
        if (word == "END") return;
        if (word == "#") {
            CreditLine& out = credits.lines[credits.lineCount++];
            out.text = line;
            out.column = 340;
            line.clear();
            continue;
        }
        line += ' ';
        line += word;
        if (line.size() > kMaxCreditChars) line.resize(kMaxCreditChars);
    }
}
