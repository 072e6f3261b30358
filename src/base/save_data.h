// The save record: 500 little-endian 32-bit integers, 2000 bytes, no header, as "KorinSave.dat"
// holds it. Input, menus and sessions read it; only the application loads and stores it.
// Values are kept as stored (the file round-trips byte for byte); users guard them where they read.
#pragma once
#include <cstdint>

struct SaveData {
    int32_t reserved0;
    int32_t keyUp, keyRight, keyDown, keyLeft, keyJump, keyAction, keyPause; // DirectInput scan codes
    int32_t padJump, padAction, padPause;                                    // joypad 1 button bits
    int32_t padRows2to4[9]; // joypads 2..4 (jump, action, pause each); never read
    int32_t reserved20[7];
    int32_t effectReduction; // 0 off, 1 on
    int32_t frameSkip;       // 0, 1 or 2
    int32_t windowed;        // 0 full screen
    int32_t setCleared[20];
    int32_t setBestPoints[20];
    int32_t stageCleared[200];
    int32_t stageRecord[200]; // milliseconds, NoRecord when none
    int32_t reserved470;
    int32_t endingSeen;
    int32_t perfectClear;
    int32_t reserved473[27];
};
static_assert(sizeof(SaveData) == 2000, "the save record is exactly 2000 bytes");

constexpr int32_t NoRecord = 9999999;
constexpr int SaveWordCount = 500;

// Word i (0..499) of the record, in file order.
inline int32_t& saveWord(SaveData& save, int index) {
    return reinterpret_cast<int32_t*>(&save)[index];
}
inline int32_t saveWord(const SaveData& save, int index) {
    return reinterpret_cast<const int32_t*>(&save)[index];
}
