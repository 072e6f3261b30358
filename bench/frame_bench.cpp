// Whole frames of the real game, headless: message pump, draw, flip into the back buffer, input
// and update, and then a wait until the renderer has finished the frame, in each state of the game.
// Also the play frame step alone, and the heap allocations each frame makes.
// SDL_VIDEODRIVER=dummy measures SDL's software renderer instead of OpenGL (llvmpipe).
#include "alloc_count.h"
#include "bench_world.h"

#include "app/play_step.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/graphics.h"
#include "scenery/ending_scene.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

#include <benchmark/benchmark.h>

namespace {

// Runs the frames of one state; `keep` holds the state steady between frames (not timed apart, it
// only sets a few fields or keys). With `repaint`, every frame is drawn, also one that repeats the
// last (which the flip leaves out otherwise): the cost of drawing a still screen.
template <typename Keep> void measureFrames(benchmark::State& state, Keep keep, bool repaint = false) {
    GameApp& app = benchApp();
    // Frames before the measurement fill the caches, as on any frame after the first.
    for (long i = 0; i < 30; ++i) {
        keep(app, i);
        runBenchFrame(app);
    }
    const AppState expected = app.state;
    const AllocationCounts before = allocationCounts();
    const long drawnBefore = drawnFrames();
    long frame = 30;
    for (auto _ : state) {
        keep(app, frame++);
        if (repaint) repaintNextFrame();
        runBenchFrame(app);
    }
    const AllocationCounts after = allocationCounts();
    if (app.state != expected) state.SkipWithError("the state changed while it was measured");
    const double frames = double(state.iterations());
    state.counters["drawn_share"] = double(drawnFrames() - drawnBefore) / frames;
    state.counters["news_per_frame"] = double(after.news - before.news) / frames;
    state.counters["mallocs_per_frame"] = double(after.mallocs - before.mallocs) / frames;
    state.counters["resident_MB"] = residentMegabytes();
    state.SetLabel(rendererName());
}

void noKeep(GameApp&, long) {}

void BM_FrameTitle(benchmark::State& state) {
    GameApp& app = benchApp();
    toTitle(app);
    measureFrames(state, [](GameApp& a, long) {
        // The title page gives way to how-to-play after 1800 frames; the measurement stays on it.
        if (a.menu->frameCounter > 1700) a.menu->frameCounter = 100;
    });
}

// range(0) 1: every frame drawn (the list stands still; its repeated frames are left out otherwise).
void BM_FrameTimeAttackPreview(benchmark::State& state) {
    GameApp& app = benchApp();
    toTimeAttackList(app, 8, LargestStage - 155);
    measureFrames(state, noKeep, state.range(0) != 0);
}

void BM_FramePlayWidest(benchmark::State& state) {
    GameApp& app = benchApp();
    toPlaying(app, WidestStage, false);
    measureFrames(state, walkCat);
    releaseKeys();
}

void BM_FramePlayLargest(benchmark::State& state) {
    GameApp& app = benchApp();
    toPlaying(app, LargestStage, false);
    measureFrames(state, walkCat);
    releaseKeys();
}

void BM_FramePlayTunnel(benchmark::State& state) {
    GameApp& app = benchApp();
    toPlaying(app, TunnelStage, false);
    measureFrames(state, walkCat);
    releaseKeys();
}

void BM_FramePause(benchmark::State& state) {
    GameApp& app = benchApp();
    toPaused(app, WidestStage);
    measureFrames(state, noKeep, state.range(0) != 0);
}

void BM_FrameResultCountUp(benchmark::State& state) {
    GameApp& app = benchApp();
    toResultCountUp(app);
    const PlaySession snapshot = *app.session;
    measureFrames(state, [&snapshot](GameApp& a, long) {
        // Back to the start of the count-up before it ends.
        PlaySession& s = *a.session;
        if (s.resultCounter < 70 || s.resultCounter >= 495) {
            s.resultCounter = snapshot.resultCounter;
            s.shownTotal = snapshot.shownTotal;
            s.countStep = snapshot.countStep;
            s.inputLatch = snapshot.inputLatch;
        }
    });
}

void BM_FrameEndingTunnel(benchmark::State& state) {
    GameApp& app = benchApp();
    toEndingTunnel(app);
    measureFrames(state, noKeep);
}

// The play frame step without drawing, on the largest stage, the cat walking to and fro.
void BM_StepPlaying(benchmark::State& state) {
    GameApp& app = benchApp();
    toPlaying(app, LargestStage, false);
    releaseKeys();
    PlayStep step{};
    step.map = app.session->map;
    step.mode = app.session->mode;
    step.replay = app.session->replay;
    step.kind = app.input->kind;
    step.rumbleFrames = -1;
    long frame = 0;
    const AllocationCounts before = allocationCounts();
    for (auto _ : state) {
        const bool right = (frame / 600) % 2 == 0;
        step.buttons.right = right ? 1 : 0;
        step.buttons.left = right ? 0 : 1;
        StageMap& map = *step.map;
        if (map.borderTimeMs - map.elapsedMs < 6000) map.elapsedMs = 0;
        stepPlaying(step);
        ++frame;
    }
    const AllocationCounts after = allocationCounts();
    if (step.stageFinished || step.pauseRequested || step.map->stageNumber < 155)
        state.SkipWithError("left the stage");
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["news_per_frame"] = double(after.news - before.news) / double(state.iterations());
    state.counters["mallocs_per_frame"] = double(after.mallocs - before.mallocs) / double(state.iterations());
}

void BM_PeakResidentMemory(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(peakResidentMegabytes());
    state.counters["resident_MB"] = residentMegabytes();
    state.counters["peak_MB"] = peakResidentMegabytes();
}

} // namespace

BENCHMARK(BM_FrameTitle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameTimeAttackPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlayWidest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlayLargest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlayTunnel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePause)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameResultCountUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameEndingTunnel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepPlaying)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakResidentMemory)->Iterations(1);

int main(int argc, char** argv) {
    return runBenchmarksInWorld(argc, argv);
}
