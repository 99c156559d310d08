/*
 * Converts path files between 14-byte and 16-byte keys. Both directions share convert, which
 * checks the size against the count through pathFileSize, keeps the count bytes, and copies the
 * first 14 bytes of each key.
 */
#include "pack/path_keys.h"

#include "common/little_endian.h"

#include <cstring>

namespace packtool {

namespace {
bool convert(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t fromBytes,
             size_t toBytes, std::string& error) {
    const size_t expected = pathFileSize(in, fromBytes);
    // expected is 0 only for fewer than 2 bytes. A count of 2 with 14-byte keys needs exactly 30
    // bytes, so 31 bytes fail.
    if (expected == 0 || in.size() != expected) {
        error = "path file of " + std::to_string(in.size()) + " bytes does not hold " +
                (in.size() < 2 ? std::string("a key count")
                               : std::to_string(le::read16(in.data())) + " keys of " +
                                     std::to_string(fromBytes) + " bytes");
        return false;
    }
    const size_t count = le::read16(in.data());
    out.assign(2 + count * toBytes, 0); // the widened keys' two extra bytes stay zero
    out[0] = in[0];
    out[1] = in[1];
    for (size_t k = 0; k < count; ++k)
        std::memcpy(&out[2 + k * toBytes], &in[2 + k * fromBytes], kLooseKeyBytes);
    return true;
}
} // namespace

bool isPathFile(const std::string& name) {
    const size_t n = name.size();
    return n >= 2 && name[n - 2] == '.' && (name[n - 1] == 'a' || name[n - 1] == 'A');
}

size_t pathFileSize(const std::vector<uint8_t>& data, size_t keyBytes) {
    if (data.size() < 2) return 0;
    return 2 + size_t(le::read16(data.data())) * keyBytes;
}

bool widenPathKeys(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error) {
    return convert(in, out, kLooseKeyBytes, kPackedKeyBytes, error);
}

bool narrowPathKeys(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error) {
    return convert(in, out, kPackedKeyBytes, kLooseKeyBytes, error);
}

} // namespace packtool
