// The solver's speed: distinct states and frame steps per second of whole searches, and the bare
// play frame step on the solver's kind of map (no drawing, no assets).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/play_step.h"
#include "app/save.h"
#include "search.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

namespace {

// 41 x 14: floor with pits, platforms climbing to a goal at the top right.
const char* const ClimbStage = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n"
                               "B                                       B\n"
                               "B                                    G  B\n"
                               "B                                  BBBBBB\n"
                               "B                          BBB          B\n"
                               "B                                       B\n"
                               "B                   BBB                 B\n"
                               "B                               BB      B\n"
                               "B            BBB                        B\n"
                               "B                        BB             B\n"
                               "B      BBB                              B\n"
                               "B s                                     B\n"
                               "BBBBBBBB   BBBBBBBBBB   BBBBBB  BBBBBBBBB\n"
                               "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n";

// The same with a jump and a dash charge at the start, for the remote.
std::string remoteStage() {
    std::string s = ClimbStage;
    const size_t start = s.find('s');
    s[start + 1] = 'u';
    s[start + 2] = 'y';
    return s;
}

void runSolve(benchmark::State& state, const std::string& text, ControllerKind kind, bool escalate) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    SolveOptions options;
    options.frameLimit = 600;
    options.escalate = escalate;
    int64_t states = 0, steps = 0;
    double seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        const SolveResult r = solveStage(bytes, kind, 20, 100000, options);
        if (!r.solved) state.SkipWithError("not solved");
        states += r.states;
        steps += r.steps;
        seconds += r.seconds;
        frames = r.frames;
    }
    state.counters["states_per_second"] = double(states) / seconds;
    state.counters["steps_per_second"] = double(steps) / seconds;
    state.counters["best_frames"] = frames;
}

void BM_SolveClimbKeyboard(benchmark::State& state) {
    runSolve(state, ClimbStage, KeyboardPad, false);
}

void BM_SolveClimbRemote(benchmark::State& state) {
    // The charges weaken the bound: the fastest way is not found within the states, a greedier one is.
    runSolve(state, remoteStage(), Remote, true);
}

// stepPlaying alone on a parsed map, the cat running to and fro and jumping.
void BM_StepPlayingWithoutDrawing(benchmark::State& state) {
    StageMap map{};
    int32_t record = NoRecord;
    map.controllerKind = KeyboardPad;
    map.borderTimeMs = 100000;
    map.recordSlot = &record;
    parseStageBytes(map, reinterpret_cast<const uint8_t*>(ClimbStage),
                    int64_t(std::string(ClimbStage).size()));
    map.finalStage = true;
    PlayStep step{};
    step.map = &map;
    step.mode = TimeAttack;
    step.kind = KeyboardPad;
    long frame = 0;
    for (auto _ : state) {
        const bool right = (frame / 200) % 2 == 0;
        step.buttons.right = right ? 1 : 0;
        step.buttons.left = right ? 0 : 1;
        step.buttons.jump = (frame / 9) % 2;
        stepPlaying(step);
        ++frame;
    }
    benchmark::DoNotOptimize(map.cat.x);
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    unloadStage(map);
}

} // namespace

BENCHMARK(BM_SolveClimbKeyboard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveClimbRemote)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StepPlayingWithoutDrawing);
BENCHMARK_MAIN();
