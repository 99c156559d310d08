#pragma once
// What counts as a flash, shared by the flash check (tools/flashcheck) and the gentle mode.
//
// Relative luminance is 0.2126 R + 0.7152 G + 0.0722 B of the linear components of sRGB
// (IEC 61966-2-1: c / 12.92 up to 0.04045, ((c + 0.055) / 1.055) ^ 2.4 above). A region's
// luminance is the mean over its pixels of linear light.
//
// A transition is a swing between a peak and the valley next to it:
//   general  the luminance changes by 0.1 or more and the darker state is below 0.8
//   red      the red excess (R - G - B, linear, clamped at 0; 320 times it is the usual scale)
//            changes by more than 20/320 and one of the two states is saturated red
//            (R / (R + G + B) of at least 0.8)
// A pair of opposing transitions is one flash. More than three flashes in any one second
// (seven transitions or more) over a large area fails.
//
// A move back by less than the swing does not end a run: the peak (or valley) of the run is
// kept, so a strobe measured with a little noise on it counts as it looks.
#include <array>
#include <cstdint>

namespace flash {

constexpr float kLuminanceSwing = 0.1f;    // at least this much
constexpr float kDarkLimit = 0.8f;         // the darker state below this
constexpr float kRedSwing = 20.0f / 320.0f; // more than this
constexpr float kRedSaturation = 0.8f;     // R / (R + G + B) at least this
constexpr int kFailingTransitions = 7;     // in one second: more than three flashes

// The linear value of each 8-bit sRGB component.
extern const std::array<float, 256> LinearOf;

// The 8-bit sRGB component nearest a linear value in [0, 1] (clamped).
uint8_t encodeLinear(float linear);

inline float luminance(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}
inline float redExcess(float r, float g, float b) {
    const float d = r - g - b;
    return d > 0.0f ? d : 0.0f;
}
inline bool saturatedRed(float r, float g, float b) {
    const float sum = r + g + b;
    return sum > 0.0f && r >= kRedSaturation * sum;
}

// The swings of one measure of one region, frame by frame. `strict`: the swing must exceed
// `swing` (red); otherwise reach it (general). A state "qualifies" when it may take part in a
// transition: below 0.8 for the general rule (the darker of two states is below 0.8 exactly
// when one of them is), saturated red for the red rule; a transition needs one of its two
// states to qualify.
struct SwingTracker {
    float swing = kLuminanceSwing;
    bool strict = false;

    bool started = false;
    int direction = 0;       // +1 rising (extreme is the peak so far), -1 falling (the valley)
    float base = 0.0f;       // where the run began: the valley (rising) or the peak (falling)
    float extreme = 0.0f;    // the furthest the run has gone
    bool baseQualifies = false, extremeQualifies = false;
    bool counted = false;    // this run already made its transition

    // The next frame's value; true when it completes a transition.
    bool step(float value, bool qualifies);
    // True when `value` would reach the swing from `from` in the run's sense.
    bool reaches(float from, float value) const {
        const float d = value > from ? value - from : from - value;
        return strict ? d > swing : d >= swing;
    }
};

} // namespace flash
