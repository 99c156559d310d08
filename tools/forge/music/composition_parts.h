#pragma once
// The sections of the soundtrack, one per scene, and the small figures they share.
#include "forge/music/arrange.h"
#include "forge/music/instruments.h"

#include <vector>

namespace forge {

// `count` chords from `from` on, wrapping round the list.
std::vector<Chord> chordRun(const std::vector<Chord>& chords, int from, int count);
// A crash and a low boom on `row`: the downbeat of a new scene.
void impact(Section& s, int row, int volume);
// A reverse cymbal that swells into `row`.
void swellInto(Section& s, int row, int volume);
// A riser of about two seconds into `row`.
void riseInto(Section& s, int row, int volume);
// Sixteenth snares over the `beats` beats before `row`, growing louder.
void snareRoll(Section& s, int row, int beats, int from, int to);

Section grupNameSection();
Section catedralSection();
Section salaSection();
Section spiralSection();
Section focSection();
Section tunnelMoSection();
Section anim1Section();
Section groupSection();
Section tunnel3DSection();
Section esferaSection();
Section lletresSection();
Section anim2Section();
Section closingSection();

} // namespace forge
