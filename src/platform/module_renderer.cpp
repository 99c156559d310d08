#include "platform/module_renderer.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstring>

ModuleRenderer::~ModuleRenderer() {
    if (module) openmpt_module_destroy(module);
}

bool ModuleRenderer::load(std::vector<uint8_t> file, std::string& error) {
    if (module) openmpt_module_destroy(module);
    module = nullptr;
    table = scanSyncCommands(file.data(), file.size());
    if (table.damaged) {
        // The library would read these patterns further than the scan could, and play the
        // sync cells found there as volume slides.
        error = "damaged patterns";
        table = SyncTable{};
        return false;
    }
    stripSyncCommands(file, table);
    follower.reset(&table);
    int code = 0;
    const char* message = nullptr;
    module = openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent,
                                                nullptr, openmpt_error_func_store, nullptr, &code,
                                                &message, nullptr);
    if (!module) {
        error = message ? message : "not a module";
        if (message) openmpt_free_string(message);
        return false;
    }
    // The library's default dither draws random numbers: the same module would give other
    // bytes on every run. -1 repeats for ever (the soundtrack itself ends in a jump back).
    openmpt_module_ctl_set_integer(module, "dither", 0);
    openmpt_module_set_repeat_count(module, -1);
    // The soundtrack is mixed with headroom to spare (its loudest beat peaks near -6 dBFS):
    // +4 dB brings it to a listening level and still leaves 2 dB before clipping.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, 400);
    const double seconds = openmpt_module_get_duration_seconds(module);
    // No length the library can tell (none, or beyond a month): over at once.
    songEnd = seconds > 0 && seconds < 3e6 ? uint64_t(std::ceil(seconds * kMusicRate)) : 0;
    return true;
}

void ModuleRenderer::mixWithoutInterpolation() {
    // A filter one point long takes the nearest point.
    if (module)
        openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
}

double ModuleRenderer::lengthSeconds() const {
    return module ? openmpt_module_get_duration_seconds(module) : 0.0;
}

void ModuleRenderer::render(int16_t* out, size_t frames) {
    while (frames > 0) {
        // Up to the next grid position, so every slice lies inside one grid slice.
        size_t n = std::min<size_t>(frames, kSliceFrames - rendered % kSliceFrames);
        int16_t* target = out ? out : scratch;
        size_t got =
            module ? openmpt_module_read_interleaved_stereo(module, kMusicRate, n, target) : 0;
        if (got < n) std::memset(target + 2 * got, 0, (n - got) * 2 * sizeof(int16_t));
        if (module) noteRow(rendered - rendered % kSliceFrames);
        rendered += n;
        frames -= n;
        if (out) out += 2 * n;
    }
}

// The library reports the row of the last tick it rendered: a change means the new row began
// inside the slice just rendered.
void ModuleRenderer::noteRow(uint64_t sliceStart) {
    follower.notePosition(openmpt_module_get_current_order(module),
                          openmpt_module_get_current_pattern(module),
                          openmpt_module_get_current_row(module), sliceStart);
}

bool ModuleRenderer::seek(int order, uint64_t frame) {
    if (!module || order < 0 || order >= openmpt_module_get_num_orders(module)) return false;
    openmpt_module_set_position_order_row(module, order, 0);
    rendered = frame;
    // The row played from is taken as already noted: its events (the end of the part before)
    // belong to a run that came to it from the start.
    follower.restartAt(order, openmpt_module_get_order_pattern(module, order), 0);
    return true;
}
