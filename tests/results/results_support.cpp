/*
 * Puts the headless library into a known state for a test, feeds it generated pictures and tones,
 * and measures what it draws. SetUp starts the library and then writes the art, so the files exist
 * by the time a test creates a session. A Screen copies the back buffer once, when it is
 * constructed, so drawing done later needs a new one.
 */
#include "results_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "png_writer.h"
#include "stage/catalogue.h"

uint32_t rgb(uint32_t argb) {
    return argb & 0xffffff;
}

void writeTone(const std::string& path) {
    const int samples = 22050;
    std::string b = "RIFF";
    // Both helpers append the low byte first whatever the host's byte order, as RIFF requires.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += char(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b += char(uint8_t(v));
        b += char(uint8_t(v >> 8));
    };
    // The RIFF size leaves out its own eight bytes: 36 header bytes plus 44100 of data give 44136.
    u32(uint32_t(36 + samples * 2));
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(uint32_t(samples * 2));
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(int16_t(6000 * std::sin(i * 0.07))));
    writeTextFile(path, b);
}

void writeSessionArt() {
    writeSolidPng("tpabj/jewelry2.png", 24, 24, Art::Gem);
    writeSolidPng("tpabj/jewelry3.png", 24, 24, Art::BonusGem);
    writeSolidPng("tpabj/jewelry2_a.png", 24, 24, Art::Flash);
    writeSolidPng("tpabj/text_clear.png", 306, 64, Art::Clear);
    writeSolidPng("tpabj/text_setclear.png", 640, 100, Art::SetClear);
    writeSolidPng("tpabj/text_setfailed.png", 640, 100, Art::SetFailed);
    writeSolidPng("tpabj/text_newrecord.png", 640, 100, Art::NewRecord);
    for (const char* sound : {"tm2_counter000.wav", "tm2_mind000.wav", "cursor_decide.wav"})
        writeTone(std::string("tpabj/") + sound);
}

Screen::Screen() : pixels(640 * 480) {
    readScreen(pixels.data());
}

int Screen::count(int x1, int y1, int x2, int y2, uint32_t color) const {
    auto near = [](uint32_t a, uint32_t b, int shift) {
        return std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) <= 40;
    };
    int n = 0;
    // Clamping keeps at() inside the 640 by 480 buffer, as it checks no bounds; a rectangle wholly
    // outside counts 0.
    for (int y = std::max(y1, 0); y < std::min(y2, 480); ++y)
        for (int x = std::max(x1, 0); x < std::min(x2, 640); ++x) {
            uint32_t p = at(x, y);
            if (near(p, color, 16) && near(p, color, 8) && near(p, color, 0)) n += 1;
        }
    return n;
}

void ScreenFixture::SetUp() {
    enableHeadless(false);
    headlessReleaseAllKeys();
    ASSERT_TRUE(startLibrary());
    closeArchive();
    seedRandom(3);
    // As the application sets them up.
    setDefaultFontType(3);
    setDefaultFontSize(16);
    writeSessionArt();
}

void ScreenFixture::TearDown() {
    shutdownLibrary();
}
