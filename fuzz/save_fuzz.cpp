// Any bytes as "KorinSave.dat": the game loads them, the menu runs on them (every page the input
// reaches is drawn), and a set run or time attack plays a few hundred frames on them.
#include <fuzzer/FuzzedDataProvider.h>

#include "app/save.h"
#include "fuzz_app.h"
#include "platform/devices.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Keys a player has: the fixed ones, and the seven the save assigns (whatever they are).
int pickKey(FuzzRandom& rng, const SaveData& save) {
    static const int fixed[] = {Scan::Up,     Scan::Down,   Scan::Left,   Scan::Right, Scan::Z, Scan::X,
                                Scan::Escape, Scan::Return, Scan::RShift, Scan::F3,    Scan::F1};
    int n = int(sizeof fixed / sizeof fixed[0]);
    if (rng.chance(1)) return Scan::F12; // a reset builds the whole menu again: now and then
    int i = rng.below(n + 7);
    if (i < n) return fixed[i];
    SaveData copy = save;
    return saveWord(copy, 1 + (i - n));
}

void frames(GameApp& app, FuzzRandom& rng, int count, int keyChance, int drawEvery) {
    uint32_t lastPage = ~0u;
    int lastState = -1;
    for (int i = 0; i < count && !app.finished; ++i) {
        if (rng.chance(keyChance)) {
            headlessReleaseAllKeys();
            int held = 1 + rng.below(2);
            for (int k = 0; k < held; ++k)
                headlessSetKey(pickKey(rng, app.save), true);
        } else if (rng.chance(keyChance)) {
            headlessReleaseAllKeys();
        }
        uint32_t page = app.state == AppState::Menu && app.menu ? pageIndex(app.menu->page) : ~0u;
        bool changed = page != lastPage || int(app.state) != lastState;
        lastPage = page;
        lastState = int(app.state);
        if (changed || (frameIsDrawn(app.save.frameSkip, app.frameCounter) && i % drawEvery == 0))
            drawApp(app);
        readInput(app);
        updateApp(app);
        app.frameCounter += 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return startFuzzLibrary("save");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    uint32_t seed = fdp.ConsumeIntegral<uint32_t>();
    int set = fdp.ConsumeIntegralInRange<int>(0, 9);
    int how = fdp.ConsumeIntegralInRange<int>(0, 2);
    int stage = fdp.ConsumeIntegralInRange<int>(0, 199);
    std::vector<uint8_t> saveBytes = fdp.ConsumeRemainingBytes<uint8_t>();
    {
        std::ofstream f(SaveFileName, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(saveBytes.data()), std::streamsize(saveBytes.size()));
    }

    headlessReleaseAllKeys();
    GameApp* app = createGameApp();
    if (app->initFailed) __builtin_trap();
    FuzzRandom rng(seed);
    frames(*app, rng, 500, 12, 16);

    // The play smoke, started the way the menu starts it, unless the input got there itself.
    if (!app->finished && app->state == AppState::Menu) {
        TitleMenu& menu = *app->menu;
        menu.keyCaptureActive = menu.padCaptureActive = 0;
        if (how == 0) {
            menu.page = MenuPage::SetSelect;
            menu.group = set;
        } else {
            menu.page = MenuPage::TimeAttackList;
            menu.group = stage < 8 ? 0 : set;
            menu.cursor = 0;
            menu.timeAttackRequested = 1;
            menu.replayMode = how == 2;
        }
        menu.startRequested = 1;
        updateApp(*app);
    }
    frames(*app, rng, 240, 8, 6);
    releaseFuzzApp(app);
    headlessReleaseAllKeys();
    return 0;
}
