// What drawing costs on the headless platform: a playing frame (full-screen background, 300 tiles,
// 10 lines of text, one of them changing every frame like the timer) and a frame of the last set's
// tunnel (44 large additive textured quads). Run with SDL_VIDEODRIVER=dummy for the software path.
// Headless, nothing shows the window, so each frame is read back to make the renderer finish it
// (llvmpipe otherwise drops a frame that is cleared before anyone looks at it); BM_ReadScreen is
// that read alone.
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct BenchAssets {
    bool ready = false;
    std::string folder;
    int background = 0;
    int tiles[300] = {};
    int tunnel = 0;
};

// Pictures are made on the platform itself: a pattern is drawn, saved as a PNG and loaded back as an
// asset, the tiles as the 300 cells of one picture, as the game cuts its grids.
BenchAssets& assets() {
    static BenchAssets a;
    if (a.ready) return a;
    char folder[] = "/tmp/korin-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    a.folder = folder;
    std::filesystem::create_directory("tpabj");
    enableHeadless(false);
    if (!startLibrary()) std::abort();
    clearScreen();
    for (int y = 0; y < 480; y += 16)
        for (int x = 0; x < 640; x += 16)
            drawBox(x, y, x + 16, y + 16, makeColor(x * 255 / 640, y * 255 / 480, ((x + y) / 16) % 2 * 200),
                    true);
    saveScreenPng("tpabj/bench.png");
    a.background = loadImage("tpabj\\bench.png");
    loadImageCells("tpabj\\bench.png", 300, 20, 15, 32, 32, a.tiles);
    a.tunnel = a.background;
    a.ready = a.background != 0;
    if (!a.ready) std::abort();
    return a;
}

void drawPlayingFrame(const BenchAssets& a, int frame) {
    clearScreen();
    drawImageRotated(320, 240, 1.0, 0.0, a.background, true, false);
    for (int i = 0; i < 300; ++i)
        drawImageRotated(float(16 + (i % 20) * 32), float(16 + (i / 20) * 32), 1.0, 0.0, a.tiles[i], true,
                         false);
    char timer[32];
    std::snprintf(timer, sizeof timer, "%4d'%02d", frame / 60, frame % 100);
    drawText(10, 5, "残りタイム", makeColor(255, 255, 255));
    drawText(110, 5, timer, makeColor(255, 255, 255));
    drawText(290, 5, "No.", makeColor(255, 255, 255));
    drawText(320, 5, "123", makeColor(255, 255, 0));
    drawText(380, 5, "アイテム", makeColor(255, 255, 255));
    for (int line = 0; line < 5; ++line)
        drawText(50, 100 + 50 * line, "決定 + キャンセル + PAUSE ： タイトル画面へ",
                 makeColor(255, 255, 255));
    flipScreen();
}

std::vector<uint32_t> shot(640 * 480);

void BM_ReadScreen(benchmark::State& state) {
    assets();
    for (auto _ : state)
        readScreen(shot.data());
    state.SetLabel(rendererName());
}
BENCHMARK(BM_ReadScreen)->Unit(benchmark::kMillisecond);

void BM_PlayingFrame(benchmark::State& state) {
    const BenchAssets& a = assets();
    int frame = 0;
    for (auto _ : state) {
        drawPlayingFrame(a, frame++);
        readScreen(shot.data());
    }
    state.SetLabel(rendererName());
}
BENCHMARK(BM_PlayingFrame)->Unit(benchmark::kMillisecond);

// Eleven slices in each of four layers, as the scenery registers them.
void drawTunnelFrame(const BenchAssets& a, float shift) {
    struct Layer {
        int orientation;
        float halfWidth, halfHeight, farEnd, nearEnd, cx, cy;
    };
    const Layer layers[4] = {{1, 72, 180, 1000, -400, 544, 240},
                             {1, 72, 180, 1000, -400, 96, 240},
                             {2, 300, 180, 1400, -400, 320, 0},
                             {2, 300, 180, 1400, -400, 320, 0}};
    const float corners[6][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0},   {-1, -1, 0, 1},
                                 {1, -1, 1, 1}, {-1, -1, 0, 1}, {1, 1, 1, 0}};
    clearScreen();
    drawImage(0, 0, a.background, false);
    setBlendMode(BlendMode::Add, 172);
    setBilinearFiltering(true);
    for (const Layer& l : layers) {
        float spacing = (l.farEnd - l.nearEnd) / 10;
        for (int i = 10; i >= 0; --i) {
            float cz = l.nearEnd + (float(i) - 1) * spacing + std::fmod(shift, spacing);
            Vertex3D v[6];
            for (int k = 0; k < 6; ++k) {
                float fx = corners[k][0], fy = corners[k][1], h = spacing * 0.5f;
                if (l.orientation == 1)
                    v[k] = {l.cx, l.cy + l.halfHeight * fy, cz + h * fx, 255, 255, 255, 255, 0, 0};
                else
                    v[k] = {l.cx + l.halfWidth * fx, l.cy, cz + h * fy, 255, 255, 255, 255, 0, 0};
                v[k].u = corners[k][2] * 340.0f / 512.0f;
                v[k].v = corners[k][3];
            }
            drawTriangles3D(v, 6, a.tunnel, true);
        }
    }
    setBilinearFiltering(false);
    setBlendMode(BlendMode::None, 255);
    flipScreen();
}

void BM_TunnelFrame(benchmark::State& state) {
    const BenchAssets& a = assets();
    float shift = 0;
    for (auto _ : state) {
        drawTunnelFrame(a, shift);
        readScreen(shot.data());
        shift += 3.0f;
    }
    state.SetLabel(rendererName());
}
BENCHMARK(BM_TunnelFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (assets().ready) {
        shutdownLibrary();
        std::error_code ec;
        std::filesystem::remove_all(assets().folder, ec);
    }
    return 0;
}
