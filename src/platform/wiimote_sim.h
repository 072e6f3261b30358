// The simulated Wii Remote: a device behind the kit's transport that answers like a real remote
// (status, calibration, acknowledgements, data reports), driven by the headless runner's script
// and by the tests. One simulated remote exists per process.
#pragma once
#include <cstdint>

// Which transport wiiConnect uses from now on: the simulated remote, or hidapi (the default).
void wiiUseSimulatedTransport(bool simulated);

// Back to a fresh remote: gone, nothing held, lying flat (Z = +1 g), no attachment, no Motion Plus,
// factory calibration (zero 128, 1 g 153 on every axis), answering, no kernel driver.
void wiiSimReset();
// Present: the next connect finds it. Gone: it is found no more, and an open connection fails on
// its next read, as a remote switched off or out of range does.
void wiiSimSetPresent(bool present);
void wiiSimSetButtons(uint16_t buttons);
// In g; each axis is rounded to the nearest 8-bit count of the calibration (25 counts per g).
void wiiSimSetAcceleration(float x, float y, float z);
// Plugs an attachment (WiiAttachment::Nunchuk, Classic, BalanceBoard ...) into the remote, or into
// its Motion Plus when it has one; WiiAttachment::None unplugs it.
void wiiSimPlugExtension(int attachmentType);
// An add-on Motion Plus on the remote (inactive until the kit enables it). Not announced: the kit
// finds it by polling, as with a real one.
void wiiSimSetMotionPlus(bool present);
// Returns once the kit's reading thread has consumed everything the simulated remote sent, including
// the answers to what the kit sent meanwhile, so a headless frame sees a settled state.
void wiiSimSettle();

// For tests of the kit's error paths.
// Silent: the connection stays open, but the remote answers and reports nothing.
void wiiSimSetSilent(bool silent);
// Behaves as if the kernel's hid-wiimote driver were bound beside us: it reacts to every status
// report with its own report-type command, and its own reads and writes bring answers the kit did
// not ask for.
void wiiSimSetDriverBound(bool bound);
// The two calibration blocks in the remote's memory (10 bytes each, at 0x0016 and 0x0020).
void wiiSimSetCalibration(const uint8_t block[10], const uint8_t copy[10]);
// Queues an input report as is (report id first, at most 22 bytes).
void wiiSimSendRaw(const uint8_t* report, int length);

// What the remote received, oldest first (report id first); the log keeps the first 4096 reports
// since the last clear or reset.
struct WiiSimOutput {
    uint8_t bytes[22];
    int length;
};
int wiiSimOutputCount();
WiiSimOutput wiiSimOutput(int index);
void wiiSimClearOutputs();

// The remote's own view of its settings.
struct WiiSimStatus {
    bool open;       // a connection is open
    bool rumbling;   // the motor runs
    int leds;        // 4-bit mask
    int reportType;  // data report id it sends
    bool continuous; // sends reports even when nothing changed
    bool irOn;       // camera clock and logic on
    int irMode;      // the mode number written to 0xB00033
    bool motionPlusActive;
    int openCount; // connections opened since the last reset
};
WiiSimStatus wiiSimStatus();
