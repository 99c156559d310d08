// A key script (--keys @FILE) on any bytes: it is read, or refused with the entry it could not
// take; what it reads is in time order.
#include "fuzz_support.h"
#include "show/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.write(data, size);
    std::vector<ScriptedKey> keys;
    std::string text, error;
    if (!readKeyScript(file.path(), text, error)) std::abort();
    if (parseKeyScript(text, keys, error)) {
        for (size_t k = 1; k < keys.size(); ++k)
            if (keys[k].atMs < keys[k - 1].atMs) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
