// Any bytes as a replay file: the time attack list starts its replay the way the menu does, the
// session reads the file, and the real application plays it back (the log drives the input, the
// live controller may pause), drawing every few frames, until the result screen or a frame limit.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_app.h"
#include "platform/devices.h"
#include "stage/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return startFuzzLibrary("replay");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // Settings from the end, so that a replay file as it is makes a good seed.
    int set = fdp.ConsumeIntegralInRange<int>(0, 9);
    int entry = fdp.ConsumeIntegralInRange<int>(0, 34);
    uint32_t seed = fdp.ConsumeIntegral<uint32_t>();
    std::vector<uint8_t> file = fdp.ConsumeRemainingBytes<uint8_t>();
    int stage = firstStageOfSet(set) + entry % setSize(set);
    char path[64];
    std::snprintf(path, sizeof path, "replay/replay%d.dat", stage);
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }

    headlessReleaseAllKeys();
    GameApp* app = createGameApp();
    if (app->initFailed) __builtin_trap();
    TitleMenu& menu = *app->menu;
    menu.page = MenuPage::TimeAttackList;
    menu.group = set;
    menu.cursor = entry % setSize(set);
    menu.replayMode = 1;
    menu.timeAttackRequested = 1;
    menu.startRequested = 1;
    updateApp(*app);

    FuzzRandom rng(seed);
    for (int i = 0; i < 600 && !app->finished && app->state != AppState::Menu; ++i) {
        // The live controller only pauses and resumes; the replay has the rest.
        if (rng.chance(2))
            headlessSetKey(Scan::Escape, true);
        else if (rng.chance(20))
            headlessSetKey(Scan::Escape, false);
        if (i % 6 == 0) drawApp(*app);
        readInput(*app);
        updateApp(*app);
        app->frameCounter += 1;
        if (app->state == AppState::Results) break;
    }
    std::remove(path);
    releaseFuzzApp(app);
    headlessReleaseAllKeys();
    return 0;
}
