/*
 * Implements the small figures the section builders share and lists every section in show order
 * for the assembler. Each figure writes notes into a Section at positions measured back from, or
 * on, a target row, so callers place the figure's climax rather than its start.
 */
#include "forge/music/composition.h"

#include "forge/music/composition_parts.h"

namespace forge {

// The index wraps with modulo. For example, from 3 and count 3 over a four-chord list picks chords
// 3, 0 and 1.
std::vector<Chord> chordRun(const std::vector<Chord>& chords, int from, int count) {
    std::vector<Chord> out;
    for (int i = 0; i < count; i++)
        out.push_back(chords[size_t(from + i) % chords.size()]);
    return out;
}

void impact(Section& s, int row, int volume) {
    s.note(row, kChPerc, 60, kBoom, volume);
    s.note(row, kChHat, 60, kCrash, volume * 3 / 4);
}

void swellInto(Section& s, int row, int volume) {
    // At tempo 125, 1.45 s gives int(1.45 * 125 / 15 + 0.5) = 12 rows, so the cymbal starts three
    // beats before `row`.
    s.note(row - s.rowsFor(1.45), kChPerc, 60, kReverseCymbal, volume);
}

void riseInto(Section& s, int row, int volume) {
    s.note(row - s.rowsFor(1.95), kChPerc, 60, kRiser, volume);
}

void snareRoll(Section& s, int row, int beats, int from, int to) {
    int n = beats * kRowsPerBeat;
    // The volume rises linearly but never reaches `to`. For example, one beat from 20 to 60 plays
    // 20, 30, 40 and 50.
    for (int i = 0; i < n; i++)
        s.note(row - n + i, kChSnare, 60, kSnare, from + (to - from) * i / n);
}

std::vector<Section> composeSoundtrack() {
    return {grupNameSection(), catedralSection(), salaSection(),    spiralSection(),
            focSection(),      tunnelMoSection(), anim1Section(),   groupSection(),
            tunnel3DSection(), esferaSection(),   lletresSection(), anim2Section(),
            closingSection()};
}

} // namespace forge
