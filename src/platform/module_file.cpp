/*
 * Loads a module file from a directory into a ModuleRenderer, turning each failure into one line
 * of detail, and lists a sync table's distinct numbers. loadModuleFile joins the path, checks that
 * it opens and is no directory, reads it whole, then passes the bytes to the renderer's load.
 */
#include "platform/module_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string inDirectory(const std::string& dir, const char* name) {
    // An empty or "." directory gives the bare name; "music/" with "a.s3m" gives "music/a.s3m",
    // with no doubled slash.
    if (dir.empty() || dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool readWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // A read error ends the loop like end of file; only ferror tells the two apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool failLoad(const char* format, const char* name, std::string& failure) {
    char detail[512];
    std::snprintf(detail, sizeof detail, format, name);
    failure = detail;
    return false;
}

// A file that opens for reading and is no directory.
bool isReadableFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat info;
    const bool directory = fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode);
    std::fclose(f);
    return !directory;
}

} // namespace

std::unique_ptr<ModuleRenderer> loadModuleFile(const std::string& directory, const char* name,
                                               std::string& failure) {
    std::string path = inDirectory(directory, name);
    if (!isReadableFile(path)) {
        failLoad("File not found: %s.", name, failure);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    auto loaded = std::make_unique<ModuleRenderer>();
    // When the read fails, load is skipped and the failure reads "Not a module: <name> (cannot be
    // read)."
    if (!readWhole(path, bytes)) error = "cannot be read";
    if (!error.empty() || !loaded->load(std::move(bytes), error)) {
        failLoad("Not a module: %s", name, failure);
        failure += " (" + error + ").";
        return nullptr;
    }
    return loaded;
}

std::vector<uint8_t> syncNumbersOf(const SyncTable& table) {
    std::vector<uint8_t> numbers;
    for (const SyncCommand& c : table.commands)
        numbers.push_back(c.number);
    // unique drops only neighbouring repeats, so the sort comes first: {5, 2, 5} gives {2, 5}.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}
