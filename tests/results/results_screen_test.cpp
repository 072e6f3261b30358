// What the result screen draws, read back from the headless back buffer: the band, the gem row with
// its sixteen-gem cut, the count-up, the pictures sliding in, the bonus line, the time attack's record
// rows, the fade and set 9's white screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "results_support.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

namespace {

const uint32_t White = 0xffffff;
const uint32_t Yellow = 0xffff00;
const uint32_t Red = 0xff0000;
const uint32_t Pink = 0xff8080;

// A set run's session at the result screen, its map loaded from a missing file (an empty map).
struct SetResults : ScreenFixture {
    PlaySession* s = nullptr;
    // overBorder may be negative: -59000 gives a total of 1000 ms against the fixed border of
    // 60000. Zero is the exact border, which still earns the bonus.
    void start(int set, int required, int points, int overBorder) {
        s = createSession(set, required, 1, save, false, false);
        s->points = points;
        s->borderTotal = 60000;
        s->timeTotal = 60000 + overBorder;
    }
    void TearDown() override {
        destroySession(s);
        ScreenFixture::TearDown();
    }
    // Puts the counter where the test wants it instead of stepping there, so what stepResults does
    // on the way, such as adding the bonus, does not happen. Drawing has effects of its own:
    // during the count-up drawResults raises shownTotal and can move resultCounter.
    Screen drawn(int counter) {
        s->resultCounter = counter;
        clearScreen();
        drawResults(*s);
        return Screen();
    }
};

int gemCentreX(int i) {
    return 220 + 25 * i + 12;
}

} // namespace

TEST_F(SetResults, EqualTotalsShowTheBonusLineAndAYellowTotal) {
    start(2, 7, 7, 0);
    // Stepped rather than jumped, because the two bonus points are added on the way: 7 becomes 9.
    for (int i = 0; i < 510; ++i)
        stepResults(*s, false);
    ASSERT_EQ(s->points, 9);
    Screen screen = drawn(510);
    EXPECT_EQ(screen.at(320, 60), rgb(Art::SetClear)) << "at x = 0 once it has slid in";
    EXPECT_GT(screen.count(220, 280, 320, 300, Yellow), 20) << "the total in yellow";
    EXPECT_EQ(screen.count(0, 270, 640, 310, Red), 0);
    EXPECT_GT(screen.count(30, 330, 400, 350, Yellow), 50) << "the bonus line at x = 30";
    EXPECT_EQ(screen.count(0, 330, 29, 350, Yellow), 0);
    // Seven gems, two bonus gems beyond them.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(screen.at(gemCentreX(i), 182), rgb(Art::Gem)) << i;
    EXPECT_EQ(screen.at(gemCentreX(7), 182), rgb(Art::BonusGem));
    EXPECT_EQ(screen.at(gemCentreX(8), 182), rgb(Art::BonusGem));
    EXPECT_EQ(screen.at(gemCentreX(9), 182), White);
}

TEST_F(SetResults, OverTheBorderTheTotalIsRedAndThereIsNoBonusLine) {
    start(2, 7, 6, 16);
    for (int i = 0; i < 510; ++i)
        stepResults(*s, false);
    EXPECT_EQ(s->points, 6);
    Screen screen = drawn(510);
    EXPECT_EQ(screen.at(320, 60), rgb(Art::SetFailed));
    EXPECT_GT(screen.count(220, 280, 320, 300, Red), 20);
    EXPECT_EQ(screen.count(0, 270, 640, 360, Yellow), 0);
}

TEST_F(SetResults, PicturesSlideInFromTheRight) {
    start(2, 7, 7, 0);
    Screen at505 = drawn(505); // x = 640 - 5 * 64 = 320
    // Five pixels inside and five outside the left edge at 320. The slide runs from 500 to 510 in
    // ten steps of 64, which brings 640 to 0; the bonus line's steps of 61 bring it to 30.
    EXPECT_EQ(at505.at(325, 60), rgb(Art::SetClear));
    EXPECT_NE(at505.at(315, 60), rgb(Art::SetClear));
    // The bonus line: 640 - 5 * 61 = 335.
    EXPECT_GT(at505.count(335, 330, 640, 350, Yellow), 20);
    EXPECT_EQ(at505.count(0, 330, 334, 350, Yellow), 0);

    // The band and the clear picture rise from the middle 8 pixels a frame.
    Screen at5 = drawn(5); // box 160..243, picture at (167, 169)
    EXPECT_EQ(at5.at(200, 175), rgb(Art::Clear));
    EXPECT_NEAR(int(at5.at(100, 165) & 0xff), 127, 2) << "black band at alpha 128 over white";
    EXPECT_EQ(at5.at(100, 150), White);
    Screen at30 = drawn(30);
    EXPECT_EQ(at30.at(200, 60), rgb(Art::Clear));
    EXPECT_NEAR(int(at30.at(100, 60) & 0xff), 127, 2);
    EXPECT_EQ(at30.at(100, 130), White);
}

TEST_F(SetResults, GemRowStopsAtTheSixteenthGemFromTheCountUpOn) {
    start(8, 15, 22, 0);
    Screen before = drawn(60);
    // Gem 16 starts at 620, close to the right edge of the screen at 640, and is read 4 pixels in,
    // at 624.
    EXPECT_EQ(before.at(gemCentreX(16) - 8, 182), rgb(Art::BonusGem)) << "not cut before the count-up";
    EXPECT_EQ(before.count(540, 196, 640, 212, Pink), 0);
    // 15 gems and 7 bonus gems would need 22 places. The row ends at the sixteenth, and the number
    // below it gives the full count.
    Screen cut = drawn(100);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(cut.at(gemCentreX(i), 182), rgb(Art::Gem)) << i;
    EXPECT_EQ(cut.at(gemCentreX(15), 182), rgb(Art::BonusGem)) << "the sixteenth at x = 595";
    EXPECT_EQ(cut.at(gemCentreX(16) - 8, 182), White) << "nothing beyond it";
    EXPECT_GT(cut.count(540, 196, 640, 212, Pink), 20) << "\"point 22\" below the row";
    EXPECT_GT(drawn(510).count(540, 196, 640, 212, Pink), 20);
}

TEST_F(SetResults, EmptySlotsAreFaint) {
    start(3, 7, 2, 0);
    Screen screen = drawn(40);
    EXPECT_EQ(screen.at(gemCentreX(1), 182), rgb(Art::Gem));
    const uint32_t slot = screen.at(gemCentreX(5), 182);
    EXPECT_NE(slot, rgb(Art::Gem));
    EXPECT_NE(slot, White);
    EXPECT_LT(slot & 0xff, 0xff) << "a trace of the gem's blue over white";
    EXPECT_EQ(screen.at(gemCentreX(7), 182), White) << "no slot past the required seven";
}

TEST_F(SetResults, TotalCountsUpOncePerDrawnFrameAndEndsTheCountUp) {
    start(3, 7, 7, -59000); // a total of 1000 ms: the step is the minimum, 245
    // Counter 70 is where the count-up starts: this draw sets the step and already adds it once.
    drawn(70);
    EXPECT_EQ(s->countStep, 245);
    EXPECT_EQ(s->shownTotal, 245);
    for (int frame = 0; frame < 3; ++frame)
        drawn(71 + frame);
    EXPECT_EQ(s->shownTotal, 980);
    EXPECT_EQ(s->resultCounter, 73);
    // 980 + 245 would be 1225, so the figure stops at the total, and the counter jumps to 500,
    // where the pictures start to slide in.
    drawn(74);
    EXPECT_EQ(s->shownTotal, 1000);
    EXPECT_EQ(s->resultCounter, 500);

    // start overwrites s, and TearDown destroys only the session s then points to, so the first
    // one has to go here.
    destroySession(s);
    start(3, 7, 7, 100000); // 160000 ms: 410 per frame, red once past the border of 60000
    Screen early = drawn(70);
    // The step is the total divided by 390, with a floor of 245: 1000 / 390 is 2, so the first run
    // used the floor, while this one gets 410.
    EXPECT_EQ(s->countStep, 160000 / 390);
    EXPECT_EQ(early.count(220, 280, 320, 300, Red), 0);
    EXPECT_GT(early.count(220, 280, 320, 300, White), 20);
    // One more draw adds 410 and passes the border: 59900 + 410 = 60310, hence red.
    s->shownTotal = 59900;
    Screen late = drawn(300);
    EXPECT_GT(late.count(220, 280, 320, 300, Red), 20);
}

TEST_F(SetResults, FadeAndSetNinesWhiteScreen) {
    start(3, 7, 7, 0);
    // The fade begins at 700 and lasts 100 frames, so 750 is the middle: black at about 127 over
    // white leaves 128.
    Screen fading = drawn(750);
    const uint32_t corner = fading.at(5, 470);
    EXPECT_NEAR(int(corner & 0xff), 255 - 127, 3) << "half-way to black";
    destroySession(s);

    start(9, 12, 3, 999999);
    // A failed run of set 9 shows nothing but white. The counter is passed back below as the step
    // left it, so the draw sees the step's result unchanged.
    s->map->failed = true;
    ASSERT_TRUE(stepResults(*s, false));
    Screen white = drawn(s->resultCounter);
    EXPECT_EQ(white.count(0, 0, 640, 480, White), 640 * 480);
}

TEST_F(SetResults, SoundTestMessageAfterSetNinesBestRose) {
    start(9, 12, 12, 0);
    // The best is raised, and soundTestUnlocked set with it, while stepping, so the counter is not
    // simply put at 510 here.
    for (int i = 0; i < 510; ++i)
        stepResults(*s, false);
    ASSERT_TRUE(s->soundTestUnlocked);
    Screen screen = drawn(510);
    EXPECT_GT(screen.count(20, 380, 400, 400, Pink), 20);
    EXPECT_GT(screen.count(40, 430, 500, 450, Pink), 20);
}

namespace {

// A time attack of stage 20 just finished, its last frame captured as the backdrop.
struct AttackResults : ScreenFixture {
    PlaySession* s = nullptr;
    void start(bool replay, int oldRecord, int elapsedMs) {
        save.stageCleared[20] = 1;
        save.stageRecord[20] = oldRecord;
        if (replay) {
            writeTextFile("replay/replay20.dat", "");
        }
        s = createSession(20, 0, 1, save, true, replay);
        s->map->elapsedMs = elapsedMs;
        // The last play frame, grey.
        clearScreen();
        drawBox(0, 0, 640, 480, 0xc8c8c8, true);
        // The result screen takes its backdrop from pauseShot, and drawn clears the back buffer,
        // so without this capture the grey would be missing.
        captureScreen(0, 0, 640, 480, s->pauseShot);
    }
    void TearDown() override {
        destroySession(s);
        ScreenFixture::TearDown();
    }
    Screen drawn(int counter) {
        s->resultCounter = counter;
        clearScreen();
        drawResults(*s);
        return Screen();
    }
};

// The text alone, drawn over the backdrop's colour as the screen draws it.
Screen reference(uint32_t backdrop, int x, int y, const char* text, uint32_t color) {
    // This overwrites the back buffer, so the screen under test has to be read into its own Screen
    // first.
    clearScreen();
    drawBox(0, 0, 640, 480, backdrop, true);
    drawText(x, y, text, color);
    return Screen();
}

bool sameRegion(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2) {
    // The match is exact, with x2 and y2 left out, so the backdrop under both texts has to be the
    // same colour; callers take it from the screen itself.
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

} // namespace

TEST_F(AttackResults, NoEarlierRecordShowsDashesAndANewRecord) {
    start(false, NoRecord, 12340);
    Screen screen = drawn(510);
    const uint32_t backdrop = screen.at(5, 300);
    EXPECT_NEAR(int(backdrop & 0xff), 200 * 127 / 255, 1) << "the last play frame at brightness 127";
    EXPECT_EQ(screen.at(320, 60), rgb(Art::NewRecord));
    EXPECT_TRUE(sameRegion(screen, reference(backdrop, 220, 180, "----'--", White), 200, 178, 400, 200));
    // 12340 ms is 12 seconds and 34 hundredths, padded on the left to the width of the dashes.
    EXPECT_TRUE(sameRegion(screen, reference(backdrop, 220, 230, "  12'34", Yellow), 200, 228, 400, 250));
    EXPECT_GT(screen.count(60, 280, 400, 300, Yellow), 20) << "the record line";
    EXPECT_GT(screen.count(40, 330, 600, 350, White), 50) << "the key hint";
}

TEST_F(AttackResults, EqualTimeShowsTheNewRecordPictureWithoutTheRecordLine) {
    start(false, 5000, 5000);
    Screen screen = drawn(510);
    EXPECT_EQ(screen.at(320, 60), rgb(Art::NewRecord));
    EXPECT_TRUE(
        sameRegion(screen, reference(screen.at(5, 300), 220, 180, "   5'00", White), 200, 178, 400, 200));
    EXPECT_GT(screen.count(220, 230, 320, 250, Yellow), 20);
    EXPECT_EQ(screen.count(0, 270, 640, 300, Yellow), 0);
}

TEST_F(AttackResults, SlowerTimeShowsTheClearPictureAndAWhiteTime) {
    start(false, 5000, 6000);
    Screen sliding = drawn(505); // 640 - 5 * 473 / 10 = 404
    EXPECT_EQ(sliding.at(410, 60), rgb(Art::Clear));
    EXPECT_NE(sliding.at(400, 60), rgb(Art::Clear));
    Screen screen = drawn(510);
    // At 510 the slide ends at 640 - 473 = 167, so 170 is just inside the picture.
    EXPECT_EQ(screen.at(170, 60), rgb(Art::Clear));
    EXPECT_NE(screen.at(320, 35), rgb(Art::NewRecord));
    EXPECT_EQ(screen.count(220, 230, 320, 250, Yellow), 0);
    EXPECT_GT(screen.count(220, 230, 320, 250, White), 20);
}

TEST_F(AttackResults, ReplayShowsItsTimeInYellowWithoutARecordRow) {
    // The replayed time is slower than the record of 1000, so its yellow comes from being a
    // replay, not from beating a record.
    start(true, 1000, 6000);
    Screen screen = drawn(510);
    EXPECT_EQ(screen.at(170, 60), rgb(Art::Clear));
    EXPECT_EQ(screen.count(20, 180, 400, 200, White), 0);
    EXPECT_GT(screen.count(220, 230, 320, 250, Yellow), 20);
}
