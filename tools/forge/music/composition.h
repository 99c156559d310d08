#pragma once
// The soundtrack's composition: one section per scene, in show order, and a closing section
// that loops for ever. Each section carries its notes and its scene's sync cues; the timeline
// sets the tempos and adds the end events.
#include "forge/music/arrange.h"

#include <vector>

namespace forge {

std::vector<Section> composeSoundtrack();

} // namespace forge
