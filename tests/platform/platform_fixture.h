// Shared by the platform tests: the headless platform started per test on one of the two renderers,
// test pictures written as PNG files, and reading pixels back.
#pragma once
#include "platform/graphics.h"
#include "platform/headless.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Which drawing path a test runs on: the offscreen driver (OpenGL) or the dummy driver (software).
enum class Renderer { Offscreen, Software };

struct Rgb {
    int r, g, b;
};

// Writes tpabj/<name> as a PNG of w x h pixels 0xAARRGGBB, row by row; the asset path is "tpabj\<name>".
std::string writePng(const std::string& name, int w, int h, const std::vector<uint32_t>& argb);
// A w x h picture of one colour.
std::string writeSolidPng(const std::string& name, int w, int h, uint32_t argb);

class ScreenTest : public ::testing::TestWithParam<Renderer> {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Reads the back buffer; pixel() then looks into that copy.
    void grab();
    Rgb pixel(int x, int y) const;
    // Pixels of the rectangle (x1, y1)-(x2, y2) (exclusive) that are not black.
    int litPixels(int x1, int y1, int x2, int y2) const;

    TempWorkDir dir;
    std::vector<uint32_t> screen;
};

std::string rendererLabel(const ::testing::TestParamInfo<Renderer>& info);
inline void PrintTo(Renderer r, std::ostream* os) {
    *os << (r == Renderer::Offscreen ? "offscreen" : "software");
}

// Each channel within tol of the expected colour.
::testing::AssertionResult rgbNear(Rgb actual, int r, int g, int b, int tol);
#define EXPECT_RGB_NEAR(actual, r, g, b, tol) EXPECT_TRUE(rgbNear((actual), (r), (g), (b), (tol)))
