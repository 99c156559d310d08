// velmora-sound-check: the test side of the live sound test (tests/platform/sound_server.sh).
//
//   velmora-sound-check stamp RAW STAMPS
//       copies the recorder's raw sound (16-bit stereo at 44100 Hz, from standard input) into
//       RAW and writes to STAMPS, for every read, the frames received so far and the steady
//       clock in nanoseconds when they had arrived: the recording's place on the show's clock
//   velmora-sound-check compare REFERENCE.wav RAW STAMPS TIMING [--gain G] [--median MS]
//                      [--worst MS]
//       checks the recording against the reference rendering of the same stretch and measures
//       picture against sound with the show's timing log (platform/timing_log.h); prints the
//       figures, one "name value" a line, then "FAIL: why" for each check that failed; exit
//       status 1 when one did
//
// The checks: the normalised cross-correlation of recording and reference has one clear peak;
// the lag found in one-second windows across the stretch moves by less than 1 ms (no drift, no
// gap); no 20 ms window of the recording is silent where the reference has sound; the level is
// the reference's times G (the viewer's volume); the median and worst offset of each event's
// picture against the moment its row was heard stay within the bounds given.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kRate = 44100.0;

using Samples = std::vector<int16_t>; // interleaved stereo

long long steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int stamp(const char* rawPath, const char* stampsPath) {
    std::FILE* raw = std::fopen(rawPath, "wb");
    std::FILE* stamps = std::fopen(stampsPath, "w");
    if (!raw || !stamps) {
        std::fprintf(stderr, "cannot write %s or %s\n", rawPath, stampsPath);
        return 1;
    }
    std::vector<char> buffer(1 << 14);
    unsigned long long bytes = 0;
    while (true) {
        const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const long long now = steadyNanoseconds();
        std::fwrite(buffer.data(), 1, size_t(n), raw);
        bytes += static_cast<unsigned long long>(n);
        std::fprintf(stamps, "%llu %lld\n", bytes / 4, now);
    }
    std::fclose(raw);
    std::fclose(stamps);
    return 0;
}

bool readFile(const char* path, std::vector<char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

// 16-bit stereo 44100 Hz PCM only: what the show writes.
bool readWav(const char* path, Samples& out) {
    std::vector<char> bytes;
    if (!readFile(path, bytes) || bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t at = 12;
    bool format = false;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = le32(&bytes[at + 4]);
        const char* body = &bytes[at + 8];
        const size_t available = std::min<size_t>(size, bytes.size() - at - 8);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16) {
            const unsigned channels = uint8_t(body[2]) | unsigned(uint8_t(body[3])) << 8;
            const unsigned bits = uint8_t(body[14]) | unsigned(uint8_t(body[15])) << 8;
            format = channels == 2 && bits == 16 && le32(body + 4) == uint32_t(kRate);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            if (!format) return false;
            out.resize(available / 2);
            std::memcpy(out.data(), body, out.size() * 2);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

std::vector<double> monoOf(const Samples& s) {
    std::vector<double> m(s.size() / 2);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = 0.5 * (double(s[2 * i]) + double(s[2 * i + 1]));
    return m;
}

using Complex = std::complex<double>;

void fft(std::vector<Complex>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / double(len) * (inverse ? 1 : -1);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse)
        for (Complex& x : a)
            x /= double(n);
}

struct Peak {
    long lag = 0;        // recording index = reference index + lag
    double best = 0;     // normalised correlation at the lag
    double second = 0;   // the best more than 10 ms away from it
};

// The normalised cross-correlation of the reference stretch [from, from + length) against the
// recording's frames [recFrom, recFrom + recLength), over every lag that keeps the stretch
// inside them.
Peak correlate(const std::vector<double>& ref, size_t from, size_t length,
               const std::vector<double>& whole, size_t recFrom, size_t recLength) {
    const std::vector<double> rec(whole.begin() + long(recFrom),
                                  whole.begin() + long(recFrom + recLength));
    size_t n = 1;
    while (n < rec.size() + length)
        n <<= 1;
    std::vector<Complex> a(n), b(n);
    for (size_t i = 0; i < rec.size(); ++i)
        a[i] = rec[i];
    for (size_t i = 0; i < length; ++i)
        b[i] = ref[from + i];
    fft(a, false);
    fft(b, false);
    for (size_t i = 0; i < n; ++i)
        a[i] *= std::conj(b[i]);
    fft(a, true);
    double refEnergy = 0;
    for (size_t i = 0; i < length; ++i)
        refEnergy += ref[from + i] * ref[from + i];
    std::vector<double> energy(rec.size() + 1, 0.0); // prefix sums of the recording's squares
    for (size_t i = 0; i < rec.size(); ++i)
        energy[i + 1] = energy[i] + rec[i] * rec[i];
    std::vector<double> ncc(rec.size() >= length ? rec.size() - length + 1 : 0, 0.0);
    for (size_t s = 0; s < ncc.size(); ++s) {
        const double e = energy[s + length] - energy[s];
        if (e > 0 && refEnergy > 0) ncc[s] = a[s].real() / std::sqrt(e * refEnergy);
    }
    Peak peak;
    size_t at = 0;
    for (size_t s = 0; s < ncc.size(); ++s)
        if (ncc[s] > ncc[at]) at = s;
    peak.best = ncc.empty() ? 0 : ncc[at];
    peak.lag = long(recFrom + at) - long(from);
    const size_t guard = size_t(kRate / 100);
    for (size_t s = 0; s < ncc.size(); ++s)
        if ((s + guard < at || s > at + guard) && ncc[s] > peak.second) peak.second = ncc[s];
    return peak;
}

Peak correlate(const std::vector<double>& ref, size_t from, size_t length,
               const std::vector<double>& rec) {
    return correlate(ref, from, length, rec, 0, rec.size());
}

// The lag within `around` +- `reach` that best matches the reference window [from, from + n).
long localLag(const std::vector<double>& ref, size_t from, size_t n,
              const std::vector<double>& rec, long around, long reach) {
    long best = around;
    double bestValue = -1e300;
    for (long lag = around - reach; lag <= around + reach; ++lag) {
        if (long(from) + lag < 0 || size_t(long(from) + lag) + n > rec.size()) continue;
        double sum = 0, energy = 0;
        for (size_t i = 0; i < n; ++i) {
            const double r = rec[size_t(long(from + i) + lag)];
            sum += ref[from + i] * r;
            energy += r * r;
        }
        const double value = energy > 0 ? sum / std::sqrt(energy) : -1e300;
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

double rms(const std::vector<double>& x, size_t from, size_t n) {
    double sum = 0;
    for (size_t i = from; i < from + n; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / double(n));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct TimingLog {
    long long startFrame = -1;
    struct Sync {
        unsigned number;
        long long frame, ns;
        long long index; // events released before it, in the whole log
    };
    std::vector<Sync> syncs;
    std::vector<std::pair<long long, long long>> presents; // events released before, ns
    int underruns = 0, lost = 0;
};

bool readTiming(const char* path, TimingLog& log) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    long long released = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "start") {
            long long frame = 0, ns = 0;
            words >> frame >> ns;
            log.startFrame = frame;
            log.syncs.clear(); // the events before a move of the music are not in the stretch
        } else if (kind == "sync") {
            TimingLog::Sync s{};
            words >> s.number >> s.frame >> s.ns;
            s.index = released++;
            log.syncs.push_back(s);
        } else if (kind == "present") {
            long long count = 0, ns = 0;
            words >> count >> ns;
            log.presents.emplace_back(count, ns);
        } else if (kind == "underrun") {
            ++log.underruns;
        } else if (kind == "lost") {
            ++log.lost;
        }
    }
    return log.startFrame >= 0;
}

// The steady clock at which recording frame 0 was taken: data arrives at or after the moment
// it was taken, so the earliest arrival time less the frames before it bounds it best.
double recordingOrigin(const char* path) {
    std::ifstream in(path);
    double origin = 1e300;
    long long frames = 0, ns = 0;
    while (in >> frames >> ns)
        origin = std::min(origin, double(ns) - double(frames) * 1e9 / kRate);
    return origin;
}

int compare(int argc, char** argv) {
    const char* refPath = argv[2];
    const char* rawPath = argv[3];
    const char* stampsPath = argv[4];
    const char* timingPath = argv[5];
    double gain = 1.0, medianBound = 1e9, worstBound = 1e9;
    for (int i = 6; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--gain") == 0) gain = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--median") == 0) medianBound = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--worst") == 0) worstBound = std::atof(argv[i + 1]);
    }
    Samples refSamples;
    if (!readWav(refPath, refSamples)) {
        std::printf("FAIL: %s is not a 16-bit stereo 44100 Hz WAV file\n", refPath);
        return 1;
    }
    std::vector<char> rawBytes;
    if (!readFile(rawPath, rawBytes)) {
        std::printf("FAIL: no recording in %s\n", rawPath);
        return 1;
    }
    Samples recSamples(rawBytes.size() / 2);
    std::memcpy(recSamples.data(), rawBytes.data(), recSamples.size() * 2);
    const std::vector<double> ref = monoOf(refSamples), rec = monoOf(recSamples);
    std::vector<std::string> failures;
    std::printf("reference_seconds %.2f\nrecording_seconds %.2f\n", double(ref.size()) / kRate,
                double(rec.size()) / kRate);

    // The lag of the whole reference within the recording (the music repeats its bars: a
    // shorter stretch would match almost as well a bar away).
    const size_t from = 0, length = ref.size();
    if (ref.size() < size_t(4 * kRate) || rec.size() < length) {
        std::printf("FAIL: the reference or the recording is too short\n");
        return 1;
    }
    const Peak peak = correlate(ref, from, length, rec);
    std::printf("correlation_peak %.4f\ncorrelation_second %.4f\nlag_frames %ld\n", peak.best,
                peak.second, peak.lag);
    if (peak.best < 0.95) failures.push_back("the recording does not match the reference");
    if (peak.second > 0.8 * peak.best) failures.push_back("no single clear correlation peak");

    // The stretch both hold: reference frames whose recording frame exists.
    const size_t first = size_t(std::max<long>(0, -peak.lag));
    const size_t last = size_t(std::min<long>(long(ref.size()), long(rec.size()) - peak.lag));
    if (last <= first + size_t(4 * kRate)) {
        std::printf("FAIL: the recording covers too little of the reference\n");
        return 1;
    }
    std::printf("compared_seconds %.2f\n", double(last - first) / kRate);

    // Drift: the lag in one-second windows every two seconds, within 5 ms of the whole lag.
    const size_t window = size_t(kRate);
    long lowest = peak.lag, highest = peak.lag;
    int windows = 0;
    for (size_t at = first; at + window <= last; at += 2 * window) {
        if (rms(ref, at, window) < 100) continue;
        const long lag = localLag(ref, at, window, rec, peak.lag, long(kRate / 200));
        std::printf("window %.0f s lag %+ld frames\n", double(at) / kRate, lag - peak.lag);
        lowest = std::min(lowest, lag);
        highest = std::max(highest, lag);
        ++windows;
    }
    const double driftMs = double(highest - lowest) * 1000.0 / kRate;
    std::printf("drift_windows %d\ndrift_ms %.3f\n", windows, driftMs);
    if (driftMs >= 1.0) failures.push_back("the lag moves by 1 ms or more across the stretch");

    // Silence where the reference sounds, and the level.
    const size_t short20 = size_t(kRate / 50);
    int sounding = 0, silent = 0;
    double cross = 0, refEnergy = 0;
    for (size_t at = first; at + short20 <= last; at += short20) {
        const double r = rms(ref, at, short20);
        if (r < 300) continue;
        ++sounding;
        const double heard = rms(rec, size_t(long(at) + peak.lag), short20);
        if (heard < 0.3 * gain * r && ++silent <= 5)
            std::printf("silent at %.2f s of the reference\n", double(at) / kRate);
        for (size_t i = at; i < at + short20; ++i) {
            cross += ref[i] * rec[size_t(long(i) + peak.lag)];
            refEnergy += ref[i] * ref[i];
        }
    }
    const double level = refEnergy > 0 ? cross / refEnergy : 0;
    std::printf("sounding_windows %d\nsilent_windows %d\nlevel %.4f\n", sounding, silent, level);
    if (sounding == 0) failures.push_back("the reference has no sound");
    if (silent > 0) failures.push_back("the recording is silent where the reference sounds");
    if (std::fabs(level - gain) > 0.05 * gain + 1e-4)
        failures.push_back("the level is not the volume's");

    // Picture against sound.
    TimingLog log;
    if (!readTiming(timingPath, log)) {
        std::printf("FAIL: no timing log in %s\n", timingPath);
        return 1;
    }
    std::printf("underruns %d\n", log.underruns);
    if (log.underruns > 0) failures.push_back("the show reported an underrun");
    const double origin = recordingOrigin(stampsPath);
    std::vector<double> offsets, releases;
    for (size_t k = 0; k < log.syncs.size(); ++k) {
        const TimingLog::Sync& s = log.syncs[k];
        const long long w = s.frame - log.startFrame; // the row's frame in the reference
        if (w < static_cast<long long>(first) || w >= static_cast<long long>(last)) continue;
        // Where the second of sound around the row lies in the recording, within a second of
        // the whole lag: a gap elsewhere in the recording does not move it.
        const long half = long(kRate / 2);
        const long refFrom = std::max<long>(0, long(w) - half);
        const long refLength = std::min<long>(2 * half, long(ref.size()) - refFrom);
        const long recFrom = std::max<long>(0, refFrom + peak.lag - 2 * half);
        const long recLength = std::min<long>(refLength + 4 * half, long(rec.size()) - recFrom);
        if (refLength < half || recLength < refLength) continue;
        const Peak local = correlate(ref, size_t(refFrom), size_t(refLength), rec, size_t(recFrom),
                                     size_t(recLength));
        if (local.best < 0.9) { // a gap near the row: its place is not known
            std::printf("event %u frame %lld match %.3f unmeasured\n", s.number, s.frame,
                        local.best);
            continue;
        }
        const double heardNs = origin + double(w + local.lag) * 1e9 / kRate;
        long long shownNs = -1;
        for (const auto& [count, ns] : log.presents)
            if (count > s.index) {
                shownNs = ns;
                break;
            }
        if (shownNs < 0) continue;
        const double offset = (double(shownNs) - heardNs) / 1e6;
        offsets.push_back(offset);
        releases.push_back((double(s.ns) - heardNs) / 1e6);
        std::printf("event %u frame %lld match %.3f picture_ms %+.1f released_ms %+.1f\n",
                    s.number, s.frame, local.best, offset, releases.back());
    }
    std::printf("events %zu\n", offsets.size());
    if (offsets.empty()) {
        failures.push_back("no event of the stretch was seen");
    } else {
        double worst = 0;
        for (double o : offsets)
            if (std::fabs(o) > std::fabs(worst)) worst = o;
        const double mid = median(offsets);
        std::printf("picture_median_ms %+.1f\npicture_worst_ms %+.1f\nrelease_median_ms %+.1f\n",
                    mid, worst, median(releases));
        if (std::fabs(mid) > medianBound) failures.push_back("the median offset is too large");
        if (std::fabs(worst) > worstBound) failures.push_back("the worst offset is too large");
    }
    for (const std::string& f : failures)
        std::printf("FAIL: %s\n", f.c_str());
    return failures.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "stamp") == 0) return stamp(argv[2], argv[3]);
    if (argc >= 6 && std::strcmp(argv[1], "compare") == 0) return compare(argc, argv);
    std::fprintf(stderr, "usage: velmora-sound-check stamp RAW STAMPS\n"
                         "       velmora-sound-check compare REFERENCE.wav RAW STAMPS TIMING "
                         "[--gain G] [--median MS] [--worst MS]\n");
    return 2;
}
