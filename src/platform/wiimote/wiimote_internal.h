// Inside the Wii Remote kit: the transport below it (hidapi or the simulated remote) and the pure
// report arithmetic, shared by the kit, the simulated remote and the kit's tests.
#pragma once
#include <cstdint>

// Transport: four calls. A device is a remote opened for reading and writing HID reports, report id
// first (the Bluetooth header byte is the system's business).
struct WiiDevice;
// Opens the remote candidate number `skip` (0 = the first found). Null when it cannot be opened;
// *exhausted is set when there are no more candidates.
WiiDevice* wiiDeviceOpen(int skip, bool* exhausted);
// Bytes read into buffer, 0 when nothing came within timeoutMs, -1 when the device is gone.
int wiiDeviceRead(WiiDevice* device, uint8_t* buffer, int size, int timeoutMs);
// Sends one output report of exactly length bytes; -1 on failure.
int wiiDeviceWrite(WiiDevice* device, const uint8_t* report, int length);
void wiiDeviceClose(WiiDevice* device);

// The two implementations behind it.
struct HidRemote;
HidRemote* hidRemoteOpen(int skip, bool* exhausted);
int hidRemoteRead(HidRemote* device, uint8_t* buffer, int size, int timeoutMs);
int hidRemoteWrite(HidRemote* device, const uint8_t* report, int length);
void hidRemoteClose(HidRemote* device);

// The hidapi transport's per-system part (transport_hid_*.cpp): a system handle of its own on the
// device where writes need one, the write itself, and why a remote could not be opened.
struct hid_device_;
struct HidNative;
HidNative* hidNativeOpen(const char* path, bool tr);
int hidNativeWrite(hid_device_* dev, HidNative* native, const uint8_t* report, int length);
void hidNativeClose(HidNative* native);
void hidExplainOpenFailure(const char* path);

// kit_*.cpp: the system timer at 1 ms while a kit object lives (its sleeps and waits are that fine).
void wiiFineTimerBegin();
void wiiFineTimerEnd();

struct SimHandle;
bool simTransportChosen();
SimHandle* simRemoteOpen(int skip, bool* exhausted);
int simRemoteRead(SimHandle* device, uint8_t* buffer, int size, int timeoutMs);
int simRemoteWrite(SimHandle* device, const uint8_t* report, int length);
void simRemoteClose(SimHandle* device);

// Report arithmetic.
constexpr int WiiReportSize = 22;          // report id + the longest payload (21 bytes)
constexpr uint16_t WiiButtonMask = 0x9F1F; // the button word without the accelerometer's low bits

// Bytes 1 and 2 of an input report as the button word.
inline uint16_t wiiButtonWord(const uint8_t* report) {
    return uint16_t((report[1] | (report[2] << 8)) & WiiButtonMask);
}

// One calibration block of the remote's memory.
struct WiiCalibration {
    uint8_t zero[3], oneG[3];      // 8-bit values (bits 9..2), X Y Z
    uint16_t zero10[3], oneG10[3]; // full 10-bit values
};
constexpr uint8_t WiiDefaultZero = 128, WiiDefaultOneG = 153; // about 0x200 and 100 counts per g, 10-bit
// (sum of bytes 0..8 + 0x55) & 0xFF
uint8_t wiiCalibrationChecksum(const uint8_t block[10]);
// Unpacks one block; false (and *out untouched) when its checksum is wrong.
bool wiiParseCalibration(const uint8_t block[10], WiiCalibration* out);
// The first block if its checksum holds, else the copy, else defaults.
WiiCalibration wiiChooseCalibration(const uint8_t block[10], const uint8_t copy[10]);
// (raw - zero) / (oneG - zero); 0 when the two calibration values are equal.
float wiiAccel(uint8_t raw, uint8_t zero, uint8_t oneG);

// Pitch and roll from gravity, updated only while the remote rests (see the rules in kit.cpp).
struct WiiOrientation {
    int restCount;
    float pitch, roll;
};
void wiiTrackOrientation(WiiOrientation& o, float x, float y, float z);

// The 6 identifier bytes of an extension (at 0xA400FA) as a WiiAttachment type; None for FF x 6.
int wiiAttachmentFromId(const uint8_t id[6]);
// The Motion Plus answer at 0xA600FA: an inactive add-on, or one built into a Wii Remote Plus.
bool wiiIsInactiveMotionPlusId(const uint8_t id[6]);

// kit_reader_*.cpp: the kit's reading thread. Null where the system has no threads for it (the
// browser): there the kit reads what has come in on the main loop, at each refresh.
struct WiiRemote;
struct WiiReader;
WiiReader* wiiReaderStart(void (*loop)(WiiRemote*), WiiRemote* remote);
// Waits for the loop to end (it ends once the kit's stop flag is set) and releases the reader.
void wiiReaderJoin(WiiReader* reader);
