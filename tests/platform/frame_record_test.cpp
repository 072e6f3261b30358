// Frames that repeat the last one shown are left out at the flip: on both renderers, a repeated
// frame leaves the picture as it was, and any change of a draw, of a picture's pixels or of the
// window draws it.
#include "platform_fixture.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr uint32_t Red = 0xFFFF0000u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

struct Pictures {
    int halves;   // 8 x 8, left half red, right half blue
    int cells[2]; // two 8 x 8 cells of a 16 x 8 picture, red then blue
    int font;
};

using DrawVariant = void (*)(const Pictures& p, bool changed);

struct VariantCase {
    const char* name;
    DrawVariant draw;
};

Vertex3D corner(float x, float y, uint8_t r, float u, float v) {
    return Vertex3D{x, y, 0.0f, r, 255, 255, 255, u, v};
}

void triangles(const Pictures& p, float x, uint8_t r, float u) {
    Vertex3D v[6] = {corner(x, 100, r, 0, 1),   corner(x + 100, 100, 255, u, 1),
                     corner(x, 200, 255, 0, 0), corner(x + 100, 200, 255, u, 0),
                     corner(x, 200, 255, 0, 0), corner(x + 100, 100, 255, u, 1)};
    drawTriangles3D(v, 6, p.halves, false);
}

// One parameter of one kind of draw, or of the draw state, differs between the two variants.
const VariantCase Variants[] = {
    {"box corner", [](const Pictures&, bool c) { drawBox(10, 10, c ? 41 : 40, 40, White, true); }},
    {"box colour", [](const Pictures&, bool c) { drawBox(10, 10, 40, 40, c ? 0xFEFFFFu : 0xFFFFFFu, true); }},
    {"box filled", [](const Pictures&, bool c) { drawBox(10, 10, 40, 40, White, !c); }},
    {"line end", [](const Pictures&, bool c) { drawLine(50, 50, 90, c ? 71 : 70, White); }},
    {"line colour", [](const Pictures&, bool c) { drawLine(50, 50, 90, 70, c ? 0xFF0000u : 0xFFFFFFu); }},
    {"pixel", [](const Pictures&, bool c) { drawPixel(c ? 101 : 100, 100, White); }},
    {"image place", [](const Pictures& p, bool c) { drawImage(200, c ? 201 : 200, p.halves, false); }},
    {"image alpha", [](const Pictures& p, bool c) { drawImage(200, 200, p.halves, c); }},
    {"image cell", [](const Pictures& p, bool c) { drawImage(200, 200, p.cells[c ? 1 : 0], false); }},
    {"turned centre",
     [](const Pictures& p, bool c) {
         drawImageRotated(c ? 300.5f : 300.0f, 300, 2.0, 0.5, p.halves, true, false);
     }},
    {"turned scale", [](const Pictures& p,
                        bool c) { drawImageRotated(300, 300, c ? 2.01 : 2.0, 0.5, p.halves, true, false); }},
    {"turned angle", [](const Pictures& p,
                        bool c) { drawImageRotated(300, 300, 2.0, c ? 0.501 : 0.5, p.halves, true, false); }},
    {"turned mirror",
     [](const Pictures& p, bool c) { drawImageRotated(300, 300, 2.0, 0.5, p.halves, true, c); }},
    {"stretched",
     [](const Pictures& p, bool c) { drawImageStretched(0, 0, 64, c ? 33 : 32, p.halves, false); }},
    {"stretched reversed",
     [](const Pictures& p, bool c) { drawImageStretched(c ? 64 : 0, 0, c ? 0 : 64, 32, p.halves, false); }},
    {"triangle place", [](const Pictures& p, bool c) { triangles(p, c ? 301 : 300, 255, 1); }},
    {"triangle colour", [](const Pictures& p, bool c) { triangles(p, 300, c ? 254 : 255, 1); }},
    {"triangle texture", [](const Pictures& p, bool c) { triangles(p, 300, 255, c ? 0.5f : 1); }},
    {"text", [](const Pictures&, bool c) { drawText(20, 400, c ? "ころりん" : "ころりや", White); }},
    {"text colour",
     [](const Pictures&, bool c) { drawText(20, 400, "ころりん", c ? 0xFFFF00u : 0xFFFFFFu); }},
    {"text edge", [](const Pictures&, bool c) { drawText(20, 400, "ころりん", White, c ? 0x0000FFu : 0); }},
    {"text font",
     [](const Pictures& p, bool c) {
         if (c)
             drawTextWithFont(20, 400, "ころりん", White, p.font);
         else
             drawText(20, 400, "ころりん", White);
     }},
    {"blend mode",
     [](const Pictures& p, bool c) {
         setBlendMode(c ? BlendMode::Add : BlendMode::Alpha, 128);
         drawImage(200, 200, p.halves, true);
         drawBox(10, 10, 40, 40, White, true);
         setBlendMode(BlendMode::None, 255);
     }},
    {"blend strength",
     [](const Pictures& p, bool c) {
         setBlendMode(BlendMode::Alpha, c ? 127 : 128);
         drawImage(200, 200, p.halves, true);
         setBlendMode(BlendMode::None, 255);
     }},
    {"brightness",
     [](const Pictures&, bool c) {
         setDrawBrightness(255, c ? 254 : 255, 255);
         drawBox(10, 10, 40, 40, White, true);
         setDrawBrightness(255, 255, 255);
     }},
    {"filtering",
     [](const Pictures& p, bool c) {
         setBilinearFiltering(c);
         drawImageStretched(0, 0, 64, 32, p.halves, false);
         setBilinearFiltering(false);
     }},
};

// The common part of every frame, so that each case also changes a frame that holds more.
void scenery(const Pictures& p) {
    drawBox(500, 0, 640, 480, 0x204060u, true);
    drawImage(600, 440, p.halves, true);
    drawText(520, 20, "ねこ", White);
}

} // namespace

class FrameRecordTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        std::vector<uint32_t> px(64), two(128);
        for (int i = 0; i < 64; ++i)
            px[size_t(i)] = i % 8 < 4 ? Red : Blue;
        for (int i = 0; i < 128; ++i)
            two[size_t(i)] = i % 16 < 8 ? Red : Blue;
        pics.halves = loadImage(writePng("halves.png", 8, 8, px).c_str());
        ASSERT_NE(pics.halves, 0);
        ASSERT_TRUE(loadImageCells(writePng("two.png", 16, 8, two).c_str(), 2, 2, 1, 8, 8, pics.cells));
        pics.font = createFont(24, 3);
        ASSERT_NE(pics.font, 0);
        flipScreen(); // the start's clears are drawn: each test begins with a new frame
    }

    // A whole frame as the game draws one: clear, draw, flip. True when the flip drew it.
    template <typename Draw> bool frame(Draw draw) {
        const long before = drawnFrames();
        clearScreen();
        draw();
        flipScreen();
        return drawnFrames() == before + 1;
    }

    std::vector<uint32_t> shown() {
        grab();
        return screen;
    }

    Pictures pics{};
};

TEST_P(FrameRecordTest, ARepeatedFrameIsLeftOutAndAnyChangedDrawIsDrawn) {
    for (const VariantCase& v : Variants) {
        SCOPED_TRACE(v.name);
        auto variant = [&](bool changed) {
            return frame([&] {
                scenery(pics);
                v.draw(pics, changed);
            });
        };
        variant(false);
        const std::vector<uint32_t> first = shown();
        EXPECT_FALSE(variant(false));
        EXPECT_EQ(shown(), first); // the picture stays
        EXPECT_TRUE(variant(true));
        EXPECT_FALSE(variant(true));
        EXPECT_TRUE(variant(false));
        EXPECT_EQ(shown(), first);
    }
}

TEST_P(FrameRecordTest, PicturesMadeChangedOrReplacedDrawTheFrame) {
    auto drawHalves = [&] { drawImage(0, 0, pics.halves, false); };
    frame(drawHalves);
    EXPECT_FALSE(frame(drawHalves));

    // A text rendered anew, though the same string: its texture was given up and made again.
    auto withText = [&] { drawText(100, 100, "ころりん", White); };
    frame(withText);
    EXPECT_FALSE(frame(withText));
    dropAssetCaches();
    EXPECT_TRUE(frame(withText));

    // A screen image drawn the same way, with a capture into it in between: the captured pixels show.
    int shot = makeScreenImage(640, 480);
    ASSERT_NE(shot, 0);
    auto shotAndBox = [&] {
        drawImage(100, 0, shot, false);
        drawBox(0, 0, 50, 50, White, true);
    };
    EXPECT_TRUE(frame(shotAndBox));
    EXPECT_FALSE(frame(shotAndBox));
    grab();
    EXPECT_RGB_NEAR(pixel(120, 20), 0, 0, 0, 0);
    captureScreen(0, 0, 640, 480, shot);
    EXPECT_TRUE(frame(shotAndBox));
    grab();
    EXPECT_RGB_NEAR(pixel(120, 20), 255, 255, 255, 0);

    // A picture given up and another loaded in its place, drawn at the same spot with the same
    // handle number or texture address: the new pixels show.
    int red = loadImage(writeSolidPng("swap.png", 8, 8, Red).c_str());
    auto drawRed = [&] { drawImageStretched(0, 0, 640, 480, red, false); };
    frame(drawRed);
    EXPECT_FALSE(frame(drawRed));
    deleteImage(red);
    dropAssetCaches();
    writeSolidPng("swap.png", 8, 8, Blue);
    red = loadImage("tpabj\\swap.png");
    EXPECT_TRUE(frame(drawRed));
    grab();
    EXPECT_RGB_NEAR(pixel(320, 240), 0, 0, 255, 0);
}

TEST_P(FrameRecordTest, WindowEventsAndModeChangesDrawTheFrame) {
    const struct {
        const char* name;
        Uint32 type;
        Uint8 windowEvent;
    } events[] = {
        {"exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED},
        {"resized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED},
        {"size changed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED},
        {"restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED},
        {"shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN},
        {"maximized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MAXIMIZED},
        {"other display", SDL_WINDOWEVENT, SDL_WINDOWEVENT_DISPLAY_CHANGED},
        {"display", SDL_DISPLAYEVENT, 0},
        {"targets reset", SDL_RENDER_TARGETS_RESET, 0},
        {"device reset", SDL_RENDER_DEVICE_RESET, 0},
    };
    auto same = [&] { scenery(pics); };
    frame(same);
    for (const auto& e : events) {
        SCOPED_TRACE(e.name);
        EXPECT_FALSE(frame(same));
        SDL_Event event{};
        event.type = e.type;
        if (e.type == SDL_WINDOWEVENT) event.window.event = e.windowEvent;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        ASSERT_TRUE(pumpMessages());
        EXPECT_TRUE(frame(same));
    }
    EXPECT_FALSE(frame(same));
    changeWindowMode(false);
    EXPECT_TRUE(frame(same));
    EXPECT_FALSE(frame(same));
}

TEST_P(FrameRecordTest, AFrameWithoutAClearIsDrawnOverTheLastOne) {
    frame([] {});
    // Half-transparent white over what is there: the same draws, a brighter picture each time.
    int last = 0;
    for (int i = 0; i < 3; ++i) {
        setBlendMode(BlendMode::Alpha, 128);
        drawBox(0, 0, 100, 100, White, true);
        setBlendMode(BlendMode::None, 255);
        flipScreen();
        grab();
        EXPECT_GT(pixel(50, 50).r, last) << i;
        last = pixel(50, 50).r;
    }
}

TEST_P(FrameRecordTest, ReadingInTheMiddleOfAFrameSeesTheDrawsSoFarAndTheFrameIsDrawn) {
    auto halves = [&](bool read) {
        return frame([&] {
            drawBox(0, 0, 320, 480, Red, true);
            if (read) {
                grab();
                EXPECT_RGB_NEAR(pixel(100, 100), 255, 0, 0, 0);
                EXPECT_RGB_NEAR(pixel(500, 100), 0, 0, 0, 0);
            }
            drawBox(320, 0, 640, 480, Blue, true);
        });
    };
    halves(false);
    EXPECT_FALSE(halves(false));
    EXPECT_TRUE(halves(true));
    grab();
    EXPECT_RGB_NEAR(pixel(100, 100), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(500, 100), 0, 0, 255, 0);
}

TEST_P(FrameRecordTest, AFrameTooLargeToRecordIsStillDrawnRight) {
    // Far more draws than a frame of the game makes; each pixel its own draw.
    auto dots = [&](uint32_t color) {
        return frame([&] {
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 120; ++x)
                    drawPixel(2 * x, 2 * y, color);
        });
    };
    uint32_t previous = 0;
    for (uint32_t color : {0xFF0000u, 0x00FF00u, 0x00FF00u}) {
        const bool drawn = dots(color);
        if (color != previous) {
            EXPECT_TRUE(drawn);
        }
        previous = color;
        grab();
        EXPECT_RGB_NEAR(pixel(0, 0), int(color >> 16), int((color >> 8) & 255), 0, 0);
        EXPECT_RGB_NEAR(pixel(238, 198), int(color >> 16), int((color >> 8) & 255), 0, 0);
        EXPECT_RGB_NEAR(pixel(239, 198), 0, 0, 0, 0);
    }
    // The next ordinary frames are recorded again.
    auto small = [&] { scenery(pics); };
    EXPECT_TRUE(frame(small));
    EXPECT_FALSE(frame(small));
}

TEST_P(FrameRecordTest, TextsDrawnAgainAreFoundInTheCacheAfterManyOthersCameAndWent) {
    // More strings than the cache holds go through it, one frame each (a timer's run of values);
    // the last ones drawn are then all found: a frame of them repeats without anything made anew.
    char line[32];
    for (int i = 0; i < 1400; ++i) {
        std::snprintf(line, sizeof line, "%4d'%02d", i / 7, i % 100);
        frame([&] { drawText(10, 10, line, White); });
    }
    auto recent = [&] {
        for (int i = 1400 - 300; i < 1400; i += 10) {
            std::snprintf(line, sizeof line, "%4d'%02d", i / 7, i % 100);
            drawText(10 + (i % 50) * 10, (i % 40) * 12, line, White);
        }
    };
    frame(recent);
    EXPECT_FALSE(frame(recent));
}

INSTANTIATE_TEST_SUITE_P(Renderers, FrameRecordTest,
                         ::testing::Values(Renderer::Offscreen, Renderer::Software), rendererLabel);
