/*
 * Moves the save record between memory and disk one 32-bit word at a time, splitting and joining
 * bytes by shifts so that the file layout does not depend on the host's byte order. Loading begins
 * from the defaults and lays the file's words over them; storing writes the full record in one
 * call.
 */
#include "app/save.h"

#include "platform/devices.h"
#include "platform/files.h"

#include <cstring>
#include <vector>

SaveData defaultSave() {
    SaveData save;
    std::memset(&save, 0, sizeof save);
    save.keyUp = Scan::Up;
    save.keyRight = Scan::Right;
    save.keyDown = Scan::Down;
    save.keyLeft = Scan::Left;
    save.keyJump = Scan::Z;
    save.keyAction = Scan::X;
    save.keyPause = Scan::Escape;
    save.padJump = 0x10;
    save.padAction = 0x20;
    save.padPause = 0x1000;
    for (int32_t& record : save.stageRecord)
        record = NoRecord;
    return save;
}

void loadSave(SaveData& save) {
    save = defaultSave();
    std::vector<uint8_t> bytes;
    if (!readFileBytes(SaveFileName, bytes, int(sizeof(SaveData)))) return;
    // Only whole words present in the file replace defaults; a trailing partial word keeps its default.
    int words = int(bytes.size()) / 4;
    // With 10 bytes read, words is 2: reserved0 and keyUp come from the file and everything from
    // keyRight on keeps its default.
    for (int i = 0; i < words; ++i) {
        const uint8_t* b = &bytes[size_t(i) * 4];
        saveWord(save, i) =
            int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
}

void storeSave(const SaveData& save) {
    uint8_t bytes[sizeof(SaveData)];
    for (int i = 0; i < SaveWordCount; ++i) {
        uint32_t v = uint32_t(saveWord(save, i));
        bytes[i * 4] = uint8_t(v);
        bytes[i * 4 + 1] = uint8_t(v >> 8);
        bytes[i * 4 + 2] = uint8_t(v >> 16);
        bytes[i * 4 + 3] = uint8_t(v >> 24);
    }
    writeFileAtomic(SaveFileName, bytes, int(sizeof bytes));
}
