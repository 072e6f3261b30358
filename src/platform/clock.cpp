// Millisecond clock, sleeping and the game's random numbers. Headless without a real-time clock,
// time only passes by sleeping, so every run takes the same steps whatever the machine's speed.
#include "platform/clock.h"

#include "platform/headless.h"
#include "platform/platform_sdl.h"
#include "platform/platform_system.h"

#include <atomic>

namespace {

// Atomic: the Wii Remote kit's reading thread sleeps too (its change handler pauses 15 ms).
std::atomic<uint32_t> virtualMs{0};

bool virtualClock() {
    return headlessSettings().active && !headlessSettings().realtimeClock;
}

// PCG32 (O'Neill): small, fast and the same sequence on every platform.
struct Pcg32 {
    uint64_t state;
    uint64_t increment;
};
Pcg32 rng{0x853c49e6748fea9bull, 0xda3e39cb94b95bdbull};

uint32_t nextRandom() {
    uint64_t old = rng.state;
    rng.state = old * 6364136223846793005ull + rng.increment;
    uint32_t xorShifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

} // namespace

int32_t clockMs() {
    if (virtualClock()) return int32_t(virtualMs.load() & 0x7fffffffu);
    return int32_t(uint64_t(systemMs()) & 0x7fffffffu);
}

void sleepMs(int ms) {
    if (ms <= 0) return;
    if (virtualClock()) {
        virtualMs.fetch_add(uint32_t(ms));
        return;
    }
    systemSleep(ms);
}

void headlessSetClock(int32_t ms) {
    virtualMs = uint32_t(ms) & 0x7fffffffu;
}

int randomInt(int n) {
    if (n <= 0) return 0;
    // Lemire's multiply-and-reject: exactly uniform over 0..n.
    uint64_t range = uint64_t(n) + 1;
    uint64_t product = uint64_t(nextRandom()) * range;
    uint32_t low = uint32_t(product);
    if (low < range) {
        uint32_t threshold = uint32_t((0x100000000ull - range) % range);
        while (low < threshold) {
            product = uint64_t(nextRandom()) * range;
            low = uint32_t(product);
        }
    }
    return int(product >> 32);
}

void seedRandom(uint32_t seed) {
    rng.state = 0;
    rng.increment = 0xda3e39cb94b95bdbull | 1u;
    nextRandom();
    rng.state += seed;
    nextRandom();
}
