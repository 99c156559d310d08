/*
 * Turns the composed sections into an S3M module and writes it with its timeline. buildSoundtrack
 * runs the steps in order: compose, plan tempos, build and check the timeline, then assemble.
 * Assembling concatenates all section rows into one list. It cuts sustained channels at each scene
 * change and writes tempo commands where a beat's tempo changes. It places each timeline event as
 * a W command, with a V64 restore after those that read as a slide down. Finally it cuts each
 * section into patterns of its own.
 */
#include "forge/music/music.h"

#include "forge/music/composition.h"
#include "forge/music/instruments.h"

#include <cstdio>

namespace forge {

namespace {

// Sync numbers 1..15 are, to a player that reads W as a global volume slide, a slide down;
// the next row sets the global volume back to full.
bool slidesDown(uint8_t value) {
    // Only the values 0x01..0x0F match; for example 0x05 does, while 0x10 and 0x15 do not.
    return value != 0 && (value & 0xF0) == 0;
}

// Channels whose notes hold (loops) or ring for seconds: a new scene starts them afresh.
bool sustains(int channel) {
    return channel == kChBass || channel == kChPad1 || channel == kChPad2 || channel == kChPad3 ||
           channel == kChLead || channel == kChEcho;
}

S3mCell command(char letter, uint8_t info) {
    S3mCell c;
    c.command = s3mCommand(letter);
    c.info = info;
    return c;
}

bool assemble(const std::vector<Section>& sections, const Timeline& timeline, S3mModule& m,
              std::string& error) {
    m.title = "Velmora";
    m.channelCount = kChannelCount;
    m.initialSpeed = 6;
    // This relies on planTempos having already filled beatTempo.
    m.initialTempo = sections.front().beatTempo.front();
    m.globalVolume = 64;
    m.masterVolume = 0x80 | 0x30; // stereo, the ST3 default level
    const uint8_t pan[kChannelCount] = {8, 8, 10, 6, 8, 4, 11, 7, 6, 10, 4, 11, 8, 8, 8};
    for (int ch = 0; ch < kChannelCount; ch++)
        m.pan[size_t(ch)] = pan[ch];

    std::vector<Row> rows;
    std::vector<int> first;
    for (const Section& s : sections) {
        // first[i] is the section's start in the flat row list. Timeline event rows index that
        // list directly.
        first.push_back(int(rows.size()));
        rows.insert(rows.end(), s.rows.begin(), s.rows.end());
    }
    // The tempo carries across sections, so a T command goes only where a beat differs from the
    // beat before it. The -1 start forces one on row 0.
    int tempo = -1;
    for (size_t i = 0; i < sections.size(); i++) {
        const Section& s = sections[i];
        Row& top = rows[size_t(first[i])];
        // The first section is skipped. Only empty note cells are cut, so a note the section
        // itself puts on its first row survives.
        if (i > 0)
            for (int ch = 0; ch < kChannelCount; ch++)
                if (sustains(ch) && top[size_t(ch)].note == kS3mNoNote)
                    top[size_t(ch)].note = kS3mNoteCut;
        for (int b = 0; b < s.beats; b++)
            if (s.beatTempo[size_t(b)] != tempo) {
                tempo = s.beatTempo[size_t(b)];
                rows[size_t(first[i] + b * kRowsPerBeat)][kChControl] =
                    command('T', uint8_t(tempo));
            }
    }
    for (const TimelineEvent& e : timeline.events) {
        S3mCell& c = rows[size_t(e.row)][kChSync];
        if (c.command != 0) {
            error = "two sync events on row " + std::to_string(e.row);
            return false;
        }
        c = command('W', e.value);
        // The restore goes on the following row, and only if that row exists.
        if (slidesDown(e.value) && size_t(e.row + 1) < rows.size())
            rows[size_t(e.row + 1)][kChRestore] = command('V', 64);
    }

    // Every section starts a pattern of its own; a short last pattern ends with a break.
    for (size_t i = 0; i < sections.size(); i++) {
        const Section& s = sections[i];
        int count = int(s.rows.size());
        int loopOrder = -1;
        for (int at = 0; at < count; at += kS3mRows) {
            // loopRow is matched only when it is a multiple of kS3mRows; otherwise the check below
            // fails.
            if (at == s.loopRow) loopOrder = int(m.orders.size());
            S3mPattern p;
            int n = std::min(kS3mRows, count - at);
            for (int r = 0; r < n; r++)
                for (int ch = 0; ch < kChannelCount; ch++)
                    p.cells[r][ch] = rows[size_t(first[i] + at + r)][size_t(ch)];
            bool last = at + n == count;
            S3mCell& control = p.cells[n - 1][kChControl];
            // A looping section's last pattern jumps back with B to the loop's order. Any other
            // short pattern breaks with C00 to the next order, so its unused rows never play.
            if (last && s.loopRow >= 0)
                control = command('B', uint8_t(loopOrder));
            else if (n < kS3mRows)
                control = command('C', 0);
            // Each pattern is used once, so its order entry equals its own index.
            m.orders.push_back(uint8_t(m.patterns.size()));
            m.patterns.push_back(p);
        }
        if (s.loopRow >= 0 && loopOrder < 0) {
            error = "the closing loop does not start a pattern";
            return false;
        }
    }
    if (m.patterns.size() > 200) {
        error = "too many patterns";
        return false;
    }
    // The sample order matches the Instrument enumeration.
    m.samples = makeInstruments();
    return true;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs whenever the file opened, and its failure also fails the write.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

} // namespace

bool buildSoundtrack(Soundtrack& out, std::string& error) {
    std::vector<Section> sections = composeSoundtrack();
    planTempos(sections);
    out.timeline = buildTimeline(sections);
    error = checkTimeline(out.timeline);
    if (!error.empty()) return false;
    return assemble(sections, out.timeline, out.module, error);
}

bool forgeMusic(const std::string& dir, std::string& error) {
    Soundtrack soundtrack;
    if (!buildSoundtrack(soundtrack, error)) return false;
    // An empty dir writes into the current directory.
    std::string base = dir.empty() ? std::string(".") : dir;
    // If the module fails to save, the timeline is not written, and error keeps the first failure.
    return saveS3m(base + "/velmora.s3m", soundtrack.module, error) &&
           writeText(base + "/velmora-timeline.txt", timelineText(soundtrack.timeline), error);
}

} // namespace forge
