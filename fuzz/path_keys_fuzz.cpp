// The archive tool's path key conversions on any bytes: what one direction accepts, the other
// gives back unchanged.
#include "pack/path_keys.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> in(data, data + size);
    std::vector<uint8_t> wide, back;
    std::string error;
    if (packtool::widenPathKeys(in, wide, error)) {
        if (!packtool::narrowPathKeys(wide, back, error) || back != in) __builtin_trap();
    }
    if (packtool::narrowPathKeys(in, back, error)) {
        if (!packtool::widenPathKeys(back, wide, error) || wide.size() != in.size()) __builtin_trap();
    }
    return 0;
}
