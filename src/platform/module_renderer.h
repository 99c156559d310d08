#pragma once
// ModuleRenderer: one loaded module rendered to 44.1 kHz stereo 16-bit PCM, with the frame
// position of every sync command it plays.
//
// The module's sync cells are read from its patterns and emptied before the music library sees
// the file, so the library plays no command there. Rendering goes in slices of kSliceFrames on
// a fixed grid of frame positions; after each slice the library's order, pattern and row are
// compared with the last ones, and a row change queues the row's sync numbers at the start of
// the slice in which the row began. The grid makes the frames of the events independent of how
// the caller splits its requests, and output is not dithered, so the same module and the same
// frame counts give the same bytes and the same events.
#include "platform/s3m_sync.h"
#include "platform/sync_follower.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct openmpt_module;

constexpr int kMusicRate = 44100;
constexpr int kSliceFrames = 32; // 0.73 ms: the precision of an event's frame

class ModuleRenderer {
  public:
    ModuleRenderer() = default;
    ModuleRenderer(const ModuleRenderer&) = delete;
    ModuleRenderer& operator=(const ModuleRenderer&) = delete;
    ~ModuleRenderer();

    // False when the library cannot read the file, or its patterns are damaged (a row runs
    // past its pattern's data: see s3m_sync.h); error tells why.
    bool load(std::vector<uint8_t> file, std::string& error);
    bool loaded() const { return module != nullptr; }
    const SyncTable& syncs() const { return table; }
    // The frame at which one play of the song is over: where it ends or would loop back (the
    // library's duration of the song). Rendering goes on past it, looping.
    uint64_t endFrame() const { return songEnd; }

    // Mixes without interpolating between a sample's points from now on, for a rendering no one
    // hears (the page on virtual time follows only the rows): a fraction of the cost, with the
    // rows and events at the same frames.
    void mixWithoutInterpolation();

    // Renders `frames` stereo frames (interleaved left, right) into out, or discards them when
    // out is null. The module loops for ever; past an end it would render silence.
    void render(int16_t* out, size_t frames);
    uint64_t position() const { return rendered; }
    // The song's length until it ends or loops back, in seconds.
    double lengthSeconds() const;

    // Plays on from the first row of `order`, counting that row's start as frame `frame` (its
    // place in a run from the start: the slice grid and the events' frames stay the same).
    // Queued events are dropped, and that first row's own are not sent. False when the module
    // has no such order.
    bool seek(int order, uint64_t frame);
    // The order and row last rendered; -1 before the first slice.
    int32_t order() const { return follower.order(); }
    int32_t pattern() const { return follower.pattern(); }
    int32_t row() const { return follower.row(); }

    // Takes the oldest queued event whose frame is at most `frame`; false when there is none.
    // An event's frame is the start of the slice in which its row began.
    bool takeSync(uint64_t frame, QueuedSync& event) { return follower.take(frame, event); }

  private:
    void noteRow(uint64_t sliceStart);

    openmpt_module* module = nullptr;
    SyncTable table;
    uint64_t rendered = 0;
    uint64_t songEnd = 0;
    SyncFollower follower;
    int16_t scratch[2 * kSliceFrames]; // where discarded slices go
};
