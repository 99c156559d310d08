#pragma once
// 3DS files as the show's chunk reader walks them: chunks of a 16-bit id and a 32-bit length
// that counts the six header bytes and everything nested inside; all values little-endian.
//
//   ChunkWriter w;
//   w.begin(0x4D4D); w.u16(...); w.f32(...); w.text("Camera01"); ... w.end();
//                            begin/end nest; end patches the open chunk's length
//   w.bytes()                the file so far (all chunks must be ended)
//   saveModel(dir, name, writer, error)
#include "common/little_endian.h"

#include <cstdint>
#include <string>
#include <vector>

namespace forge {

class ChunkWriter {
  public:
    void begin(uint16_t id);
    void end();
    void u8(uint8_t v) { out.u8(v); }
    void u16(uint16_t v) { out.u16(v); }
    void u32(uint32_t v) { out.u32(v); }
    void f32(float v) { out.f32(v); }
    void text(const std::string& s); // with its terminating zero
    const std::vector<uint8_t>& bytes() const { return out.bytes; }
    bool balanced() const { return open.empty(); }

  private:
    le::ByteWriter out;
    std::vector<size_t> open;
};

bool saveModel(const std::string& dir, const std::string& name, const ChunkWriter& writer,
               std::string& error);

} // namespace forge
