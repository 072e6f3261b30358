// The play HUD (gem columns, the flash of a point being earned, the stage number, the replay notice)
// and the pause (frozen picture, music volume, hint), read back from the headless back buffer.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/graphics.h"
#include "results_support.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

namespace {

const uint32_t White = 0xffffff;
const uint32_t Yellow = 0xffff00;
const uint32_t Green = 0x00ff00;

struct HudFixture : ScreenFixture {
    PlaySession* s = nullptr;
    void start(int set, int required, bool timeAttack = false, bool replay = false) {
        s = createSession(set, required, 1, save, timeAttack, replay);
    }
    void TearDown() override {
        destroySession(s);
        ScreenFixture::TearDown();
    }
    // A draw is also a step of the blink: drawHud moves blinkCounter on, so calling this 120 times
    // plays 120 frames of the notice. The clear keeps the pixels of an earlier call out of the
    // next picture.
    Screen hud() {
        clearScreen();
        drawHud(*s);
        return Screen();
    }
};

} // namespace

TEST_F(HudFixture, SeventeenPointsOfFifteenStartASecondColumn) {
    start(8, 15);
    s->points = 17;
    Screen screen = hud();
    // Slots are 25 apart from y = 25 and are read 12 below their top, so slot 0 is read at 37 and
    // slot 14 at 387. The two points above fifteen go to the second column.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(screen.at(622, 37 + 25 * i), rgb(Art::Gem)) << i;
    // Their left edges at x = 590, y = 25 and 50.
    for (int y : {25, 50}) {
        EXPECT_EQ(screen.at(590, y), rgb(Art::BonusGem)) << y;
        EXPECT_EQ(screen.at(589, y + 12), 0u) << y;
        EXPECT_EQ(screen.at(600, y - 1), 0u) << y;
        EXPECT_EQ(screen.at(600, y + 23), rgb(Art::BonusGem)) << y;
    }
    EXPECT_EQ(screen.at(602, 87), 0u);
    EXPECT_EQ(screen.at(622, 37 + 25 * 15), 0u) << "no sixteenth slot in the first column";
}

TEST_F(HudFixture, EmptySlotsAreFaintAndThePointBeingEarnedFlashes) {
    start(3, 7);
    s->points = 2;
    Screen plain = hud();
    EXPECT_EQ(plain.at(622, 62), rgb(Art::Gem));
    // Two points fill the slots read at 37 and 62, so 87 is the first empty one. Its colour is
    // kept to compare with the same pixel at the end.
    const uint32_t slot = plain.at(622, 87);
    EXPECT_GT(slot & 0xff, 0u);
    EXPECT_LT(slot & 0xff, 0xc0u) << "a slot at alpha 80";

    // The goal within the border: point 3 shows under a flash that fades over the end display.
    StageMap& map = *s->map;
    // s->points stays 2 throughout: the third gem comes from the ended map alone, and a time equal
    // to the border still earns it.
    map.ended = true;
    map.elapsedMs = map.borderTimeMs;
    map.phaseCounter = 0;
    EXPECT_EQ(hud().at(622, 87), rgb(Art::Flash));
    map.phaseCounter = 50;
    const uint32_t half = hud().at(622, 87);
    EXPECT_NE(half, rgb(Art::Flash));
    EXPECT_NE(half, rgb(Art::Gem));
    map.phaseCounter = 100;
    EXPECT_EQ(hud().at(622, 87), rgb(Art::Gem));
    // Over the border: no point and no flash.
    map.elapsedMs = map.borderTimeMs + 16;
    map.phaseCounter = 0;
    EXPECT_EQ(hud().at(622, 87), slot);
}

TEST_F(HudFixture, ClearedStageNumberIsYellowBehindAGem) {
    start(1, 5);
    ASSERT_EQ(s->map->stageNumber, 8);
    Screen fresh = hud();
    EXPECT_GT(fresh.count(290, 5, 318, 23, White), 10) << "\"No.\"";
    EXPECT_GT(fresh.count(320, 5, 340, 23, White), 5) << "\"9\"";
    EXPECT_EQ(fresh.count(320, 5, 340, 23, Yellow), 0);
    EXPECT_NE(fresh.at(272, 5), rgb(Art::BonusGem));
    // The session is not created again, so the HUD has to follow the save at draw time.
    save.stageCleared[8] = 1;
    Screen cleared = hud();
    EXPECT_GT(cleared.count(320, 5, 340, 23, Yellow), 5);
    EXPECT_EQ(cleared.at(272, 5), rgb(Art::BonusGem)) << "the gem at (260, -10)";
}

TEST_F(HudFixture, TimeAttackHasNoGemColumn) {
    save.stageCleared[20] = 1;
    start(20, 0, true);
    // In a set run these values would give three gems and two empty slots, so the bare column is
    // due to the time attack.
    s->points = 3;
    s->requiredPoints = 5;
    Screen screen = hud();
    EXPECT_EQ(screen.count(590, 25, 640, 200, rgb(Art::Gem)), 0);
    EXPECT_EQ(screen.count(480, 460, 640, 480, Green), 0) << "no replay notice";
}

TEST_F(HudFixture, ReplayNoticeBlinksThirtyFramesOnAndThirtyOff) {
    save.stageCleared[20] = 1;
    start(20, 0, true, true);
    int shown[120];
    for (int frame = 0; frame < 120; ++frame)
        shown[frame] = hud().count(480, 460, 640, 480, Green) > 20;
    // blinkCounter 1..29 on, 30..59 off, 60..89 on (60 mod 60 = 0), 90..119 off.
    for (int frame = 0; frame < 120; ++frame) {
        // The first draw already shows counter 1, so frame 28 is the last lit one of the first
        // stretch and frame 29, at counter 30, the first dark one.
        const int counter = frame + 1;
        EXPECT_EQ(shown[frame], counter % 60 < 30) << "blinkCounter " << counter;
    }
    s->blinkCounter = 0;
    EXPECT_GT(hud().count(450, 460, 480, 480, Yellow), 5) << "the arrow";
}

TEST_F(HudFixture, PauseFreezesTheScreenAtHalfMusicVolumeAndResumeEmptiesIt) {
    start(3, 7);
    setMusicVolume(255);
    clearScreen();
    drawBox(0, 0, 640, 480, 0xc0c0c0, true);
    // Pausing takes its picture from the back buffer, so the grey has to be drawn first. After the
    // clear that follows, the grey read below can only come from that picture.
    pauseSession(*s);
    EXPECT_EQ(musicVolume(), 127);
    EXPECT_TRUE(soundPlaying(s->decideSound));

    clearScreen();
    drawPause(*s);
    Screen paused;
    EXPECT_NEAR(int(paused.at(10, 10) & 0xff), 0xc0 * 127 / 255, 1) << "the frozen frame at brightness 127";
    EXPECT_GT(paused.count(250, 160, 400, 210, Yellow), 100) << "PAUSE, size 40";
    EXPECT_GT(paused.count(100, 230, 500, 250, White), 50) << "the hint";
    EXPECT_EQ(defaultFontSize(), 16);

    // Still playing from the pause, it would hide whether resuming starts it again.
    stopSound(s->decideSound);
    resumeSession(*s);
    EXPECT_EQ(musicVolume(), 255);
    EXPECT_TRUE(soundPlaying(s->decideSound));
    EXPECT_NE(s->pauseShot, 0);
    clearScreen();
    drawBox(0, 0, 640, 480, 0xc0c0c0, true);
    drawPause(*s);
    EXPECT_EQ(Screen().at(10, 10), 0u) << "an empty picture after resume";
}
