// The kit reads on a thread of its own, so that no report waits for a frame.
#include "platform/wiimote/wiimote_internal.h"

#include <thread>

struct WiiReader {
    std::thread thread;
};

WiiReader* wiiReaderStart(void (*loop)(WiiRemote*), WiiRemote* remote) {
    return new WiiReader{std::thread(loop, remote)};
}

void wiiReaderJoin(WiiReader* reader) {
    if (!reader) return;
    if (reader->thread.joinable()) reader->thread.join();
    delete reader;
}
