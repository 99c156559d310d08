#include "core/flash.h"

#include <cmath>

namespace flash {

namespace {

std::array<float, 256> linearTable() {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        values[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return values;
}

} // namespace

const std::array<float, 256> LinearOf = linearTable();

uint8_t encodeLinear(float linear) {
    // The largest code whose linear value is at or below the midpoint to the next one: a
    // binary search over the table (monotonic), then the nearer of the two neighbours.
    if (!(linear > 0.0f)) return 0;
    if (linear >= 1.0f) return 255;
    int lo = 0, hi = 255;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (LinearOf[mid] <= linear) lo = mid;
        else hi = mid;
    }
    return uint8_t(linear - LinearOf[lo] <= LinearOf[hi] - linear ? lo : hi);
}

bool SwingTracker::step(float value, bool qualifies) {
    if (!started) {
        started = true;
        direction = +1;
        base = extreme = value;
        baseQualifies = extremeQualifies = qualifies;
        counted = false;
        return false;
    }
    const bool onward = direction > 0 ? value >= extreme : value <= extreme;
    if (onward) {
        extreme = value;
        extremeQualifies = qualifies;
    } else if (reaches(extreme, value)) {
        // A turn: the run's extreme is a peak (or valley), and a new run begins there.
        direction = -direction;
        base = extreme;
        baseQualifies = extremeQualifies;
        extreme = value;
        extremeQualifies = qualifies;
        counted = false;
    } else {
        return false; // back by less than a swing: noise within the run
    }
    if (counted || !reaches(base, extreme) || !(baseQualifies || extremeQualifies)) return false;
    counted = true;
    return true;
}

} // namespace flash
