// Shared by the scenery tests: the real headless library in a fresh working directory, test
// textures written as loose files of the asset folder, and a read-back of the drawn screen.
#pragma once
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

struct HeadlessLibrary : ::testing::Test {
    TempWorkDir dir;
    void SetUp() override;
    void TearDown() override;
};

// A 640 x 480 texture of one colour, drawn on the back buffer and saved as PNG (e.g. "tpabj/x.png").
void writeSolidTexture(const char* path, int r, int g, int b);
// The tunnel's textures: walls red, both floors green, the ring a blue band of radii 60 to 100
// around the centre of a 640 x 480 image. The archive reader then finds them in tpabj/.
void writeTunnelTextures();

// The back buffer as drawn, 0xAARRGGBB per pixel.
struct Screen {
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
    // Pixels of the rectangle (x1, y1)-(x2, y2), x2 and y2 exclusive, for which the test holds.
    int count(int x1, int y1, int x2, int y2, bool (*test)(uint32_t)) const;

    static bool red(uint32_t p) { return ((p >> 16) & 255) > 0; }
    static bool green(uint32_t p) { return ((p >> 8) & 255) > 0; }
    static bool blue(uint32_t p) { return (p & 255) > 0; }
    static bool notBlack(uint32_t p) { return (p & 0xffffff) != 0; }
};

// Clears the screen, draws, reads the back buffer and flips.
Screen drawFrame(const std::function<void()>& draw);
// Writes the frame last flipped as PNG, for looking at after a failure.
void saveLastFrame(const char* path);
