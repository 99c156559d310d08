#include "forge/models/models.h"

#include "forge/common/output.h"

#include <cstring>

namespace forge {

void ChunkWriter::begin(uint16_t id) {
    open.push_back(data.size());
    u16(id);
    u32(0);
}

void ChunkWriter::end() {
    const size_t start = open.back();
    open.pop_back();
    const uint32_t length = uint32_t(data.size() - start);
    for (int i = 0; i < 4; ++i)
        data[start + 2 + size_t(i)] = uint8_t(length >> (8 * i));
}

void ChunkWriter::u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
}

void ChunkWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
        u8(uint8_t(v >> (8 * i)));
}

void ChunkWriter::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void ChunkWriter::text(const std::string& s) {
    for (char c : s)
        u8(uint8_t(c));
    u8(0);
}

bool saveModel(const std::string& dir, const std::string& name, const ChunkWriter& writer,
               std::string& error) {
    if (!writer.balanced()) {
        error = name + ": a chunk was left open";
        return false;
    }
    return writeBytes(dir, name, writer.bytes().data(), writer.bytes().size(), error);
}

} // namespace forge
