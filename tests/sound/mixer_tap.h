// What the mixer really plays: SDL's disk audio driver writes the mixed samples into a pipe that the
// test reads in step with the game's virtual clock. The pipe holds one device buffer, so the mixer
// never runs more than a buffer or two ahead of the game, and a run goes as fast as the game does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

constexpr int MixRate = 44100; // the platform opens the device at 44.1 kHz, 16-bit stereo

struct MixerTap {
    int fd = -1;
    std::string pipePath;
    std::string savedDriver;
    bool hadDriver = false;
    std::vector<int16_t> samples; // interleaved left, right
    bool writerGone = false;
    std::thread drain;
};

// Makes the pipe and points SDL's disk driver at it, without its real-time delay. Call before the
// platform starts; false with a message when the pipe cannot be made.
bool openMixerTap(MixerTap& tap, const std::string& pipePath, std::string& error);
// Reads until the recording holds the mixer's output up to the given time.
void recordUntil(MixerTap& tap, int64_t ms);
// Keeps reading whatever the mixer still writes, so that closing the device never waits on a full
// pipe; call before the platform shuts down, and closeMixerTap after.
void drainMixerTap(MixerTap& tap);
void closeMixerTap(MixerTap& tap);

// Root mean square of both channels over [fromMs, toMs), as a fraction of full scale.
double levelBetween(const MixerTap& tap, int64_t fromMs, int64_t toMs);
