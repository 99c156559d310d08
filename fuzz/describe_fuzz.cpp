// velmora-pack describe on any bytes, as a model and as a path file (loose and packed keys):
// a description or a refusal with a reason, never a read outside the input.
#include "fuzz_support.h"
#include "pack/describe.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::string out, error;
    endsOrFails([&] {
        if (!packtool::describeModel(bytes, out, error) && error.empty()) __builtin_trap();
    });
    for (bool packed : {false, true}) {
        error.clear();
        if (!packtool::describePath(bytes, packed, out, error) && error.empty()) __builtin_trap();
    }
    return 0;
}
