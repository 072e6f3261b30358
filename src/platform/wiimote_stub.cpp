// Placeholder kit until the HID transport lands: no remote is ever found.
#include "platform/wiimote.h"

// Satisfies the kit's interface with no device behind it: connecting fails, the setters do nothing
// and a refresh returns 0. Nothing but the reset in wiiDisconnect writes the readable state, so
// both state getters keep returning the same default record.
struct WiiRemote {
    WiiRemoteState readable{};
};

WiiRemote* createWiiRemote() { return new WiiRemote(); }
void destroyWiiRemote(WiiRemote* remote) { delete remote; }
bool wiiConnect(WiiRemote*) { return false; }
void wiiDisconnect(WiiRemote* remote) {
    if (remote) remote->readable = WiiRemoteState{};
}
void wiiSetLeds(WiiRemote*, int) {}
void wiiSetRumble(WiiRemote*, bool) {}
void wiiSetReportType(WiiRemote*, int, bool, int) {}
void wiiEnableMotionPlus(WiiRemote*, bool) {}
void wiiSetChangeHandler(WiiRemote*, WiiChangeHandler, uint32_t, void*) {}
uint32_t wiiRefresh(WiiRemote*) { return 0; }
const WiiRemoteState& wiiState(const WiiRemote* remote) { return remote->readable; }
const WiiRemoteState& wiiLiveState(const WiiRemote* remote) { return remote->readable; }
