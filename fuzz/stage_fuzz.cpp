// Any bytes as a stage file, loaded for any controller kind, then a few hundred frames of the real
// play frame step (movement, items, turns, collision, pick-ups) with random input.
#include <fuzzer/FuzzedDataProvider.h>

#include "app/play_step.h"
#include "app/save.h"
#include "fuzz_support.h"
#include "player/cat.h"
#include "player/items.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

#include <cstring>
#include <vector>

namespace {

// What every frame must leave true, whatever the file held.
void checkMap(const StageMap& map) {
    if (map.columns != map.width || map.rows != map.height || map.columns < 0 || map.rows < 0)
        __builtin_trap();
    if (map.tiles.size() != size_t(map.columns) * size_t(map.rows)) __builtin_trap();
    if (map.angle != 0 && map.angle != 90 && map.angle != 180 && map.angle != 270) __builtin_trap();
    for (int32_t code : map.tiles)
        if (code < Empty || code > HiddenSpike) __builtin_trap();
    size_t bumps = map.bumpCols.size();
    if (map.bumpRows.size() != bumps || map.bumpAges.size() != bumps || map.bumpCoins.size() != bumps)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // The settings come from the end, so a plain stage file is a good seed as it is.
    ControllerKind kind = ControllerKind(fdp.ConsumeIntegralInRange<int>(0, 2));
    uint32_t seed = fdp.ConsumeIntegral<uint32_t>();
    uint8_t startItems = fdp.ConsumeIntegral<uint8_t>();
    int frames = fdp.ConsumeIntegralInRange<int>(100, 400);
    bool timed = fdp.ConsumeBool();
    std::vector<uint8_t> file = fdp.ConsumeRemainingBytes<uint8_t>();

    SaveData save = defaultSave();
    PlaySession session{};
    StageMap map{};
    map.controllerKind = kind;
    map.stageNumber = 20;
    map.borderTimeMs = timed ? 3000 : 100000;
    parseStageBytes(map, file.data(), int64_t(file.size()));
    checkMap(map);
    map.finalStage = true;
    for (int k = 0; k < 4; ++k)
        if (startItems & (1 << k)) addItem(map.cat, k);
    session.mode = 2;
    session.controllerKind = kind;
    session.save = &save;
    session.map = &map;

    PlayStep step{};
    step.map = &map;
    step.mode = session.mode;
    step.kind = kind == NoController ? KeyboardPad : kind;
    step.rumbleFrames = -1;
    FuzzRandom rng(seed);
    FuzzHands hands;
    for (int i = 0; i < frames; ++i) {
        hands.step(rng, step.buttons);
        if (step.kind == Remote && rng.chance(4)) {
            // A gesture as the input hub makes it: a countdown starting at its full length.
            int32_t* m = &step.motion.highJumpCmd;
            int which = rng.below(6);
            if (m[which] == 0) m[which] = which < 3 ? ChargeCommandStart : RingCommandStart;
        }
        stepPlaying(step);
        checkMap(map);
        if (step.pauseRequested) {
            pauseSession(session);
            resumeSession(session);
        }
        if (step.stageFinished && stepRun(session)) break;
    }
    unloadStage(map);
    return 0;
}
