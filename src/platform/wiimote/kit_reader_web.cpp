// A page has no threads of its own without cross-origin isolation: the kit reads on the main loop.
#include "platform/wiimote/wiimote_internal.h"

WiiReader* wiiReaderStart(void (*)(WiiRemote*), WiiRemote*) {
    return nullptr;
}

void wiiReaderJoin(WiiReader*) {}
