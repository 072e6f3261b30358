// Loads of the real game: a stage as a run loads it (the first time, with nothing kept from earlier
// loads, and again), the title menu's asset reload after a session, and the creation of a session.
#include "bench_world.h"

#include "input/input_types.h"
#include "menu/title_menu.h"
#include "platform/graphics.h"
#include "session/play_session.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

#include <benchmark/benchmark.h>

namespace {

// A time attack session on the stage; its cursor stays within the stage's set.
PlaySession* sessionOn(GameApp& app, int stage) {
    return createSession(stage, 0, KeyboardPad, app.save, true, false);
}

void releaseMap(StageMap* map) {
    unloadStage(*map);
    delete map;
}

// One stage load as the run makes it between two stages: the map, its images, sounds and fonts,
// the set's wall and background, and the tunnel on the last set.
void measureStageLoad(benchmark::State& state, int stage, bool first) {
    GameApp& app = benchApp();
    toTitle(app);
    PlaySession* session = sessionOn(app, stage);
    releaseMap(session->map);
    session->map = nullptr;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            dropAssetCaches();
            state.ResumeTiming();
        }
        session->stageCursor = stage;
        StageMap* map = loadNextStage(*session);
        state.PauseTiming();
        releaseMap(map);
        state.ResumeTiming();
    }
    destroySession(session);
    state.SetLabel(rendererName());
}

void BM_StageLoadFirst(benchmark::State& state) {
    measureStageLoad(state, int(state.range(0)), true);
}
void BM_StageLoadAgain(benchmark::State& state) {
    measureStageLoad(state, int(state.range(0)), false);
}

// After a session that ends through its result screen, every image, sound and font of the menu is
// released and loaded again.
void BM_MenuReload(benchmark::State& state) {
    GameApp& app = benchApp();
    toTitle(app);
    for (auto _ : state)
        loadMenuAssets(*app.menu);
    state.SetLabel(rendererName());
}

// The menu's start of a run: the session with its first stage, its pictures and sounds, and the
// off-screen image for the pause; released again untimed.
void BM_CreateSession(benchmark::State& state) {
    GameApp& app = benchApp();
    toTitle(app);
    // range(0): the set of a run, or the stage of a time attack.
    const int start = int(state.range(0));
    const bool timeAttack = state.range(1) != 0;
    for (auto _ : state) {
        PlaySession* session = createSession(start, timeAttack ? 0 : pointsToClear(start), KeyboardPad,
                                             app.save, timeAttack, false);
        state.PauseTiming();
        destroySession(session);
        state.ResumeTiming();
    }
    state.SetLabel(rendererName());
}

} // namespace

BENCHMARK(BM_StageLoadFirst)
    ->Arg(WidestStage)
    ->Arg(LargestStage)
    ->Arg(TunnelStage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StageLoadAgain)
    ->Arg(WidestStage)
    ->Arg(LargestStage)
    ->Arg(TunnelStage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MenuReload)->Unit(benchmark::kMillisecond)->UseRealTime();
// A set run of set 5 (the widest stages) and a time attack of the largest stage.
BENCHMARK(BM_CreateSession)
    ->Args({5, 0})
    ->Args({LargestStage, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    return runBenchmarksInWorld(argc, argv);
}
