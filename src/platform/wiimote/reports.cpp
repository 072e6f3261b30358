// Report arithmetic of the Wii Remote kit: calibration blocks, acceleration, orientation, identifiers.
#include "platform/wiimote.h"
#include "platform/wiimote/wiimote_internal.h"

#include <cmath>

uint8_t wiiCalibrationChecksum(const uint8_t block[10]) {
    unsigned sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += block[i];
    return uint8_t((sum + 0x55) & 0xFF);
}

bool wiiParseCalibration(const uint8_t block[10], WiiCalibration* out) {
    if (wiiCalibrationChecksum(block) != block[9]) return false;
    for (int axis = 0; axis < 3; ++axis) {
        int shift = 4 - 2 * axis; // low bits: X in 5..4, Y in 3..2, Z in 1..0
        out->zero[axis] = block[axis];
        out->oneG[axis] = block[4 + axis];
        out->zero10[axis] = uint16_t((block[axis] << 2) | ((block[3] >> shift) & 3));
        out->oneG10[axis] = uint16_t((block[4 + axis] << 2) | ((block[7] >> shift) & 3));
    }
    return true;
}

WiiCalibration wiiChooseCalibration(const uint8_t block[10], const uint8_t copy[10]) {
    WiiCalibration c;
    if (wiiParseCalibration(block, &c) || wiiParseCalibration(copy, &c)) return c;
    for (int axis = 0; axis < 3; ++axis) {
        c.zero[axis] = WiiDefaultZero;
        c.oneG[axis] = WiiDefaultOneG;
        c.zero10[axis] = uint16_t(WiiDefaultZero << 2);
        c.oneG10[axis] = uint16_t(WiiDefaultOneG << 2);
    }
    return c;
}

float wiiAccel(uint8_t raw, uint8_t zero, uint8_t oneG) {
    if (oneG == zero) return 0.0f;
    return float(int(raw) - int(zero)) / float(int(oneG) - int(zero));
}

// The gestures read a turn or flip only while the remote is held nearly still: outside 0.8 .. 1.2 g
// of total acceleration the remote is moving and the angles keep their last values. The first
// report at rest is not trusted yet; from the second in a row on, the angles follow gravity, folded
// past +-90 degrees when the face points down.
void wiiTrackOrientation(WiiOrientation& o, float x, float y, float z) {
    float d = x * x + y * y + z * z;
    if (d < 0.8f || d > 1.2f) {
        o.restCount = 0;
        return;
    }
    if (o.restCount < 1000) o.restCount += 1; // only "second or later" matters; no overflow
    if (o.restCount < 2) return;
    float len = std::sqrt(d);
    float xn = x / len, yn = y / len, zn = z / len;
    float pitch = -std::asin(yn) * 57.29578f;
    float roll = std::atan2(xn, zn) * 57.29578f;
    if (zn < 0.0f) {
        pitch = (yn < 0.0f ? 180.0f : -180.0f) - pitch;
        roll = (xn < 0.0f ? -180.0f : 180.0f) - roll;
    }
    o.pitch = pitch;
    o.roll = roll;
}

int wiiAttachmentFromId(const uint8_t id[6]) {
    bool allFF = true;
    for (int i = 0; i < 6; ++i)
        allFF = allFF && id[i] == 0xFF;
    if (allFF) return WiiAttachment::None;
    // Bytes 0 and 1 differ between makers; bytes 2..5 name the kind.
    if (id[2] != 0xA4 || id[3] != 0x20) return WiiAttachment::Unknown;
    uint8_t a = id[4], b = id[5];
    if (a == 0x00 && b == 0x00) return WiiAttachment::Nunchuk;
    if (a == 0x01 && b == 0x01) return WiiAttachment::Classic;
    if (a == 0x01 && b == 0x03) return id[0] == 0x01 ? WiiAttachment::Drums : WiiAttachment::Guitar;
    if (a == 0x04 && b == 0x02) return WiiAttachment::BalanceBoard;
    if ((a == 0x04 || a == 0x05 || a == 0x07) && b == 0x05) return WiiAttachment::MotionPlus;
    return WiiAttachment::Unknown;
}

bool wiiIsInactiveMotionPlusId(const uint8_t id[6]) {
    return (id[2] == 0xA6 || id[2] == 0xA4) && id[3] == 0x20 && id[4] == 0x00 && id[5] == 0x05;
}
