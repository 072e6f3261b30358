/*
 * Starts the headless platform for a test on the renderer its parameter picks, and turns pictures
 * and the back buffer into plain pixel words a test can compare. SetUp settles the environment
 * before startLibrary, because SDL picks its video driver when video starts. A test then draws and
 * calls grab, and the pixel checks read that copy, not the live screen.
 */
#include "platform_fixture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>

std::string writePng(const std::string& name, int w, int h, const std::vector<uint32_t>& argb) {
    std::filesystem::create_directories("tpabj");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_NE(s, nullptr);
    if (!s) return "";
    // Rows are stepped by pitch, in bytes, because SDL may pad a row beyond w * 4.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = argb[y * w + x];
    EXPECT_EQ(IMG_SavePNG(s, ("tpabj/" + name).c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    return "tpabj\\" + name;
}

std::string writeSolidPng(const std::string& name, int w, int h, uint32_t argb) {
    return writePng(name, w, h, std::vector<uint32_t>(size_t(w * h), argb));
}

void ScreenTest::SetUp() {
    // The platform asks for the offscreen driver; SDL_VIDEODRIVER in the environment overrides it,
    // which is how the software fallback is driven here.
    if (GetParam() == Renderer::Software) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    enableHeadless(false);
    ASSERT_TRUE(startLibrary());
    if (GetParam() == Renderer::Software) {
        // Without this check an override that did not take hold would run the software cases on
        // the other path unnoticed.
        ASSERT_STREQ(rendererName(), "software");
    }
    clearScreen();
}

void ScreenTest::TearDown() {
    shutdownLibrary();
    unsetenv("SDL_VIDEODRIVER");
}

// Needed after drawing and before pixel() or litPixels(): screen starts empty, so at() would
// throw.
void ScreenTest::grab() {
    screen.assign(size_t(ScreenWidth * ScreenHeight), 0);
    ASSERT_TRUE(readScreen(screen.data()));
}

Rgb ScreenTest::pixel(int x, int y) const {
    uint32_t p = screen.at(size_t(y * ScreenWidth + x));
    // 0x00FF8000 unpacks to 255, 128, 0; the alpha byte is dropped.
    return Rgb{int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

int ScreenTest::litPixels(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if ((screen.at(size_t(y * ScreenWidth + x)) & 0xFFFFFF) != 0) ++n;
    return n;
}

std::string rendererLabel(const ::testing::TestParamInfo<Renderer>& info) {
    return info.param == Renderer::Offscreen ? "Offscreen" : "Software";
}

::testing::AssertionResult rgbNear(Rgb a, int r, int g, int b, int tol) {
    if (std::abs(a.r - r) <= tol && std::abs(a.g - g) <= tol && std::abs(a.b - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << a.r << ", " << a.g << ", " << a.b << "), expected ("
                                         << r << ", " << g << ", " << b << ") within " << tol;
}
