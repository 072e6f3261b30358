// In the browser the game's clock is its own time: a sleep moves it on at once, since nothing may
// block the page, and the main loop (loop_web.cpp) runs a frame only when the real time has reached
// it. So every frame is 16 ms long on average whatever the display's refresh rate.
#include "platform/platform_system.h"

#include <atomic>

namespace {
std::atomic<int64_t> gameMs{0};
}

int64_t systemMs() {
    return gameMs.load();
}

void systemSleep(int ms) {
    if (ms > 0) gameMs.fetch_add(ms);
}
