// BS.1770 loudness, the R 128 loudness range and true peak, for the generator's 44.1 kHz stereo.
#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Both channels pass through the K-weighting filters, and their squared output is kept as a
// running sum, so the mean power of a window costs one subtraction. The loudness figures differ in
// the windows they take from that sum and in which blocks they keep; averaging is done on power,
// with the logarithm taken last. True peak and the stereo figures read the raw samples instead.
// loudnessJump first cuts a stretch out of the loop, then measures its two halves with loudnessOf.
// Filters are built anew for each sum, so no state passes from one call to the next.
constexpr double rate = 44100;

struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The order matters: x2 and y2 must take the old x1 and y1 before those are overwritten.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The two K-weighting stages (high shelf, then high pass) designed for this rate.
void kFilters(Biquad& shelf, Biquad& highPass) {
    double k = std::tan(M_PI * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    // The braces leave out x1 to y2, so this assignment also resets the filter's history to zero.
    shelf = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / rate), q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    // The numerator 1, -2, 1 sums to zero, so a constant offset in the samples adds nothing to the
    // loudness once the filter has settled.
    highPass = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

// Running sums of the K-weighted power of both channels over frames `first` to `last`: sums[i] holds
// frames first..first+i-1.
std::vector<double> powerSums(const std::vector<float>& stereo, size_t first, size_t last) {
    // Needs last >= first, as the unsigned difference would wrap; loudnessOf returns early to
    // ensure it.
    size_t frames = last - first;
    Biquad shelf[2], highPass[2];
    for (int c = 0; c < 2; ++c)
        kFilters(shelf[c], highPass[c]);
    std::vector<double> sums(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        double p = 0;
        for (int c = 0; c < 2; ++c) {
            // The channels' powers are added, not averaged: the same signal on both sides measures
            // about 3 dB louder than on one side alone.
            double y = highPass[c].run(shelf[c].run(stereo[2 * (first + i) + c]));
            p += y * y;
        }
        sums[i + 1] = sums[i] + p;
    }
    return sums;
}
std::vector<double> powerSums(const std::vector<float>& stereo) {
    return powerSums(stereo, 0, stereo.size() / 2);
}

double lufs(double meanPower) {
    return meanPower > 0 ? -0.691 + 10 * std::log10(meanPower) : -std::numeric_limits<double>::infinity();
}

// Mean power of windows of `window` frames every `hop` frames.
std::vector<double> blockPowers(const std::vector<double>& sums, size_t window, size_t hop) {
    std::vector<double> out;
    size_t frames = sums.size() - 1;
    // A partial window at the end is dropped, and a signal shorter than one window gives no
    // blocks. One second with a 17640-frame window and a 4410-frame hop starts blocks at 0 to
    // 26460, which makes 7.
    for (size_t at = 0; at + window <= frames; at += hop)
        out.push_back((sums[at + window] - sums[at]) / double(window));
    return out;
}

// The blocks above the absolute gate of -70 LUFS and `relative` LU under their mean.
std::vector<double> gated(const std::vector<double>& blocks, double relative) {
    double floor = std::pow(10.0, (-70 + 0.691) / 10), sum = 0;
    size_t n = 0;
    for (double p : blocks)
        if (p > floor) sum += p, ++n;
    if (n == 0) return {};
    // The gate is a power ratio: 10 LU under is a tenth of the mean, 20 LU a hundredth. Powers 1,
    // 1 and 0.01 have a mean of 0.67, so at 10 LU the threshold is 0.067 and the last block goes.
    // The maximum keeps the absolute gate in force for quiet signals.
    double threshold = std::max(floor, sum / double(n) * std::pow(10.0, -relative / 10));
    std::vector<double> out;
    for (double p : blocks)
        if (p > threshold) out.push_back(p);
    return out;
}
} // namespace

double loudnessOf(const std::vector<float>& stereo, size_t first, size_t frames) {
    // The filters settle over the second before the span.
    size_t total = stereo.size() / 2, last = std::min(first + frames, total);
    if (last <= first) return lufs(0);
    size_t settle = std::min(first, size_t(rate));
    std::vector<double> sums = powerSums(stereo, first - settle, last);
    // sums[settle] is the power gathered while the filters settled; subtracting it leaves the span
    // alone. The divisor is the clamped length, so a span running past the end is averaged over
    // the frames that exist.
    return lufs((sums.back() - sums[settle]) / double(last - first));
}

double loudestMoment(const std::vector<float>& stereo) {
    std::vector<double> sums = powerSums(stereo);
    size_t frames = sums.size() - 1, window = size_t(0.4 * rate);
    // An empty signal is passed on as power 0 and gives -inf, without dividing by zero.
    if (frames <= window) return lufs(frames ? sums[frames] / double(frames) : 0);
    double best = 0;
    for (double p : blockPowers(sums, window, size_t(0.01 * rate)))
        best = std::max(best, p);
    return lufs(best);
}

double integratedLoudness(const std::vector<float>& stereo) {
    std::vector<double> kept =
        gated(blockPowers(powerSums(stereo), size_t(0.4 * rate), size_t(0.1 * rate)), 10);
    double sum = 0;
    for (double p : kept)
        sum += p;
    // No block is left when the signal is silent or shorter than 400 ms, and the result is then
    // -inf.
    return kept.empty() ? lufs(0) : lufs(sum / double(kept.size()));
}

double loudnessRange(const std::vector<float>& stereo) {
    std::vector<double> kept =
        gated(blockPowers(powerSums(stereo), size_t(3 * rate), size_t(0.1 * rate)), 20);
    if (kept.size() < 2) return 0;
    std::sort(kept.begin(), kept.end());
    // Nearest rank, without interpolation: with 101 kept blocks, 0.10 picks index 10 and 0.95
    // index 95. Sorting powers gives the same order as sorting LUFS.
    auto percentile = [&](double f) { return kept[size_t(std::lround(f * double(kept.size() - 1)))]; };
    return lufs(percentile(0.95)) - lufs(percentile(0.10));
}

double truePeakDb(const std::vector<float>& stereo) {
    // 4x oversampling by a Hann-windowed sinc of 12 samples a side. Only samples near the highest
    // ones can lead to it: their neighbourhoods alone are interpolated.
    constexpr int taps = 12, factor = 4;
    double kernel[factor][2 * taps];
    for (int phase = 0; phase < factor; ++phase)
        for (int k = 0; k < 2 * taps; ++k) {
            // Tap k = 11 is frame i and k = 12 is frame i + 1: at phase 2, halfway between them,
            // they lie at -0.5 and 0.5.
            double x = (k - taps + 1) - double(phase) / factor; // distance to the output point
            double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
            double w = 0.5 + 0.5 * std::cos(M_PI * x / taps);
            kernel[phase][k] = sinc * w;
        }
    size_t frames = stereo.size() / 2;
    double samplePeak = 0;
    for (float v : stereo)
        samplePeak = std::max(samplePeak, double(std::abs(v)));
    double peak = samplePeak;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i + 1 < frames; ++i) {
            if (std::max(std::abs(stereo[2 * i + c]), std::abs(stereo[2 * i + 2 + c])) < samplePeak * 0.5)
                continue;
            // Points between frame i and i + 1.
            for (int phase = 1; phase < factor; ++phase) {
                double v = 0;
                for (int k = 0; k < 2 * taps; ++k) {
                    // Signed, because the first taps reach before frame 0; frames outside the
                    // signal count as silence.
                    long j = long(i) + k - taps + 1;
                    if (j >= 0 && size_t(j) < frames) v += kernel[phase][k] * stereo[2 * size_t(j) + c];
                }
                peak = std::max(peak, std::abs(v));
            }
        }
    return peak > 0 ? 20 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

StereoFigures stereoFigures(const std::vector<float>& stereo) {
    StereoFigures f;
    size_t frames = stereo.size() / 2;
    if (frames == 0) return f;
    double sl = 0, sr = 0;
    for (size_t i = 0; i < frames; ++i)
        sl += stereo[2 * i], sr += stereo[2 * i + 1];
    f.dcLeft = sl / double(frames);
    f.dcRight = sr / double(frames);
    double ll = 0, rr = 0, lr = 0;
    for (size_t i = 0; i < frames; ++i) {
        double l = stereo[2 * i] - f.dcLeft, r = stereo[2 * i + 1] - f.dcRight;
        ll += l * l, rr += r * r, lr += l * r;
    }
    // A side without variation would make the divisor zero, so silence or a constant counts as
    // fully correlated.
    f.correlation = ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 1;
    return f;
}

double loudnessJump(const std::vector<float>& stereo, size_t at, double seconds) {
    // The span before `at`, with a second ahead of it to settle the filters, then the span after it.
    size_t frames = stereo.size() / 2;
    if (frames == 0) return 0;
    // Half the loop at most, so the spans before and after `at` don't overlap; settle is then
    // limited so that it and one span fit into the loop.
    size_t span = std::min(size_t(seconds * rate), frames / 2),
           settle = std::min(size_t(rate), frames - span);
    std::vector<float> joined;
    joined.reserve(2 * (settle + 2 * span));
    for (size_t k = 0; k < settle + 2 * span; ++k) {
        // Adding two loop lengths keeps the unsigned sum from going below zero. In a 10 s loop
        // with at = 0 and 3 s spans, the copy starts at 6 s: one second to settle, 7 to 10 s as
        // the span before, then 0 to 3 s as the span after.
        size_t i = (at + 2 * frames - settle - span + k) % frames;
        joined.push_back(stereo[2 * i]);
        joined.push_back(stereo[2 * i + 1]);
    }
    return loudnessOf(joined, settle + span, span) - loudnessOf(joined, settle, span);
}

std::vector<float> monoToStereo(const std::vector<float>& mono) {
    std::vector<float> out(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i)
        out[2 * i] = out[2 * i + 1] = mono[i];
    return out;
}
