/*
 * Pins the save file down as a flat block of 2000 bytes, seen as 500 little-endian 32-bit words.
 * loadSave fills a SaveData from what the working directory holds and storeSave writes it back
 * whole, so several tests cut, extend or replace the bytes between the two calls and then look at
 * the fields that come out. Tests that touch the disk declare a TempWorkDir first, because the
 * save is found in the current directory and must not meet another test's file.
 */
#include "app/save.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<uint8_t> fileBytes(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeBytes(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST(SaveFile, MissingFileGivesTheFirstStartDefaultsAndWritesNothing) {
    TempWorkDir dir;
    SaveData save;
    loadSave(save);
    EXPECT_EQ(save.keyUp, 200);
    EXPECT_EQ(save.keyRight, 205);
    EXPECT_EQ(save.keyDown, 208);
    EXPECT_EQ(save.keyLeft, 203);
    EXPECT_EQ(save.keyJump, 44);
    EXPECT_EQ(save.keyAction, 45);
    EXPECT_EQ(save.keyPause, 1);
    EXPECT_EQ(save.padJump, 0x10);
    EXPECT_EQ(save.padAction, 0x20);
    EXPECT_EQ(save.padPause, 0x1000);
    EXPECT_EQ(save.windowed, 0);
    EXPECT_EQ(save.frameSkip, 0);
    for (int32_t record : save.stageRecord)
        EXPECT_EQ(record, 9999999);
    // Words 1 to 10 hold the key and pad bindings and words 270 to 469 the stage records, the two
    // ranges with defaults other than 0. The remaining words, reserved ones included, must start
    // at 0.
    for (int i = 0; i < 500; ++i) {
        if (!(i >= 1 && i <= 10) && !(i >= 270 && i < 470)) {
            EXPECT_EQ(saveWord(save, i), 0) << "word " << i;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(SaveFileName));
}

TEST(SaveFile, FieldsSitAtTheirFileOffsets) {
    SaveData save = defaultSave();
    struct Case {
        int32_t* field;
        int offset;
    } cases[] = {
        {&save.keyUp, 4},
        {&save.padPause, 40},
        {&save.effectReduction, 108},
        {&save.frameSkip, 112},
        {&save.windowed, 116},
        {&save.setCleared[0], 120},
        {&save.setBestPoints[0], 200},
        {&save.stageCleared[0], 280},
        {&save.stageRecord[0], 1080},
        {&save.endingSeen, 1884},
        {&save.perfectClear, 1888},
    };
    // The distance in bytes from the start of the struct is the file offset: stageRecord at 1080
    // is word 270. Moving a field would make existing saves load into the wrong one.
    for (const Case& c : cases)
        EXPECT_EQ(reinterpret_cast<uint8_t*>(c.field) - reinterpret_cast<uint8_t*>(&save), c.offset);
}

TEST(SaveFile, RoundTripsByteForByteIncludingReservedAndOutOfRangeValues) {
    TempWorkDir dir;
    std::vector<uint8_t> bytes(2000);
    // 37 is odd, so the pattern runs through all 256 byte values and fills settings such as
    // windowed with senseless numbers; neither loading nor storing may correct them.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 37 + 11);
    writeBytes(SaveFileName, bytes);
    SaveData save;
    loadSave(save);
    // Little-endian words, values kept as stored.
    EXPECT_EQ(uint32_t(saveWord(save, 0)),
              uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24));
    storeSave(save);
    EXPECT_EQ(fileBytes(SaveFileName), bytes);
}

TEST(SaveFile, ShortFileKeepsDefaultsForTheMissingBytes) {
    TempWorkDir dir;
    SaveData written = defaultSave();
    written.keyUp = 17;
    written.keyRight = 18;
    storeSave(written);
    std::vector<uint8_t> bytes = fileBytes(SaveFileName);
    bytes.resize(10); // two whole words and half of keyRight
    writeBytes(SaveFileName, bytes);
    SaveData save;
    loadSave(save);
    EXPECT_EQ(save.keyUp, 17);
    // Bytes 8 and 9 held 18, but a word cut in half is dropped whole: merging them into the
    // default would have given 18, not 205.
    EXPECT_EQ(save.keyRight, 205);
    EXPECT_EQ(save.stageRecord[199], 9999999);
}

TEST(SaveFile, OversizedFileReadsTheFirst2000Bytes) {
    TempWorkDir dir;
    SaveData written = defaultSave();
    written.perfectClear = 1;
    storeSave(written);
    std::vector<uint8_t> bytes = fileBytes(SaveFileName);
    bytes.resize(5000, 0xAB);
    writeBytes(SaveFileName, bytes);
    SaveData save;
    loadSave(save);
    EXPECT_EQ(save.perfectClear, 1);
    storeSave(save);
    EXPECT_EQ(fileBytes(SaveFileName).size(), 2000u);
}

TEST(SaveFile, StoreReplacesTheFileWholeAndLeavesNoTemporaryBehind) {
    TempWorkDir dir;
    SaveData save = defaultSave();
    storeSave(save);
    save.setCleared[3] = 1;
    storeSave(save);
    SaveData back;
    loadSave(back);
    EXPECT_EQ(back.setCleared[3], 1);
    EXPECT_EQ(fileBytes(SaveFileName).size(), 2000u);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(".")) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(SaveFile, ReadOnlySaveIsNotReplaced) {
    TempWorkDir dir;
    SaveData save = defaultSave();
    storeSave(save);
    chmod(SaveFileName, 0444);
    save.setCleared[1] = 1;
    // Renaming over a file needs write permission on its folder only, so storeSave itself has to
    // respect the read-only mode of the target.
    storeSave(save);
    SaveData back;
    loadSave(back);
    EXPECT_EQ(back.setCleared[1], 0);
}
