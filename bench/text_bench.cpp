// Frames of new text against frames of text seen before: the sound test page of the real game
// drawn with every string texture dropped first (its 14 Japanese lines appear for the first time,
// though glyphs of earlier strings may still be known to the font), and a frame of 12 lines of 12
// Japanese characters never drawn before, glyphs included, against the same 12 lines drawn again.
// The frames of seen text are drawn, not left out as repeats of the last frame (a repaint is asked
// for before each, untimed).
#include "bench_world.h"

#include "menu/title_menu.h"
#include "platform/graphics.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void toSoundTest(GameApp& app) {
    toTitle(app);
    setPage(*app.menu, MenuPage::SoundTest);
    app.menu->cursor = 1;
    runBenchFrame(app);
}

void BM_SoundTestPageNewText(benchmark::State& state) {
    GameApp& app = benchApp();
    toSoundTest(app);
    for (auto _ : state) {
        state.PauseTiming();
        dropAssetCaches();
        state.ResumeTiming();
        runBenchFrame(app);
    }
    state.SetLabel(rendererName());
}

void BM_SoundTestPageSeenText(benchmark::State& state) {
    GameApp& app = benchApp();
    toSoundTest(app);
    for (auto _ : state) {
        state.PauseTiming();
        repaintNextFrame();
        state.ResumeTiming();
        runBenchFrame(app);
    }
    state.SetLabel(rendererName());
}

void appendUtf8(std::string& out, char32_t c) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
}

// Line `line` of frame `frame`: 12 ideographs that no earlier frame drew (the block has 20902).
std::string lineOf(long frame, int line) {
    std::string text;
    const long first = (frame * 144 + line * 12) % 20736;
    for (int k = 0; k < 12; ++k)
        appendUtf8(text, char32_t(0x4E00 + first + k));
    return text;
}

void drawTextFrame(long frame) {
    clearScreen();
    for (int line = 0; line < 12; ++line)
        drawText(40, 40 + 32 * line, lineOf(frame, line).c_str(), makeColor(255, 255, 255));
    flipScreen();
    finishDrawing();
}

void BM_TwelveNewLines(benchmark::State& state) {
    benchApp();
    static long frame = 1; // on across repetitions: every frame's lines are new
    for (auto _ : state)
        drawTextFrame(frame++);
    state.SetLabel(rendererName());
}

void BM_TwelveSeenLines(benchmark::State& state) {
    benchApp();
    drawTextFrame(0);
    for (auto _ : state) {
        state.PauseTiming();
        repaintNextFrame();
        state.ResumeTiming();
        drawTextFrame(0);
    }
    state.SetLabel(rendererName());
}

} // namespace

BENCHMARK(BM_SoundTestPageNewText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoundTestPageSeenText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwelveNewLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_TwelveSeenLines)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return runBenchmarksInWorld(argc, argv);
}
