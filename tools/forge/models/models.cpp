/*
 * Builds 3DS chunk streams in memory and saves them. begin records where a chunk starts and writes
 * its id with a zero length. end patches that length once the nested bytes are written. saveModel
 * writes the bytes only when every begin has met its end.
 */
#include "forge/models/models.h"

#include "forge/common/output.h"

#include <cstring>

namespace forge {

void ChunkWriter::begin(uint16_t id) {
    open.push_back(out.bytes.size());
    u16(id);
    u32(0);
}

void ChunkWriter::end() {
    const size_t start = open.back();
    open.pop_back();
    // The length counts from the chunk's first id byte, so an empty chunk gets 6.
    out.put32(start + 2, uint32_t(out.bytes.size() - start));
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
