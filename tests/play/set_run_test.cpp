// A whole set run through the real application frames: a small set 1 of our own stage files,
// played with the keyboard from its first stage to the result screen and back to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "headless_app.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "session/play_session.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"
#include "test_support.h"

namespace {

// The cat lands on the floor and reaches the jewel two cells to its right by walking.
constexpr const char* WalkToTheJewel = "BBBBBB\nB    B\nBs G B\nBBBBBB\n";

struct SetRunFixture : ::testing::Test {
    TempWorkDir dir;
    GameApp* app = nullptr;

    void SetUp() override {
        // Loose stage files in tpabj/ stand in for the archive.
        for (int stage = 8; stage <= 14; ++stage)
            writeStage(stage, WalkToTheJewel);
        HeadlessAppOptions options;
        options.looseFiles = true;
        options.seed = 1;
        app = startHeadlessApp(options);
        ASSERT_FALSE(app->initFailed);
        ASSERT_EQ(app->input->kind, KeyboardPad);
    }
    void TearDown() override { stopHeadlessApp(app); }

    // As the menu's decide on the set selection does it.
    void startSetRun(int set) {
        app->menu->page = MenuPage::SetSelect;
        app->menu->group = set;
        app->menu->startRequested = 1;
        updateApp(*app);
        ASSERT_EQ(app->state, AppState::Playing);
        ASSERT_NE(app->session, nullptr);
    }
};

} // namespace

TEST_F(SetRunFixture, KeyboardPlaysSetOneFromItsFirstStageToTheResults) {
    startSetRun(1);
    headlessSetKey(Scan::Right, true);
    std::vector<int> stages;
    int frames = 0;
    while (app->state == AppState::Playing && frames < 3000) {
        const int stage = app->session->map->stageNumber;
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        runFrame(*app);
        frames += 1;
    }
    ASSERT_EQ(app->state, AppState::Results);
    EXPECT_EQ(stages, (std::vector<int>{8, 9, 10, 11, 12, 13, 14}));
    const PlaySession& session = *app->session;
    EXPECT_EQ(session.points, 7);
    int border = 0;
    for (int stage = 8; stage <= 14; ++stage) {
        border += borderTimeOf(stage);
        EXPECT_EQ(app->save.stageCleared[stage], 1) << stage;
    }
    EXPECT_EQ(session.borderTotal, border);
    EXPECT_GT(session.timeTotal, 0);
    EXPECT_LT(session.timeTotal, 7 * 1000); // a few steps to the jewel on every stage
    // Each stage: its ready display, then the walk to the jewel within the go display, whose
    // count runs on through the end display.
    EXPECT_EQ(frames, 7 * (61 + 101));

    // Fresh presses of jump skip the count-up and leave the result screen, which fades for 100 frames;
    // the set is cleared with 7 of 5 points.
    headlessSetKey(Scan::Right, false);
    for (int frame = 0; frame < 200 && app->state == AppState::Results; ++frame) {
        headlessSetKey(Scan::Z, frame % 2 == 1);
        runFrame(*app);
    }
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->session, nullptr);
    EXPECT_EQ(app->save.setCleared[1], 1);
    SaveData stored;
    loadSave(stored);
    EXPECT_EQ(stored.stageCleared[14], 1);
    EXPECT_EQ(stored.setCleared[1], 1);
}

TEST_F(SetRunFixture, PauseInTheFrameThatEndsTheRunLeavesTheResultsScreenToFollow) {
    startSetRun(1);
    for (int frame = 0; frame < 61; ++frame)
        runFrame(*app); // the ready display, in which pause does nothing
    StageMap& map = *app->session->map;
    ASSERT_FALSE(map.readyPhase);
    map.finalStage = true;
    map.ended = true;
    map.phaseCounter = 100;
    headlessSetKey(Scan::Escape, true);
    runFrame(*app);
    EXPECT_EQ(app->state, AppState::Results);
}

TEST_F(SetRunFixture, PauseDuringTheReadyDisplayDoesNothing) {
    startSetRun(1);
    headlessSetKey(Scan::Escape, true);
    for (int frame = 0; frame < 61; ++frame) {
        runFrame(*app);
        ASSERT_EQ(app->state, AppState::Playing) << frame;
    }
    // Still held as the stage starts: that press now pauses.
    runFrame(*app);
    EXPECT_EQ(app->state, AppState::Paused);
}
