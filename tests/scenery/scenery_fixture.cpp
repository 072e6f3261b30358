/*
 * Starts and stops the headless library around a test, paints textures by drawing on the 640 x 480
 * back buffer and saving the frame, and reads drawn frames back as pixels. The order of flips
 * matters: the texture writers flip before saveScreenPng, which writes the frame last flipped,
 * while drawFrame reads the back buffer first and flips afterwards, so saveLastFrame can still
 * save that same frame.
 */
#include "scenery_fixture.h"

#include "platform/archive.h"
#include "platform/graphics.h"
#include "platform/headless.h"

#include <cmath>
#include <filesystem>

void HeadlessLibrary::SetUp() {
    enableHeadless(false);
    closeArchive();
    ASSERT_TRUE(startLibrary());
}

void HeadlessLibrary::TearDown() {
    shutdownLibrary();
    closeArchive();
}

void writeSolidTexture(const char* path, int r, int g, int b) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    clearScreen();
    drawBox(0, 0, 640, 480, makeColor(r, g, b), true);
    flipScreen();
    // A failed assertion leaves only this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(saveScreenPng(path)) << path;
}

void writeTunnelTextures() {
    writeSolidTexture("tpabj/map_scene9tex.png", 255, 0, 0);
    writeSolidTexture("tpabj/map_scene9tex2.png", 0, 200, 0);
    writeSolidTexture("tpabj/map_scene9tex3.png", 0, 100, 0);

    clearScreen();
    drawBox(0, 0, 640, 480, makeColor(0, 0, 0), true);
    for (int dy = -100; dy <= 100; ++dy) {
        // Each row of the band is one or two runs between the inner and the outer circle.
        int outer = int(std::sqrt(100.0 * 100 - dy * dy));
        // From 60 rows off the centre the inner circle is missed, and -1 selects the single run.
        // At dy = 0 the two runs cover x 220 to 259 and 381 to 420.
        int inner = std::abs(dy) < 60 ? int(std::sqrt(60.0 * 60 - dy * dy)) : -1;
        if (inner < 0) {
            drawBox(320 - outer, 240 + dy, 320 + outer + 1, 240 + dy + 1, makeColor(0, 0, 255), true);
        } else {
            drawBox(320 - outer, 240 + dy, 320 - inner, 240 + dy + 1, makeColor(0, 0, 255), true);
            drawBox(320 + inner + 1, 240 + dy, 320 + outer + 1, 240 + dy + 1, makeColor(0, 0, 255), true);
        }
    }
    flipScreen();
    ASSERT_TRUE(saveScreenPng("tpabj/magicRing.png"));
    closeArchive();
}

int Screen::count(int x1, int y1, int x2, int y2, bool (*test)(uint32_t)) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (test(at(x, y))) n += 1;
    return n;
}

void saveLastFrame(const char* path) {
    saveScreenPng(path);
}

Screen drawFrame(const std::function<void()>& draw) {
    clearScreen();
    draw();
    Screen s;
    s.pixels.resize(640 * 480);
    EXPECT_TRUE(readScreen(s.pixels.data()));
    flipScreen();
    return s;
}
