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
    int leds;    // 4-bit mask as the last status report gave it (LED 1 = bit 0)
    int battery; // raw battery byte of the last status report (about 0xC8 when full)
};

// Attachment types (WiiRemoteState::attachmentType).
namespace WiiAttachment {
constexpr int None = 0, Nunchuk = 1, Classic = 2, Guitar = 3, Drums = 4, BalanceBoard = 5, MotionPlus = 6,
              Unknown = 7;
}

// Change flags, as the change handler and wiiRefresh report them. The attachment and Motion Plus
// flags sit in 0x3ffff00 so that a handler can ask for exactly those.
namespace WiiChange {
constexpr uint32_t ConnectionLost = 0x1; // the remote stopped answering and was disconnected
constexpr uint32_t Connected = 0x2;
constexpr uint32_t Buttons = 0x4;
constexpr uint32_t Acceleration = 0x8;
constexpr uint32_t Orientation = 0x10;
constexpr uint32_t Rumble = 0x20;
constexpr uint32_t Status = 0x40;         // LEDs or battery
constexpr uint32_t MotionPlusGone = 0x80; // a detected Motion Plus no longer answers
constexpr uint32_t NunchukReady = 0x100;  // identified and ready: one of the four "ready" flags
constexpr uint32_t ClassicReady = 0x2000;
constexpr uint32_t BalanceBoardReady = 0x40000;
constexpr uint32_t MotionPlusDetected = 0x100000;
constexpr uint32_t MotionPlusReady = 0x200000;              // the Motion Plus is active and reporting
constexpr uint32_t MotionPlusAttachmentPlugged = 0x800000;  // into an active Motion Plus
constexpr uint32_t MotionPlusAttachmentRemoved = 0x1000000; // from a Motion Plus
constexpr uint32_t AttachmentRemoved = 0x2000000;
constexpr uint32_t OtherAttachmentReady = 0x4000000; // guitar, drums or something unknown
} // namespace WiiChange

struct WiiRemote;
using WiiChangeHandler = void (*)(WiiRemote* remote, uint32_t changeFlags, void* user);

// On Windows the process runs with a 1 ms timer resolution while a kit object lives.
WiiRemote* createWiiRemote();
void destroyWiiRemote(WiiRemote* remote);
// Connects to the first remote found (a connected one is disconnected first). True on success.
// On success the readable copy already shows the new connection.
bool wiiConnect(WiiRemote* remote);
void wiiDisconnect(WiiRemote* remote);
void wiiSetLeds(WiiRemote* remote, int mask);
// Sent only when it differs from the current rumble state.
void wiiSetRumble(WiiRemote* remote, bool on);
// irMode: 0 off, 1 basic, 3 extended.
void wiiSetReportType(WiiRemote* remote, int reportType, bool continuous, int irMode);
void wiiEnableMotionPlus(WiiRemote* remote, bool enable);
// Called on the reading thread under the state lock when a report changes something in the mask.
// What the handler asks of the kit is sent after it returns.
void wiiSetChangeHandler(WiiRemote* remote, WiiChangeHandler handler, uint32_t triggerMask, void* user);
// Copies the internal state to the readable copy if anything changed; returns the change flags.
uint32_t wiiRefresh(WiiRemote* remote);
// The readable copy (main thread). Inside a change handler: wiiLiveState.
const WiiRemoteState& wiiState(const WiiRemote* remote);
const WiiRemoteState& wiiLiveState(const WiiRemote* remote);
