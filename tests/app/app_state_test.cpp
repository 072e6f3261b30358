#include "app/game_app.h"
#include "headless_app.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "scenery/ending_scene.h"
#include "session/play_session.h"
#include "stage/stage_map.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A real application on the headless platform, in its own working directory.
struct AppFixture : ::testing::Test {
    TempWorkDir dir;
    GameApp* app = nullptr;

    void SetUp() override {
        app = startHeadlessApp();
        ASSERT_FALSE(app->initFailed);
    }
    void TearDown() override { stopHeadlessApp(app); }

    void frames(int n) { runFrames(*app, n); }
    // Runs frames until the state changes or the limit passes; returns the frames run.
    int framesUntilStateIs(AppState wanted, int limit) {
        for (int i = 1; i <= limit; ++i) {
            runFrame(*app);
            if (app->state == wanted) return i;
        }
        return -1;
    }
    void startSetRun(int set) {
        app->menu->page = MenuPage::SetSelect;
        app->menu->group = set;
        app->menu->startRequested = 1;
        updateApp(*app);
        ASSERT_EQ(app->state, AppState::Playing);
    }
};

bool saveFileExists() {
    return std::filesystem::exists(SaveFileName);
}

} // namespace

// The menu's key repeat; tests/menu/scripts/repeat_and_decide.txt follows it through the real
// menu, frame by frame.
TEST(RepeatRule, HeldDirectionFiresAtFrameZeroThenFifteenAndEveryFifth) {
    for (int count = 0; count < 40; ++count) {
        bool expected = count == 0 || count == 15 || count == 20 || count == 25 || count == 30 || count == 35;
        EXPECT_EQ(repeatFires(count), expected) << "count " << count;
    }
}

TEST_F(AppFixture, StartsInTheMenuOnTheTitleIntroWithTheTitleMusic) {
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->menu->page, MenuPage::TitleIntro);
    EXPECT_STREQ(currentMusic(), "tpabj\\05_velmor-wma.mp3");
    EXPECT_EQ(app->input->kind, KeyboardPad); // no remote here: four failed attempts
}

TEST_F(AppFixture, FrameWaitsSixteenMillisecondsAcrossTheClockWrap) {
    headlessSetClock(0x7fffffff - 5);
    int32_t t0 = clockMs();
    runFrame(*app);
    int32_t waited = clockDiff(clockMs(), t0);
    EXPECT_GE(waited, 16);
    EXPECT_LT(waited, 18);
    EXPECT_LT(clockMs(), 100); // it did wrap
}

TEST_F(AppFixture, MenuFlagsDriveTheTransitions) {
    app->menu->quitRequested = 1;
    updateApp(*app);
    EXPECT_EQ(app->state, AppState::Quitting);
    EXPECT_FALSE(runFrame(*app));
    EXPECT_TRUE(app->finished);
}

TEST_F(AppFixture, SetRunStartsWithTheSetsMusicAndRequiredPoints) {
    startSetRun(2);
    ASSERT_NE(app->session, nullptr);
    EXPECT_EQ(app->session->mode, 2);
    EXPECT_EQ(app->session->requiredPoints, 7);
    EXPECT_STREQ(currentMusic(), "tpabj\\game2.mp3");
}

TEST_F(AppFixture, TimeAttackStartNumberFollowsGroupAndCursor) {
    struct Case {
        int group, cursor, stage;
    } cases[] = {{1, 3, 11}, {8, 34, 189}, {10, 7, 200}, {11, 5, 0}};
    for (const Case& c : cases) {
        app->state = AppState::Menu;
        app->menu->page = MenuPage::TimeAttackList;
        app->menu->group = c.group;
        app->menu->cursor = c.cursor;
        app->menu->startRequested = 1;
        app->menu->timeAttackRequested = 1;
        updateApp(*app);
        ASSERT_EQ(app->state, AppState::Playing);
        EXPECT_EQ(app->session->mode, TimeAttack);
        EXPECT_EQ(app->session->stageCursor, c.stage) << "group " << c.group << " cursor " << c.cursor;
        EXPECT_EQ(app->menu->timeAttackRequested, 0);
        destroySession(app->session);
        app->session = nullptr;
    }
}

TEST_F(AppFixture, F12DuringPlayResetsToANewMenuOnceAndWritesNothing) {
    startSetRun(1);
    app->menu->page = MenuPage::Title; // marks the old menu: a new one starts on the title intro
    app->menu->cursor = 2;
    headlessSetKey(Scan::F12, true);
    runFrame(*app);
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->session, nullptr);
    EXPECT_EQ(app->menu->page, MenuPage::TitleIntro);
    EXPECT_EQ(app->menu->cursor, 0);
    EXPECT_EQ(app->menu->frameCounter, 0);
    frames(30); // still held: no second reset
    EXPECT_EQ(app->menu->frameCounter, 30);
    headlessSetKey(Scan::F12, false);
    frames(1);
    headlessSetKey(Scan::F12, true);
    frames(1);
    EXPECT_EQ(app->menu->frameCounter, 0);
    EXPECT_FALSE(saveFileExists());
}

// F11 is the options' window switch on a key: any state, once per press, stored at once.
TEST_F(AppFixture, F11SwitchesWindowModeOncePerPressAndStoresTheSave) {
    auto storedWindowWord = [] {
        SaveData stored{};
        loadSave(stored);
        return stored.windowed;
    };
    ASSERT_EQ(app->save.windowed, 0);
    frames(100);
    EXPECT_FALSE(saveFileExists());
    headlessSetKey(Scan::F11, true);
    frames(1);
    EXPECT_EQ(app->save.windowed, 1);
    ASSERT_TRUE(saveFileExists());
    EXPECT_EQ(storedWindowWord(), 1);
    frames(21); // still held: an odd count, so toggling every frame would show
    EXPECT_EQ(storedWindowWord(), 1);
    headlessSetKey(Scan::F11, false);
    frames(1);

    startSetRun(1);
    frames(70);
    int32_t elapsed = app->session->map->elapsedMs;
    headlessSetKey(Scan::F11, true);
    frames(1);
    headlessSetKey(Scan::F11, false);
    EXPECT_EQ(app->state, AppState::Playing); // the run goes on
    EXPECT_GT(app->session->map->elapsedMs, elapsed);
    EXPECT_EQ(app->save.windowed, 0);
    EXPECT_EQ(storedWindowWord(), 0);

    // A damaged word goes back to full screen, as the options row does.
    app->save.windowed = 7;
    headlessSetKey(Scan::F11, true);
    frames(1);
    EXPECT_EQ(storedWindowWord(), 0);
}

TEST_F(AppFixture, PauseResumesAloneAndAbandonsWithDecideAndCancel) {
    startSetRun(1);
    frames(61); // the pause button does nothing during the ready display
    headlessSetKey(Scan::Escape, true);
    runFrame(*app);
    EXPECT_EQ(app->state, AppState::Paused);
    frames(10); // held from the press that paused: neither resumes nor abandons
    EXPECT_EQ(app->state, AppState::Paused);
    headlessSetKey(Scan::Escape, false);
    frames(1);
    headlessSetKey(Scan::Escape, true);
    frames(1);
    EXPECT_EQ(app->state, AppState::Playing);
    frames(5); // held from the press that resumed: no new pause
    EXPECT_EQ(app->state, AppState::Playing);
    headlessSetKey(Scan::Escape, false);
    frames(1);
    headlessSetKey(Scan::Escape, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Paused);
    headlessSetKey(Scan::Escape, false);
    headlessSetKey(Scan::Z, true);
    headlessSetKey(Scan::X, true);
    frames(1);
    EXPECT_EQ(app->state, AppState::Paused);
    EXPECT_FALSE(saveFileExists());
    headlessSetKey(Scan::Escape, true);
    frames(1);
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->session, nullptr);
    EXPECT_TRUE(saveFileExists());
}

TEST_F(AppFixture, ClearingSetEightWithEnoughPointsGoesStraightToTheEnding) {
    startSetRun(8);
    app->session->points = 15;
    app->state = AppState::Results;
    headlessSetKey(Scan::Z, true);
    int guard = 0;
    // Confirm is a fresh press of jump; keep tapping until the result screen lets go.
    while (app->state == AppState::Results && guard++ < 2000) {
        headlessSetKey(Scan::Z, guard % 2 == 0);
        runFrame(*app);
    }
    ASSERT_EQ(app->state, AppState::Ending);
    ASSERT_NE(app->ending, nullptr);
    EXPECT_FALSE(app->ending->seenBefore);
    SaveData stored;
    loadSave(stored);
    EXPECT_EQ(stored.setCleared[8], 1);
    EXPECT_EQ(stored.endingSeen, 1);
}

TEST_F(AppFixture, ResultsWithTooFewPointsReturnToTheMenuWithoutClearingTheSet) {
    startSetRun(3);
    app->session->points = 6;
    // Over the total border: no bonus lifts the 6 points to the 7 needed.
    app->session->timeTotal = app->session->borderTotal + 16;
    app->state = AppState::Results;
    int guard = 0;
    while (app->state == AppState::Results && guard++ < 2000) {
        headlessSetKey(Scan::Z, guard % 2 == 0);
        runFrame(*app);
    }
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->save.setCleared[3], 0);
    EXPECT_TRUE(saveFileExists());
}

TEST_F(AppFixture, EndingStartedFromTheMenuIsNotStoredAndItsCloseResets) {
    app->menu->endingRequested = 1;
    updateApp(*app);
    ASSERT_EQ(app->state, AppState::Ending);
    EXPECT_EQ(app->save.endingSeen, 1);
    EXPECT_FALSE(saveFileExists());
    // A first viewing waits in its last scenes for a press, then a release and a new press.
    app->ending->scene = 16; // the timed scenes before are covered by the ending's own tests
    int n = 0;
    while (app->state == AppState::Ending && n++ < 20000) {
        headlessSetKey(Scan::Z, n % 2 == 0);
        runFrame(*app);
    }
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->ending, nullptr);
    EXPECT_EQ(app->menu->page, MenuPage::TitleIntro);
}

TEST_F(AppFixture, ClosingTheWindowEndsTheLoopWithoutWritingTheSave) {
    frames(3);
    headlessCloseWindow();
    EXPECT_FALSE(mainLoopStep(*app));
    EXPECT_FALSE(saveFileExists());
}

TEST(FrameSkip, DrawsEveryKPlusFirstFrameAndGuardsOddValues) {
    struct Case {
        int skip;
        std::vector<int> drawn; // of frames 0..6
    } cases[] = {{0, {0, 1, 2, 3, 4, 5, 6}},
                 {1, {0, 2, 4, 6}},
                 {2, {0, 3, 6}},
                 {-1, {0, 1, 2, 3, 4, 5, 6}},
                 {3, {0, 1, 2, 3, 4, 5, 6}}};
    for (const Case& c : cases) {
        std::vector<int> drawn;
        for (int f = 0; f <= 6; ++f)
            if (frameIsDrawn(c.skip, f)) drawn.push_back(f);
        EXPECT_EQ(drawn, c.drawn) << "skip " << c.skip;
    }
}

TEST_F(AppFixture, OutOfRangeFrameSkipStillRunsEveryFrame) {
    for (int skip : {-1, 3, 1000}) {
        app->save.frameSkip = skip;
        int before = app->frameCounter;
        frames(4);
        EXPECT_EQ(app->frameCounter, before + 4);
    }
}
