// Millisecond clock, sleeping and random numbers. Headless, the clock is virtual: sleeping advances it.
#pragma once
#include <cstdint>

// Milliseconds in 31 bits: wraps to 0 after 0x7fffffff.
int32_t clockMs();
void sleepMs(int ms);
// Difference of two clock readings, modulo 2^31.
inline int32_t clockDiff(int32_t later, int32_t earlier) {
    return int32_t((uint32_t(later) - uint32_t(earlier)) & 0x7fffffffu);
}

// A uniform random integer in 0..n (n included), from the game's own generator.
int randomInt(int n);
void seedRandom(uint32_t seed);
