// Stand-in for the platform clock until it lands in the shared tree: virtual milliseconds that
// sleeping advances, as the headless clock does.
#include "platform/clock.h"

#include <atomic>
#include <thread>

namespace {
std::atomic<int32_t> virtualNow{0};
}

int32_t clockMs() {
    return virtualNow.load();
}

void sleepMs(int ms) {
    if (ms > 0) virtualNow += ms;
    std::this_thread::yield();
}
