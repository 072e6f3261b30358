// The playing screen on real pixels of a headless frame: cells against the camera, the turned
// background, switch-block opacity, the time text with its colours and pulse, and the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/archive.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "png_writer.h"
#include "stage/stage_frame.h"
#include "stage_fixture.h"
#include "test_support.h"

namespace {

// Alpha, red, green and blue from the top byte down, the layout that at() takes apart.
constexpr uint32_t Red = 0xFFFF0000u, Blue = 0xFF0000FFu, Green = 0xFF00FF00u;

struct Rgb {
    int r, g, b;
};

// Starts the library for each test and holds one map and one captured 640 x 480 frame. A test
// writes pictures, fills the map, sets its state by hand, calls frame() and probes pixels. The
// probes read the last captured frame, not the map, so a changed field shows only after another
// frame().
struct DrawFixture : ::testing::Test {
    TempWorkDir dir;
    std::vector<uint32_t> screen = std::vector<uint32_t>(640 * 480);
    StageMap map{};

    void SetUp() override {
        closeArchive();
        enableHeadless(false);
        ASSERT_TRUE(startLibrary());
    }
    void TearDown() override {
        unloadStage(map);
        shutdownLibrary();
        closeArchive();
    }

    // Draws the map as one frame and reads the back buffer.
    void frame(int switchWindow = 0) {
        // Without clearing, pixels of the previous frame could remain where nothing is drawn, and
        // the tests take black to mean nothing drawn.
        clearScreen();
        drawStage(map, switchWindow);
        ASSERT_TRUE(readScreen(screen.data()));
    }
    // No bounds check: x must lie in 0 to 639 and y in 0 to 479.
    Rgb at(int x, int y) const {
        uint32_t p = screen[size_t(y) * 640 + size_t(x)];
        return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
    }
    bool is(int x, int y, Rgb want, int tolerance = 8) const {
        Rgb got = at(x, y);
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }
    // Height of the box holding every pixel near the colour inside the region.
    int heightOf(Rgb want, int x1, int y1, int x2, int y2, int tolerance = 24) const {
        // If bottom is still -1 at the end, nothing matched and the height is 0. Matches in rows
        // 10 and 14 alone give 5.
        int top = 10000, bottom = -1;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (is(x, y, want, tolerance)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom < 0 ? 0 : bottom - top + 1;
    }
    // A running map from stage text, with the given images for walls and background.
    void running(const std::string& text) {
        mapFromText(map, text);
        // The ready phase dims a band across the middle of the screen, which would change the
        // colours probed there.
        map.readyPhase = false;
    }
};

const Rgb RedRgb{255, 0, 0}, BlueRgb{0, 0, 255}, GreenRgb{0, 255, 0}, BlackRgb{0, 0, 0};

} // namespace

// A cell's screen position is its map position minus the camera, so a negative camera moves it
// right or down: at camera (-160, 0) the wall's left edge is at 96 + 160 = 256.
TEST_F(DrawFixture, CellsFollowTheCameraIncludingNegativeValues) {
    writeSolidPng("tpabj/wall.png", 32, 32, Red);
    // 15 columns, 15 rows with one wall at column 3, row 8.
    std::string text;
    for (int r = 0; r < 15; ++r)
        text += std::string(r == 8 ? "   B           " : "               ") + "\n";
    struct Case {
        int cameraX, cameraY;
    } cases[] = {{0, 0}, {40, 8}, {-160, 0}, {-170, -10}, {33, -31}};
    for (const Case& c : cases) {
        running(text);
        map.wallImage = loadImage("tpabj\\wall.png");
        ASSERT_NE(map.wallImage, 0);
        map.cat.x = -1000; // keep the cat off the screen
        map.camera = {c.cameraX, c.cameraY};
        frame();
        const int left = 3 * 32 - c.cameraX, top = 8 * 32 - c.cameraY;
        SCOPED_TRACE(testing::Message() << "camera " << c.cameraX << ", " << c.cameraY);
        EXPECT_TRUE(is(left + 1, top + 1, RedRgb));
        EXPECT_TRUE(is(left + 30, top + 30, RedRgb));
        // The wall fills left to left + 31. These probes leave one pixel free beside the edge, so
        // blending there cannot decide the result.
        EXPECT_TRUE(is(left - 2, top + 16, BlackRgb));
        EXPECT_TRUE(is(left + 33, top + 16, BlackRgb));
        EXPECT_TRUE(is(left + 16, top + 33, BlackRgb));
        unloadStage(map);
    }
}

// The red half shows which way the picture turned: from the left at 0 it goes to the top at 90, so
// angles run clockwise. Flipping mirrors left and right, and at 180 degrees it cancels the turn as
// far as the two halves show.
TEST_F(DrawFixture, BackgroundTurnsWithTheMapAndCoversTheScreenAtQuarterTurns) {
    // Left half red, right half blue.
    std::vector<uint32_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[size_t(y) * 640 + size_t(x)] = x < 320 ? Red : Blue;
    writePng("tpabj/scene.png", 640, 480, pixels);
    struct Case {
        int angle;
        bool flipped;
        int x1, y1; // a point that shows red
        int x2, y2; // a point that shows blue
    } cases[] = {
        {0, false, 100, 240, 540, 240},   {90, false, 320, 100, 320, 400}, {180, false, 540, 240, 100, 240},
        {270, false, 320, 400, 320, 100}, {0, true, 540, 240, 100, 240},   {180, true, 100, 240, 540, 240},
    };
    for (const Case& c : cases) {
        running(stageText({" "}));
        map.backgroundImage = loadImage("tpabj\\scene.png");
        ASSERT_NE(map.backgroundImage, 0);
        map.cat.x = -1000;
        map.angle = c.angle;
        map.flipped = c.flipped;
        frame();
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << (c.flipped ? " flipped" : ""));
        EXPECT_TRUE(is(c.x1, c.y1, RedRgb));
        EXPECT_TRUE(is(c.x2, c.y2, BlueRgb));
        // The quarter-turned picture is scaled by 1.333, so even the screen's corners are covered.
        EXPECT_FALSE(is(2, 477, BlackRgb));
        EXPECT_FALSE(is(637, 477, BlackRgb));
        unloadStage(map);
    }
}

// Opacity follows the window: full at 30, half at 15, where 255 x 15 / 30 = 127 over black, and
// nothing visible at 0.
TEST_F(DrawFixture, SwitchBlocksFadeWithTheWindow) {
    writeTextFile("tpabj/stage8.stg", stageText({"          ", "  J       ", "          "}));
    writeSolidPng("tpabj/block.png", 32, 32, Green);
    loadStage(map, 1, 8, 10000, nullptr, 1);
    ASSERT_NE(map.switchBlockImage, 0);
    map.readyPhase = false;
    map.cat.x = -1000;
    const int x = 2 * 32 + 16, y = 32 + 16;
    frame(0);
    EXPECT_TRUE(is(x, y, BlackRgb));
    frame(30);
    EXPECT_TRUE(is(x, y, GreenRgb));
    frame(15);
    EXPECT_TRUE(is(x, y, {0, 127, 0}, 10));
}

// The border is 10000 ms, so the time left is 10000 minus elapsedMs. Text is judged by the height
// of its colour, not by exact glyphs.
TEST_F(DrawFixture, RemainingTimeColoursAndThePulse) {
    writeTextFile("tpabj/stage8.stg", stageText({" "}));
    loadStage(map, 1, 8, 10000, nullptr, 0);
    ASSERT_NE(map.countdownFonts[1], 0);
    map.readyPhase = false;
    map.cat.x = -1000;

    // Over the border: red minus format.
    map.elapsedMs = 12340;
    frame();
    EXPECT_GT(heightOf(RedRgb, 110, 0, 300, 60, 30), 5);
    // Plenty left: white, no red.
    map.elapsedMs = 1000;
    frame();
    EXPECT_EQ(heightOf(RedRgb, 110, 0, 300, 60, 30), 0);

    // The last second is orange (255, 106, 0); it starts large and shrinks within 200 ms.
    const Rgb orange{255, 106, 0};
    // 999 ms left is just inside the last second, and 800 left is 199 ms later, when the shrinking
    // is all but done.
    map.elapsedMs = 10000 - 999;
    frame();
    const int large = heightOf(orange, 100, 0, 300, 70);
    map.elapsedMs = 10000 - 800;
    frame();
    const int small = heightOf(orange, 100, 0, 300, 70);
    EXPECT_GT(small, 5);
    EXPECT_GT(large, small + 5);
    // Once the stage has ended the number no longer pulses.
    map.ended = true;
    map.elapsedMs = 10000 - 999;
    frame();
    EXPECT_LE(std::abs(heightOf(orange, 100, 0, 300, 70) - small), 2);
    unloadStage(map);

    // Light mode: no countdown fonts, no pulse, the colour still ramps.
    writeTextFile("tpabj/stage8.stg", stageText({" "}));
    loadStage(map, 1, 8, 10000, nullptr, 1);
    EXPECT_EQ(map.countdownFonts[1], 0);
    map.readyPhase = false;
    map.cat.x = -1000;
    map.elapsedMs = 10000 - 999;
    frame();
    const int lightLarge = heightOf(orange, 100, 0, 300, 70);
    map.elapsedMs = 10000 - 800;
    frame();
    EXPECT_GT(lightLarge, 5);
    EXPECT_LE(std::abs(heightOf(orange, 100, 0, 300, 70) - lightLarge), 2);
}

// With a recordSlot the text turns yellow only when the run has ended. Both frames show 12340 ms,
// so the ended flag alone makes the difference.
TEST_F(DrawFixture, TimeAttackTimeTurnsYellowAtTheEnd) {
    running(stageText({" "}));
    int32_t record = 0;
    map.recordSlot = &record;
    map.cat.x = -1000;
    map.elapsedMs = 12340;
    frame();
    const Rgb yellow{255, 255, 0};
    EXPECT_EQ(heightOf(yellow, 150, 0, 300, 60, 20), 0);
    map.ended = true;
    frame();
    EXPECT_GT(heightOf(yellow, 150, 0, 300, 60, 20), 5);
}

// Only the wall B, the goal G and the visible spike n have colours of their own. The hidden spike
// m, hidden block K, ring r and start s look like an empty cell, so the preview does not give them
// away.
TEST_F(DrawFixture, PreviewColoursEveryCell) {
    running(stageText({"BGn ", "mKrs"}));
    clearScreen();
    drawPreview(map);
    ASSERT_TRUE(readScreen(screen.data()));
    const Rgb cyan{102, 255, 255};
    struct Case {
        int row, col;
        Rgb color;
    } cases[] = {{0, 0, {127, 6, 56}}, {0, 1, {255, 255, 0}}, {0, 2, {255, 127, 0}}, {0, 3, cyan},
                 {1, 0, cyan},         {1, 1, cyan},          {1, 2, cyan},          {1, 3, cyan}};
    // Each cell is a 3 x 3 square counted from (420, 150): row 1, column 2 covers x 426 to 428 and
    // y 153 to 155.
    for (const Case& c : cases) {
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                EXPECT_TRUE(is(420 + 3 * c.col + dx, 150 + 3 * c.row + dy, c.color, 0))
                    << c.row << "," << c.col;
    }
    EXPECT_TRUE(is(432, 150, BlackRgb, 0));
    EXPECT_TRUE(is(420, 156, BlackRgb, 0));
}

// The spike's cell starts at (160, 64) and shows while the cat's x and y each differ from that by
// at most 64: (96, 0) is exactly 64 away on both axes, while 95 and 129 are 65 away on one.
TEST_F(DrawFixture, HiddenSpikesShowOnlyNearTheCat) {
    writeTextFile("tpabj/stage8.stg", stageText({"          ", "          ", "     m    ", "          "}));
    writeSolidPng("tpabj/toge.png", 32, 32, Red);
    loadStage(map, 1, 8, 10000, nullptr, 1);
    ASSERT_NE(map.spikeImage, 0);
    map.readyPhase = false;
    const int x = 5 * 32 + 16, y = 2 * 32 + 16;
    struct Case {
        int catX, catY;
        bool shown;
    } cases[] = {{160, 64, true}, {96, 0, true}, {224, 128, true}, {95, 64, false}, {160, 129, false}};
    for (const Case& c : cases) {
        map.cat.x = c.catX;
        map.cat.y = c.catY;
        frame();
        // Drawn at half opacity over black.
        EXPECT_TRUE(is(x, y, c.shown ? Rgb{127, 0, 0} : BlackRgb, 10)) << c.catX << ", " << c.catY;
    }
}

TEST_F(DrawFixture, BumpedBlockRisesAndItsCoinJumps) {
    writeTextFile("tpabj/stage8.stg", stageText({"          ", "          ", "          ", "          ",
                                                 "          ", "   K      ", "          "}));
    writeSolidPng("tpabj/diziroblock1.png", 32, 32, Green);
    writeSolidPng("tpabj/diziroblock2.png", 32, 32, Blue);
    writeSolidPng("tpabj/coin.png", 108, 19, 0xFFFFFF00u);
    loadStage(map, 1, 8, 10000, nullptr, 1);
    map.readyPhase = false;
    map.cat.x = -1000;
    // The bump is set up by hand, without collide(). The four bump vectors share one index per
    // bump, so they must keep equal lengths.
    setTile(map, 5, 3, RevealedBlock);
    map.bumpCols = {3};
    map.bumpRows = {5};
    map.bumpAges = {10};
    map.bumpCoins = {2};
    const int left = 96, top = 160;
    frame();
    EXPECT_TRUE(is(left + 16, top - 20, GreenRgb)); // risen 25 pixels: centred at top - 9
    EXPECT_TRUE(is(left + 16, top + 20, BlackRgb));
    EXPECT_TRUE(is(left + 16, top - 62, {255, 255, 0})); // the coin 50 pixels above its start
    // The two probes below bound the rise: the picture's top edge must be 3 to 21 pixels above the
    // cell.
    map.bumpAges = {15};
    frame();
    EXPECT_TRUE(is(left + 16, top - 3, BlueRgb)); // after 10 frames the revealed picture
    EXPECT_TRUE(is(left + 16, top - 22, BlackRgb));
    map.bumpAges.clear();
    map.bumpCols.clear();
    map.bumpRows.clear();
    map.bumpCoins.clear();
    frame();
    EXPECT_TRUE(is(left + 1, top + 1, BlueRgb));
    EXPECT_TRUE(is(left + 30, top + 30, BlueRgb));
}

TEST_F(DrawFixture, ReadyBandOpensFromTheMiddle) {
    writeSolidPng("tpabj/scene.png", 640, 480, 0xFFFFFFFFu);
    running(stageText({" "}));
    map.backgroundImage = loadImage("tpabj\\scene.png");
    map.cat.x = -1000;
    map.readyPhase = true;
    map.phaseCounter = 5; // the band spans rows 220..262
    frame();
    // Over the white background the half-dark band reads 127.
    const Rgb dimmed{127, 127, 127}, white{255, 255, 255};
    EXPECT_TRUE(is(5, 240, dimmed, 10));
    EXPECT_TRUE(is(5, 221, dimmed, 10));
    EXPECT_TRUE(is(5, 218, white, 10));
    EXPECT_TRUE(is(5, 265, white, 10));
    // By now the band's top edge has moved up to about row 200, and the screen above it stays
    // undimmed.
    map.phaseCounter = 30;
    frame();
    EXPECT_TRUE(is(5, 201, dimmed, 10));
    EXPECT_TRUE(is(5, 282, dimmed, 10));
    EXPECT_TRUE(is(5, 198, white, 10));
}
