// The credits reader on any bytes: the file path (readCredits through the DataSource in
// directory mode, as the closing part reads "Text.txt") and the parser alone over memory.
// It never reads outside the bytes, keeps its limits, and ends normally or in its numbered
// error.
#include "assets/data_source.h"
#include "endpart/credits.h"
#include "fuzz_support.h"

#include <cstdlib>

namespace {

void checkLimits(const CreditsText& credits) {
    if (credits.lineCount < 0 || credits.lineCount > kMaxCreditLines) std::abort();
    for (int i = 0; i < credits.lineCount; ++i)
        if (credits.lines[i].text.size() > kMaxCreditChars || credits.lines[i].column != 340)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    static CreditsText credits; // 200 lines, reused: the reader starts every text from 0
    file.write(data, size);
    // The memory file is /proc/self/fd/N: the DataSource's directory and the asset's name.
    static const std::string path = file.path();
    static const std::string directory = path.substr(0, path.rfind('/'));
    static const std::string name = path.substr(path.rfind('/') + 1);
    if (endsOrFails([&] {
            dataSource.open("", directory.c_str(), 0);
            readCredits(name.c_str(), credits);
        }))
        std::abort(); // the file is there and readable: nothing may fail
    checkLimits(credits);

    parseCredits(reinterpret_cast<const char*>(data), size, credits);
    checkLimits(credits);
    return 0;
}
