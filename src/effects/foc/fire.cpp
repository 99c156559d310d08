#include "effects/foc/fire.h"

#include "core/random.h"

#include <cstring>
#include <utility>

namespace {

constexpr int W = kFireWidth;

// A read outside the field counts as 0; only the edge indices of each pass need it.
inline int at(const uint8_t* b, int i) {
    return (i >= 0 && i < kFireFieldSize) ? b[i] : 0;
}

inline int spreadSum(const uint8_t* p, int i) {
    return p[i - W - 1] + p[i - W] + p[i - W + 1] + 2 * p[i] + p[i + W - 1] + p[i + W] +
           p[i + 2 * W];
}

inline int spreadSumBounded(const uint8_t* p, int i) {
    return at(p, i - W - 1) + at(p, i - W) + at(p, i - W + 1) + 2 * at(p, i) + at(p, i + W - 1) +
           at(p, i + W) + at(p, i + 2 * W);
}

inline void heatUp(uint8_t* h, int i, int s) {
    const int v = h[i] + (s >> 2);
    h[i] = uint8_t(v > 255 ? 255 : v);
}

inline int neighbourSum(const uint8_t* f, int q) {
    return f[q - W - 1] + f[q - W] + f[q - W + 1] + f[q - 1] + f[q + 1] + f[q + W - 1] + f[q + W] +
           f[q + W + 1];
}

inline int neighbourSumBounded(const uint8_t* f, int q) {
    return at(f, q - W - 1) + at(f, q - W) + at(f, q - W + 1) + at(f, q - 1) + at(f, q + 1) +
           at(f, q + W - 1) + at(f, q + W) + at(f, q + W + 1);
}

inline void riseAt(uint8_t* f, int q, int sum) {
    const int a = sum >> 3; // mean of the eight neighbours, centre left out
    if (a >= 2)
        f[q - W] = uint8_t(a - 2);
    else
        f[q] = 0;
}

} // namespace

void fireSpread(FireField& f) {
    uint8_t* h = f.heat;
    const uint8_t* p = f.previousHeat;
    std::memset(h, 0, W);
    std::memset(f.previousHeat, 0, W);
    // Index 320 reads index -1, the only read outside the field in this pass.
    heatUp(h, W, spreadSumBounded(p, W));
    for (int i = W + 1; i < kFireShown; ++i)
        heatUp(h, i, spreadSum(p, i));
}

void fireIgnite(FireField& f) {
    for (int n = 0; n < 2; ++n) {
        const int row = showRandom() % 200;
        const int column = showRandom() % 320;
        f.heat[row * W + column] = kFireBurnt;
    }
}

void fireClassify(FireField& f) {
    const uint8_t* h = f.heat;
    uint8_t* v = f.view;
    uint8_t* fl = f.flame;
    const uint8_t* pic = f.picture;
    for (int i = W; i < kFireShown; ++i) {
        const uint8_t c = h[i];
        if (c == kFireBurnt) {
            v[i] = 0;
        } else if (c >= kFireBurning) {
            fl[i] = kFireSeed;
            fl[i + 1] = kFireSeed;
        } else {
            v[i] = pic[i];
        }
    }
}

void fireRise(FireField& f) {
    uint8_t* fl = f.flame;
    // In place and in increasing order: the neighbours above and to the left are already
    // updated when q is reached. The first and last q read one index outside the field.
    constexpr int first = W, last = W + kFireShown - 1; // 320 .. 64319
    riseAt(fl, first, neighbourSumBounded(fl, first));
    for (int q = first + 1; q < last; ++q)
        riseAt(fl, q, neighbourSum(fl, q));
    riseAt(fl, last, neighbourSumBounded(fl, last));
}

void fireCompose(FireField& f) {
    const uint8_t* fl = f.flame;
    uint8_t* v = f.view;
    for (int i = W; i < kFireShown; ++i)
        if (fl[i] > 0) v[i] = fl[i];
}

void fireStep(FireField& f, uint8_t* screen) {
    fireSpread(f);
    fireIgnite(f);
    fireClassify(f);
    fireRise(f);
    fireCompose(f);
    std::memcpy(screen, f.view, kFireShown);
    std::swap(f.heat, f.previousHeat);
}
