// The later sections: the tunnels, the ray-traced rooms, the greetings, the sphere, the
// letters, and the closing part's loop.
#include "forge/music/composition_parts.h"

#include "forge/music/timeline.h"

namespace forge {

Section tunnelMoSection() {
    // G minor, driving: offbeat bass and a fast arpeggio; the tune enters as the tunnel gets
    // its water (clock 750, about eight bars in).
    Section s(5, 56, 127);
    std::vector<Chord> ch = parseChords("Gm Eb Bb F | Gm Eb Bb F | Eb F Gm Gm | Cm D");
    impact(s, 0, 40);
    drums(s, 0, 13, kChKick, kKick, "x...x...x...x...", 56);
    drums(s, 4, 9, kChSnare, kClap, "....x.......x...", 38);
    drums(s, 2, 11, kChHat, kHatOpen, "..x...x...x...x.", 20);
    bassLine(s, 0, ch, "..O...O...O...O.", 36, 44);
    bassLine(s, 0, ch, "R...R...R...R...", 24, 30);
    arpeggio(s, 2, chordRun(ch, 2, 12), 1, "0123", 62, kPluck, 14);
    padChords(s, 4, chordRun(ch, 4, 10), 1, kPad, 18);
    Key g = minorKey(67);
    melody(s, 8 * 16, g,
           "5 . . 6 5 . 3 . | 4 . . 3 1 . . . | 1+ . . 7 6 . 5 . | 4 . 5 . 6 . 7 . | "
           "1+ . . . . . . . | #7 . . . . . - .",
           2, kLead, 30);
    echoLead(s, 8 * 16, 14 * 16, 3, 40);
    fill(s, 4 * 16, 40);
    fill(s, 8 * 16, 44);
    s.note(8 * 16, kChPerc, 60, kCrash, 26);
    fill(s, 12 * 16, 40);
    snareRoll(s, 14 * 16, 4, 14, 44);
    swellInto(s, 14 * 16, 30);
    return s;
}

Section anim1Section() {
    // D minor seventh chords, relaxed and a little funky. Sync 1 flashes the picture on the
    // phrase starts; 144 opens the mosaic once the scene's clock has passed 5700 (43.05 s at
    // speed 1.9); the section ends four seconds later with 152.
    Section s(6, 96, 121);
    std::vector<Chord> ch = parseChords("Dm7 G7 Cmaj7 Am7 | Bbmaj7 Am7 Gm7 A7");
    impact(s, 0, 36);
    comp(s, 0, chordRun(ch, 0, 22), "x.....x...o..x..", kPiano, 24);
    bassLine(s, 2, chordRun(ch, 2, 20), "R..R.5..R.O.R.7.", 36, 42);
    drums(s, 4, 18, kChKick, kKick, "x.....x...x..x..", 50);
    drums(s, 4, 18, kChSnare, kSnare, "....x..-....x...", 38);
    drums(s, 2, 20, kChHat, kHatClosed, "x-x-x-xox-x-x-xo", 18);
    Key d = minorKey(74);
    std::string phrase =
        "5 . . 4 3 . 1 . | 4 . . 3 2 . 7_ . | 3 . . 2 1 . 5_ . | 1 . . . . . - . | "
        "6_ . 1 . 3 . 5 . | 5 . 4 . 3 . 1 . | 4 . . 3 4 . 6 . | #7_ . . . . . - .";
    melody(s, 8 * 16, d, phrase, 2, kFlute, 28);
    melody(s, 16 * 16, d, phrase.substr(0, phrase.find("| 4 . . 3")), 2, kLead, 26);
    echoLead(s, 8 * 16, 22 * 16, 3, 40);
    // The mosaic: the band stops, the chords ring.
    s.cut(22 * 16, kChLead);
    padChords(s, 22, chordRun(ch, 6, 2), 1, kPad, 22);
    arpeggio(s, 22, chordRun(ch, 6, 2), 2, "0123", 62, kBell, 18);
    for (int bar : {4, 8, 12, 16, 20}) {
        if (bar > 4) fill(s, bar * 16, 40);
        s.sync(bar * 16, 1);
        s.note(bar * 16, kChPerc, 60, kCrash, 24);
    }
    // First beat whose time lies safely past clock 5700.
    double mosaic = sceneSeconds(5700, 1.9f) + kFrameSeconds + 0.25;
    int beat = int(mosaic * s.tempo / 60.0) + 1;
    s.sync(beat * kRowsPerBeat, 144);
    s.note(beat * kRowsPerBeat, kChPerc, 60, kBoom, 40);
    swellInto(s, 96 * 4, 30);
    return s;
}

Section groupSection() {
    // G major, bright and bouncy. Three rounds of greetings: 2 brings the names, 3 snaps
    // them in place a bar later, 1 swirls them away; 153 ends the scene after the third.
    Section s(7, 52, 125);
    std::vector<Chord> ch = parseChords("G D Em C");
    impact(s, 0, 36);
    padChords(s, 0, chordRun(ch, 0, 13), 1, kPad, 18);
    arpeggio(s, 1, chordRun(ch, 1, 11), 2, ".2.3.4.3", 67, kPiano, 18);
    bassLine(s, 1, chordRun(ch, 1, 12), "R..R..R.R..5..O.", 36, 42);
    drums(s, 1, 12, kChKick, kKick, "x...x...x...x...", 52);
    drums(s, 1, 12, kChSnare, kClap, "....x.......x...", 38);
    drums(s, 1, 12, kChHat, kHatClosed, "x.xxx.xxx.xxx.xx", 16);
    Key g = majorKey(79);
    for (int round = 0; round < 3; round++) {
        int bar = 1 + 4 * round;
        melody(s, bar * 16, g,
               round == 2 ? "3 . 2 . 1 . 2 . | 3 . 3 . 3 . - . | 2 . 2 . 3 . 5 . | 5 . . . 4 . 3 ."
                          : "3 . 2 . 1 . 2 . | 3 . 3 . 3 . - . | 2 . 2 . 3 . 2 . | 1 . . . . . - .",
               2, kLead, 28);
        s.sync(bar * 16, 2);
        s.sync((bar + 1) * 16, 3);
        s.sync((bar + 3) * 16, 1);
        s.note((bar + 1) * 16, kChPerc, 60, kCrash, 26);
        fill(s, (bar + 3) * 16, 40);
    }
    echoLead(s, 16, 13 * 16, 3, 40);
    arpeggio(s, 12, chordRun(ch, 0, 1), 1, "01234321", 67, kPluck, 16);
    swellInto(s, 52 * 4, 30);
    return s;
}

Section tunnel3DSection() {
    // D minor, the fastest part: sixteenth bass and a hammering riff into the sphere.
    Section s(8, 32, 152);
    std::vector<Chord> ch = parseChords("Dm Bb C A Dm Bb C A");
    drums(s, 0, 8, kChKick, kKick, "x...x...x...x...", 56);
    drums(s, 0, 8, kChSnare, kSnare, "....x.......x..-", 40);
    drums(s, 0, 8, kChHat, kHatClosed, "xxxxxxxxxxxxxxxx", 16);
    impact(s, 0, 40); // after the hats: the crash takes their channel on the downbeat
    bassLine(s, 0, ch, "RRORRROR5RORRROR", 36, 40);
    padChords(s, 0, ch, 1, kPad, 18);
    Key d = minorKey(74);
    melody(s, 0, d,
           "1 1 5 1 4 1 3 1 | 3 3 6 3 5 3 4 3 | 5 5 1+ 5 7 5 6 5 | #7 #7 2+ #7 5 . #7 . | "
           "1 1 5 1 4 1 3 1 | 3 3 6 3 5 3 4 3 | 5 5 1+ 5 7 5 6 5 | #7 . 2+ . 4+ . #7 -",
           2, kLead, 26);
    echoLead(s, 0, 32 * 4, 3, 35);
    fill(s, 4 * 16, 44);
    s.note(4 * 16, kChPerc, 60, kCrash, 26);
    snareRoll(s, 32 * 4, 4, 18, 50);
    return s;
}

Section esferaSection() {
    // B minor. The sphere turns slowly for sixteen bars of pads and bells (clock 600 comes
    // with bar 16), then the beat returns for the last eight.
    Section s(9, 96, 112);
    std::vector<Chord> ch = parseChords("Bm G D A | Em G A F# | Bm G D A | Em G A F#");
    s.note(0, kChPerc, 57, kBoom, 40);
    padChords(s, 0, chordRun(ch, 0, 24), 1, kPad, 20);
    arpeggio(s, 4, chordRun(ch, 4, 12), 2, "02130213", 59, kPluck, 14);
    Key b = minorKey(71);
    melody(s, 4 * 16, b,
           "5 . . . 3 . . . | 1 . . . 5_ . . . | 3 . . . 2 . 1 . | 2 . . . . . - . | "
           "4 . . . 3 . . . | 1 . . . 3 . . . | 2 . . 3 4 . 2 . | #7_ . . . . . - .",
           2, kBell, 30);
    echoLead(s, 4 * 16, 12 * 16, 3, 50);
    drums(s, 8, 8, kChHat, kHatClosed, "..x...x...x...x.", 12);
    bassLine(s, 8, chordRun(ch, 8, 8), "R...............", 36, 36);
    // Clock 600: the beat.
    drums(s, 16, 8, kChKick, kKick, "x.....x...x.....", 54);
    drums(s, 16, 8, kChSnare, kSnare, "....x.......x...", 40);
    drums(s, 16, 8, kChHat, kHatClosed, "x-x-x-x-x-x-x-x-", 18);
    impact(s, 16 * 16, 40);
    bassLine(s, 16, chordRun(ch, 0, 8), "R..R..R.R..5..O.", 36, 42);
    melody(s, 16 * 16, b,
           "1+ . . 7 6 . 5 . | 5 . . 4 3 . 1 . | 3 . . 2 3 . 5 . | 4 . . . #3 . - . | "
           "4 . . 5 6 . 7 . | 7 . . 6 5 . . . | 5 . 6 . 7 . 1+ . | #7 . . . . . - .",
           2, kLead, 28);
    echoLead(s, 16 * 16, 24 * 16, 3, 40);
    fill(s, 20 * 16, 40);
    snareRoll(s, 24 * 16, 2, 20, 44);
    return s;
}

Section lletresSection() {
    // E minor. Each sync 1 adds a word (from four seconds on, once the letters' phase has
    // begun), each on a crash; the rope writhes to the groove.
    Section s(10, 64, 107);
    std::vector<Chord> ch = parseChords("Em C G D | Em C Am B | Em C G D | Em C Am B");
    impact(s, 0, 36);
    padChords(s, 0, ch, 1, kPad, 18);
    arpeggio(s, 2, chordRun(ch, 2, 10), 2, "2.4.35.4", 64, kPiano, 16);
    bassLine(s, 2, chordRun(ch, 2, 12), "R..R..5.R..O..5.", 36, 42);
    drums(s, 2, 12, kChKick, kKick, "x.....x.x.......", 52);
    drums(s, 2, 12, kChSnare, kSnare, "....x.......x...", 38);
    drums(s, 2, 12, kChHat, kHatClosed, "x.x.x.x.x.x.x.xo", 18);
    Key e = minorKey(76);
    melody(s, 4 * 16, e,
           "1 . 5_ . 1 . 2 3 | 3 . 1 . 5_ . - . | 2 . 7_ . 2 . 3 4 | 4 . 2 . 5_ . - . | "
           "1 . 5_ . 1 . 2 3 | 3 . 5 . 6 . 5 . | 4 . 3 . 2 . 1 . | #7_ . . . . . - .",
           2, kLead, 28);
    echoLead(s, 4 * 16, 12 * 16, 3, 40);
    fill(s, 12 * 16, 40);
    for (int bar : {2, 4, 6, 8, 10}) {
        s.sync(bar * 16, 1);
        s.note(bar * 16, kChPerc, 60, kCrash, 24);
    }
    arpeggio(s, 12, chordRun(ch, 12, 4), 1, "0123", 64, kPluck, 14);
    padFade(s, 15 * 16, 16, 18, 6);
    swellInto(s, 64 * 4, 28);
    return s;
}

Section anim2Section() {
    // A major sevenths, calm: the goblet, then the water. The scene's two shots take 17.2 s;
    // 153 comes with the closing part's downbeat after them.
    Section s(11, 32, 108);
    std::vector<Chord> ch = parseChords("Amaj7 F#m7 Dmaj7 E Amaj7 F#m7 Dmaj7 E");
    impact(s, 0, 34);
    comp(s, 0, ch, "x.......x..x....", kPiano, 24);
    bassLine(s, 0, ch, "R.......R..5....", 36, 40);
    drums(s, 2, 6, kChKick, kKick, "x.........x.....", 44);
    drums(s, 2, 6, kChSnare, kClap, "........x.......", 30);
    drums(s, 2, 6, kChHat, kHatClosed, "-.x.-.x.-.x.-.x.", 14);
    Key a = majorKey(69);
    melody(s, 0, a,
           "3 . . . 5 . . . | 6 . . 5 3 . . . | 2 . . . 3 . 5 . | 5 . . . . . - . | "
           "3 . . . 5 . . . | 6 . . 1+ 7 . 6 . | 5 . . 3 4 . 3 . | 2 . . . . . - .",
           2, kFlute, 30);
    echoLead(s, 0, 32 * 4, 3, 45);
    fill(s, 4 * 16, 30);
    swellInto(s, 32 * 4, 28);
    return s;
}

Section closingSection() {
    // C major, warm, for the ray-traced credits: one bar-group of intro, then sixteen bars
    // that loop for ever (the loop starts on a pattern of its own).
    Section s(kClosingScene, 80, 100);
    std::vector<Chord> ch = parseChords("F G Em Am | Dm G C C | F G Em Am | Dm E Am Am");
    impact(s, 0, 36);
    padChords(s, 0, chordRun(ch, 0, 4), 1, kPad, 20);
    s.loopRow = 64;
    const int loop = 4; // first bar of the loop
    padChords(s, loop, ch, 1, kPad, 20);
    arpeggio(s, loop, ch, 2, ".2.3.4.3", 64, kPiano, 16);
    bassLine(s, loop, ch, "R..R..R.R..5..O.", 36, 40);
    drums(s, loop, 16, kChKick, kKick, "x.....x...x.....", 48);
    drums(s, loop, 16, kChSnare, kSnare, "....x.......x...", 36);
    drums(s, loop, 16, kChHat, kHatClosed, "x-x-x-x-x-x-x-x-", 16);
    arpeggio(s, 0, chordRun(ch, 0, 4), 2, "0123", 60, kPluck, 14);
    Key c = majorKey(72);
    melody(s, loop * 16, c,
           "6 . . 5 6 . 1+ . | 7 . . 6 5 . . . | 5 . . 4 3 . 5 . | 6 . . . . . - . | "
           "4 . . 3 4 . 6 . | 5 . . 4 2 . . . | 3 . . 2 1 . 3 . | 5 . . . . . - . | "
           "6 . . 5 6 . 1+ . | 7 . . 6 5 . 3 . | 5 . . 4 3 . 2 . | 3 . . . . . - . | "
           "4 . . 5 6 . 4 . | #5 . . . 7 . #5 . | 6 . . . . . . . | . . . . . . - .",
           2, kLead, 28);
    echoLead(s, loop * 16, 20 * 16, 3, 40);
    for (int bar = loop + 4; bar <= loop + 16; bar += 4)
        fill(s, bar * 16, 36);
    return s;
}

} // namespace forge
