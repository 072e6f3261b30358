// The music: each track is a style (tempo, key, chords, instruments, drum patterns) from which a small
// sequencer writes melody, bass, chords and drums, rendered as one seamless loop and encoded with LAME.
#include "audio.h"
#include "loudness.h"

#include <lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr double twoPi = 2 * M_PI;

enum class Wave { Pulse, Square, Triangle, Saw, Sine, Flute, Bell, Pluck };

struct Style {
    const char* file;
    double bpm;
    int tonic;       // MIDI note of the key's tonic
    int scale[7];    // semitones of the seven degrees
    bool pentatonic; // melody keeps to five of the degrees
    int chordsA[8];  // chord roots (scale degrees) per bar, first section
    int chordsB[8];  // second section
    int bars;        // multiple of 32
    Wave lead, bass, chords;
    int leadOctave;   // added to the tonic for the melody's centre
    int bassStyle;    // 0 half notes, 1 driving eighths, 2 root-fifth-octave, 3 whole notes, 4 sixteenths
    int chordStyle;   // 0 pad, 1 sixteenth arpeggio, 2 off-beat stabs, 3 eighth arpeggio
    const char* kick; // 16 steps per bar, 'x' loud, 'o' soft
    const char* snare;
    const char* hat;
    double echo;  // 0 none .. 0.5 cave
    double swing; // 0 straight .. 0.33 shuffled eighths
    int density;  // 0 sparse .. 2 busy melody
    uint32_t seed;
    double room;  // reverb level, 0 dry .. 0.5 a large hall
    double swell; // how far the level sinks in the quiet middle of the loop, 0 steady .. 0.7 deep
};

// clang-format off
const Style styles[] = {
    // Title: warm, inviting, medium tempo.
    {"05_velmor-wma.mp3", 112, 65, {0, 2, 4, 5, 7, 9, 11}, false,
     {0, 5, 3, 4, 0, 5, 1, 4}, {3, 4, 2, 5, 3, 4, 0, 0}, 32, Wave::Pulse, Wave::Triangle, Wave::Triangle, 0, 2, 3,
     "x.......x.......", "....x.......x...", "..x...x...x...x.", 0.2, 0.0, 1, 101, 0.22, 0.5},
    // Set 1: light and playful.
    {"09_velmor-wma.mp3", 132, 60, {0, 2, 4, 5, 7, 9, 11}, true,
     {0, 3, 4, 0, 0, 3, 4, 4}, {5, 3, 1, 4, 5, 3, 4, 0}, 32, Wave::Square, Wave::Triangle, Wave::Pulse, 12, 2, 2,
     "x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", 0.1, 0.0, 2, 202, 0.18, 0.38},
    // Set 2, night: soft bells, twinkling arpeggios (lydian).
    {"game2.mp3", 96, 63, {0, 2, 4, 6, 7, 9, 11}, true,
     {0, 1, 0, 1, 5, 3, 1, 4}, {3, 2, 5, 4, 3, 2, 1, 4}, 32, Wave::Bell, Wave::Sine, Wave::Bell, 12, 3, 3,
     "x...............", "................", "....o.......o...", 0.35, 0.0, 0, 303, 0.3, 0.55},
    // Set 3, forest: woodwind lead, bouncy shuffle.
    {"Hero_In_Forest.mp3", 120, 67, {0, 2, 4, 5, 7, 9, 11}, false,
     {0, 4, 5, 3, 0, 4, 3, 4}, {5, 2, 3, 4, 5, 2, 1, 4}, 32, Wave::Flute, Wave::Pluck, Wave::Pluck, 12, 2, 3,
     "x.....x.x.......", "....x.......x..o", "x.xxx.xxx.xxx.xx", 0.15, 0.3, 1, 404, 0.22, 0.35},
    // Set 4, desert: phrygian dominant, driving.
    {"ruridas_24.mp3", 138, 62, {0, 1, 4, 5, 7, 8, 10}, false,
     {0, 0, 1, 0, 0, 6, 1, 0}, {5, 5, 6, 0, 3, 1, 1, 0}, 32, Wave::Pluck, Wave::Saw, Wave::Pulse, 12, 1, 2,
     "x..x..x.x..x..x.", "....x.......x...", "xxx.xxx.xxx.xxx.", 0.2, 0.0, 2, 505, 0.2, 0.38},
    // Set 5, wider desert: faster, heroic.
    {"pride.mp3", 160, 69, {0, 2, 4, 5, 7, 9, 11}, false,
     {0, 4, 5, 3, 0, 4, 3, 4}, {5, 3, 0, 4, 5, 3, 4, 4}, 48, Wave::Saw, Wave::Saw, Wave::Square, 0, 1, 2,
     "x.x...x.x.x...x.", "....x.......x...", "x.x.x.x.x.x.x.x.", 0.15, 0.0, 1, 606, 0.2, 0.38},
    // Set 6, cave: low, echoing, mysterious (harmonic minor).
    {"20_velmor-wma.mp3", 92, 57, {0, 2, 3, 5, 7, 8, 11}, false,
     {0, 0, 5, 4, 0, 3, 4, 4}, {5, 3, 0, 4, 5, 1, 4, 4}, 32, Wave::Triangle, Wave::Sine, Wave::Saw, 0, 3, 0,
     "x.........x.....", "............o...", "....o.......o..o", 0.45, 0.0, 0, 707, 0.35, 0.55},
    // Set 7, snow: bright bells, calm.
    {"aurora.mp3", 100, 64, {0, 2, 4, 5, 7, 9, 11}, true,
     {0, 3, 0, 4, 5, 3, 1, 4}, {3, 4, 2, 5, 1, 4, 0, 0}, 32, Wave::Bell, Wave::Triangle, Wave::Sine, 12, 0, 3,
     "x.......x.......", "................", "..o...o...o...o.", 0.3, 0.0, 1, 808, 0.3, 0.55},
    // Set 8, the final set: intense, minor key.
    {"merospi_god.mp3", 150, 60, {0, 2, 3, 5, 7, 8, 11}, false,
     {0, 5, 3, 4, 0, 5, 1, 4}, {5, 6, 4, 0, 3, 1, 4, 4}, 48, Wave::Square, Wave::Saw, Wave::Saw, 12, 4, 2,
     "x.x.x.x.x.x.x.x.", "....x.......x.xx", "x.xxx.xxx.xxx.xx", 0.15, 0.0, 2, 909, 0.18, 0.38},
    // Set 9, the tunnel: spacey, pulsing (dorian).
    {"bravior.mp3", 124, 66, {0, 2, 3, 5, 7, 9, 10}, false,
     {0, 0, 6, 6, 5, 5, 6, 6}, {3, 3, 4, 4, 5, 5, 6, 6}, 32, Wave::Sine, Wave::Saw, Wave::Saw, 12, 4, 1,
     "x...x...x...x...", "....o.......o...", "..x...x...x...x.", 0.4, 0.0, 1, 1010, 0.28, 0.35},
    // Ending: gentle, nostalgic, resolving home.
    {"05.mp3", 88, 62, {0, 2, 4, 5, 7, 9, 11}, false,
     {0, 4, 5, 2, 3, 0, 3, 4}, {5, 2, 3, 0, 1, 4, 0, 0}, 32, Wave::Flute, Wave::Triangle, Wave::Triangle, 12, 3, 3,
     "x...............", "................", "....o.......o...", 0.25, 0.0, 0, 1111, 0.3, 0.55},
};
// clang-format on

struct Rand {
    uint64_t s;
    uint32_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }
    int below(int n) { return int(next() % uint32_t(n)); }
    double unit() { return (next() >> 8) / double(1 << 24); }
};

struct Note {
    int step;   // sixteenth from the loop's start
    int length; // in sixteenths
    int degree; // scale degree (may exceed 0..6 for other octaves)
};

int midiOf(const Style& st, int degree, int octaveOffset) {
    int oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    int d = degree - oct * 7;
    return st.tonic + octaveOffset + 12 * oct + st.scale[d];
}

double freqOf(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

bool allowed(const Style& st, int degree) {
    if (!st.pentatonic) return true;
    int d = ((degree % 7) + 7) % 7;
    return d != 3 && d != 6; // no fourth and seventh: a pentatonic line
}

const char* rhythms[3][4] = {
    {"x-------x-------", "x-----x-x-------", "x---x---x-------", "x-------x---x---"},
    {"x---x---x-x-x---", "x-x-x---x---x---", "x--x--x-x-------", "x---x-x-x---x---"},
    {"x-x-x-x-x---x-x-", "x-xxx-x-x-x-x---", "xx-x-x-xx-x-x---", "x-x-x-xxx---x-x-"},
};

// The loop's last bar leads into its first: notes up to the final beat.
const char* pickups[3] = {"x-------x---x-x-", "x---x---x-x-x-x-", "x-x-x-x-x-x-xxxx"};

// One bar of melody over the chord `root`, stepping from `current`; `pickup` runs it on into the next.
std::vector<Note> melodyBar(const Style& st, Rand& rng, int bar, int root, int& current, bool cadence,
                            bool pickup) {
    std::vector<Note> notes;
    if (cadence) {
        int target = current >= 3 ? 7 : 0;
        notes.push_back({bar * 16, 16, target}); // held into the next phrase, no gap before it
        current = target;
        return notes;
    }
    const char* rhythm = rhythms[st.density][rng.below(4)];
    if (pickup) rhythm = pickups[st.density];
    for (int i = 0; i < 16; ++i) {
        if (rhythm[i] != 'x') continue;
        int len = 1;
        while (i + len < 16 && rhythm[i + len] == '-')
            ++len;
        int degree;
        if (i % 8 == 0) {
            // Strong beats land on a chord tone near the line.
            int best = current, bestDist = 99;
            for (int t = -14; t <= 14; ++t) {
                int d = ((t - root) % 7 + 7) % 7;
                if (d != 0 && d != 2 && d != 4) continue;
                int dist = std::abs(t - current) + (rng.below(3) == 0 ? 1 : 0);
                if (dist < bestDist) bestDist = dist, best = t;
            }
            degree = best;
        } else {
            int move = rng.below(5) - 2;
            if (move == 0) move = 1;
            if (current > 9) move = -std::abs(move);
            if (current < -2) move = std::abs(move);
            degree = current + move;
            while (!allowed(st, degree))
                degree += move > 0 ? 1 : -1;
        }
        notes.push_back({bar * 16 + i, len, degree});
        current = degree;
    }
    return notes;
}

// The melody: motifs repeated and varied in eight-bar phrases (a a' b a'' shape).
std::vector<Note> composeMelody(const Style& st) {
    std::vector<Note> out;
    int sections = st.bars / 8;
    std::vector<std::vector<Note>> motifs;
    for (int section = 0; section < sections; ++section) {
        bool second = (section % 4) == 2;
        const int* chords = second ? st.chordsB : st.chordsA;
        int base = section * 8;
        int current = 2;
        std::vector<Note> motif;
        // Bars 0-1 a motif, 2-3 the motif moved with the chords, 4-5 new, 6 new, 7 cadence.
        Rand local{st.seed * 31 + uint64_t(second ? 2 : 1)};
        for (int b = 0; b < 2; ++b) {
            auto bar = melodyBar(st, local, b, chords[b], current, false, false);
            motif.insert(motif.end(), bar.begin(), bar.end());
        }
        for (const Note& n : motif)
            out.push_back({base * 16 + n.step, n.length, n.degree});
        int shift = chords[2] - chords[0];
        if (shift > 3) shift -= 7;
        if (shift < -3) shift += 7;
        for (const Note& n : motif) {
            int d = n.degree + shift;
            while (!allowed(st, d))
                ++d;
            out.push_back({(base + 2) * 16 + n.step, n.length, d});
        }
        Rand vary{st.seed * 77 + uint64_t(section)};
        current = motif.empty() ? 2 : motif.back().degree + shift;
        for (int b = 4; b < 7; ++b) {
            auto bar = melodyBar(st, b == 4 && section % 2 == 1 ? local : vary, base + b, chords[b], current,
                                 false, false);
            out.insert(out.end(), bar.begin(), bar.end());
        }
        // The last phrase keeps moving: the loop runs on into its start instead of stopping there.
        bool end = section == sections - 1, cadence = section % 2 == 1 && !end;
        auto last = melodyBar(st, vary, base + 7, chords[7], current, cadence, end);
        out.insert(out.end(), last.begin(), last.end());
    }
    return out;
}

// Renders with wrap-around into a stereo loop buffer.
struct Loop {
    std::vector<float> left, right;
    size_t length;
    void add(size_t at, double l, double r) {
        size_t i = at;
        while (i >= length)
            i -= length; // events start inside the loop; tails are shorter than it
        left[i] += float(l);
        right[i] += float(r);
    }
};

double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Equal-power gains of a pan position, -1 left .. 1 right.
double panLeft(double pan) {
    return std::sqrt(0.5 * (1 - pan));
}
double panRight(double pan) {
    return std::sqrt(0.5 * (1 + pan));
}

// `rightDelay` sounds the right side a few milliseconds late: the part is heard wide, not in one spot.
void renderNote(Loop& loop, size_t start, double seconds, double freq, Wave wave, double gain, double pan,
                size_t rightDelay, uint32_t noiseSeed) {
    double attack = 0.005, release = 0.08, decayRate = 0.0;
    double sustain = 1.0;
    switch (wave) {
    case Wave::Bell:
        attack = 0.002, release = 1.2, decayRate = 2.5;
        break;
    case Wave::Pluck:
        attack = 0.002, release = 0.15, decayRate = 5.0;
        break;
    case Wave::Flute:
        attack = 0.04, release = 0.12, sustain = 0.85;
        break;
    case Wave::Sine:
        attack = 0.01, release = 0.25;
        break;
    case Wave::Saw:
        attack = 0.01, release = 0.1, sustain = 0.8;
        break;
    default:
        break;
    }
    size_t held = size_t(seconds * audioRate), total = held + size_t(release * audioRate);
    double phase = 0, modPhase = 0, dt = freq / audioRate, lp = 0;
    uint32_t noise = noiseSeed;
    double gl = gain * panLeft(pan), gr = gain * panRight(pan);
    // Envelopes advance by per-sample factors rather than an exp() per sample.
    const double attackSamples = attack * audioRate;
    const double fallStep = std::exp(-8.0 / audioRate), decayStep = std::exp(-decayRate / audioRate);
    const double releaseStep = std::exp(-5.0 / (release * audioRate)), bellStep = std::exp(-4.0 / audioRate);
    const double pluckStep = std::exp(-14.0 / audioRate);
    const double sawK = 1 - std::exp(-twoPi * std::min(8000.0, freq * 6) / audioRate);
    double fall = 1, decay = 1, rel = 1, bellIndex = 2.5, pluck = 12;
    for (size_t i = 0; i < total; ++i) {
        double t = double(i) / audioRate;
        double env = i < attackSamples ? i / attackSamples : sustain + (1 - sustain) * fall;
        if (i >= attackSamples) fall *= fallStep;
        env *= decay;
        decay *= decayStep;
        if (i >= held) {
            env *= rel;
            rel *= releaseStep;
        }
        if (i + 64 > total) env *= double(total - i) / 64; // reach exact zero
        double v = 0;
        switch (wave) {
        case Wave::Pulse:
        case Wave::Square: {
            double duty = wave == Wave::Pulse ? 0.25 : 0.5;
            double a = phase < duty ? 1.0 : -1.0;
            a += polyBlep(phase, dt);
            double shifted = phase + 1 - duty;
            if (shifted >= 1) shifted -= 1;
            a -= polyBlep(shifted, dt);
            v = (a + 1 - 2 * duty) * 0.5; // centred: a narrow pulse would otherwise carry DC
            break;
        }
        case Wave::Triangle:
            v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
            break;
        case Wave::Saw: {
            double a = 2 * phase - 1 - polyBlep(phase, dt);
            lp += sawK * (a - lp);
            v = lp * 0.6;
            break;
        }
        case Wave::Sine:
            v = std::sin(twoPi * phase);
            break;
        case Wave::Flute: {
            double vib = t > 0.15 ? 0.004 * std::sin(twoPi * 5.2 * t) : 0;
            phase += dt * vib;
            if (phase >= 1) phase -= 1;
            noise = noise * 1664525u + 1013904223u;
            double breath = ((noise >> 9) / double(1 << 23) - 1.0) * 0.05;
            v = std::sin(twoPi * phase) + 0.25 * std::sin(2 * twoPi * phase) + breath;
            v *= 0.8;
            break;
        }
        case Wave::Bell: {
            // FM with its own modulator phase at 3.5 times the pitch, the index dying away.
            v = std::sin(twoPi * phase + bellIndex * std::sin(twoPi * modPhase)) * 0.8;
            bellIndex *= bellStep;
            modPhase += dt * 3.5;
            if (modPhase >= 1) modPhase -= 1;
            break;
        }
        case Wave::Pluck: {
            double a = 2 * phase - 1 - polyBlep(phase, dt);
            double w = twoPi * std::min(12000.0, freq * (1 + pluck)) / audioRate;
            lp += (w / (1 + w)) * (a - lp);
            pluck *= pluckStep;
            v = lp * 0.9;
            break;
        }
        }
        phase += dt;
        if (phase >= 1) phase -= 1;
        if (rightDelay == 0) {
            loop.add(start + i, v * env * gl, v * env * gr);
        } else {
            loop.add(start + i, v * env * gl, 0);
            loop.add(start + i + rightDelay, 0, v * env * gr);
        }
    }
}

void kick(Loop& loop, size_t at, double gain) {
    double phase = 0;
    for (size_t i = 0; i < size_t(0.22 * audioRate); ++i) {
        double t = double(i) / audioRate;
        double f = 45 + 90 * std::exp(-t * 30);
        phase += f / audioRate;
        double v = std::sin(twoPi * phase) * std::exp(-t * 14) * gain * std::min(1.0, i / 20.0);
        if (i > size_t(0.22 * audioRate) - 64) v *= (size_t(0.22 * audioRate) - i) / 64.0;
        loop.add(at + i, v, v);
    }
}

void snare(Loop& loop, size_t at, double gain, double pan, uint32_t seed) {
    uint32_t n = seed;
    double band = 0, low = 0;
    for (size_t i = 0; i < size_t(0.18 * audioRate); ++i) {
        double t = double(i) / audioRate;
        n = n * 1664525u + 1013904223u;
        double x = (n >> 9) / double(1 << 23) - 1.0;
        double k = 2 * std::sin(M_PI * 3000 / audioRate);
        low += k * band;
        double high = x - low - 0.5 * band;
        band += k * high;
        double v = (0.7 * band + 0.4 * std::sin(twoPi * 185 * t)) * std::exp(-t * 22) * gain;
        if (i > size_t(0.18 * audioRate) - 64) v *= (size_t(0.18 * audioRate) - i) / 64.0;
        // The right side a little late: a wide drum rather than a point.
        loop.add(at + i, v * panLeft(pan), 0);
        loop.add(at + i + size_t(0.004 * audioRate), 0, v * panRight(pan));
    }
}

void hat(Loop& loop, size_t at, double gain, double pan, uint32_t seed) {
    uint32_t n = seed;
    double prev = 0;
    for (size_t i = 0; i < size_t(0.05 * audioRate); ++i) {
        double t = double(i) / audioRate;
        n = n * 1664525u + 1013904223u;
        double x = (n >> 9) / double(1 << 23) - 1.0;
        double v = (x - prev) * 0.5 * std::exp(-t * 70) * gain;
        prev = x;
        if (i > size_t(0.05 * audioRate) - 32) v *= (size_t(0.05 * audioRate) - i) / 32.0;
        loop.add(at + i, v * panLeft(pan), v * panRight(pan));
    }
}
// A stereo room (parallel damped combs into allpasses, the two sides slightly apart) added to the loop.
// The reverb first runs over the loop's last seconds, so the tail of its end sounds into its start.
void addRoom(Loop& loop, double level) {
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> line;
        size_t at = 0;
    };
    const int combLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpassLengths[4] = {556, 441, 341, 225};
    const int spread = 23; // samples longer on the right, so the sides decorrelate
    Comb combs[2][8];
    Allpass allpasses[2][4];
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 8; ++k)
            combs[c][k].line.assign(size_t(combLengths[k] + c * spread), 0);
        for (int k = 0; k < 4; ++k)
            allpasses[c][k].line.assign(size_t(allpassLengths[k] + c * spread), 0);
    }
    const float feedback = 0.82f, damp = 0.3f, input = 0.03f;
    size_t warm = std::min(loop.length, size_t(3 * audioRate));
    std::vector<float> wetL(loop.length), wetR(loop.length);
    for (size_t n = 0; n < warm + loop.length; ++n) {
        size_t i = (n + loop.length - warm) % loop.length;
        float x = (loop.left[i] + loop.right[i]) * input;
        float out[2];
        for (int c = 0; c < 2; ++c) {
            float sum = 0;
            for (Comb& cb : combs[c]) {
                float y = cb.line[cb.at];
                cb.store = y * (1 - damp) + cb.store * damp;
                cb.line[cb.at] = x + cb.store * feedback;
                if (++cb.at == cb.line.size()) cb.at = 0;
                sum += y;
            }
            for (Allpass& ap : allpasses[c]) {
                float b = ap.line[ap.at];
                ap.line[ap.at] = sum + b * 0.5f;
                if (++ap.at == ap.line.size()) ap.at = 0;
                sum = b - sum;
            }
            out[c] = sum;
        }
        if (n >= warm) wetL[i] = out[0], wetR[i] = out[1];
    }
    for (size_t i = 0; i < loop.length; ++i) {
        loop.left[i] += float(level * wetL[i]);
        loop.right[i] += float(level * wetR[i]);
    }
}

// Brings the highest samples down to `ceiling` with short smooth dips around each (5 ms either side),
// wrapping round the loop so its seam stays smooth.
void limitPeaks(std::vector<float>& out, float ceiling) {
    size_t frames = out.size() / 2;
    const long reach = long(0.005 * audioRate);
    std::vector<float> gain(frames, 1.0f), dip(size_t(2 * reach + 1));
    for (long d = -reach; d <= reach; ++d)
        dip[size_t(d + reach)] = float(0.5 + 0.5 * std::cos(M_PI * double(d) / double(reach + 1)));
    for (size_t i = 0; i < frames; ++i) {
        float peak = std::max(std::abs(out[2 * i]), std::abs(out[2 * i + 1]));
        if (peak <= ceiling) continue;
        float need = ceiling / peak;
        for (long d = -reach; d <= reach; ++d) {
            size_t j = size_t((long(i) + d + long(frames)) % long(frames));
            gain[j] = std::min(gain[j], 1 - (1 - need) * dip[size_t(d + reach)]);
        }
    }
    for (size_t i = 0; i < frames; ++i)
        out[2 * i] *= gain[i], out[2 * i + 1] *= gain[i];
}

// Every track is levelled to the same integrated loudness, its peaks kept under the ceiling so the
// encoder's overshoot stays below -1 dBTP.
constexpr double trackLoudness = -16.0;
constexpr float trackCeiling = 0.78f; // -2.2 dBFS

void levelTrack(std::vector<float>& out) {
    // No DC: the mean of each side is taken off (a constant, so the loop's seam is untouched).
    size_t frames = out.size() / 2;
    for (int c = 0; c < 2; ++c) {
        double sum = 0;
        for (size_t i = 0; i < frames; ++i)
            sum += out[2 * i + c];
        float mean = float(sum / double(frames));
        for (size_t i = 0; i < frames; ++i)
            out[2 * i + c] -= mean;
    }
    // Limiting takes a little loudness off: aim again from the measured result.
    double gainDb = trackLoudness - integratedLoudness(out);
    std::vector<float> levelled;
    for (int pass = 0; pass < 3; ++pass) {
        levelled = out;
        float g = float(std::pow(10.0, gainDb / 20));
        for (float& v : levelled)
            v *= g;
        limitPeaks(levelled, trackCeiling);
        double off = trackLoudness - integratedLoudness(levelled);
        if (std::abs(off) < 0.05) break;
        gainDb += off;
    }
    out.swap(levelled);
}
} // namespace

std::vector<float> composeTrack(const std::string& name) {
    const Style* found = nullptr;
    for (const Style& s : styles)
        if (name == s.file) found = &s;
    if (!found) return {};
    const Style& st = *found;
    double stepSeconds = 60.0 / st.bpm / 4;
    int steps = st.bars * 16;
    Loop loop;
    loop.length = size_t(std::lround(steps * stepSeconds * audioRate));
    loop.left.assign(loop.length, 0);
    loop.right.assign(loop.length, 0);
    // Bass and kick stay out of the echo: delayed copies of a held low note would comb-filter it, so
    // its level would hang on the pitch.
    Loop low = loop;
    auto stepAt = [&](int step) {
        double s = step;
        if (st.swing > 0 && step % 2 == 1) s += st.swing; // late off-beats
        return size_t(std::lround(s * stepSeconds * audioRate));
    };
    auto chordAt = [&](int bar) {
        int section = bar / 8;
        const int* chords = (section % 4) == 2 ? st.chordsB : st.chordsA;
        return chords[bar % 8];
    };
    // The level breathes once round the loop: fullest at the start and end, quietest in the middle, with
    // no slope at the seam so the restart is no jump.
    auto energyAt = [&](int step) {
        double x = double(step) / steps;
        return 1 - st.swell * 0.5 * (1 - std::cos(twoPi * x));
    };
    // In the quietest bars of the calm tracks the drums rest, but for the hat.
    auto drumsRest = [&](int bar) { return energyAt(bar * 16 + 8) < 0.6; };

    // Melody.
    uint32_t seed = st.seed;
    for (const Note& n : composeMelody(st)) {
        double f = freqOf(midiOf(st, n.degree, st.leadOctave));
        renderNote(loop, stepAt(n.step), n.length * stepSeconds * 0.92, f, st.lead, 0.22 * energyAt(n.step),
                   -0.25, size_t(0.007 * audioRate), seed++);
    }
    // Bass and chords, bar by bar.
    for (int bar = 0; bar < st.bars; ++bar) {
        int root = chordAt(bar);
        int b0 = bar * 16;
        double energy = energyAt(b0);
        auto bassNote = [&](int step, int len, int degree, int octave) {
            double f = freqOf(midiOf(st, degree, -24 + octave));
            double legato = len >= 8 ? 1.0 : 0.9; // long notes join up, short ones stay detached
            renderNote(low, stepAt(b0 + step), len * stepSeconds * legato, f, st.bass, 0.26 * energy, 0.0, 0,
                       seed++);
        };
        switch (st.bassStyle) {
        case 0:
            bassNote(0, 8, root, 0), bassNote(8, 8, root, 0);
            break;
        case 1:
            for (int s = 0; s < 16; s += 2)
                bassNote(s, 2, root, s % 8 == 6 ? 12 : 0);
            break;
        case 2:
            bassNote(0, 4, root, 0), bassNote(4, 4, root + 4, 0), bassNote(8, 4, root, 12),
                bassNote(12, 4, root + 4, 0);
            break;
        case 3:
            bassNote(0, 16, root, 0);
            break;
        case 4:
            for (int s = 0; s < 16; ++s)
                bassNote(s, 1, root, s % 4 == 2 ? 12 : 0);
            break;
        }
        int triad[3] = {root, root + 2, root + 4};
        const size_t chordSpread = size_t(0.013 * audioRate);
        auto chordNote = [&](int step, int len, int degree, double gain, double pan) {
            double f = freqOf(midiOf(st, degree, -12));
            renderNote(loop, stepAt(b0 + step), len * stepSeconds * (len >= 16 ? 1.0 : 0.9), f, st.chords,
                       gain * energy, pan, chordSpread, seed++);
        };
        switch (st.chordStyle) {
        case 0:
            for (int k = 0; k < 3; ++k)
                chordNote(0, 16, triad[k], 0.08, -0.6 + 0.6 * k);
            break;
        case 1:
            for (int s = 0; s < 16; ++s)
                chordNote(s, 1, triad[s % 3] + (s % 6 >= 3 ? 7 : 0), 0.07, s % 2 ? 0.6 : 0.2);
            break;
        case 2:
            for (int s : {4, 12})
                for (int k = 0; k < 3; ++k)
                    chordNote(s, 2, triad[k], 0.07, -0.6 + 0.6 * k);
            break;
        case 3:
            for (int s = 0; s < 16; s += 2)
                chordNote(s, 2, triad[(s / 2) % 3] + (s >= 8 ? 7 : 0), 0.08, s % 4 ? 0.55 : -0.45);
            break;
        }
        // Drums, with a fill at the end of every eight bars.
        bool rest = drumsRest(bar);
        bool fill = bar % 8 == 7 && std::strchr(st.snare, 'x') && !rest;
        double drums = 0.5 + 0.5 * energy;
        for (int s = 0; s < 16; ++s) {
            size_t at = stepAt(b0 + s);
            if (st.kick[s] != '.' && !rest) kick(low, at, (st.kick[s] == 'x' ? 0.55 : 0.3) * drums);
            if ((st.snare[s] != '.' && !rest) || (fill && s >= 12))
                snare(loop, at, (st.snare[s] == 'x' || fill ? 0.35 : 0.18) * drums, -0.15, seed++);
            if (st.hat[s] != '.') hat(loop, at, (st.hat[s] == 'x' ? 0.2 : 0.12) * drums, 0.6, seed++);
        }
    }
    // Echo: circular taps, so the loop stays seamless.
    if (st.echo > 0) {
        size_t d = size_t(std::lround(stepSeconds * 3 * audioRate));
        std::vector<float> dl = loop.left, dr = loop.right;
        for (int tap = 1; tap <= 4; ++tap) {
            double g = std::pow(st.echo, tap);
            for (size_t i = 0; i < loop.length; ++i) {
                size_t back = (d * tap) % loop.length;
                size_t j = i >= back ? i - back : i + loop.length - back;
                // Ping-pong between the sides.
                if (tap % 2) {
                    loop.left[i] += float(g * dr[j]);
                    loop.right[i] += float(g * dl[j]);
                } else {
                    loop.left[i] += float(g * dl[j]);
                    loop.right[i] += float(g * dr[j]);
                }
            }
        }
    }
    for (size_t i = 0; i < loop.length; ++i)
        loop.left[i] += low.left[i], loop.right[i] += low.right[i];
    addRoom(loop, st.room);
    std::vector<float> out(loop.length * 2);
    for (size_t i = 0; i < loop.length; ++i) {
        out[2 * i] = loop.left[i];
        out[2 * i + 1] = loop.right[i];
    }
    levelTrack(out);
    return out;
}

bool encodeMp3(const std::vector<float>& stereo, int kbps, std::vector<uint8_t>& out, std::string& error) {
    lame_global_flags* gf = lame_init();
    if (!gf) {
        error = "lame_init failed";
        return false;
    }
    lame_set_in_samplerate(gf, audioRate);
    lame_set_out_samplerate(gf, audioRate);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 7);      // fast; our synthesised tracks need no slower search
    lame_set_bWriteVbrTag(gf, 1); // the info frame carries delay and padding for gapless looping
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        error = "lame_init_params failed";
        return false;
    }
    size_t frames = stereo.size() / 2;
    std::vector<short> pcm(stereo.size());
    for (size_t i = 0; i < stereo.size(); ++i)
        pcm[i] = short(std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
    out.clear();
    const size_t chunk = 8192;
    std::vector<unsigned char> buf(chunk * 5 / 4 + 7200);
    for (size_t at = 0; at < frames; at += chunk) {
        int n = int(std::min(chunk, frames - at));
        int got = lame_encode_buffer_interleaved(gf, pcm.data() + at * 2, n, buf.data(), int(buf.size()));
        if (got < 0) {
            lame_close(gf);
            error = "lame encoding failed";
            return false;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    int got = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (got > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
    // Replace the placeholder first frame with the finished info frame.
    std::vector<unsigned char> tag(4096);
    size_t tagSize = lame_get_lametag_frame(gf, tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag.data(), tagSize);
    lame_close(gf);
    return !out.empty();
}
