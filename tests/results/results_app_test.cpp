// The result screen, pause and abandon through the real application frames: what the dispatch stores,
// where the menu goes on, and the latches that make every press count once.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_app.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "results_support.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

namespace {

// The cat lands and reaches the jewel two cells to its right by walking.
constexpr const char* WalkToTheJewel = "BBBBBB\nB    B\nBs G B\nBBBBBB\n";

// Runs the whole application headless: a test sets key states, runs frames and reads app. A key
// stays down until it is set up again, so a press held across states is just a key left alone.
struct AppFixture : ::testing::Test {
    TempWorkDir dir;
    GameApp* app = nullptr;

    void SetUp() override {
        // Set 1 starts at stage 8. One map for all seven stages lets a held Right finish whichever
        // of them is being played.
        for (int stage = 8; stage <= 14; ++stage)
            writeStage(stage, WalkToTheJewel);
        writeSessionArt();
        HeadlessAppOptions options;
        options.looseFiles = true;
        options.seed = 1;
        app = startHeadlessApp(options);
        ASSERT_FALSE(app->initFailed);
        ASSERT_EQ(app->input->kind, KeyboardPad);
    }
    void TearDown() override { stopHeadlessApp(app); }
    void frames(int n) { runFrames(*app, n); }
    int framesUntil(AppState wanted, int limit) {
        for (int i = 1; i <= limit; ++i) {
            runFrame(*app);
            if (app->state == wanted) return i;
        }
        return -1;
    }
    // Fills in the menu's request by hand and lets one updateApp consume it, so no menu pages are
    // walked. A failed ASSERT here returns from this helper, not from the test.
    void start(MenuPage page, int group, int cursor, bool timeAttack) {
        app->menu->page = page;
        app->menu->group = group;
        app->menu->cursor = cursor;
        app->menu->startRequested = 1;
        app->menu->timeAttackRequested = timeAttack;
        updateApp(*app);
        ASSERT_EQ(app->state, AppState::Playing);
    }
    // Taps the key every other frame until the state changes; returns the frames run.
    int tapUntilNot(AppState state, int scanCode, int limit) {
        int n = 0;
        while (app->state == state && n < limit) {
            // Up on even n and down on odd n, so the first frame sees a release and each press is
            // a new one.
            headlessSetKey(scanCode, n % 2 == 1);
            runFrame(*app);
            n += 1;
        }
        headlessSetKey(scanCode, false);
        return n;
    }
};

SaveData storedSave() {
    SaveData stored;
    loadSave(stored);
    return stored;
}

} // namespace

TEST_F(AppFixture, SetRunResultsClearTheSetRaiseTheBestAndGoBackToTheSetSelection) {
    start(MenuPage::SetSelect, 2, 0, false);
    PlaySession& s = *app->session;
    // The bonus is worth two points: 8 becomes the 10 expected as the best below.
    s.points = 8;
    s.timeTotal = s.borderTotal; // exactly the border: the bonus
    app->state = AppState::Results;
    const int n = tapUntilNot(AppState::Results, Scan::Z, 1000);
    EXPECT_GT(n, 120) << "band, a press, a release, a press, and the fade of 100 frames";
    ASSERT_EQ(app->state, AppState::Menu);
    // The session is gone once the menu is back, so the reference s must not be used from here on.
    EXPECT_EQ(app->session, nullptr);
    EXPECT_EQ(app->menu->page, MenuPage::SetSelectIntro);
    EXPECT_EQ(app->save.setCleared[2], 1);
    EXPECT_EQ(app->save.setBestPoints[2], 10);
    const SaveData stored = storedSave();
    EXPECT_EQ(stored.setCleared[2], 1);
    EXPECT_EQ(stored.setBestPoints[2], 10);
}

TEST_F(AppFixture, TimeAttackRestartsOnDecideAndTheNextResultScreenWaitsForAFreshCancel) {
    app->save.stageCleared[8] = app->save.stageCleared[9] = 1;
    start(MenuPage::TimeAttackList, 1, 0, true);
    // Right is not released in this test, so it also walks the cat to the jewel of stage 9.
    headlessSetKey(Scan::Right, true);
    ASSERT_GT(framesUntil(AppState::Results, 400), 0);
    EXPECT_EQ(app->save.stageRecord[8], app->session->map->elapsedMs);
    frames(3);

    // Decide plays the next cleared stage and writes the save.
    headlessSetKey(Scan::Z, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Playing);
    EXPECT_EQ(app->session->map->stageNumber, 9);
    EXPECT_EQ(app->session->resultCounter, 0);
    EXPECT_EQ(storedSave().stageRecord[8], app->save.stageRecord[8]);
    headlessSetKey(Scan::Z, false);

    // Cancel held through the whole stage: the result screen does not take it as a press.
    headlessSetKey(Scan::X, true);
    ASSERT_GT(framesUntil(AppState::Results, 400), 0);
    // The counter was 0 when the stage began, so 60 frames can reach 510 only because it jumps
    // ahead on the way. There it waits for a press.
    frames(60);
    EXPECT_EQ(app->state, AppState::Results);
    EXPECT_EQ(app->session->resultCounter, 510);
    headlessSetKey(Scan::X, false);
    // One frame with cancel up frees the latch; without it the key would still count as the old
    // press.
    frames(1);
    headlessSetKey(Scan::X, true);
    frames(1);
    EXPECT_EQ(app->session->resultCounter, 700);
    headlessSetKey(Scan::X, false);
    // The accepted press jumps the counter to 700, where the fade begins; the menu follows 100
    // frames later.
    EXPECT_EQ(framesUntil(AppState::Menu, 200), 100);
    EXPECT_EQ(app->menu->page, MenuPage::TimeAttackIntro);
    EXPECT_EQ(storedSave().stageRecord[9], app->save.stageRecord[9]);
}

TEST_F(AppFixture, PauseHeldPausesOnceAndAbandonKeepsWhatTheRunStored) {
    start(MenuPage::SetSelect, 1, 0, false);
    headlessSetKey(Scan::Right, true);
    // The limit makes a cat that never arrives fail at the next check instead of looping for ever.
    for (int i = 0; i < 400 && app->session->map->stageNumber == 8; ++i)
        runFrame(*app);
    ASSERT_EQ(app->session->map->stageNumber, 9);
    EXPECT_EQ(app->save.stageCleared[8], 1);
    // Held on, Right could finish stage 9 during the 70 frames below.
    headlessSetKey(Scan::Right, false);
    frames(70); // through stage 9's ready display

    // The three buttons together while playing only pause.
    headlessSetKey(Scan::Z, true);
    headlessSetKey(Scan::X, true);
    headlessSetKey(Scan::Escape, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Paused);
    EXPECT_EQ(musicVolume(), 127);
    const int elapsed = app->session->map->elapsedMs;
    frames(30); // all still held: neither resumed nor abandoned
    EXPECT_EQ(app->state, AppState::Paused);
    EXPECT_EQ(app->session->map->elapsedMs, elapsed);

    headlessSetKey(Scan::Escape, false);
    frames(1);
    // Decide and cancel are still down. With them this new press of Escape abandons the run,
    // whereas in the next test, with Escape alone, it resumes.
    headlessSetKey(Scan::Escape, true);
    frames(1);
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->session, nullptr);
    EXPECT_EQ(app->menu->page, MenuPage::SetSelectIntro);
    const SaveData stored = storedSave();
    EXPECT_EQ(stored.stageCleared[8], 1);
    // The set was not finished, so its clear flag and best stay 0 while the cleared stage is kept.
    EXPECT_EQ(stored.setCleared[1], 0);
    EXPECT_EQ(stored.setBestPoints[1], 0);
}

TEST_F(AppFixture, PauseDuringTheGoalDisplayResumesItWhereItStopped) {
    start(MenuPage::SetSelect, 1, 0, false);
    headlessSetKey(Scan::Right, true);
    for (int i = 0; i < 400 && !app->session->map->ended; ++i)
        runFrame(*app);
    ASSERT_TRUE(app->session->map->ended);
    frames(10);
    headlessSetKey(Scan::Escape, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Paused);
    const int counter = app->session->map->phaseCounter;
    frames(50);
    EXPECT_EQ(app->session->map->phaseCounter, counter);
    headlessSetKey(Scan::Escape, false);
    frames(1);
    headlessSetKey(Scan::Escape, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Playing);
    EXPECT_EQ(musicVolume(), 255);
    frames(1);
    // The resuming frame does not move the map; the next one does, so the counter is one up after
    // two frames.
    EXPECT_EQ(app->session->map->phaseCounter, counter + 1);
    EXPECT_EQ(app->state, AppState::Playing) << "the held pause does not pause again";
}
