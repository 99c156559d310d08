/*
 * Maps a volume percentage to a cubic gain and ramps stereo blocks between two gains.
 */
#include "platform/volume.h"

#include <algorithm>
#include <cmath>

float volumeGain(int percent) {
    const float level = float(std::clamp(percent, 0, 100)) / 100.0f;
    return level * level * level;
}

void scaleBlock(int16_t* samples, size_t frames, float from, float to) {
    // Unity gain throughout leaves the samples untouched.
    if (from == 1.0f && to == 1.0f) return;
    for (size_t i = 0; i < frames; ++i) {
        // Gains stay within 0..1, so a product never leaves the 16-bit range.
        const float gain = from + (to - from) * float(i + 1) / float(frames);
        for (size_t c = 0; c < 2; ++c) {
            int16_t& s = samples[2 * i + c];
            s = int16_t(std::lrint(float(s) * gain));
        }
    }
}
