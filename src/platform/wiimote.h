// Our own Wii Remote kit: finds a remote among the HID devices, runs a reading thread that keeps
// its state, and sends LEDs, rumble and report settings. Below it sits a transport (hidapi or a
// simulated remote for tests and the headless runner).
#pragma once
#include <cstdint>

// The remote's readable state (the copy the main thread reads between refreshes).
struct WiiRemoteState {
    bool connected;
    uint16_t buttons; // 0x0001 Left, 0x0002 Right, 0x0004 Down, 0x0008 Up, 0x0010 Plus, 0x0100 Two,
                      // 0x0200 One, 0x0400 B, 0x0800 A, 0x1000 Minus, 0x8000 Home
    float accelX, accelY, accelZ; // in g
    float pitch, roll;            // degrees, from gravity while the remote rests
    bool rumbling;
    bool attachmentPresent;
    int attachmentType; // 5 = balance board
    bool motionPlusDetected, motionPlusEnabled;
};

struct WiiRemote;
using WiiChangeHandler = void (*)(WiiRemote* remote, uint32_t changeFlags, void* user);

WiiRemote* createWiiRemote();
void destroyWiiRemote(WiiRemote* remote);
// Connects to the first remote found (a connected one is disconnected first). True on success.
bool wiiConnect(WiiRemote* remote);
void wiiDisconnect(WiiRemote* remote);
void wiiSetLeds(WiiRemote* remote, int mask);
// Sent only when it differs from the current rumble state.
void wiiSetRumble(WiiRemote* remote, bool on);
// irMode: 0 off, 1 basic, 3 extended.
void wiiSetReportType(WiiRemote* remote, int reportType, bool continuous, int irMode);
void wiiEnableMotionPlus(WiiRemote* remote, bool enable);
// Called on the reading thread under the state lock when a report changes something in the mask.
void wiiSetChangeHandler(WiiRemote* remote, WiiChangeHandler handler, uint32_t triggerMask, void* user);
// Copies the internal state to the readable copy if anything changed; returns the change flags.
uint32_t wiiRefresh(WiiRemote* remote);
// The readable copy (main thread). Inside a change handler: wiiLiveState.
const WiiRemoteState& wiiState(const WiiRemote* remote);
const WiiRemoteState& wiiLiveState(const WiiRemote* remote);
