// Drawing on the real headless platform, on both renderers: shapes, images, cells, turns and
// mirroring, blending, brightness, filtering, text, capture, 3D triangles and reading the screen.
#include "platform_fixture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;
constexpr double Pi = 3.14159265358979323846;

// Left half red, right half blue; w x h.
std::string writeHalves(const std::string& name, int w, int h) {
    std::vector<uint32_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y * w + x)] = x < w / 2 ? Red : Blue;
    return writePng(name, w, h, px);
}

} // namespace

using DrawingTest = ScreenTest;

TEST_P(DrawingTest, BoxesLinesAndPixelsStopBeforeTheirFarEdge) {
    drawBox(10, 20, 30, 40, makeColor(255, 0, 0), true);
    drawBox(50, 50, 60, 60, makeColor(0, 255, 0), false);
    drawBox(200, 200, 180, 190, makeColor(0, 0, 255), true); // corners given the other way round
    drawLine(0, 100, 640, 100, makeColor(255, 255, 255));
    drawLine(5, 120, 10, 120, makeColor(255, 255, 255));
    drawLine(300, 10, 300, 5, makeColor(255, 255, 255));
    drawLine(400, 300, 410, 310, makeColor(255, 255, 255));
    drawPixel(600, 400, makeColor(255, 255, 0));
    grab();

    EXPECT_RGB_NEAR(pixel(10, 20), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(29, 39), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(30, 39), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(29, 40), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(9, 20), 0, 0, 0, 0);

    for (auto [x, y] : {std::pair{50, 50}, {59, 50}, {50, 59}, {59, 59}, {55, 50}, {50, 55}})
        EXPECT_RGB_NEAR(pixel(x, y), 0, 255, 0, 0) << x << "," << y;
    EXPECT_RGB_NEAR(pixel(55, 55), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(60, 55), 0, 0, 0, 0);

    EXPECT_RGB_NEAR(pixel(180, 190), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(199, 199), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(200, 199), 0, 0, 0, 0);

    EXPECT_RGB_NEAR(pixel(0, 100), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(639, 100), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(9, 120), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(10, 120), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(300, 6), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(300, 5), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(405, 305), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(410, 310), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(600, 400), 255, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(601, 400), 0, 0, 0, 0);
}

TEST_P(DrawingTest, ImagesShowTheirAlphaOnlyWhenDrawnTransparent) {
    std::vector<uint32_t> px(64);
    for (int i = 0; i < 64; ++i)
        px[size_t(i)] = (i % 8) < 4 ? Red : 0x0000FF00u; // right half: green, alpha 0
    int image = loadImage(writePng("alpha.png", 8, 8, px).c_str());
    ASSERT_NE(image, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(imageSize(image, &w, &h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);

    drawBox(0, 0, 640, 480, makeColor(0, 0, 255), true);
    drawImage(100, 100, image, true);
    drawImage(200, 100, image, false);
    grab();
    EXPECT_RGB_NEAR(pixel(101, 101), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(106, 106), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(206, 106), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(108, 101), 0, 0, 255, 0);
}

TEST_P(DrawingTest, GridCellsShareOnePictureAndDeleteAlone) {
    const uint32_t colors[6] = {Red, Green, Blue, White, 0xFFFFFF00u, 0xFF00FFFFu};
    std::vector<uint32_t> px(12 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            px[size_t(y * 12 + x)] = colors[(y / 4) * 3 + x / 4];
    std::string path = writePng("cells.png", 12, 8, px);

    int cells[8];
    ASSERT_TRUE(loadImageCells(path.c_str(), 8, 3, 2, 4, 4, cells));
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(cells[i], 0) << i;
    EXPECT_EQ(cells[6], 0); // beyond the two rows
    EXPECT_EQ(cells[7], 0);
    int w = 0, h = 0;
    ASSERT_TRUE(imageSize(cells[4], &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);

    deleteImage(cells[0]);
    for (int i = 0; i < 6; ++i)
        drawImage(10 + 10 * i, 10, cells[i], false);
    grab();
    EXPECT_RGB_NEAR(pixel(11, 11), 0, 0, 0, 0); // the deleted cell draws nothing
    for (int i = 1; i < 6; ++i) {
        uint32_t c = colors[i];
        EXPECT_RGB_NEAR(pixel(12 + 10 * i, 12), int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), 0)
            << i;
        EXPECT_RGB_NEAR(pixel(14 + 10 * i, 12), 0, 0, 0, 0) << i; // only the cell, not its neighbour
    }

    int missing[2] = {7, 7};
    EXPECT_FALSE(loadImageCells("tpabj\\none.png", 2, 2, 1, 4, 4, missing));
    EXPECT_EQ(missing[0], 0);
    EXPECT_EQ(missing[1], 0);
}

TEST_P(DrawingTest, TurnsAreClockwiseAndMirroringComesBeforeTheTurn) {
    // A white square with a red mark in its top-left corner.
    std::vector<uint32_t> px(16 * 16, White);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            px[size_t(y * 16 + x)] = Red;
    int image = loadImage(writePng("mark.png", 16, 16, px).c_str());
    ASSERT_NE(image, 0);

    struct Case {
        double angle;
        bool mirrored;
        double scale;
        int markX, markY; // where the mark's centre lands, from the centre of the drawing
    };
    const Case cases[] = {
        {0.0, false, 1.0, -6, -6},   {Pi / 2, false, 1.0, 6, -6},
        {Pi, false, 1.0, 6, 6},      {-Pi / 2, false, 1.0, -6, 6},
        {0.0, true, 1.0, 6, -6},     {Pi / 2, true, 1.0, 6, 6},
        {0.0, false, 2.0, -12, -12}, {90 * 0.017452778, false, 1.333, 8, -8},
    };
    for (const Case& c : cases) {
        clearScreen();
        drawImageRotated(320, 240, c.scale, c.angle, image, true, c.mirrored);
        grab();
        SCOPED_TRACE(::testing::Message()
                     << "angle " << c.angle << " mirrored " << c.mirrored << " scale " << c.scale);
        EXPECT_RGB_NEAR(pixel(320 + c.markX, 240 + c.markY), 255, 0, 0, 0);
        EXPECT_RGB_NEAR(pixel(320 - c.markX, 240 + c.markY), 255, 255, 255, 0);
        EXPECT_RGB_NEAR(pixel(320 + c.markX, 240 - c.markY), 255, 255, 255, 0);
        EXPECT_RGB_NEAR(pixel(320 - c.markX, 240 - c.markY), 255, 255, 255, 0);
        int half = int(8 * c.scale);
        EXPECT_RGB_NEAR(pixel(320 - half - 2, 240), 0, 0, 0, 0);
        EXPECT_RGB_NEAR(pixel(320 + half + 1, 240), 0, 0, 0, 0);
    }
}

TEST_P(DrawingTest, StretchedImagesFillTheRectangleAndMirrorWhenReversed) {
    int image = loadImage(writePng("quarters.png", 2, 2, {Red, Green, Blue, White}).c_str());
    ASSERT_NE(image, 0);
    drawImageStretched(100, 100, 200, 200, image, false);
    drawImageStretched(400, 100, 300, 200, image, false); // x reversed: mirrored
    grab();
    EXPECT_RGB_NEAR(pixel(125, 125), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(175, 125), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(125, 175), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(175, 175), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(pixel(200, 150), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(325, 125), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(pixel(375, 125), 255, 0, 0, 0);
}

TEST_P(DrawingTest, BlendModesMixWithWhatIsBelow) {
    int white = loadImage(writeSolidPng("white.png", 8, 8, White).c_str());
    ASSERT_NE(white, 0);
    drawBox(0, 0, 320, 480, makeColor(100, 100, 100), true); // left half grey, right half black

    setBlendMode(BlendMode::Alpha, 128);
    drawBox(0, 0, 640, 100, makeColor(255, 255, 255), true);
    drawImageStretched(0, 100, 640, 200, white, false);
    setBlendMode(BlendMode::Add, 255);
    drawBox(0, 200, 640, 300, makeColor(100, 50, 0), true);
    setBlendMode(BlendMode::Add, 128);
    drawImageStretched(0, 300, 640, 400, white, true);
    setBlendMode(BlendMode::Alpha, 0);
    drawBox(0, 400, 640, 480, makeColor(255, 255, 255), true);
    setBlendMode(BlendMode::None, 0); // strength does not matter without blending
    drawBox(600, 440, 640, 480, makeColor(10, 20, 30), true);
    grab();

    const int tol = 3;
    for (int y : {50, 150}) {
        EXPECT_RGB_NEAR(pixel(500, y), 128, 128, 128, tol) << y; // half of white over black
        EXPECT_RGB_NEAR(pixel(100, y), 178, 178, 178, tol) << y; // 100 + (255 - 100) * 128 / 255
    }
    EXPECT_RGB_NEAR(pixel(100, 250), 200, 150, 100, tol);
    EXPECT_RGB_NEAR(pixel(500, 250), 100, 50, 0, tol);
    EXPECT_RGB_NEAR(pixel(100, 350), 228, 228, 228, tol);
    EXPECT_RGB_NEAR(pixel(500, 350), 128, 128, 128, tol);
    EXPECT_RGB_NEAR(pixel(100, 450), 100, 100, 100, 0); // strength 0 draws nothing
    EXPECT_RGB_NEAR(pixel(500, 450), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(620, 460), 10, 20, 30, 0);
}

TEST_P(DrawingTest, BrightnessDarkensShapesImagesAndText) {
    int white = loadImage(writeSolidPng("white.png", 8, 8, White).c_str());
    ASSERT_NE(white, 0);
    setDrawBrightness(128, 255, 0);
    drawBox(0, 0, 100, 100, makeColor(255, 255, 255), true);
    drawImageStretched(100, 0, 200, 100, white, false);
    setDrawBrightness(300, -4, 255); // clamped to 255, 0, 255
    drawBox(200, 0, 300, 100, makeColor(200, 200, 200), true);
    setDrawBrightness(255, 255, 255);
    drawBox(300, 0, 400, 100, makeColor(200, 200, 200), true);
    grab();
    EXPECT_RGB_NEAR(pixel(50, 50), 128, 255, 0, 2);
    EXPECT_RGB_NEAR(pixel(150, 50), 128, 255, 0, 2);
    EXPECT_RGB_NEAR(pixel(250, 50), 200, 0, 200, 1);
    EXPECT_RGB_NEAR(pixel(350, 50), 200, 200, 200, 0);
}

TEST_P(DrawingTest, FilteringIsNearestUnlessBilinearIsOn) {
    int image = loadImage(writePng("ramp.png", 2, 1, {0xFF000000u, White}).c_str());
    ASSERT_NE(image, 0);
    drawImageStretched(0, 300, 200, 310, image, false);
    setBilinearFiltering(true);
    drawImageStretched(0, 310, 200, 320, image, false);
    setBilinearFiltering(false);
    drawImageStretched(0, 320, 200, 330, image, false);
    grab();
    for (int y : {305, 325}) {
        EXPECT_EQ(pixel(99, y).r, 0) << y;
        EXPECT_EQ(pixel(100, y).r, 255) << y;
    }
    EXPECT_GT(pixel(100, 315).r, 60);
    EXPECT_LT(pixel(100, 315).r, 195);
}

TEST_P(DrawingTest, JapaneseTextIsDrawnInTheDefaultFontAndFontHandles) {
    drawText(100, 100, "ころりん", makeColor(255, 255, 255));
    grab();
    int small = litPixels(90, 90, 300, 140);
    EXPECT_GT(small, 40);
    EXPECT_EQ(litPixels(0, 0, 640, 90), 0);

    clearScreen();
    int big = createFont(40, 2);
    ASSERT_NE(big, 0);
    drawTextWithFont(100, 100, "ころりん", makeColor(255, 255, 255), big);
    grab();
    EXPECT_GT(litPixels(90, 90, 400, 170), 2 * small);

    // Type 3 draws a 1-pixel edge in the edge colour; type 2 has none.
    clearScreen();
    int edged = createFont(24, 3), plain = createFont(24, 2);
    drawTextWithFont(100, 100, "ころりん", makeColor(255, 255, 255), edged, makeColor(255, 0, 0));
    drawTextWithFont(100, 300, "ころりん", makeColor(255, 255, 255), plain, makeColor(255, 0, 0));
    grab();
    auto reddish = [&](int y1, int y2) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = 90; x < 300; ++x) {
                Rgb p = pixel(x, y);
                if (p.r > 150 && p.g < 90) ++n;
            }
        return n;
    };
    EXPECT_GT(reddish(90, 150), 30);
    EXPECT_EQ(reddish(290, 350), 0);
    EXPECT_GT(litPixels(90, 290, 300, 350), 40);

    // A deleted font and empty text draw nothing.
    clearScreen();
    deleteFont(big);
    drawTextWithFont(100, 100, "ころりん", makeColor(255, 255, 255), big);
    drawText(100, 100, "", makeColor(255, 255, 255));
    drawTextWithFont(100, 100, "ころりん", makeColor(255, 255, 255), 0);
    grab();
    EXPECT_EQ(litPixels(0, 0, 640, 480), 0);
}

TEST_P(DrawingTest, ManyDifferentTextsStayCorrectThroughTheCache) {
    char line[32];
    for (int i = 0; i < 1500; ++i) {
        std::snprintf(line, sizeof line, "%4d'%02d", i, i % 100);
        drawText(10, 10, line, makeColor(255, 255, 255));
    }
    clearScreen();
    drawText(10, 10, "   0'00", makeColor(0, 255, 0)); // long evicted, made again
    grab();
    EXPECT_GT(litPixels(0, 0, 120, 40), 10);
    EXPECT_EQ(pixel(5, 5).r, 0);
}

TEST_P(DrawingTest, CapturedScreenDrawsBackWhereItCameFrom) {
    drawBox(0, 0, 320, 480, makeColor(255, 0, 0), true);
    drawBox(320, 0, 640, 480, makeColor(0, 255, 0), true);
    drawBox(100, 100, 110, 110, makeColor(0, 0, 255), true);
    flipScreen(); // the pause takes its picture after the frame was shown
    int shot = makeScreenImage(640, 480);
    int part = makeScreenImage(100, 50);
    ASSERT_NE(shot, 0);
    ASSERT_NE(part, 0);
    captureScreen(0, 0, 640, 480, shot);
    captureScreen(95, 95, 195, 145, part);
    int w = 0, h = 0;
    ASSERT_TRUE(imageSize(part, &w, &h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);

    clearScreen();
    setDrawBrightness(127, 127, 127); // as the pause screen draws it
    drawImage(0, 0, shot, false);
    setDrawBrightness(255, 255, 255);
    drawImage(400, 300, part, false);
    grab();
    EXPECT_RGB_NEAR(pixel(10, 10), 127, 0, 0, 1);
    EXPECT_RGB_NEAR(pixel(600, 10), 0, 127, 0, 1);
    EXPECT_RGB_NEAR(pixel(105, 105), 0, 0, 127, 1);
    EXPECT_RGB_NEAR(pixel(410, 310), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(402, 302), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(450, 340), 255, 0, 0, 0);

    // A fresh off-screen image is black.
    int fresh = makeScreenImage(640, 480);
    drawImage(0, 0, fresh, false);
    grab();
    EXPECT_EQ(litPixels(0, 0, 640, 480), 0);
}

namespace {

// A flat quad in the corner order of the scenery layers: (x1, y2) (x2, y2) (x1, y1), (x2, y1) (x1, y1) (x2,
// y2), with v = 0 at the first corners.
void quad(Vertex3D out[6], float x1, float y1, float z1, float x2, float y2, float z2) {
    auto at = [&](float fx, float fy) {
        float x = fx < 0 ? x1 : x2;
        float y = y1 == y2 ? y1 : (fy > 0 ? y2 : y1);
        float z = y1 == y2 ? (fy > 0 ? z2 : z1) : z1;
        return Vertex3D{x, y, z, 255, 255, 255, 255, fx < 0 ? 0.0f : 1.0f, fy > 0 ? 0.0f : 1.0f};
    };
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, -1}, {1, 1}};
    for (int k = 0; k < 6; ++k)
        out[k] = at(corners[k][0], corners[k][1]);
}

} // namespace

TEST_P(DrawingTest, TrianglesAtDepthZeroCoverTheirPixels) {
    int image = loadImage(writeHalves("halves.png", 8, 8).c_str());
    ASSERT_NE(image, 0);
    Vertex3D v[6];
    quad(v, 100, 100, 0, 300, 200, 0); // y up: screen rows 280..380
    drawTriangles3D(v, 6, image, false);
    quad(v, 100, 100, 415.692f, 300, 200, 415.692f); // twice as far: half the size about the centre
    drawTriangles3D(v, 6, image, false);
    grab();
    EXPECT_RGB_NEAR(pixel(150, 330), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(250, 330), 0, 0, 255, 0);
    for (auto [x, y] : {std::pair{97, 330}, {303, 330}, {200, 277}, {200, 383}})
        EXPECT_RGB_NEAR(pixel(x, y), 0, 0, 0, 0) << x << "," << y;
    EXPECT_RGB_NEAR(pixel(230, 285), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(290, 285), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(207, 270), 0, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(230, 257), 0, 0, 0, 0);
}

TEST_P(DrawingTest, FloorTexturesFollowPerspective) {
    // Top half (v < 0.5) red, bottom half blue; on the floor v = 0 is far away.
    std::vector<uint32_t> px(64);
    for (int i = 0; i < 64; ++i)
        px[size_t(i)] = i < 32 ? Red : Blue;
    int image = loadImage(writePng("floor.png", 8, 8, px).c_str());
    ASSERT_NE(image, 0);
    Vertex3D v[6];
    quad(v, 100, 0, -300, 540, 0, 1000);
    drawTriangles3D(v, 6, image, false);
    grab();
    // The texture's middle lies at z = 350, on screen row 240 + 240 * 415.69 / 765.69 = 370.
    EXPECT_RGB_NEAR(pixel(320, 340), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(320, 360), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(pixel(320, 380), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(320, 460), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(pixel(320, 300), 0, 0, 0, 0); // beyond the far edge at row 310
}

TEST_P(DrawingTest, TrianglesBehindTheEyeAreCutAway) {
    int image = loadImage(writeSolidPng("white.png", 8, 8, White).c_str());
    ASSERT_NE(image, 0);
    Vertex3D v[6];
    quad(v, 96, 0, -580, 544, 0, 200); // from behind the eye to in front of it
    setBlendMode(BlendMode::Add, 172);
    drawTriangles3D(v, 6, image, true);
    setBlendMode(BlendMode::None, 255);
    grab();
    EXPECT_GT(litPixels(0, 300, 640, 480), 1000);
    EXPECT_EQ(litPixels(0, 0, 640, 240), 0);

    clearScreen();
    quad(v, 96, 0, -600, 544, 0, -450); // wholly behind
    drawTriangles3D(v, 6, image, true);
    Vertex3D lone[3] = {v[0], v[1], v[2]};
    lone[0].z = 500; // a lone triangle reaching behind the eye
    drawTriangles3D(lone, 3, image, true);
    drawTriangles3D(v, 2, image, true); // fewer than three vertices
    grab();
    EXPECT_EQ(litPixels(0, 0, 640, 240), 0);
}

TEST_P(DrawingTest, TheScreenAsShownIsKeptAfterTheFlip) {
    drawBox(0, 0, 640, 480, makeColor(0, 0, 80), true);
    drawBox(10, 10, 20, 20, makeColor(255, 0, 0), true);
    flipScreen();
    std::filesystem::create_directory("shots");
    ASSERT_TRUE(saveScreenPng("shots\\shot.png"));
    SDL_Surface* loaded = IMG_Load("shots/shot.png");
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 480);
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    };
    EXPECT_EQ(at(15, 15), 0xFFFF0000u);
    EXPECT_EQ(at(100, 100), 0xFF000050u);
    SDL_FreeSurface(s);

    grab();
    EXPECT_RGB_NEAR(pixel(15, 15), 255, 0, 0, 0);
    EXPECT_FALSE(saveScreenPng("no-such-folder/shot.png"));
}

TEST_P(DrawingTest, DebugLinesShowOverTheScreenAndPrintOnce) {
    ::testing::internal::CaptureStderr();
    debugLine("オブジェクト登録オーバー\n");
    debugLine("オブジェクト登録オーバー\n");
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "オブジェクト登録オーバー\n");
    setBlendMode(BlendMode::Alpha, 0); // the game's draw state does not hide the line
    flipScreen();
    setBlendMode(BlendMode::None, 255);
    grab();
    EXPECT_GT(litPixels(0, 0, 300, 24), 40);
    EXPECT_EQ(litPixels(0, 60, 640, 480), 0);
}

TEST_P(DrawingTest, MissingOrDeletedImagesDrawNothing) {
    writeTextFile("tpabj/bad.png", "this is not a picture");
    EXPECT_EQ(loadImage("tpabj\\none.png"), 0);
    EXPECT_EQ(loadImage("tpabj\\bad.png"), 0);
    int image = loadImage(writeSolidPng("white.png", 8, 8, White).c_str());
    ASSERT_NE(image, 0);
    deleteImage(image);
    deleteImage(image);
    int w = -1;
    EXPECT_FALSE(imageSize(image, &w, nullptr));
    EXPECT_FALSE(imageSize(0, &w, nullptr));
    for (int handle : {0, image, 12345, -7}) {
        drawImage(10, 10, handle, false);
        drawImageRotated(50, 50, 1.0, 0.3, handle, true, true);
        drawImageStretched(0, 0, 100, 100, handle, true);
        captureScreen(0, 0, 10, 10, handle);
        Vertex3D v[3] = {};
        drawTriangles3D(v, 3, handle, false);
    }
    // A reused slot does not bring the old handle back.
    int other = loadImage("tpabj\\white.png");
    ASSERT_NE(other, 0);
    EXPECT_NE(other, image);
    drawImage(10, 10, image, false);
    grab();
    EXPECT_EQ(litPixels(0, 0, 640, 480), 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawingTest, ::testing::Values(Renderer::Offscreen, Renderer::Software),
                         rendererLabel);
