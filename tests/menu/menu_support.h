// Shared by the menu tests: a real application on the headless platform in a temporary working
// directory, with small asset files written into its tpabj/ folder where a test needs them.
#pragma once
#include "app/game_app.h"
#include "headless_app.h"
#include "menu/title_menu.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

// An uncompressed 24-bit BMP of one colour (the image loader tells the format by its content,
// so the game's ".png" names may hold it).
void writeBmp(const std::string& path, int width, int height, uint32_t rgb);
// The same with a colour per pixel.
void writeBmp(const std::string& path, int width, int height, const std::function<uint32_t(int, int)>& rgbAt);
// A one-second 16-bit mono tone.
void writeWav(const std::string& path);
// The bytes of a file, empty when it is missing.
std::string readFile(const std::string& path);
// 0x00RRGGBB of the back buffer at (x, y).
uint32_t screenPixel(int x, int y);

struct MenuApp : ::testing::Test {
    TempWorkDir dir;
    GameApp* app = nullptr;

    // Asset files the test wants before the application starts; the default writes none.
    virtual void writeAssets() {}
    void SetUp() override;
    void TearDown() override;

    TitleMenu& menu() { return *app->menu; }
    SaveData& save() { return app->save; }
    void frames(int n);
    // Holds the keys (scan codes) for holdFrames frames, then runs one frame with them released.
    void tap(std::initializer_list<int> keys, int holdFrames = 1);
    // Runs frames until the menu page is `page`; false when the limit passes first.
    bool runUntilPage(MenuPage page, int limit = 3000);
    // Puts the menu on page p directly, as the navigation would leave it.
    void enterPage(MenuPage page, int group, int cursor);
    // Clears, draws the menu and keeps the back buffer for screenPixel.
    void drawNow();
};
