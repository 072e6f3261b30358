// Shared by the fuzz targets: a private working folder, the build's asset archive, and a small
// deterministic random source for the input a target derives from its bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "input/input_types.h"

// Makes a fresh folder under /dev/shm (or the temporary folder) the working directory, once per
// process; the game writes its save and replays there.
inline std::string enterFuzzFolder(const char* name) {
    std::error_code ec;
    std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::filesystem::path dir = base / (std::string("korin-fuzz-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir / "replay", ec);
    std::filesystem::current_path(dir, ec);
    return dir.string();
}

// The asset archive the fuzzed game reads: KORIN_FUZZ_ARCHIVE in the environment, else the build's.
inline std::string fuzzArchivePath() {
    const char* env = std::getenv("KORIN_FUZZ_ARCHIVE");
    return env && *env ? env : KORIN_FUZZ_DEFAULT_ARCHIVE;
}

// xorshift32: the same seed gives the same input, so a crash replays from its file.
struct FuzzRandom {
    uint32_t state;
    explicit FuzzRandom(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

// Buttons held for a few frames at a time, as a player's hands would.
struct FuzzHands {
    LogicalButtons held{};
    int keep = 0;
    void step(FuzzRandom& rng, LogicalButtons& out) {
        if (keep-- <= 0) {
            keep = rng.below(12);
            int32_t* b = &held.up;
            for (int i = 0; i < 8; ++i)
                b[i] = rng.chance(i == 7 ? 3 : 30) ? 1 : 0;
            if (held.left && held.right) held.left = 0;
        }
        out = held;
    }
};
