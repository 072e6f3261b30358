// What the menu pages put on the screen, read back from the real back buffer. The images are
// plain colour fields written into the test's asset folder, so each one can be told by its colour.
#include "menu_support.h"

#include "platform/graphics.h"

#include <cstdio>

namespace {

// The values are far apart from one another, so reading a single pixel is enough to say which
// image, if any, lies there.
constexpr uint32_t TitleColour = 0x102030;
constexpr uint32_t Tutorial[3] = {0x400000, 0x004000, 0x000040};
constexpr uint32_t GemColour = 0xff0000;
constexpr uint32_t BonusGemColour = 0x0000ff;
constexpr uint32_t UnclearedThumb = 0x808080;
constexpr uint32_t SetOneThumb = 0x00ff00;
constexpr uint32_t IconColour = 0xffff00;

// Cat cell i is coloured (10 i, 200, 0).
uint32_t catCellColour(int cell) {
    // Cell 3 gives 0x1ec800 and cell 11, the last on the sheet, has red 110. Red would spill out
    // of its byte from cell 26 on.
    return uint32_t(10 * cell) << 16 | 200u << 8;
}

// Replaces the fixture's assets with flat colours, so the tests can compare single pixels with the
// constants above or with a blend that over() computes from them.
struct Drawing : MenuApp {
    void writeAssets() override {
        writeBmp("tpabj/title.png", 640, 480, TitleColour);
        // File numbers start at 1 and the array at 0: Tutorial[0] is the colour of tutolial1.png.
        for (int i = 0; i < 3; ++i) {
            char path[40];
            std::snprintf(path, sizeof path, "tpabj/tutolial%d.png", i + 1);
            writeBmp(path, 640, 480, Tutorial[i]);
        }
        writeBmp("tpabj/jewelry2.png", 16, 16, GemColour);
        writeBmp("tpabj/jewelry3.png", 16, 16, BonusGemColour);
        writeBmp("tpabj/SamnImageXX.png", 16, 16, UnclearedThumb);
        writeBmp("tpabj/SamnImage1.png", 16, 16, SetOneThumb);
        for (int i = 1; i <= 9; ++i) {
            char path[40];
            std::snprintf(path, sizeof path, "tpabj/map_kabe%d.png", i);
            writeBmp(path, 16, 16, IconColour);
        }
        // The sheet holds 3 columns of 18 pixels and 4 rows of 19, numbered row by row: pixel (20,
        // 40) falls in row 2, column 1, which is cell 2 * 3 + 1 = 7.
        writeBmp("tpabj/neko2.png", 54, 76, [](int x, int y) { return catCellColour(y / 19 * 3 + x / 18); });
        // Stage 8: a wall, a goal and a spike on the first row.
        writeTextFile("tpabj/stage8.stg", "BGn\ns  \n");
    }
    // The header band's colour at line k as blended over the title image.
    static uint32_t over(uint32_t a, uint32_t b, int alpha) {
        // Blends one channel and shifts it back into place, with alpha out of 255 and the division
        // rounding down. For black over TitleColour at 128 the channels become 16 * 127 / 255 = 7,
        // 15 and 23, so the result is 0x070f17.
        auto ch = [&](int shift) {
            int x = int(a >> shift & 255), y = int(b >> shift & 255);
            return uint32_t((x * alpha + y * (255 - alpha)) / 255) << shift;
        };
        return ch(16) | ch(8) | ch(0);
    }
};

// Channel-wise within a few steps (blending rounds differently on different renderers).
::testing::AssertionResult near(uint32_t got, uint32_t want) {
    // Channels are compared one at a time, because a difference of one step in red would be 65536
    // in the packed value. A difference of 3 still passes, 4 fails.
    for (int shift : {16, 8, 0}) {
        int g = int(got >> shift & 255), w = int(want >> shift & 255);
        if (g - w > 3 || w - g > 3)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Drawing, TitleFadesInFromBlackThenTheRowsBoxGrows) {
    menu().frameCounter = 0;
    drawNow();
    EXPECT_TRUE(near(screenPixel(600, 100), 0));
    menu().frameCounter = 60;
    drawNow();
    EXPECT_EQ(screenPixel(600, 100), TitleColour);
    // Pixels 79 and 80 are the last inside the box and the first outside it, so the pair fixes the
    // width exactly. The same pair at 159 and 160 does so for the full box.
    menu().frameCounter = 70; // the half-dark box is 80 wide
    drawNow();
    EXPECT_TRUE(near(screenPixel(79, 470), over(0, TitleColour, 128)));
    EXPECT_EQ(screenPixel(80, 470), TitleColour);
    enterPage(MenuPage::Title, 0, 0);
    drawNow();
    EXPECT_TRUE(near(screenPixel(159, 470), over(0, TitleColour, 128)));
    EXPECT_EQ(screenPixel(160, 470), TitleColour);
}

TEST_F(Drawing, HeaderBandSlidesDownOnIntroPagesAndStaysAtTheTopOnTheActivePage) {
    struct Case {
        MenuPage page;
        int frame;
        int top;
    };
    const Case cases[] = {{MenuPage::TimeAttackIntro, 5, -15}, {MenuPage::TimeAttackIntro, 10, 0},
                          {MenuPage::OptionsIntro, 8, -6},     {MenuPage::TimeAttackList, 0, 0},
                          {MenuPage::Options, 7, 0},           {MenuPage::HowToPlayIntro, 3, -21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << pageIndex(c.page) << " frame " << c.frame);
        // The time attack pages are entered with set 1 as their group, the others with group 0.
        enterPage(c.page, c.page == MenuPage::TimeAttackList || c.page == MenuPage::TimeAttackIntro ? 1 : 0,
                  0);
        menu().frameCounter = c.frame;
        drawNow();
        // The how-to-play intro already has its first picture behind the band, so both the blend
        // and the line below it are measured against that colour.
        uint32_t below = c.page == MenuPage::HowToPlayIntro ? Tutorial[0] : TitleColour;
        int last = c.top + 32; // line 32: c = 8
        EXPECT_TRUE(near(screenPixel(630, last), over(0x0808ff, below, 128)));
        EXPECT_EQ(screenPixel(630, last + 1), below);
    }
}

TEST_F(Drawing, SoundTestBandIsGreenAndTheOptionsBandBlue) {
    enterPage(MenuPage::SoundTest, 2, 1);
    drawNow();
    // The upper 20 lines run from white towards green and the lower 20 back towards white. For k =
    // 7, 255 * 7 / 20 = 89, so c is 166 above and 89 below. The comparison is exact because no
    // picture shows through this band.
    for (int k : {0, 7, 19}) {
        int c = 255 - 255 * k / 20;
        EXPECT_EQ(screenPixel(630, 110 + k), uint32_t(c << 16 | 255 << 8 | c)) << k;
        c = 255 * k / 20;
        EXPECT_EQ(screenPixel(630, 130 + k), uint32_t(c << 16 | 255 << 8 | c)) << k;
    }
    EXPECT_EQ(screenPixel(630, 150), TitleColour);
    enterPage(MenuPage::Options, 2, 1);
    drawNow();
    EXPECT_EQ(screenPixel(630, 112), uint32_t(230 << 16 | 230 << 8 | 255));
    EXPECT_EQ(screenPixel(630, 139), uint32_t(114 << 16 | 114 << 8 | 255));
}

TEST_F(Drawing, HowToPlayChangesPictureEvery600Frames) {
    enterPage(MenuPage::HowToPlay, 0, 0);
    // Both sides of each change are sampled. The picture is frame / 600 modulo 3, so 1800 wraps to
    // picture 0 and 2400 gives 4 modulo 3 = 1.
    const int frames[] = {0, 599, 600, 1199, 1200, 1799, 1800, 2400};
    const int picture[] = {0, 0, 1, 1, 2, 2, 0, 1};
    for (int i = 0; i < 8; ++i) {
        menu().frameCounter = frames[i];
        drawNow();
        EXPECT_EQ(screenPixel(600, 300), Tutorial[picture[i]]) << "frame " << frames[i];
    }
    menu().frameCounter = 10000; // 10001 passes the bound: back to 0 and the first picture
    menuTick(menu());
    EXPECT_EQ(menu().frameCounter, 0);
    // The tick makes this 1301, and 1301 / 600 = 2 selects the third picture.
    menu().frameCounter = 1300;
    menuTick(menu());
    drawNow();
    EXPECT_EQ(screenPixel(600, 300), Tutorial[2]);
}

TEST_F(Drawing, SetSelectionShowsGemsThumbnailIconsAndTheCat) {
    // Clearing set 1 is what makes set 2's icon appear; set 2 itself stays uncleared, so set 3's
    // icon must be missing.
    save().setCleared[1] = 1;
    save().setBestPoints[2] = 9; // set 2 needs 7
    enterPage(MenuPage::SetSelect, 2, 0);
    drawNow();
    // Gems are 20 pixels apart and 16 wide, and the 8 added reaches the middle of each. With 9
    // points, gems 1 to 7 fill the requirement and 8 and 9 are bonus gems; the tenth place must be
    // empty.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(screenPixel(285 + 20 * (i - 1) + 8, 415), i <= 7 ? GemColour : BonusGemColour)
            << "gem " << i;
    EXPECT_NE(screenPixel(285 + 20 * 9 + 8, 415), BonusGemColour);
    EXPECT_EQ(screenPixel(48, 328), UnclearedThumb); // set 2 is not cleared
    EXPECT_EQ(screenPixel(28, 258), IconColour);     // set 1's icon
    EXPECT_EQ(screenPixel(98, 258), IconColour);     // set 2's: set 1 is cleared
    EXPECT_NE(screenPixel(168, 258), IconColour);
    // The cat stands at 70 * set - 40, and 9 more reaches the middle of its cell. Its animation
    // uses the sheet's second row, cells 3 to 5.
    EXPECT_EQ(screenPixel(70 * 2 - 40 + 9, 232 + 9), catCellColour(3));
    menu().frameCounter = 8;
    drawNow();
    EXPECT_EQ(screenPixel(70 * 2 - 40 + 9, 232 + 9), catCellColour(4));
    // 24 / 8 = 3 picks the fourth step of the cycle, which is frame 1 again, hence cell 3 + 1 = 4.
    menu().frameCounter = 24; // frames 0, 1, 2, 1
    drawNow();
    EXPECT_EQ(screenPixel(70 * 2 - 40 + 9, 232 + 9), catCellColour(4));

    menu().group = 1;
    drawNow();
    EXPECT_EQ(screenPixel(48, 328), UnclearedThumb); // chosen when the assets were loaded
    loadMenuAssets(menu());
    drawNow();
    EXPECT_EQ(screenPixel(48, 328), SetOneThumb);
}

TEST_F(Drawing, SixteenGemsAtMostThenTheNumber) {
    save().setBestPoints[1] = 20;
    enterPage(MenuPage::SetSelect, 1, 0);
    drawNow();
    // Index 15 is the sixteenth gem, at x = 593. Index 16 would be at 613 and must stay free of a
    // gem although the save has 20 points.
    EXPECT_EQ(screenPixel(285 + 20 * 15 + 8, 415), BonusGemColour);
    EXPECT_NE(screenPixel(285 + 20 * 16 + 8, 415), BonusGemColour);
}

TEST_F(Drawing, TimeAttackPreviewOnlyForAClearedEntry) {
    enterPage(MenuPage::Title, 0, 1);
    menuDecide(menu()); // builds the preview of stage 8
    // Eleven ticks carry the menu through the intro page. The assertion after them stops the test
    // if the list was not reached, since the pixels below mean nothing on another page.
    for (int i = 0; i < 11; ++i)
        menuTick(menu());
    ASSERT_EQ(menu().page, MenuPage::TimeAttackList);
    drawNow();
    EXPECT_NE(screenPixel(421, 151), 0x7f0638u);
    // The flag is read while drawing, so the preview built earlier appears without deciding again.
    save().stageCleared[8] = 1;
    drawNow();
    // The samples step by 3 pixels for each stage cell: B, G and n of the first row lie at x =
    // 421, 424 and 427, and the s below them at y = 154.
    EXPECT_EQ(screenPixel(421, 151), 0x7f0638u); // wall
    EXPECT_EQ(screenPixel(424, 151), 0xffff00u); // goal
    EXPECT_EQ(screenPixel(427, 151), 0xff7f00u); // spike
    EXPECT_EQ(screenPixel(421, 154), 0x66ffffu); // the start cell
    EXPECT_EQ(screenPixel(58, 48), UnclearedThumb);
}

TEST_F(Drawing, WalkingCatsOnlyAfterAPerfectClear) {
    enterPage(MenuPage::Title, 0, 0);
    drawNow();
    // This is the spot where cat 1 stands at frame 0 once the cats are earned; it is read first to
    // show that nothing is there before.
    EXPECT_NE(screenPixel(64 - 20 + 9, 409), catCellColour(9));
    save().perfectClear = 1;
    menu().frameCounter = 0;
    drawNow();
    // Cat h is at x = 64 h - frameCounter mod 64 - 20; its cell follows (frameCounter + h) / 8.
    EXPECT_EQ(screenPixel(64 * 1 - 20 + 9, 409), catCellColour(9));
    // Cats 7 and 8 straddle a step of the animation: 7 / 8 = 0 keeps cell 9, while 8 / 8 = 1 gives
    // cell 10.
    EXPECT_EQ(screenPixel(64 * 7 - 20 + 9, 409), catCellColour(9));
    EXPECT_EQ(screenPixel(64 * 8 - 20 + 9, 409), catCellColour(10));
    menu().frameCounter = 10;
    drawNow();
    // At frame 10 cat 2 has moved to 128 - 10 - 20 = 98, and (10 + 2) / 8 = 1 selects cell 10.
    EXPECT_EQ(screenPixel(64 * 2 - 30 + 9, 409), catCellColour(10));
}
