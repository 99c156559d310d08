#pragma once
// Arranging tools of the soundtrack: a Section is a run of bars on the module's channels, and
// the helpers write drums from step strings, chords, bass lines, arpeggios and melodies into it.
#include "forge/music/s3m_writer.h"

#include <array>
#include <string>
#include <vector>

namespace forge {

// The module's channels: twelve voices, the sync channel, and two for control commands.
enum Channel {
    kChKick,
    kChSnare,
    kChHat,
    kChPerc,
    kChBass,
    kChPad1,
    kChPad2,
    kChPad3,
    kChLead,
    kChArp,
    kChBell,
    kChEcho,
    kChSync,    // Wxx sync commands
    kChControl, // tempo, pattern break and jump
    kChRestore, // global volume restored after a sync command that slides it down
    kChannelCount
};

constexpr int kRowsPerBeat = 4;
constexpr int kRowsPerBar = 16;

using Row = std::array<S3mCell, kChannelCount>;

// A chord: root pitch class (0 = C) and its intervals above the root.
struct Chord {
    int root = 0;
    std::vector<int> intervals;
};
// "Am", "F", "C7", "Gsus4", "Dm7", "Bbmaj7", "E5"... Unknown text gives C major.
Chord parseChord(const std::string& name);
// Chords of a space separated list, "|" ignored.
std::vector<Chord> parseChords(const std::string& list);

// A key for melodies: tonic pitch (MIDI number of the tonic in the melody's octave) and scale.
struct Key {
    int tonic = 60;
    std::array<int, 7> scale = {0, 2, 3, 5, 7, 8, 10}; // natural minor
};
Key minorKey(int tonic);
Key majorKey(int tonic);

struct SyncMark {
    int row;       // within the section
    uint8_t value; // the sync number
    int scene;     // the scene it is meant for
};

struct Section {
    int scene = 0;   // the scene this section plays under (12 for the closing part)
    int beats = 0;   // length in beats of four rows
    int tempo = 125; // nominal tempo (BPM, speed 6)
    int fixedBeats;  // beats played at exactly `tempo`; the timeline fits the rest to the scene
    std::vector<Row> rows;
    std::vector<uint8_t> beatTempo; // tempo of every beat, set by the timeline
    std::vector<SyncMark> syncs;
    std::vector<Chord> harmony; // chord of every bar, as the chord helpers last wrote it
    int loopRow = -1;           // closing part: the loop starts here (a pattern start)

    Section(int sceneIndex, int beatCount, int nominalTempo);
    bool has(int row) const { return row >= 0 && row < int(rows.size()); }

    // Notes are MIDI numbers (60 = C-4); volume 0..64.
    void note(int row, int channel, int midi, uint8_t instrument, int volume);
    void cut(int row, int channel);
    void volume(int row, int channel, int volume);
    void effect(int row, int channel, char letter, uint8_t info);
    void sync(int row, uint8_t value) { syncs.push_back({row, value, scene}); }
    // Rows that last about `seconds` at the nominal tempo (a row is 15 / tempo seconds).
    int rowsFor(double seconds) const { return int(seconds * tempo / 15.0 + 0.5); }
};

// Drum steps: 16 characters per bar from `bar` on, repeated over `count` bars; 'x' loud,
// 'o' medium, '-' ghost, '.' rest. Other characters are rests.
void drums(Section& s, int bar, int count, int channel, uint8_t instrument,
           const std::string& steps, int volume = 64, int pitch = 60);

// Sustained chords on the three pad channels, one chord per `barsPerChord` bars from `bar`,
// voice-led within 55..74 (plus `transpose`).
void padChords(Section& s, int bar, const std::vector<Chord>& chords, int barsPerChord,
               uint8_t instrument, int volume, int transpose = 0);

// Chords struck on the pad channels on every 'x' (loud) or 'o' (softer) of `rhythm` (16 steps
// a bar), one chord per bar, voiced as padChords does.
void comp(Section& s, int bar, const std::vector<Chord>& chords, const std::string& rhythm,
          uint8_t instrument, int volume, int transpose = 0);

// Volume of the pad channels falling from `from` to `to` over [row, row + rows).
void padFade(Section& s, int row, int rows, int from, int to);

// Bass: 16 steps per bar; 'R' root, '5' fifth, 'O' octave, '3' third, '7' seventh, '^' note
// cut, '.' lets the note ring. One chord per bar; the root lies from the G# below the C
// `octaveBase` up to the G above it.
void bassLine(Section& s, int bar, const std::vector<Chord>& chords, const std::string& steps,
              int octaveBase, int volume);

// Arpeggio over each bar's chord: a note every `every` rows, walking `order` (digits index the
// chord tones rising from `low`, over two octaves).
void arpeggio(Section& s, int bar, const std::vector<Chord>& chords, int every,
              const std::string& order, int low, uint8_t instrument, int volume,
              int channel = kChArp);

// Melody in scale degrees, tokens separated by blanks, each token `stepRows` rows long:
// "1".."7" degree, "#4"/"b7" altered, "+"/"'" an octave up, "_" an octave down (repeatable),
// "." hold, "-" cut. A note on a strong beat (every half bar) or held a beat or longer that
// rubs a semitone against the bar's chord (padChords, comp) moves to the nearest chord tone;
// notes held longer than a beat get a gentle vibrato. Returns the row after the last token.
int melody(Section& s, int row, const Key& key, const std::string& tokens, int stepRows,
           uint8_t instrument, int volume, int channel = kChLead);

// Copies the lead channel's rows [from, to) to the echo channel, `delay` rows later and quieter.
void echoLead(Section& s, int from, int to, int delay, int percent);

// A one-beat fill on the snare and tom before `row` (the next downbeat).
void fill(Section& s, int row, int volume);

} // namespace forge
