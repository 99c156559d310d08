// The show's archive directory (DataSource) on any bytes: opening checks every entry against
// the assets' bytes, then every name is looked up as a loader would, and one that is missing.
#include "assets/data_source.h"
#include "fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.write(data, size);
    DataSource source; // closes the archive however the input ends
    endsOrFails([&] {
        source.open(file.path(), "", 1);
        for (int32_t i = 0; i < source.entryCount() && i < 64; ++i) {
            // Names as the directory holds them, found again ignoring case.
            std::string name(reinterpret_cast<const char*>(data + size - 2 - 21 * size_t(i + 1)),
                             13);
            name.resize(name.find('\0') == std::string::npos ? 13 : name.find('\0'));
            if (source.offsetOf(name.c_str()) + uint64_t(source.sizeOf(name.c_str())) > size)
                __builtin_trap(); // an entry outside the file got through
        }
        source.sizeOf("no such asset");
    });
    return 0;
}
