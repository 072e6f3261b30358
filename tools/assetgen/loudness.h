// Loudness figures of interleaved stereo samples (-1..1, 44.1 kHz), after ITU-R BS.1770 and EBU R 128:
// K-weighted loudness in LUFS, the loudness range in LU, the true peak (4x oversampled) in dBTP.
// The generator levels its music and sounds with them and the asset tests check the results.
#pragma once
#include <cstddef>
#include <vector>

// K-weighted loudness of `frames` frames starting at `first`; -inf for silence.
double loudnessOf(const std::vector<float>& stereo, size_t first, size_t frames);
// Loudness of the loudest 400 ms (10 ms apart), or of the whole signal when it is shorter: how loud a
// short sound effect is heard.
double loudestMoment(const std::vector<float>& stereo);
// Gated integrated loudness over the whole signal (400 ms blocks, 100 ms apart).
double integratedLoudness(const std::vector<float>& stereo);
// Spread between the 10th and 95th percentile of the gated 3 s short-term loudness, 100 ms apart.
double loudnessRange(const std::vector<float>& stereo);
// Highest absolute value between the samples, in dB of full scale.
double truePeakDb(const std::vector<float>& stereo);

struct StereoFigures {
    double dcLeft = 0, dcRight = 0; // means, as a fraction of full scale
    double correlation = 0;         // of left and right, 1 for mono
};
StereoFigures stereoFigures(const std::vector<float>& stereo);

// Loudness of the `seconds` after frame `at` against the `seconds` before it, in dB, the signal taken as a
// loop (at 0 its end runs into its start): positive when it gets louder there.
double loudnessJump(const std::vector<float>& stereo, size_t at, double seconds);

// A mono signal as interleaved stereo, both sides the same.
std::vector<float> monoToStereo(const std::vector<float>& mono);
