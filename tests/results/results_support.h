// Shared by the result screen, pause and HUD tests: the headless library with plain-colour stand-ins
// for the session's pictures and sounds in a loose tpabj/ folder, and reading back the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/save.h"
#include "headless_app.h"
#include "test_support.h"

struct PlaySession;

// The stand-in pictures: one colour each, fully opaque, at the sizes of the real art.
namespace Art {
constexpr uint32_t Gem = 0xff2040c0;       // jewelry2.png, 24 x 24
constexpr uint32_t BonusGem = 0xffc04020;  // jewelry3.png
constexpr uint32_t Flash = 0xffe0e0e0;     // jewelry2_a.png
constexpr uint32_t Clear = 0xff10a0a0;     // text_clear.png, 306 x 64
constexpr uint32_t SetClear = 0xff8020a0;  // text_setclear.png, 640 x 100
constexpr uint32_t SetFailed = 0xff606010; // text_setfailed.png
constexpr uint32_t NewRecord = 0xffa06000; // text_newrecord.png
} // namespace Art

// Writes the stand-ins into tpabj/ of the working directory.
void writeSessionArt();
// A short tone, so that a sound handle loads and can be seen playing.
void writeTone(const std::string& path);
// A stage file in the loose tpabj/ folder, under the stage's own file name.

// The back buffer as drawn so far.
struct Screen {
    std::vector<uint32_t> pixels;
    Screen();
    uint32_t at(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)] & 0xffffff; }
    // Pixels of the rectangle (x2, y2 exclusive) close to the colour, each channel within 40.
    int count(int x1, int y1, int x2, int y2, uint32_t color) const;
};

// The headless library, started, with the stand-in art; no archive.
struct ScreenFixture : ::testing::Test {
    TempWorkDir dir;
    SaveData save = defaultSave();
    void SetUp() override;
    void TearDown() override;
};

uint32_t rgb(uint32_t argb);
