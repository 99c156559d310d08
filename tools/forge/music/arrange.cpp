/*
 * Writes music into Section patterns of rows by channel. Section's own writers set single cells,
 * and the free functions build drums, pad chords, comping, bass lines, arpeggios, melodies, echoes
 * and fills from them. Chord names become a root pitch class plus intervals, and keys become a
 * tonic plus seven scale offsets. padChords and comp record each bar's chord in harmony, which
 * melody reads to move strong notes that rub, so those calls must come first on shared bars.
 */
#include "forge/music/arrange.h"

#include "forge/music/instruments.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace forge {

namespace {

S3mCell* cellAt(Section& s, int row, int channel) {
    // Rows outside the section and channels outside the range come back null, so Section's writers
    // silently drop them.
    if (!s.has(row) || channel < 0 || channel >= kChannelCount) return nullptr;
    return &s.rows[size_t(row)][size_t(channel)];
}

uint8_t s3mNote(int midi) {
    // Octave goes in the high nibble and semitone in the low: MIDI 60 gives octave 4, semitone 0,
    // byte 0x40. The clamp keeps the octave within 0..7.
    midi = std::clamp(midi, 12, 107); // C-0 .. B-7
    return uint8_t(((midi / 12 - 1) << 4) | (midi % 12));
}

int pitchClassOf(char letter) {
    static const int table[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    return table[letter - 'A'];
}

// Chord tones as pitch classes, at most three for the pads: a seventh chord drops its fifth.
std::vector<int> padTones(const Chord& c) {
    // A two-note chord gets its root again an octave up, so C5 gives 0, 7, 0. Longer chords keep
    // their first, second and fourth intervals, so Cm9 gives 0, 3, 10.
    std::vector<int> iv = c.intervals;
    if (iv.size() == 2) iv.push_back(12);
    if (iv.size() > 3) iv = {iv[0], iv[1], iv[3]};
    std::vector<int> pcs;
    for (int i : iv)
        pcs.push_back((c.root + i) % 12);
    return pcs;
}

} // namespace

Chord parseChord(const std::string& name) {
    Chord c;
    // A major triad is the fallback: an empty name, or one not starting with A..G, keeps it on the
    // Chord's default root, and an unknown quality keeps it on the parsed root.
    c.intervals = {0, 4, 7};
    if (name.empty() || name[0] < 'A' || name[0] > 'G') return c;
    c.root = pitchClassOf(name[0]);
    size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        // A flat adds 11, one semitone down modulo 12: Bb gives (11 + 11) % 12 = 10.
        c.root = (c.root + (name[i] == '#' ? 1 : 11)) % 12;
        i++;
    }
    std::string q = name.substr(i);
    struct Quality {
        const char* text;
        std::vector<int> intervals;
    };
    static const Quality qualities[] = {
        {"", {0, 4, 7}},       {"m", {0, 3, 7}},          {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}}, {"maj7", {0, 4, 7, 11}},   {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},   {"add9", {0, 4, 7, 14}},   {"dim", {0, 3, 6}},
        {"5", {0, 7}},         {"m9", {0, 3, 7, 10, 14}}, {"6", {0, 4, 7, 9}},
    };
    // The rest of the name must match a quality exactly: Bbm7 leaves "m7", giving 0, 3, 7, 10 on
    // root 10.
    for (const Quality& k : qualities)
        if (q == k.text) c.intervals = k.intervals;
    return c;
}

std::vector<Chord> parseChords(const std::string& list) {
    std::vector<Chord> out;
    std::istringstream in(list);
    std::string word;
    // Words split on whitespace and '|' marks are dropped, so "Am | F G" yields three chords.
    while (in >> word)
        if (word != "|") out.push_back(parseChord(word));
    return out;
}

// Scale offsets from the tonic; melody indexes them by degree 1..7.
Key minorKey(int tonic) {
    return Key{tonic, {0, 2, 3, 5, 7, 8, 10}};
}
Key majorKey(int tonic) {
    return Key{tonic, {0, 2, 4, 5, 7, 9, 11}};
}

Section::Section(int sceneIndex, int beatCount, int nominalTempo)
    : scene(sceneIndex), beats(beatCount), tempo(nominalTempo), fixedBeats(0),
      rows(size_t(beatCount * kRowsPerBeat)) {}

void Section::note(int row, int channel, int midi, uint8_t instrument, int vol) {
    if (S3mCell* c = cellAt(*this, row, channel)) {
        c->note = s3mNote(midi);
        c->instrument = instrument;
        // Volume is clamped to 0..64 before narrowing to a byte.
        c->volume = uint8_t(std::clamp(vol, 0, 64));
    }
}

void Section::cut(int row, int channel) {
    if (S3mCell* c = cellAt(*this, row, channel)) {
        *c = S3mCell{};
        c->note = kS3mNoteCut;
    }
}

void Section::volume(int row, int channel, int vol) {
    if (S3mCell* c = cellAt(*this, row, channel)) c->volume = uint8_t(std::clamp(vol, 0, 64));
}

void Section::effect(int row, int channel, char letter, uint8_t info) {
    if (S3mCell* c = cellAt(*this, row, channel)) {
        c->command = s3mCommand(letter);
        c->info = info;
    }
}

void drums(Section& s, int bar, int count, int channel, uint8_t instrument,
           const std::string& steps, int volume, int pitch) {
    if (steps.empty()) return;
    int first = bar * kRowsPerBar;
    for (int r = 0; r < count * kRowsPerBar; r++) {
        char c = steps[size_t(r) % steps.size()];
        // 'x' plays at full volume, 'o' at two-thirds, '-' at two-fifths, and anything else rests:
        // volume 48 gives 48, 32 and 19. The pattern repeats over count bars.
        int v = c == 'x' ? volume : c == 'o' ? volume * 2 / 3 : c == '-' ? volume * 2 / 5 : -1;
        if (v >= 0) s.note(first + r, channel, pitch, instrument, v);
    }
}

namespace {

// Three-note voicings within 55..74 (plus transpose), each as close as it can be to the one
// before: smooth voice leading.
std::vector<std::vector<int>> voiceChords(const std::vector<Chord>& chords, int transpose) {
    std::vector<std::vector<int>> out;
    // The first chord is voiced nearest C-E-G at 60, 64, 67 plus transpose.
    std::vector<int> previous = {60 + transpose, 64 + transpose, 67 + transpose};
    for (const Chord& chord : chords) {
        std::vector<int> pcs = padTones(chord);
        std::vector<std::vector<int>> options(3);
        for (int k = 0; k < 3; k++)
            for (int p = 55 + transpose; p <= 74 + transpose; p++)
                if (((p % 12) + 12) % 12 == pcs[size_t(k)]) options[size_t(k)].push_back(p);
        std::vector<int> best = previous;
        int bestCost = INT_MAX;
        for (int a : options[0])
            for (int b : options[1])
                for (int c : options[2]) {
                    std::vector<int> v = {a, b, c};
                    std::sort(v.begin(), v.end());
                    // Sorting orders the voices low to high before costing. Doubled pitches are
                    // rejected, and if every combination is rejected, the previous voicing is
                    // reused.
                    if (v[0] == v[1] || v[1] == v[2]) continue;
                    int cost = 0;
                    for (int k = 0; k < 3; k++)
                        cost += std::abs(v[size_t(k)] - previous[size_t(k)]);
                    // The cost is total movement plus twice any span beyond an octave. From 60,
                    // 64, 67 to F major, 60, 65, 69 costs 3 against 9 for 57, 60, 65; on a tie the
                    // first found is kept.
                    cost += std::max(0, v[2] - v[0] - 12) * 2;
                    if (cost < bestCost) bestCost = cost, best = v;
                }
        out.push_back(best);
        previous = best;
    }
    return out;
}

// Voice k, counting from the lowest, always goes to pad channel k.
const int kPadChannels[3] = {kChPad1, kChPad2, kChPad3};

void setHarmony(Section& s, int bar, const std::vector<Chord>& chords, int barsPerChord) {
    for (size_t i = 0; i < chords.size(); i++)
        for (int k = 0; k < barsPerChord; k++) {
            // Each chord covers barsPerChord bars; harmony grows as needed and leaves default
            // chords in any bars it skips.
            size_t b = size_t(bar + int(i) * barsPerChord + k);
            if (b >= s.harmony.size()) s.harmony.resize(b + 1);
            s.harmony[b] = chords[i];
        }
}

bool isChordTone(const Chord& c, int pitch) {
    for (int iv : c.intervals)
        if (((pitch - c.root - iv) % 12 + 12) % 12 == 0) return true;
    return false;
}

// A pitch that is no chord tone but lies a semitone from one.
bool rubs(const Chord& c, int pitch) {
    // Against C major, 65 rubs beside 64, while 62 has no chord tone a semitone away and does not.
    return !isChordTone(c, pitch) && (isChordTone(c, pitch - 1) || isChordTone(c, pitch + 1));
}

int nearestChordTone(const Chord& c, int pitch) {
    // The search runs outward and tries lower first at equal distance, so 65 over C major becomes
    // 64.
    for (int d = 1; d < 12; d++) {
        if (isChordTone(c, pitch - d)) return pitch - d;
        if (isChordTone(c, pitch + d)) return pitch + d;
    }
    return pitch;
}

} // namespace

void padChords(Section& s, int bar, const std::vector<Chord>& chords, int barsPerChord,
               uint8_t instrument, int volume, int transpose) {
    // Harmony is recorded before the notes, for a later melody over these bars to read.
    setHarmony(s, bar, chords, barsPerChord);
    std::vector<std::vector<int>> voicings = voiceChords(chords, transpose);
    for (size_t i = 0; i < voicings.size(); i++) {
        int row = (bar + int(i) * barsPerChord) * kRowsPerBar;
        // A voice is struck only where its pitch changes, so common tones keep ringing across
        // chords.
        for (size_t k = 0; k < 3; k++)
            if (i == 0 || voicings[i][k] != voicings[i - 1][k])
                s.note(row, kPadChannels[k], voicings[i][k], instrument, volume);
    }
}

void comp(Section& s, int bar, const std::vector<Chord>& chords, const std::string& rhythm,
          uint8_t instrument, int volume, int transpose) {
    setHarmony(s, bar, chords, 1);
    std::vector<std::vector<int>> voicings = voiceChords(chords, transpose);
    for (size_t i = 0; i < voicings.size(); i++)
        for (int r = 0; r < kRowsPerBar; r++) {
            // The rhythm restarts each bar; 'x' strikes at full volume, 'o' at two-thirds, and
            // every hit strikes all three voices.
            char c = rhythm[size_t(r) % rhythm.size()];
            if (c != 'x' && c != 'o') continue;
            int row = (bar + int(i)) * kRowsPerBar + r;
            for (size_t k = 0; k < 3; k++)
                s.note(row, kPadChannels[k], voicings[i][k], instrument,
                       c == 'x' ? volume : volume * 2 / 3);
        }
}

void padFade(Section& s, int row, int rows, int from, int to) {
    // Every second row gets an interpolated volume, and the last step stops short of to: 64 to 0
    // over 8 rows writes 64, 48, 32, 16.
    for (int r = 0; r < rows; r += 2)
        for (int ch : kPadChannels)
            s.volume(row + r, ch, from + (to - from) * r / rows);
}

void bassLine(Section& s, int bar, const std::vector<Chord>& chords, const std::string& steps,
              int octaveBase, int volume) {
    for (size_t i = 0; i < chords.size(); i++) {
        const Chord& c = chords[i];
        // Roots above G drop an octave, which keeps the root between octaveBase - 4 and octaveBase
        // + 7: A (9) gives octaveBase - 3.
        int root = octaveBase + (c.root > 7 ? c.root - 12 : c.root);
        // Third and seventh come from the second and fourth intervals, falling back to 4 and 10
        // when the chord has fewer.
        int third = root + (c.intervals.size() > 1 ? c.intervals[1] : 4);
        int seventh = root + (c.intervals.size() > 3 ? c.intervals[3] : 10);
        for (int r = 0; r < kRowsPerBar; r++) {
            char ch = steps[size_t(r) % steps.size()];
            int row = (bar + int(i)) * kRowsPerBar + r;
            // 'R' is the root, '5' the fifth, 'O' the octave, '3' the third and '7' the seventh;
            // '^' cuts, and anything else leaves the row alone.
            int p = ch == 'R'   ? root
                    : ch == '5' ? root + 7
                    : ch == 'O' ? root + 12
                    : ch == '3' ? third
                    : ch == '7' ? seventh
                                : -1;
            // The bass sample is dense below 200 Hz: a quarter off keeps it under the kick.
            if (p >= 0) s.note(row, kChBass, p, kBass, volume * 3 / 4);
            if (ch == '^') s.cut(row, kChBass);
        }
    }
}

void arpeggio(Section& s, int bar, const std::vector<Chord>& chords, int every,
              const std::string& order, int low, uint8_t instrument, int volume, int channel) {
    int step = 0;
    for (size_t i = 0; i < chords.size(); i++) {
        const Chord& c = chords[i];
        std::vector<int> tones;
        // The chord's pitches across two octaves from low, ascending: C major from 60 gives 60,
        // 64, 67, 72, 76, 79.
        for (int p = low; p < low + 24; p++)
            for (int iv : c.intervals)
                if ((p - c.root - iv) % 12 == 0) {
                    tones.push_back(p);
                    break;
                }
        if (tones.empty()) continue;
        // step keeps counting across chords, so order does not restart each bar. A non-digit rests
        // but uses a step, and digit d picks tone d modulo the count.
        for (int r = 0; r < kRowsPerBar; r += every, step++) {
            char d = order[size_t(step) % order.size()];
            if (d < '0' || d > '9') continue;
            int p = tones[size_t(d - '0') % tones.size()];
            s.note((bar + int(i)) * kRowsPerBar + r, channel, p, instrument, volume);
        }
    }
}

int melody(Section& s, int row, const Key& key, const std::string& tokens, int stepRows,
           uint8_t instrument, int volume, int channel) {
    std::vector<std::string> list;
    std::istringstream in(tokens);
    std::string t;
    // '|' marks are dropped before timing, so they take no rows.
    while (in >> t)
        if (t != "|") list.push_back(t);
    for (size_t i = 0; i < list.size(); i++, row += stepRows) {
        const std::string& token = list[i];
        if (token == "-") s.cut(row, channel);
        // '-' cuts and '.' holds the previous note; each takes one step.
        if (token == "." || token == "-") continue;
        int shift = 0, octave = 0, degree = 0;
        // '#' and 'b' shift a semitone, '+' or an apostrophe raise an octave, and '_' lowers one.
        // A token without a degree digit rests.
        for (char c : token) {
            if (c == '#')
                shift++;
            else if (c == 'b')
                shift--;
            else if (c == '+' || c == '\'')
                octave++;
            else if (c == '_')
                octave--;
            else if (c >= '1' && c <= '7')
                degree = c - '0';
        }
        if (degree == 0) continue;
        // Example: minorKey(57) with "5+" gives 57 + 7 + 12 = 76.
        int pitch = key.tonic + key.scale[size_t(degree - 1)] + shift + 12 * octave;
        size_t held = 1;
        while (i + held < list.size() && list[i + held] == ".")
            held++;
        size_t bar = size_t(row / kRowsPerBar);
        // A note is strong on a half-bar or when it lasts at least a beat. Only strong notes that
        // rub against a recorded chord move to the nearest chord tone.
        bool strong = row % (kRowsPerBar / 2) == 0 || int(held) * stepRows >= kRowsPerBeat;
        if (strong && bar < s.harmony.size() && rubs(s.harmony[bar], pitch))
            pitch = nearestChordTone(s.harmony[bar], pitch);
        s.note(row, channel, pitch, instrument, volume);
        // Long notes sing: a gentle vibrato from their second beat on.
        for (int r = kRowsPerBeat; r < int(held) * stepRows; r++)
            s.effect(row + r, channel, 'H', 0x61);
    }
    // The row after the last token, so phrases can be chained.
    return row;
}

void echoLead(Section& s, int from, int to, int delay, int percent) {
    // Echoes landing past the section's end are skipped, and each copy loses its effect.
    for (int r = std::min(to, int(s.rows.size())) - 1; r >= from; r--) {
        const S3mCell& c = s.rows[size_t(r)][kChLead];
        if (c.note == kS3mNoNote) continue;
        if (!s.has(r + delay)) continue;
        S3mCell& e = s.rows[size_t(r + delay)][kChEcho];
        e = c;
        e.command = 0;
        e.info = 0;
        // A cut is copied as a cut; a note with no volume set counts as 64, so 50 percent gives
        // 32.
        if (c.note != kS3mNoteCut)
            e.volume = uint8_t((c.volume == kS3mNoVolume ? 64 : c.volume) * percent / 100);
    }
}

void fill(Section& s, int row, int volume) {
    // Four sixteenths: snare, snare, tom, tom, falling in pitch.
    s.note(row - 4, kChSnare, 60, kSnare, volume * 2 / 3);
    s.note(row - 3, kChSnare, 60, kSnare, volume * 3 / 4);
    s.note(row - 2, kChPerc, 62, kTom, volume);
    s.note(row - 1, kChPerc, 57, kTom, volume);
}

} // namespace forge
