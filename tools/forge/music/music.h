#pragma once
// The forge's soundtrack: composes and synthesises the module and writes it with its timeline.
#include "forge/music/s3m_writer.h"
#include "forge/music/timeline.h"

#include <string>

namespace forge {

struct Soundtrack {
    S3mModule module;
    Timeline timeline;
};

// Builds the whole soundtrack. False (and a reason in error) if the plan does not hold: an
// event outside its scene, two events on one row, a loop that does not start a pattern.
bool buildSoundtrack(Soundtrack& out, std::string& error);

// Writes DIR/"velmora.s3m" and DIR/"velmora-timeline.txt". The same program writes the same
// bytes every time.
bool forgeMusic(const std::string& dir, std::string& error);

} // namespace forge
