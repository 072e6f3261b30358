// The input hub: turns the live controller (keyboard with joypad 1, or a Wii Remote) into the
// frame's LogicalButtons and MotionCommands, and keeps the game's side of the remote link.
#pragma once
#include "base/save_data.h"
#include "input/input_types.h"

struct WiiRemote;

struct InputHub {
    ControllerKind kind;
    ControllerKind stashedKind; // the live kind while a replay drives the buttons, else 0
    LogicalButtons buttons;
    MotionCommands motion;
    int32_t padNumber;   // always 1
    int32_t keyCodes[7]; // up, right, down, left, jump, action, pause
    int32_t padJumpBits, padActionBits, padPauseBits;
    int32_t rumbleTimer; // frames of rumble left, -1 idle
    WiiRemote* remote;
    bool resetLatch;
    bool replayToggleLatch;
    bool windowToggleLatch;
};

// Remote button bits as the kit reports them.
namespace RemoteBit {
constexpr uint16_t Left = 0x0001, Right = 0x0002, Down = 0x0004, Up = 0x0008, Plus = 0x0010, Two = 0x0100,
                   One = 0x0200, B = 0x0400, A = 0x0800, Minus = 0x1000, Home = 0x8000;
}

InputHub* createInputHub(const SaveData& save);
void destroyInputHub(InputHub* hub);
const LogicalButtons& readButtons(InputHub& hub);
int readPauseButton(InputHub& hub);
const MotionCommands& chargeGestures(InputHub& hub, bool enabled);
const MotionCommands& ringGestures(InputHub& hub, bool enabled);
void applyAssignment(InputHub& hub, const SaveData& save);
int firstPressedKey();
int lowestPadButton(uint32_t padState);
// The remote's button word as last refreshed (0 when none is connected).
uint16_t remoteButtons(const InputHub& hub);

// The game's side of the remote link.
void connectRemote(InputHub& hub);
void rumble(InputHub& hub, int frames);
void stopRumble(InputHub& hub);
uint32_t refreshRemote(InputHub& hub);
void onRemoteChange(WiiRemote* remote, uint32_t changeFlags, void* user);
