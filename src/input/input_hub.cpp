/*
 * Polls the live controller and translates it into the button and motion records kept in the hub.
 * Creation tries the remote first and falls back to the keyboard pad, and the kind settled there
 * picks the branch that the readers take. The button and gesture readers return references into
 * the hub, so a later call changes what an earlier caller still holds. The gesture functions do
 * not refresh the remote themselves, so readButtons comes before them in a frame. Rumble is a
 * countdown in the hub that moves one step per call.
 */
#include "input/input_hub.h"

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/wiimote.h"

#include <cmath>
#include <cstring>

namespace {

// A charge gesture is a shake beyond this acceleration, in tenths of g (whole tenths, truncated).
constexpr int ShakeTenthsG = 10;
// A ring gesture is a tilt beyond this angle, in whole degrees (truncated).
constexpr int TiltDegrees = 30;

int keyHeld(int32_t code) {
    return keyDown(code);
} // codes outside 0..255 read as released

} // namespace

InputHub* createInputHub(const SaveData& save) {
    InputHub* hub = new InputHub();
    std::memset(hub, 0, sizeof *hub);
    hub->remote = createWiiRemote();
    hub->padNumber = 1;
    hub->kind = NoController;
    hub->stashedKind = NoController;
    hub->rumbleTimer = 0;
    connectRemote(*hub);
    // The assignment is taken whatever the kind, so its fields are always defined.
    ControllerKind live = hub->kind;
    // applyAssignment returns at once for any other kind, so the keyboard kind is set just for
    // this call and put back afterwards.
    hub->kind = KeyboardPad;
    applyAssignment(*hub, save);
    hub->kind = live;
    return hub;
}

void destroyInputHub(InputHub* hub) {
    if (!hub) return;
    if (hub->remote) {
        if (wiiState(hub->remote).connected) wiiDisconnect(hub->remote);
        destroyWiiRemote(hub->remote);
    }
    delete hub;
}

void applyAssignment(InputHub& hub, const SaveData& save) {
    if (hub.kind != KeyboardPad) return;
    // Word 0 is reserved0, so words 1 to 7 are keyUp to keyPause, in the same order as keyCodes.
    if (hub.padNumber == 1) {
        for (int i = 0; i < 7; ++i)
            hub.keyCodes[i] = saveWord(save, 1 + i);
    }
    // Row r of the joypad bits starts at word 5 + 3 r: row 1 is padJump, padAction, padPause.
    int row = 5 + 3 * hub.padNumber;
    // For pad 1 the row is 8, which is padJump; pads 2 to 4 would read words 11 to 19, the
    // padRows2to4 array.
    hub.padJumpBits = saveWord(save, row);
    hub.padActionBits = saveWord(save, row + 1);
    hub.padPauseBits = saveWord(save, row + 2);
}

const LogicalButtons& readButtons(InputHub& hub) {
    LogicalButtons& b = hub.buttons;
    if (hub.kind == Remote) {
        refreshRemote(hub);
        uint16_t w = remoteButtons(hub);
        // The cross is turned by a quarter: the remote's Right reads as up, Down as right, Left as
        // down and Up as left.
        b.up = (w & RemoteBit::Right) ? 1 : 0;
        b.right = (w & RemoteBit::Down) ? 1 : 0;
        b.down = (w & RemoteBit::Left) ? 1 : 0;
        b.left = (w & RemoteBit::Up) ? 1 : 0;
        b.action = (w & RemoteBit::One) ? 1 : 0;
        b.modifier = (w & RemoteBit::B) ? 1 : 0;
        b.jump = (w & RemoteBit::Two) ? 1 : 0;
        b.pause = (w & RemoteBit::Plus) ? 1 : 0;
    } else if (hub.kind == KeyboardPad) {
        uint32_t s = readJoypad(hub.padNumber);
        b.up = (s & 0x8) ? 1 : 0;
        b.right = (s & 0x4) ? 1 : 0;
        b.down = (s & 0x1) ? 1 : 0;
        b.left = (s & 0x2) ? 1 : 0;
        b.action = (s & uint32_t(hub.padActionBits)) ? 1 : 0;
        b.jump = (s & uint32_t(hub.padJumpBits)) ? 1 : 0;
        b.pause = (s & uint32_t(hub.padPauseBits)) ? 1 : 0;
        if (hub.padNumber == 1) {
            // Sources are added, not or-ed, so jump held on the pad and on its key goes past 1;
            // test these values for non-zero, not for 1.
            b.up += keyHeld(hub.keyCodes[0]);
            b.right += keyHeld(hub.keyCodes[1]);
            b.down += keyHeld(hub.keyCodes[2]);
            b.left += keyHeld(hub.keyCodes[3]);
            b.jump += keyHeld(hub.keyCodes[4]);
            b.action += keyHeld(hub.keyCodes[5]);
            b.pause += keyHeld(hub.keyCodes[6]);
            // Right Shift and Return work as extra action and jump keys whatever the assignment
            // says.
            b.action += keyDown(Scan::RShift);
            b.jump += keyDown(Scan::Return);
        }
    }
    return b;
}

// Looks at the stashed kind, so the player's real pause button still works while a replay supplies
// the buttons. hub.buttons is left untouched, and with nothing stashed the result is 0.
int readPauseButton(InputHub& hub) {
    if (hub.stashedKind == Remote) {
        refreshRemote(hub);
        return (remoteButtons(hub) & RemoteBit::Plus) ? 1 : 0;
    }
    if (hub.stashedKind == KeyboardPad) {
        if (readJoypad(hub.padNumber) & uint32_t(hub.padPauseBits)) return 1;
        if (hub.padNumber == 1 && keyHeld(hub.keyCodes[6])) return 1;
    }
    return 0;
}

const MotionCommands& chargeGestures(InputHub& hub, bool enabled) {
    MotionCommands& m = hub.motion;
    if (hub.kind != Remote || !enabled) return m;
    // A new shake is ignored until all three charge countdowns are back at 0, so a long shake
    // cannot restart a running command.
    if (m.highJumpCmd != 0 || m.dashRightCmd != 0 || m.dashLeftCmd != 0) return m;
    const WiiRemoteState& st = wiiState(hub.remote);
    // Truncation sets the real threshold: 1.05 g gives 10 and does nothing, 1.1 g gives 11 and
    // counts. Plain gravity of 1 g along an axis therefore starts nothing.
    int y10 = int(10.0f * st.accelY);
    int z10 = int(10.0f * st.accelZ);
    // These tests are independent, so one shake can start the high jump together with a dash; the
    // ring gestures below start at most one command.
    if (z10 < -ShakeTenthsG) m.highJumpCmd = ChargeCommandStart;
    if (y10 > ShakeTenthsG) m.dashRightCmd = ChargeCommandStart;
    if (y10 < -ShakeTenthsG) m.dashLeftCmd = ChargeCommandStart;
    return m;
}

const MotionCommands& ringGestures(InputHub& hub, bool enabled) {
    MotionCommands& m = hub.motion;
    if (hub.kind != Remote || !enabled) return m;
    if (m.turnRightCmd != 0 || m.turnLeftCmd != 0 || m.flipCmd != 0) return m;
    const WiiRemoteState& st = wiiState(hub.remote);
    int pitch = int(st.pitch);
    int roll = int(st.roll);
    // Pitch wins over roll when both are tilted. 30.9 degrees truncates to 30 and is not enough.
    if (pitch > TiltDegrees)
        m.turnRightCmd = RingCommandStart;
    else if (pitch < -TiltDegrees)
        m.turnLeftCmd = RingCommandStart;
    else if (roll > TiltDegrees || roll < -TiltDegrees)
        m.flipCmd = RingCommandStart;
    return m;
}

int firstPressedKey() {
    uint8_t keys[256];
    readKeyboard(keys);
    // The lowest code wins when several keys are down; 0 means that none was found.
    for (int i = 0; i < 256; ++i)
        if (keys[i] == 1) return i;
    return 0;
}

int lowestPadButton(uint32_t s) {
    // Starting at 0x10 skips the four direction bits: 0x29 gives 0x20. Button 0x2000 is looked at
    // last, and the result is 0 when no button is down.
    for (uint32_t bit = 0x10; bit <= 0x1000; bit <<= 1)
        if (s & bit) return int(bit);
    return int(s & 0x2000);
}

uint16_t remoteButtons(const InputHub& hub) {
    return hub.remote ? wiiState(hub.remote).buttons : 0;
}

// Remote link ---------------------------------------------------------------------------------

void connectRemote(InputHub& hub) {
    hub.kind = NoController;
    hub.stashedKind = NoController;
    bool connected = false;
    for (int attempt = 0; attempt < 4 && !connected; ++attempt)
        connected = wiiConnect(hub.remote);
    if (!connected) {
        hub.kind = KeyboardPad;
        return;
    }
    hub.kind = Remote;
    wiiSetLeds(hub.remote, 1);
    // One buzz tells the player the remote is in.
    wiiSetRumble(hub.remote, true);
    // This blocks the caller for a quarter of a second, which is the length of the buzz.
    sleepMs(250);
    wiiSetRumble(hub.remote, false);
    const WiiRemoteState& st = wiiState(hub.remote);
    bool balanceBoard = st.attachmentPresent && st.attachmentType == 5;
    if (!balanceBoard) {
        wiiSetReportType(hub.remote, 0x31, false, 0);
        sleepMs(15);
    }
    // Every attachment and Motion Plus change; buttons, motion and connection loss do not call it.
    wiiSetChangeHandler(hub.remote, onRemoteChange, 0x3ffff00, &hub);
}

void onRemoteChange(WiiRemote* remote, uint32_t changeFlags, void*) {
    const WiiRemoteState& st = wiiLiveState(remote);
    bool balanceBoard = st.attachmentPresent && st.attachmentType == 5;
    using namespace WiiChange;
    // Only the first matching group is handled, so a call carrying several flags makes one change.
    // Motion Plus is switched off when something is plugged into it and on again when that is
    // removed.
    if (changeFlags & MotionPlusDetected) {
        if (!st.attachmentPresent) wiiEnableMotionPlus(remote, true);
    } else if (changeFlags & MotionPlusAttachmentPlugged) {
        if (st.motionPlusEnabled) wiiEnableMotionPlus(remote, false);
    } else if (changeFlags & MotionPlusAttachmentRemoved) {
        if (st.motionPlusDetected) wiiEnableMotionPlus(remote, true);
    } else if (changeFlags & (NunchukReady | ClassicReady | BalanceBoardReady | MotionPlusReady)) {
        if (st.connected && !balanceBoard) {
            wiiSetReportType(remote, 0x37, false, 1);
            sleepMs(15);
        }
    } else if (changeFlags & AttachmentRemoved) {
        if (st.connected && !balanceBoard) {
            wiiSetReportType(remote, 0x33, false, 3);
            sleepMs(15);
        }
    }
}

// Meant to be called once per frame. rumble(hub, 3) starts the motor and leaves the timer at 2;
// two calls with 0 bring it to 0, and the next one stops the motor and sets -1, after which calls
// with 0 do nothing.
void rumble(InputHub& hub, int frames) {
    bool connected = hub.remote && wiiState(hub.remote).connected;
    if (frames != 0) {
        hub.rumbleTimer = frames;
        if (connected && !wiiState(hub.remote).rumbling) wiiSetRumble(hub.remote, true);
    }
    if (hub.rumbleTimer > 0) {
        hub.rumbleTimer -= 1;
    } else if (hub.rumbleTimer == 0) {
        hub.rumbleTimer = -1;
        if (hub.remote) wiiSetRumble(hub.remote, false);
    }
}

void stopRumble(InputHub& hub) {
    if (hub.rumbleTimer == 0) return;
    // The timer goes to 0 and not to -1, so the next rumble call with 0 frames sends one more stop
    // before going idle.
    hub.rumbleTimer = 0;
    if (hub.remote && wiiState(hub.remote).connected && wiiState(hub.remote).rumbling)
        wiiSetRumble(hub.remote, false);
}

uint32_t refreshRemote(InputHub& hub) {
    return hub.remote ? wiiRefresh(hub.remote) : 0;
}
