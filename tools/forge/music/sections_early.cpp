// The first five sections: the title, the cathedral, the hall, the spiral and the fire.
#include "forge/music/composition_parts.h"

namespace forge {

Section grupNameSection() {
    // A minor. The title flashes at every stage change, each 100 clock units (1.04 s at speed
    // 1.38): at 115 BPM those are half notes, and thirty beats fill the scene, so the last bar
    // has two beats.
    Section s(0, 30, 115);
    s.fixedBeats = 18;
    std::vector<Chord> ch = parseChords("Am F C G Am F Dm E");
    s.note(0, kChPerc, 60, kBoom, 40);
    padChords(s, 0, ch, 1, kChoir, 20);
    arpeggio(s, 0, chordRun(ch, 0, 2), 4, "0123", 57, kPluck, 16);
    arpeggio(s, 2, chordRun(ch, 2, 6), 2, "0213", 57, kPluck, 18);
    drums(s, 1, 7, kChKick, kKick, "x...x...x...x...", 54);
    drums(s, 2, 6, kChHat, kHatClosed, "..x...x...x...x.", 22);
    drums(s, 2, 5, kChSnare, kClap, "....x.......x...", 38);
    for (int row = 8; row <= 72; row += 8) {
        const Chord& c = ch[size_t(row / kRowsPerBar)];
        s.note(row, kChHat, 60, kHatOpen, 24);
        s.note(row, kChBell, 72 + (c.root + 3) % 12 - 3, kBell, 20);
    }
    bassLine(s, 1, chordRun(ch, 1, 7), "R.RO..R.R.RO..5.", 36, 40);
    melody(s, 64, minorKey(69), "5 . 3 . 1 . 3 5 | 6 . . 5 3 . 1 . | 4 . 6 . 1+ . 6 4 | #7_ . . -",
           2, kLead, 28);
    echoLead(s, 0, 120, 3, 40);
    // The countdown of the last stages: a snare roll and a riser into the cathedral.
    snareRoll(s, 120, 6, 14, 50);
    riseInto(s, 120, 36);
    return s;
}

Section catedralSection() {
    // D minor, slow and wide: organ, a choir line, then bells. The lights pulse on the strong
    // beats; the pulse lengths (16..24) are sync numbers above 15, which a player that reads W
    // as a global volume slide takes as a slide up, harmless at full volume.
    Section s(1, 88, 86);
    std::vector<Chord> ch = parseChords("Dm Bb Gm A | Dm Bb Gm A | Dm F C A7 | Bb F Gm A | "
                                        "Dm Bb Gm A7 | Dm Dm");
    padChords(s, 0, ch, 1, kOrgan, 20, -4);
    impact(s, 0, 44); // the title's build-up lands here
    arpeggio(s, 1, chordRun(ch, 1, 3), 4, "0123", 74, kBell, 14, kChBell);
    bassLine(s, 4, chordRun(ch, 4, 17), "R.......R.......", 36, 44);
    drums(s, 4, 16, kChKick, kKick, "x.......x.......", 52);
    drums(s, 12, 8, kChSnare, kSnare, "........x.......", 34);
    drums(s, 12, 8, kChHat, kHatClosed, "..x...x...x...x.", 16);
    Key d = minorKey(62);
    melody(s, 4 * 16, d,
           "5 . 4 3 | 4 . 3 2 | 1 . 2 3 | 2 . . . | 5 . 6 5 | 6 . 5 3 | 5 . 4 3 | 2 . #7_ -", 4,
           kChoir, 34);
    Key bells = minorKey(74);
    melody(s, 12 * 16, bells,
           "3 . 1 . 6_ . 1 . | 3 . 5 . 7 . 5 . | 4 . 6 . 1+ . 6 . | #7 . 2+ . 5 . . . | "
           "5 . 3 . 1 . 3 . | 6_ . 1 . 3 . 1 . | 4 . 2 . 6_ . 2 . | #7_ . 2 . 4 . #7_ .",
           2, kBell, 30);
    echoLead(s, 12 * 16, 20 * 16, 3, 45);
    arpeggio(s, 12, chordRun(ch, 12, 8), 4, "0121", 50, kPluck, 14);
    for (int bar = 1; bar <= 20; bar++)
        s.sync(bar * 16, bar % 2 ? 24 : 20);
    for (int bar = 12; bar < 20; bar++)
        s.sync(bar * 16 + 8, 16);
    // The last bars: the organ holds D minor and dies away.
    s.note(20 * 16, kChPerc, 57, kBoom, 36);
    padFade(s, 20 * 16 + 8, 24, 20, 0);
    return s;
}

Section salaSection() {
    // E major, bright: electric piano, a flute line, a light groove; the accents make the
    // picture wave. The last two bars thin out while the hall spins away into black.
    Section s(2, 64, 109);
    std::vector<Chord> ch = parseChords("E C#m A B | E G#m A B | C#m A E B | A B A B");
    comp(s, 0, chordRun(ch, 0, 14), "x.....x...x.....", kPiano, 26);
    comp(s, 14, chordRun(ch, 14, 2), "x...............", kPiano, 22);
    arpeggio(s, 4, chordRun(ch, 4, 10), 1, "0123", 64, kPluck, 11, kChArp);
    bassLine(s, 2, chordRun(ch, 2, 12), "R.....R...R...5.", 36, 40);
    drums(s, 4, 10, kChKick, kKick, "x.....x...x.....", 46);
    drums(s, 4, 10, kChSnare, kClap, "....x.......x...", 30);
    drums(s, 2, 12, kChHat, kHatClosed, "-.x.-.x.-.x.-.xx", 20);
    Key e = majorKey(76);
    melody(s, 4 * 16, e,
           "5 . . 3 . . 2 1 | 3 . . . . . 1 2 | 4 . 3 . 1 . 6_ . | 5_ . . . 7_ . 2 . | "
           "5 . . 3 . . 2 1 | 3 . . . 7_ . 1 2 | 3 . 4 . 6 . 1+ . | 7 . . . 5 . . . | "
           "6 . . 5 . . 3 . | 4 . . 3 . . 1 . | 3 . . . . . . . | 2 . . . . . - .",
           2, kFlute, 28);
    echoLead(s, 4 * 16, 16 * 16, 3, 40);
    fill(s, 8 * 16, 36);
    fill(s, 12 * 16, 36);
    for (int bar : {4, 8, 12, 15}) {
        s.sync(bar * 16, 1);
        s.note(bar * 16, kChPerc, 60, kCrash, 26);
    }
    padFade(s, 15 * 16, 16, 22, 4);
    swellInto(s, 64 * 4, 30);
    return s;
}

Section spiralSection() {
    // C minor at full speed. The trough changes its look on the phrase starts (sync 2, 3, 4,
    // then 1 as the spark tunnel opens); sync 5 throws an echo of the picture at phrase ends.
    Section s(3, 64, 150);
    std::vector<Chord> ch = parseChords("Cm Ab Eb Bb | Cm Ab Eb Bb | Cm Ab Fm G | Cm Ab Fm G");
    impact(s, 0, 40);
    drums(s, 0, 16, kChKick, kKick, "x...x...x...x...", 56);
    drums(s, 2, 12, kChSnare, kClap, "....x.......x...", 40);
    drums(s, 2, 14, kChHat, kHatClosed, "x-x-x-x-x-x-x-x-", 18);
    drums(s, 2, 12, kChHat, kHatOpen, "..x...x...x...x.", 20);
    bassLine(s, 0, ch, "R.ORR.ORR.ORR.O5", 36, 42);
    padChords(s, 2, chordRun(ch, 2, 12), 1, kPad, 18);
    arpeggio(s, 6, chordRun(ch, 6, 8), 1, "0124", 60, kPluck, 14);
    Key c = minorKey(72);
    melody(s, 2 * 16, c,
           "5 . 5 6 5 . 3 . | 6 . 6 5 3 . 1 . | 5 . 5 6 5 . 7 . | 2+ . 1+ . 7 . 5 - | "
           "5 . 5 6 5 . 3 . | 6 . 6 5 3 . 1 . | 3 . 5 . 7 . 2+ . | 4+ . 2+ . 7 . . - | "
           "1+ . 7 . 5 . 3 . | 1+ . 7 . 6 . 3 . | 4 . 6 . 1+ . 6 . | #7 . . . 2+ . 5 -",
           2, kLead, 30);
    echoLead(s, 2 * 16, 14 * 16, 3, 40);
    fill(s, 6 * 16, 44);
    fill(s, 10 * 16, 44);
    s.sync(2 * 16, 2);
    s.sync(6 * 16, 3);
    s.sync(10 * 16, 4);
    s.sync(14 * 16, 1);
    for (int row : {4 * 16 + 8, 8 * 16 + 8, 12 * 16 + 8, 15 * 16}) {
        s.sync(row, 5);
        s.note(row, kChPerc, 60, kCrash, 24);
    }
    // The spark tunnel: the tune drops out, a roll and a riser carry into the fire.
    s.cut(14 * 16, kChLead);
    snareRoll(s, 16 * 16, 4, 16, 48);
    riseInto(s, 16 * 16, 34);
    return s;
}

Section focSection() {
    // E Phrygian over a drone: a heartbeat, then toms; the fire burns and the music builds
    // until the picture is gone. Four bars: the fire has eaten the picture and its last flames
    // have died a little before the fourth bar ends, so the black screen waits less than a
    // second for event 153 on the next section's downbeat.
    Section s(4, 16, 120);
    std::vector<Chord> ch = parseChords("Em F Em F");
    impact(s, 0, 44);
    padChords(s, 0, ch, 1, kChoir, 22, -7);
    drums(s, 0, 1, kChKick, kKick, "x..x............", 50);
    drums(s, 1, 3, kChKick, kKick, "x.......x..x....", 52);
    drums(s, 1, 2, kChPerc, kTom, "x..x..x.x..x.x..", 40, 55);
    drums(s, 2, 1, kChHat, kHatClosed, "x.x.x.x.x.x.x.x.", 16);
    drums(s, 3, 1, kChHat, kHatClosed, "xxxxxxxxxxxxxxxx", 18);
    bassLine(s, 1, chordRun(ch, 1, 3), "R.......R..R....", 36, 46);
    Key phrygian{76, {0, 1, 3, 5, 7, 8, 10}};
    // The call rises to the third and settles on the tonic; the roll and the riser close it.
    melody(s, 16, phrygian, "1 . 2 . 3 . 2 . | 1 . . . . . - .", 2, kBell, 28);
    echoLead(s, 16, 4 * 16, 3, 45);
    snareRoll(s, 4 * 16, 4, 10, 52);
    riseInto(s, 4 * 16, 38);
    return s;
}

} // namespace forge
