// The archive tool's verify on any bytes, and its agreement with extract: an archive verify
// accepts is extracted whole, and the show opens it.
#include "assets/data_source.h"
#include "fuzz_support.h"
#include "pack/archive.h"

#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    static const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                             ("velmora-verify-fuzz-" + std::to_string(getpid()));
    file.write(data, size);
    packtool::ArchiveIndex index;
    std::string error;
    // Writing thousands of files per input would only slow the search down.
    if (!packtool::verifyArchive(file.path(), index, error) || index.entries.size() > 64) return 0;
    std::filesystem::remove_all(out);
    if (!packtool::extractArchive(file.path(), out.string(), error)) __builtin_trap();
    DataSource source;
    if (endsOrFails([&] { source.open(file.path(), "", 1); })) __builtin_trap();
    std::filesystem::remove_all(out);
    return 0;
}
