#include "forge/music/instruments.h"

#include <algorithm>
#include <cmath>

namespace forge {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kDrumRate = 22050;
// Pitched samples hold one period of middle C in 64 samples: 64 x 261.6256 Hz.
constexpr int kPeriod = 64;
constexpr uint32_t kPitchedRate = 16744;

// The forge's own noise source: fixed seed, no library generator, so every build gives the
// same bytes.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double next() { // -1 .. 1
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / 8388608.0 - 1.0;
    }
};

// One-pole filters, enough to shape noise.
struct LowPass {
    double a, y = 0;
    LowPass(double cutoff, double rate) : a(1.0 - std::exp(-kTwoPi * cutoff / rate)) {}
    double run(double x) { return y += a * (x - y); }
};
struct HighPass {
    LowPass low;
    HighPass(double cutoff, double rate) : low(cutoff, rate) {}
    double run(double x) { return x - low.run(x); }
};

// Removes the signal's mean below ~20 Hz so that no sample carries DC.
void removeDc(std::vector<double>& s, double rate) {
    HighPass hp(18.0, rate);
    for (double& v : s)
        v = hp.run(v);
}

// Short fades at both ends: a sample that starts or stops off zero clicks.
void fadeEnds(std::vector<double>& s, int in, int out) {
    int n = int(s.size());
    for (int i = 0; i < in && i < n; i++)
        s[size_t(i)] *= double(i) / in;
    for (int i = 0; i < out && i < n; i++)
        s[size_t(n - 1 - i)] *= double(i) / out;
}

std::vector<int8_t> quantise(const std::vector<double>& s, double peak) {
    double top = 1e-9;
    for (double v : s)
        top = std::max(top, std::fabs(v));
    double gain = peak * 127.0 / top;
    std::vector<int8_t> out(s.size());
    for (size_t i = 0; i < s.size(); i++)
        out[i] = int8_t(std::clamp(std::lround(s[i] * gain), -127L, 127L));
    return out;
}

S3mSample oneShot(const char* name, std::vector<double> s, double rate, uint8_t volume,
                  bool dc = true) {
    if (dc) removeDc(s, rate);
    fadeEnds(s, 8, int(rate * 0.004));
    S3mSample out;
    out.name = name;
    out.data = quantise(s, 0.98);
    out.volume = volume;
    out.c2spd = uint32_t(rate);
    return out;
}

// A pitched sample made of an attack of `attack` samples and a loop of `loop` samples; both
// are whole multiples of the period, and every partial completes whole cycles in the loop.
S3mSample looped(const char* name, std::vector<double> s, int attack, uint8_t volume) {
    S3mSample out;
    out.name = name;
    fadeEnds(s, 16, 0);
    out.data = quantise(s, 0.98);
    out.loop = true;
    out.loopStart = uint32_t(attack);
    out.loopEnd = uint32_t(s.size());
    out.volume = volume;
    out.c2spd = kPitchedRate;
    return out;
}

double seconds(int i, double rate) {
    return double(i) / rate;
}

S3mSample kick() {
    int n = int(kDrumRate * 0.42);
    std::vector<double> s(static_cast<size_t>(n));
    Noise noise(11);
    LowPass click(3000, kDrumRate);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = seconds(i, kDrumRate);
        double f = 44 + 120 * std::exp(-t / 0.028) + 30 * std::exp(-t / 0.004);
        phase += kTwoPi * f / kDrumRate;
        double body = std::sin(phase) * std::exp(-t / 0.22) * std::min(1.0, (0.42 - t) / 0.06);
        double hit = click.run(noise.next()) * std::exp(-t / 0.003) * 0.6;
        s[size_t(i)] = std::tanh(1.6 * body) + hit;
    }
    return oneShot("kick", s, kDrumRate, 64);
}

S3mSample snare() {
    int n = int(kDrumRate * 0.3);
    std::vector<double> s(static_cast<size_t>(n));
    Noise noise(23);
    HighPass hp(900, kDrumRate);
    LowPass lp(7000, kDrumRate);
    for (int i = 0; i < n; i++) {
        double t = seconds(i, kDrumRate);
        double tone =
            (std::sin(kTwoPi * 186 * t) + 0.5 * std::sin(kTwoPi * 330 * t)) * std::exp(-t / 0.045);
        double rattle = lp.run(hp.run(noise.next())) * std::exp(-t / 0.085);
        s[size_t(i)] = 0.55 * tone + 1.1 * rattle;
    }
    return oneShot("snare", s, kDrumRate, 52);
}

S3mSample clap() {
    int n = int(kDrumRate * 0.3);
    std::vector<double> s(static_cast<size_t>(n));
    Noise noise(31);
    HighPass hp(700, kDrumRate);
    LowPass lp(2600, kDrumRate);
    for (int i = 0; i < n; i++) {
        double t = seconds(i, kDrumRate);
        double env = std::exp(-t / 0.07);
        for (double b : {0.0, 0.011, 0.022})
            if (t >= b && t < b + 0.011) env = std::max(env, std::exp(-(t - b) / 0.004));
        s[size_t(i)] = lp.run(hp.run(noise.next())) * env;
    }
    return oneShot("clap", s, kDrumRate, 44);
}

// Metallic noise of cymbals: square waves at unrelated frequencies mixed with noise, high-passed.
std::vector<double> metal(int n, double decay, uint32_t seed, double cutoff) {
    std::vector<double> s(static_cast<size_t>(n));
    Noise noise(seed);
    HighPass hp1(cutoff, kDrumRate), hp2(cutoff, kDrumRate);
    const double freqs[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    for (int i = 0; i < n; i++) {
        double t = seconds(i, kDrumRate);
        double sq = 0;
        for (double f : freqs)
            sq += std::sin(kTwoPi * f * 1.7 * t) > 0 ? 1 : -1;
        double x = 0.12 * sq + noise.next();
        s[size_t(i)] = hp2.run(hp1.run(x)) * std::exp(-t / decay);
    }
    return s;
}

S3mSample hatClosed() {
    return oneShot("hat", metal(int(kDrumRate * 0.07), 0.018, 41, 6500), kDrumRate, 30);
}
S3mSample hatOpen() {
    return oneShot("open hat", metal(int(kDrumRate * 0.38), 0.12, 43, 6000), kDrumRate, 26);
}
S3mSample crash() {
    return oneShot("crash", metal(int(kDrumRate * 1.6), 0.5, 47, 3500), kDrumRate, 34);
}

S3mSample reverseCymbal() {
    std::vector<double> s = metal(int(kDrumRate * 1.5), 0.45, 53, 3000);
    std::reverse(s.begin(), s.end());
    return oneShot("reverse cymbal", s, kDrumRate, 34);
}

S3mSample tom() {
    int n = int(kDrumRate * 0.4);
    std::vector<double> s(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = seconds(i, kDrumRate);
        phase += kTwoPi * (95 + 60 * std::exp(-t / 0.05)) / kDrumRate;
        s[size_t(i)] = std::sin(phase) * std::exp(-t / 0.16);
    }
    return oneShot("tom", s, kDrumRate, 50);
}

S3mSample boom() {
    int n = int(kDrumRate * 1.8);
    std::vector<double> s(static_cast<size_t>(n));
    Noise noise(61);
    LowPass lp(400, kDrumRate);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = seconds(i, kDrumRate);
        phase += kTwoPi * (36 + 40 * std::exp(-t / 0.08)) / kDrumRate;
        s[size_t(i)] =
            std::sin(phase) * std::exp(-t / 0.6) + 0.8 * lp.run(noise.next()) * std::exp(-t / 0.25);
    }
    return oneShot("boom", s, kDrumRate, 50);
}

// Noise through a resonant band-pass that sweeps up, louder towards its end.
S3mSample riser() {
    int n = int(kDrumRate * 2.0);
    std::vector<double> s(static_cast<size_t>(n));
    Noise noise(71);
    double low = 0, band = 0;
    for (int i = 0; i < n; i++) {
        double x = double(i) / n;
        double f = 250 * std::pow(24.0, x);
        double g = 2 * std::sin(3.14159265 * f / kDrumRate);
        double high = noise.next() - low - 0.25 * band;
        band += g * high;
        low += g * band;
        s[size_t(i)] = band * (0.15 + 0.85 * x * x);
    }
    return oneShot("riser", s, kDrumRate, 30);
}

// Additive synthesis of pitched tones: partial k of voice v at frequency k x ratio[v] of the
// base, amplitude amp(k, time in seconds).
template <typename Amp>
std::vector<double> additive(int length, const std::vector<double>& ratios, int partials, Amp amp) {
    std::vector<double> s(size_t(length), 0.0);
    for (size_t v = 0; v < ratios.size(); v++)
        for (int k = 1; k <= partials; k++) {
            double step = kTwoPi * k * ratios[v] / kPeriod;
            double phase0 = 0.7 * double(v * 3 + size_t(k)); // spread the partials' phases
            for (int i = 0; i < length; i++) {
                double a = amp(k, seconds(i, kPitchedRate));
                if (a != 0) s[size_t(i)] += a * std::sin(phase0 + step * i);
            }
        }
    return s;
}

int periods(double secondsWanted) {
    return int(secondsWanted * kPitchedRate / kPeriod + 0.5) * kPeriod;
}

// A plucked synth bass that dies away by itself; played two octaves down it lasts four times
// as long, as a bass note should.
S3mSample bass() {
    int n = periods(1.4);
    auto amp = [](int k, double t) {
        double bright = 0.5 + 0.4 * std::exp(-t / 0.04); // the filter closes after the pluck
        return std::pow(bright, k - 1) / k * std::exp(-t / 0.45) * std::min(1.0, t / 0.003);
    };
    std::vector<double> s = additive(n, {1.0}, 14, amp);
    for (double& v : s)
        v = std::tanh(1.5 * v);
    return oneShot("bass", s, kPitchedRate, 56);
}

// A slow-beating ensemble: detuned voices complete 256 +- d cycles in a loop of 256 periods.
std::vector<double> ensemble(int attack, const std::vector<int>& detunes, int partials, double tilt,
                             double rise, const std::vector<double>& weights = {}) {
    int loop = 256 * kPeriod;
    std::vector<double> ratios;
    for (int d : detunes)
        ratios.push_back((256.0 + d) / 256.0);
    auto amp = [&](int k, double t) {
        double w = weights.empty() ? std::pow(double(k), -tilt)
                                   : (size_t(k) <= weights.size() ? weights[size_t(k - 1)] : 0.0);
        return w * std::min(1.0, t / rise);
    };
    return additive(attack + loop, ratios, partials, amp);
}

S3mSample pad() {
    int attack = periods(0.45);
    return looped("pad", ensemble(attack, {0, 1, -1, 2}, 12, 1.3, 0.4), attack, 40);
}

S3mSample organ() {
    int attack = periods(0.05);
    std::vector<double> drawbars = {1.0, 0.8, 0.45, 0.5, 0, 0.3, 0, 0.25};
    return looped("organ", ensemble(attack, {0, 1}, 8, 0, 0.03, drawbars), attack, 40);
}

S3mSample choir() {
    // A vowel-like spectrum: partials near 700 Hz and 1100 Hz stand out over C-4.
    int attack = periods(0.5);
    std::vector<double> vowel = {0.6, 0.8, 1.0, 0.9, 0.5, 0.3, 0.2, 0.15, 0.1, 0.06};
    return looped("choir", ensemble(attack, {0, 1, -2}, 10, 0, 0.45, vowel), attack, 40);
}

S3mSample lead() {
    int attack = periods(0.02), loop = 128 * kPeriod;
    std::vector<double> ratios = {1.0, 129.0 / 128.0};
    auto amp = [](int k, double t) {
        double saw = 1.0 / k, square = (k % 2) ? 1.0 / k : 0.0;
        return (0.6 * saw + 0.4 * square) * std::min(1.0, t / 0.01);
    };
    return looped("lead", additive(attack + loop, ratios, 14, amp), attack, 44);
}

S3mSample flute() {
    int attack = periods(0.08), loop = 16 * kPeriod;
    auto amp = [](int k, double t) {
        const double w[4] = {1.0, 0.25, 0.12, 0.05};
        return k <= 4 ? w[k - 1] * std::min(1.0, t / 0.06) : 0.0;
    };
    std::vector<double> s = additive(attack + loop, {1.0}, 4, amp);
    Noise noise(83);
    for (int i = 0; i < attack; i++)
        s[size_t(i)] += 0.08 * noise.next() * (1.0 - double(i) / attack);
    return looped("flute", s, attack, 44);
}

S3mSample pluck() {
    int n = periods(0.9);
    auto amp = [](int k, double t) {
        return std::exp(-t * (3.0 + 2.2 * k)) / k * std::min(1.0, t / 0.002);
    };
    return oneShot("pluck", additive(n, {1.0}, 16, amp), kPitchedRate, 40, false);
}

// Frequency modulation: carrier at the base, modulator at `ratio` times it.
std::vector<double> fm(int n, double ratio, double index0, double indexDecay, double decay) {
    std::vector<double> s(static_cast<size_t>(n));
    double base = double(kPitchedRate) / kPeriod;
    for (int i = 0; i < n; i++) {
        double t = seconds(i, kPitchedRate);
        double index = index0 * std::exp(-t / indexDecay);
        double mod = index * std::sin(kTwoPi * base * ratio * t);
        s[size_t(i)] = std::sin(kTwoPi * base * t + mod) * std::exp(-t / decay);
    }
    return s;
}

// The modulator at 3.5 times the carrier gives the bell its inharmonic partials.
S3mSample bell() {
    return oneShot("bell", fm(periods(1.6), 3.5, 2.2, 0.5, 0.55), kPitchedRate, 36);
}

S3mSample piano() {
    std::vector<double> s = fm(periods(1.5), 1.0, 1.6, 0.25, 0.6);
    std::vector<double> tine = fm(periods(1.5), 14.0, 0.4, 0.02, 0.05);
    for (size_t i = 0; i < s.size(); i++)
        s[i] += 0.25 * tine[i];
    return oneShot("piano", s, kPitchedRate, 44);
}

} // namespace

std::vector<S3mSample> makeInstruments() {
    return {kick(),  snare(), clap(),          hatClosed(), hatOpen(), crash(), tom(),
            boom(),  riser(), reverseCymbal(), bass(),      pad(),     organ(), lead(),
            pluck(), bell(),  piano(),         flute(),     choir()};
}

} // namespace forge
