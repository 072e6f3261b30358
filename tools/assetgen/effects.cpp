// Sound effects, synthesised from oscillators, noise and envelopes.
#include "audio.h"
#include "loudness.h"

#include <algorithm>
#include <cmath>

namespace {
// Builds short mono sounds in float buffers and packs samples into WAV bytes. Each sound function
// makes a buffer of fixed length and either layers sweep and bell notes into it or computes it
// sample by sample. synthesiseEffect picks the function by file name and passes the raw result to
// finish, which centres, fades and levels it, so the gains inside a sound set only the balance
// between its layers. Noise starts from a fixed state, so a sound comes out the same each time.
constexpr double twoPi = 2 * M_PI;

struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits scaled to -1 up to just below 1.
        return (state >> 8) / double(1 << 23) - 1.0;
    }
};

// Centred, so a narrow pulse carries no DC.
double square(double phase, double duty = 0.5) {
    // At duty 0.35 the levels are 1.3 and -0.7, and 0.35 x 1.3 equals 0.65 x 0.7, so the mean is
    // 0.
    return (std::fmod(phase, 1.0) < duty ? 1.0 : -1.0) + 1 - 2 * duty;
}
double triangle(double phase) {
    double p = std::fmod(phase, 1.0);
    return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
}

std::vector<float> buffer(double seconds) {
    return std::vector<float>(size_t(seconds * audioRate), 0.0f);
}

// Levels a sound so its loudest moment is `loudness` LUFS, its true peak kept under -1.5 dBTP, with
// short fades at both ends so nothing clicks and no DC left.
void finish(std::vector<float>& s, double loudness) {
    // A 20 Hz high pass takes off what the sweeps leave off centre.
    const double keep = 1 - 2 * M_PI * 20 / audioRate;
    double x1 = 0, y1 = 0;
    for (float& v : s) {
        // Passes on changes of the input and lets the previous output die away slowly, so a
        // constant offset fades to nothing.
        double y = v - x1 + keep * y1;
        x1 = v, y1 = y;
        v = float(y);
    }
    // 88 samples are about 2 ms. A very short sound fades over a quarter of its length at each
    // end, so the two fades cannot meet.
    size_t fade = std::min<size_t>(s.size() / 4, 88);
    std::vector<float> envelope(s.size(), 1.0f);
    for (size_t i = 0; i < fade; ++i)
        envelope[i] = envelope[s.size() - 1 - i] = float(i) / fade;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= envelope[i];
    // What mean is left goes along the envelope, so the ends stay at zero.
    double mean = 0, weight = 0;
    for (size_t i = 0; i < s.size(); ++i)
        mean += s[i], weight += envelope[i];
    // The amounts taken off add up to the whole sum, because each is the envelope's share of it.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] -= float(mean / weight * envelope[i]);
    // Measured last, since the filter and the fades change the level.
    double gainDb = loudness - loudestMoment(monoToStereo(s));
    // The smaller gain wins. A sound at -20 LUFS aimed at -13 wants 7 dB, but a true peak of -6
    // dBTP allows 4.5, so it gets 4.5 and ends up quieter than asked.
    gainDb = std::min(gainDb, -1.5 - truePeakDb(monoToStereo(s)));
    float gain = float(std::pow(10.0, gainDb / 20));
    for (float& v : s)
        v *= gain;
}

// A pitch sweep of a wave shape, with an exponential decay.
void sweep(std::vector<float>& s, double start, double f0, double f1, double seconds, double decay, int shape,
           double gain = 1.0) {
    double phase = 0;
    size_t n0 = size_t(start * audioRate), n = size_t(seconds * audioRate);
    // A note running past the end of the buffer is cut off there.
    for (size_t i = 0; i < n && n0 + i < s.size(); ++i) {
        double t = double(i) / audioRate, u = double(i) / n;
        // Moves by equal musical steps rather than equal hertz: 330 to 990 passes about 572
        // halfway. Both frequencies must be above 0.
        double f = f0 * std::pow(f1 / f0, u);
        // Summing the phase keeps the wave continuous while the pitch moves.
        phase += f / audioRate;
        double v = shape == 0 ? std::sin(twoPi * phase) : shape == 1 ? square(phase, 0.35) : triangle(phase);
        // Adds to what is there, so notes can overlap. The ramp over the first 40 samples softens
        // the start.
        s[n0 + i] += float(gain * v * std::exp(-t * decay) * std::min(1.0, i / 40.0));
    }
}

// A bell: inharmonic partials with their own decay.
void bell(std::vector<float>& s, double start, double f, double seconds, double gain) {
    const double ratios[4] = {1.0, 2.0, 2.76, 5.4};
    const double amps[4] = {1.0, 0.5, 0.35, 0.15};
    size_t n0 = size_t(start * audioRate), n = size_t(seconds * audioRate);
    for (size_t i = 0; i < n && n0 + i < s.size(); ++i) {
        double t = double(i) / audioRate, v = 0;
        // The decay rates are 3, 6, 9 and 12 per second, so the higher partials die first and the
        // tone mellows as it rings.
        for (int k = 0; k < 4; ++k)
            v += amps[k] * std::sin(twoPi * f * ratios[k] * t) * std::exp(-t * (3 + k * 3));
        s[n0 + i] += float(gain * v * std::min(1.0, i / 30.0));
    }
}

std::vector<float> jump() {
    auto s = buffer(0.18);
    sweep(s, 0, 330, 990, 0.18, 14, 1, 0.6);
    sweep(s, 0, 660, 1980, 0.18, 20, 0, 0.3);
    return s;
}

std::vector<float> goal() {
    auto s = buffer(1.1);
    const double notes[4] = {1046.5, 1318.5, 1568.0, 2093.0};
    // Each bell starts 60 ms after the last and is shortened by the same amount, so all end with
    // the buffer.
    for (int i = 0; i < 4; ++i)
        bell(s, i * 0.06, notes[i], 1.1 - i * 0.06, 0.6);
    return s;
}

std::vector<float> miss() {
    auto s = buffer(0.7);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / audioRate;
        // Falls two octaves, from 600 to 150 Hz, with a 12 Hz wobble of 6 percent either way.
        double f = 600 * std::pow(0.25, t / 0.7) * (1 + 0.06 * std::sin(twoPi * 12 * t));
        phase += f / audioRate;
        // Half the phase puts the triangle an octave below the square.
        s[i] = float((0.6 * square(phase, 0.5) + 0.4 * triangle(phase * 0.5)) * std::exp(-t * 2.5));
    }
    return s;
}

std::vector<float> pickup() {
    auto s = buffer(0.32);
    const double notes[4] = {784, 988, 1175, 1568};
    for (int i = 0; i < 4; ++i)
        sweep(s, i * 0.05, notes[i], notes[i], 0.14, 18, 2, 0.7);
    for (int i = 0; i < 4; ++i)
        sweep(s, i * 0.05, notes[i] * 2, notes[i] * 2, 0.12, 24, 0, 0.25);
    return s;
}

std::vector<float> slash() {
    // A swish: noise through a resonant band-pass sweeping down.
    auto s = buffer(0.25);
    Noise noise;
    double low = 0, band = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / audioRate, u = t / 0.25;
        double f = 5000 * std::pow(0.15, u);
        double k = 2 * std::sin(M_PI * f / audioRate), q = 0.25;
        double x = noise.next();
        // A state-variable filter: low and band carry over between samples, and the three updates
        // must stay in this order as each uses the one before. A smaller q makes it ring more.
        low += k * band;
        double high = x - low - q * band;
        band += k * high;
        // The sine part reaches zero at u = 1 / 1.3, about 0.77, and min holds it there, so the
        // rest is silent.
        double env = std::sin(M_PI * std::min(1.0, u * 1.3)) * (1 - u);
        s[i] = float(band * env);
    }
    return s;
}

std::vector<float> meow() {
    // A voiced glottal pulse through two moving formants: "mi-aow".
    auto s = buffer(0.5);
    double phase = 0;
    double state[2][2] = {{0, 0}, {0, 0}};
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / audioRate, u = t / 0.5;
        double pitch = 560 + 260 * std::sin(M_PI * std::min(1.0, u * 1.4)) - 120 * u;
        phase += pitch / audioRate;
        double p = std::fmod(phase, 1.0);
        // A falling ramp with a burst in the first 8 percent of each period, rich in overtones for
        // the formants to pick from.
        double source = (1 - 2 * p) * 0.6 + (p < 0.08 ? 1.0 : 0.0);
        double f1 = 400 + 600 * std::sin(M_PI * std::min(1.0, u * 1.2)), f2 = 1800 - 700 * u;
        double out = 0;
        for (int k = 0; k < 2; ++k) {
            // r must stay below 1, or the resonator would grow without end; closer to 1 gives a
            // narrower, longer ring.
            double f = k == 0 ? f1 : f2, r = 0.985;
            double c = 2 * r * std::cos(2 * M_PI * f / audioRate);
            double y = source + c * state[k][0] - r * r * state[k][1];
            // The older output is saved before the newer one is overwritten.
            state[k][1] = state[k][0];
            state[k][0] = y;
            out += y * (k == 0 ? 1.0 : 0.5);
        }
        double env = std::min(1.0, t / 0.03) * std::pow(1 - u, 1.5);
        s[i] = float(out * env);
    }
    return s;
}

std::vector<float> counterTick() {
    auto s = buffer(0.03);
    sweep(s, 0, 2200, 1800, 0.03, 120, 1, 0.7);
    return s;
}

std::vector<float> fanfare() {
    auto s = buffer(1.4);
    const double notes[6] = {523.3, 659.3, 784.0, 1046.5, 784.0, 1046.5};
    const double at[6] = {0, 0.1, 0.2, 0.3, 0.5, 0.6};
    for (int i = 0; i < 6; ++i) {
        // The last note starts at 0.6 s and lasts 0.8, filling the 1.4 s buffer, and decays more
        // slowly than the others.
        sweep(s, at[i], notes[i], notes[i], i == 5 ? 0.8 : 0.25, i == 5 ? 3 : 8, 1, 0.35);
        bell(s, at[i], notes[i] * 2, 0.7, 0.3);
    }
    return s;
}

std::vector<float> cursorMove() {
    auto s = buffer(0.05);
    sweep(s, 0, 1400, 1400, 0.05, 60, 1, 0.5);
    return s;
}

std::vector<float> cursorDecide() {
    auto s = buffer(0.18);
    sweep(s, 0, 988, 988, 0.07, 20, 1, 0.5);
    // Starts 10 ms before the first note ends, leaving no gap. The higher second note makes it
    // rise, where cursorCancel falls.
    sweep(s, 0.06, 1480, 1480, 0.12, 18, 1, 0.5);
    return s;
}

std::vector<float> cursorCancel() {
    auto s = buffer(0.18);
    sweep(s, 0, 880, 880, 0.07, 20, 1, 0.5);
    sweep(s, 0.06, 587, 587, 0.12, 18, 1, 0.5);
    return s;
}
} // namespace

std::vector<float> synthesiseEffect(const std::string& name) {
    std::vector<float> s;
    if (name == "tm2_shoot003.wav")
        s = jump();
    else if (name == "tm2_metalhit000.wav")
        s = goal();
    else if (name == "tm2_death000.wav")
        s = miss();
    else if (name == "tm2_power001.wav")
        s = pickup();
    else if (name == "tm2_slash000.wav")
        s = slash();
    else if (name == "kitty01.wav")
        s = meow();
    else if (name == "tm2_counter000.wav")
        s = counterTick();
    else if (name == "tm2_mind000.wav")
        s = fanfare();
    else if (name == "cursor_move.wav")
        s = cursorMove();
    else if (name == "cursor_decide.wav")
        s = cursorDecide();
    else if (name == "cursor_cancel.wav")
        s = cursorCancel();
    // Against music at -16 LUFS: the play sounds stand out a little above it, the menu sounds sit under
    // it, and the result tick (restarted every frame, so heard as a buzz) lower still.
    double loudness = -13;
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    if (name.rfind("cursor_", 0) == 0) loudness = -19;
    if (name == "tm2_counter000.wav") loudness = -21;
    // An unknown name leaves s empty, and finish would then divide by a zero weight.
    if (!s.empty()) finish(s, loudness);
    return s;
}

std::vector<uint8_t> encodeWav(const std::vector<float>& samples) {
    std::vector<uint8_t> out;
    // Writes the lowest byte first, as WAV requires, whatever the machine's own byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size of all that follows this field: 36 more header bytes and the data. 1000 samples
    // give 2000 data bytes and 2036 here.
    u32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(audioRate);
    u32(audioRate * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    for (float v : samples) {
        // Clamping comes first, as a value above 1 would wrap to a negative sample. Scaling by
        // 32767 maps -1 and 1 to -32767 and 32767.
        int q = int(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        u16(uint16_t(int16_t(q)));
    }
    return out;
}
