// The platform layer's overhead: one frame drawn through the game and our layer, against the very SDL
// calls that frame made, recorded and issued again straight to SDL. The link wraps every SDL drawing
// call the layer makes (bench/CMakeLists.txt), so the recording is exact: the same textures, rectangles,
// vertices and state changes, without the game's drawing code, the handle lookups, the text cache or
// the 3D projection in between. Both sides end with the flush and a wait for the renderer to finish.
#include "bench_world.h"

#include "platform/graphics.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each value stands for one wrapped SDL function and ties its wrapper below to its case in
// replay(). A further wrapped call needs all three, or the replay would leave it out.
enum class Op {
    Clear,
    DrawColor,
    DrawBlend,
    FillRect,
    DrawPoints,
    Copy,
    CopyEx,
    CopyExF,
    Geometry,
    TexBlend,
    TexAlpha,
    TexColor,
    TexScale,
    Flush,
    Target,
};

// One flat record serves all operations, and op decides which fields mean something; callOf zeroes
// the rest. The renderer and texture are borrowed pointers, so a recording can be replayed only
// while the textures of its frame exist.
struct Call {
    Op op;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    // SDL takes a null rectangle to mean the whole texture or the whole target. These flags keep
    // that apart from a rectangle that happens to be all zeros.
    bool hasSrc, hasDst;
    SDL_Rect src, dst;
    SDL_FRect fdst;
    double angle;
    SDL_RendererFlip flip;
    Uint8 r, g, b, a;
    int mode;            // blend or scale mode
    // An offset rather than a pointer, because the pools can reallocate while the recording grows.
    size_t first, count; // into the point or vertex pool
};

// True only around the single drawApp in BM_StraightSdl. At other times the wrappers just pass
// calls through, so scene set-up and the other benchmark leave nothing in the pools.
bool recording = false;
std::vector<Call> calls;
std::vector<SDL_Point> points;
std::vector<SDL_Vertex> vertices;

void record(const Call& c) {
    if (recording) calls.push_back(c);
}

// Copies the rectangles by value, since the caller's may be gone by the time of the replay.
Call callOf(Op op, SDL_Renderer* renderer, SDL_Texture* texture = nullptr, const SDL_Rect* src = nullptr,
            const SDL_Rect* dst = nullptr) {
    Call c{};
    c.op = op;
    c.renderer = renderer;
    c.texture = texture;
    c.hasSrc = src != nullptr;
    c.hasDst = dst != nullptr;
    if (src) c.src = *src;
    if (dst) c.dst = *dst;
    return c;
}

} // namespace

extern "C" {
// With the linker's wrap option, a call to SDL_X lands in __wrap_SDL_X, and __real_SDL_X reaches
// SDL itself. The names must match exactly, hence the C linkage. Every wrapper hands back SDL's
// own result, so the layer behaves the same whether or not it is being recorded.
int __real_SDL_RenderClear(SDL_Renderer*);
int __real_SDL_SetRenderDrawColor(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8);
int __real_SDL_SetRenderDrawBlendMode(SDL_Renderer*, SDL_BlendMode);
int __real_SDL_RenderFillRect(SDL_Renderer*, const SDL_Rect*);
int __real_SDL_RenderDrawPoints(SDL_Renderer*, const SDL_Point*, int);
int __real_SDL_RenderCopy(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*);
int __real_SDL_RenderCopyEx(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*, double,
                            const SDL_Point*, SDL_RendererFlip);
int __real_SDL_RenderCopyExF(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*, double,
                             const SDL_FPoint*, SDL_RendererFlip);
int __real_SDL_RenderGeometry(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);
int __real_SDL_SetTextureBlendMode(SDL_Texture*, SDL_BlendMode);
int __real_SDL_SetTextureAlphaMod(SDL_Texture*, Uint8);
int __real_SDL_SetTextureColorMod(SDL_Texture*, Uint8, Uint8, Uint8);
int __real_SDL_SetTextureScaleMode(SDL_Texture*, SDL_ScaleMode);
int __real_SDL_RenderFlush(SDL_Renderer*);
int __real_SDL_SetRenderTarget(SDL_Renderer*, SDL_Texture*);

int __wrap_SDL_RenderClear(SDL_Renderer* r) {
    record(callOf(Op::Clear, r));
    return __real_SDL_RenderClear(r);
}
int __wrap_SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 cr, Uint8 cg, Uint8 cb, Uint8 ca) {
    Call c = callOf(Op::DrawColor, r);
    c.r = cr, c.g = cg, c.b = cb, c.a = ca;
    record(c);
    return __real_SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
}
int __wrap_SDL_SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode) {
    Call c = callOf(Op::DrawBlend, r);
    c.mode = int(mode);
    record(c);
    return __real_SDL_SetRenderDrawBlendMode(r, mode);
}
int __wrap_SDL_RenderFillRect(SDL_Renderer* r, const SDL_Rect* rect) {
    // The rectangle goes into the destination slot, where replay() looks for it; null still means
    // filling the whole target.
    Call c = callOf(Op::FillRect, r, nullptr, nullptr, rect);
    record(c);
    return __real_SDL_RenderFillRect(r, rect);
}
int __wrap_SDL_RenderDrawPoints(SDL_Renderer* r, const SDL_Point* p, int count) {
    Call c = callOf(Op::DrawPoints, r);
    // The offset is taken before the points are appended. With 10 points in the pool and 4 more
    // coming, first is 10, count is 4 and the pool ends at 14.
    c.first = points.size();
    c.count = size_t(count);
    // Needs the same guard as record(): without it the pool would grow with every frame drawn
    // outside a recording.
    if (recording) points.insert(points.end(), p, p + count);
    record(c);
    return __real_SDL_RenderDrawPoints(r, p, count);
}
int __wrap_SDL_RenderCopy(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_Rect* dst) {
    Call c = callOf(Op::Copy, r, t, src, dst);
    record(c);
    return __real_SDL_RenderCopy(r, t, src, dst);
}
int __wrap_SDL_RenderCopyEx(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_Rect* dst,
                            double angle, const SDL_Point* centre, SDL_RendererFlip flip) {
    Call c = callOf(Op::CopyEx, r, t, src, dst);
    c.angle = angle;
    c.flip = flip;
    record(c);
    return __real_SDL_RenderCopyEx(r, t, src, dst, angle, centre, flip);
}
int __wrap_SDL_RenderCopyExF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst,
                             double angle, const SDL_FPoint* centre, SDL_RendererFlip flip) {
    Call c = callOf(Op::CopyExF, r, t, src);
    // callOf knows only integer rectangles, so the float destination and its flag are filled in
    // here, and replay() reads fdst instead of dst for this operation.
    c.hasDst = dst != nullptr;
    if (dst) c.fdst = *dst;
    c.angle = angle;
    c.flip = flip;
    record(c);
    return __real_SDL_RenderCopyExF(r, t, src, dst, angle, centre, flip);
}
int __wrap_SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int count,
                              const int* indices, int indexCount) {
    Call c = callOf(Op::Geometry, r, t);
    // Same scheme as for the points, in the vertex pool: the offset first, then the append.
    c.first = vertices.size();
    c.count = size_t(count);
    if (recording) vertices.insert(vertices.end(), v, v + count);
    record(c);
    return __real_SDL_RenderGeometry(r, t, v, count, indices, indexCount);
}
int __wrap_SDL_SetTextureBlendMode(SDL_Texture* t, SDL_BlendMode mode) {
    // Texture state calls take no renderer, so that field stays null here and in the three
    // wrappers that follow; replay() does not use it for them.
    Call c = callOf(Op::TexBlend, nullptr, t);
    c.mode = int(mode);
    record(c);
    return __real_SDL_SetTextureBlendMode(t, mode);
}
int __wrap_SDL_SetTextureAlphaMod(SDL_Texture* t, Uint8 a) {
    Call c = callOf(Op::TexAlpha, nullptr, t);
    c.a = a;
    record(c);
    return __real_SDL_SetTextureAlphaMod(t, a);
}
int __wrap_SDL_SetTextureColorMod(SDL_Texture* t, Uint8 cr, Uint8 cg, Uint8 cb) {
    Call c = callOf(Op::TexColor, nullptr, t);
    c.r = cr, c.g = cg, c.b = cb;
    record(c);
    return __real_SDL_SetTextureColorMod(t, cr, cg, cb);
}
int __wrap_SDL_SetTextureScaleMode(SDL_Texture* t, SDL_ScaleMode mode) {
    Call c = callOf(Op::TexScale, nullptr, t);
    c.mode = int(mode);
    record(c);
    return __real_SDL_SetTextureScaleMode(t, mode);
}
int __wrap_SDL_RenderFlush(SDL_Renderer* r) {
    record(callOf(Op::Flush, r));
    return __real_SDL_RenderFlush(r);
}
int __wrap_SDL_SetRenderTarget(SDL_Renderer* r, SDL_Texture* t) {
    // A null texture is meaningful here: it returns drawing to the default target, and it is
    // replayed as null.
    record(callOf(Op::Target, r, t));
    return __real_SDL_SetRenderTarget(r, t);
}
}

namespace {

// Issues the calls in their recorded order, which matters because colours, blend modes and targets
// apply to the draws after them. It goes through the __real_ names so that the wrappers'
// bookkeeping is not part of the measured time.
void replay() {
    for (const Call& c : calls) {
        switch (c.op) {
        case Op::Clear:
            __real_SDL_RenderClear(c.renderer);
            break;
        case Op::DrawColor:
            __real_SDL_SetRenderDrawColor(c.renderer, c.r, c.g, c.b, c.a);
            break;
        case Op::DrawBlend:
            __real_SDL_SetRenderDrawBlendMode(c.renderer, SDL_BlendMode(c.mode));
            break;
        case Op::FillRect:
            __real_SDL_RenderFillRect(c.renderer, c.hasDst ? &c.dst : nullptr);
            break;
        case Op::DrawPoints:
            // The pointer is formed only now, when the pool has stopped growing.
            __real_SDL_RenderDrawPoints(c.renderer, &points[c.first], int(c.count));
            break;
        case Op::Copy:
            __real_SDL_RenderCopy(c.renderer, c.texture, c.hasSrc ? &c.src : nullptr,
                                  c.hasDst ? &c.dst : nullptr);
            break;
        case Op::CopyEx:
            __real_SDL_RenderCopyEx(c.renderer, c.texture, c.hasSrc ? &c.src : nullptr,
                                    c.hasDst ? &c.dst : nullptr, c.angle, nullptr, c.flip);
            break;
        case Op::CopyExF:
            __real_SDL_RenderCopyExF(c.renderer, c.texture, c.hasSrc ? &c.src : nullptr,
                                     c.hasDst ? &c.fdst : nullptr, c.angle, nullptr, c.flip);
            break;
        case Op::Geometry:
            __real_SDL_RenderGeometry(c.renderer, c.texture, &vertices[c.first], int(c.count), nullptr, 0);
            break;
        case Op::TexBlend:
            __real_SDL_SetTextureBlendMode(c.texture, SDL_BlendMode(c.mode));
            break;
        case Op::TexAlpha:
            __real_SDL_SetTextureAlphaMod(c.texture, c.a);
            break;
        case Op::TexColor:
            __real_SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
            break;
        case Op::TexScale:
            __real_SDL_SetTextureScaleMode(c.texture, SDL_ScaleMode(c.mode));
            break;
        case Op::Flush:
            __real_SDL_RenderFlush(c.renderer);
            break;
        case Op::Target:
            __real_SDL_SetRenderTarget(c.renderer, c.texture);
            break;
        }
    }
}

// The values are the benchmark arguments 0 to 2 registered at the end of the file, so their order
// must match the ranges there.
enum Scene { TitleScene, PlayScene, TunnelScene };

void toScene(GameApp& app, int scene) {
    if (scene == TitleScene) toTitle(app);
    if (scene == PlayScene) toPlaying(app, WidestStage, false);
    if (scene == TunnelScene) toPlaying(app, TunnelStage, false);
    // A few steps on, then the frame that is drawn from now on (drawing alone changes nothing but
    // the tunnel's motion).
    for (int i = 0; i < 40; ++i) {
        walkCat(app, 0);
        runBenchFrame(app);
    }
    // Lets go of the keys that walkCat may have left down, so that they don't carry over into the
    // next scene.
    releaseKeys();
    // One draw with a completed wait, so that pending work from the set-up doesn't run into the
    // first measured or recorded frame.
    drawApp(app);
    finishDrawing();
}

void BM_OurLayer(benchmark::State& state) {
    GameApp& app = benchApp();
    toScene(app, int(state.range(0)));
    for (auto _ : state) {
        // Drawn, not left out as a repeat of the last frame: the drawing is what is compared.
        state.PauseTiming();
        repaintNextFrame();
        state.ResumeTiming();
        drawApp(app);
        // The wait is inside the timed part, as it is in BM_StraightSdl, so both sides include the
        // renderer's work and not just the queuing of calls.
        finishDrawing();
    }
    state.SetLabel(rendererName());
}

void BM_StraightSdl(benchmark::State& state) {
    GameApp& app = benchApp();
    toScene(app, int(state.range(0)));
    // The library may call this function several times, for each scene and while it settles on an
    // iteration count. Leftover calls would be replayed as well and would inflate sdl_calls. All
    // three are cleared together because the calls hold offsets into the two pools.
    calls.clear();
    points.clear();
    vertices.clear();
    // Without this the flip could leave the frame out as a repeat of the one toScene just drew,
    // and its drawing would be missing from the recording.
    repaintNextFrame();
    recording = true;
    drawApp(app);
    // Switched off before the wait, because the loop below does its own finishDrawing after each
    // replay.
    recording = false;
    finishDrawing();
    for (auto _ : state) {
        // The game is not stepped or drawn in this loop, so each iteration repeats the same frame
        // with the same textures.
        replay();
        finishDrawing();
    }
    // The calls of one recorded frame, state changes included, whatever the number of iterations.
    state.counters["sdl_calls"] = double(calls.size());
    state.SetLabel(rendererName());
}

} // namespace

// 0: the title page, 1: play on the widest stage, 2: play in the tunnel.
BENCHMARK(BM_OurLayer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Same range, unit and clock as BM_OurLayer, so that the results pair up by scene; the difference
// between a pair is the cost of the game's drawing code and the layer. Real time is used because a
// software renderer may work on other threads, which the CPU time of this one would miss.
BENCHMARK(BM_StraightSdl)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return runBenchmarksInWorld(argc, argv);
}
