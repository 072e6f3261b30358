// The system's steady clock, and real sleeps.
#include "platform/platform_system.h"

#include <chrono>
#include <thread>

int64_t systemMs() {
    // The epoch is fixed by the first call, so that call returns about 0 and later ones count from
    // it.
    static const auto epoch = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch)
        .count();
}

void systemSleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
