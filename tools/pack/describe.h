#pragma once
// velmora-pack describe: what the show reads from a 3DS model or a recorded path file, through
// the show's own readers.
//
//   describe FILE            a loose file (".3ds" or ".a", by its extension)
//   describe ARCHIVE NAME    an entry of a packed archive (name ignoring case)
//
// A model: its end frame; every object with its kind, vertex and face counts (meshes) and its
// tracks with their key counts and frame ranges as the show reads them; the materials with
// their map file and flags; the texture groups with their materials. A path file: its key
// count, frame range and bounding box. Malformed input ends with a message and exit status 1
// (a model the show's reader refuses: its numbered error 34 and what it found wrong).
#include "pack/commands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace packtool {

int runDescribe(const CommandArgs& args); // FILE, or ARCHIVE NAME

// The description of a model's or path file's bytes; false with a reason when the bytes are
// not of the kind at all (a model the reader refuses on the way ends the process, as in the
// show). `packedKeys`: a path file's keys are 16 bytes (inside an archive), else 14.
bool describeModel(const std::vector<uint8_t>& bytes, std::string& out, std::string& error);
bool describePath(const std::vector<uint8_t>& bytes, bool packedKeys, std::string& out,
                  std::string& error);

} // namespace packtool
