// In the browser the page's animation frames drive the game. Each frame of the game takes 16 ms of its
// own clock (clock_web.cpp); a browser frame runs the game's frames whose time has come, so the game
// keeps its speed on a 60, 75 or 144 Hz display. After a stall (a hidden page, a slow load) the game
// goes on from now rather than racing to catch up. A headless run (a script) has a virtual clock and
// runs as many frames as fit in a short slice of each browser frame.
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/loop.h"
#include "platform/platform_system.h"

#include <emscripten.h>

namespace {

constexpr int MaxFramesPerCall = 4;    // beyond this the game is behind and starts afresh from now
constexpr double ScriptSliceMs = 12.0; // of real time, per browser frame, for a scripted run

struct Loop {
    LoopStep step;
    LoopFinish finish;
    void* user;
    double startReal; // the real time at which the game's clock read startGame
    int64_t startGame;
    bool ended;
};
Loop loop;

// One frame, its cost kept for the page (Module.korinFrames, Module.korinFrameMs: the last 2000).
bool runFrame() {
    double t0 = emscripten_get_now();
    bool more = loop.step(loop.user);
    EM_ASM(
        {
            Module.korinFrames = (Module.korinFrames || 0) + 1;
            var times = Module.korinFrameMs || (Module.korinFrameMs = []);
            if (times.push($0) > 2000) times.shift();
        },
        emscripten_get_now() - t0);
    return more;
}

void end() {
    loop.ended = true;
    emscripten_cancel_main_loop();
    int code = loop.finish(loop.user);
    EM_ASM(
        {
            if (typeof korinExit == 'function') korinExit($0);
        },
        code);
}

void browserFrame(void*) {
    if (loop.ended) return;
    double now = emscripten_get_now();
    if (headlessActive()) {
        do {
            if (!runFrame()) return end();
        } while (emscripten_get_now() - now < ScriptSliceMs);
        return;
    }
    for (int n = 0;; ++n) {
        double due = loop.startReal + double(systemMs() - loop.startGame);
        if (due > now) return;
        if (n == MaxFramesPerCall) {
            loop.startReal = now;
            loop.startGame = systemMs();
            return;
        }
        if (!runFrame()) return end();
    }
}

} // namespace

int runMainLoop(LoopStep step, LoopFinish finish, void* user) {
    loop = Loop{step, finish, user, emscripten_get_now(), systemMs(), false};
    // Every browser frame (fps 0); the call does not come back (simulate_infinite_loop 1), so what
    // lives on main's stack stays alive.
    emscripten_set_main_loop_arg(browserFrame, nullptr, 0, 1);
    return 0;
}
