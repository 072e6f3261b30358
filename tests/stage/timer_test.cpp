// The stage clock and the ready, go and end displays.
#include <gtest/gtest.h>

#include "stage/collision.h"
#include "stage/stage_frame.h"
#include "stage_fixture.h"

namespace {

// A map straight after load: ready display up, nothing elapsed.
void freshMap(StageMap& map, int borderMs, int stage = 20) {
    // The map is built first because mapFromText resets the limit, stage number and phase that are
    // set below.
    mapFromText(map, stageText({"        "}));
    map.borderTimeMs = borderMs;
    map.stageNumber = stage;
    map.readyPhase = true;
}

} // namespace

TEST(StageTimer, ReadyStopsTheClockAndGoRunsIt) {
    StageMap map;
    freshMap(map, 10000);
    // Each frame ticks before it steps. On frame 61 the tick still finds the ready display up, and
    // only the step after it switches to go, so the clock is at 0 when go begins.
    for (int frame = 1; frame <= 61; ++frame) {
        EXPECT_FALSE(tickStage(map)) << frame;
        EXPECT_FALSE(stepPhase(map));
        EXPECT_EQ(map.elapsedMs, 0);
    }
    EXPECT_FALSE(map.readyPhase);
    EXPECT_TRUE(map.goPhase);
    EXPECT_EQ(map.phaseCounter, 0);
    for (int frame = 1; frame <= 31; ++frame) {
        EXPECT_TRUE(tickStage(map));
        // The clock advances by a fixed 16 ms per tick, not by measured time, so the values are
        // exact.
        EXPECT_EQ(map.elapsedMs, 16 * frame);
        stepPhase(map);
    }
    EXPECT_FALSE(map.goPhase);
    EXPECT_EQ(map.phaseCounter, 0);
    EXPECT_TRUE(tickStage(map));
    // The frame counter also runs during the ready display, while the clock does not: 93 frames
    // here against 32 * 16 = 512 ms.
    EXPECT_EQ(map.frameCounter, 61 + 31 + 1);
}

TEST(StageTimer, TimeOverOnTheTickThatBeginsPastFiveSecondsOver) {
    StageMap map;
    freshMap(map, 10000);
    map.readyPhase = false;
    int startOfFailingTick = -1;
    // The bound of 2000 frames ends the loop even if the failure never comes.
    for (int frame = 0; frame < 2000 && !map.failed; ++frame) {
        int before = map.elapsedMs;
        bool running = tickStage(map);
        if (map.failed) {
            startOfFailingTick = before;
            EXPECT_FALSE(running);
        }
    }
    // The limit is 10000 + 5000 = 15000, and 938 ticks of 16 ms reach 15008. The tick from 14992
    // to 15008 still runs, because the check looks at the time before adding; the next one fails
    // and adds nothing.
    EXPECT_EQ(startOfFailingTick, 15008);
    EXPECT_EQ(map.elapsedMs, 15008);
    EXPECT_TRUE(map.ended);
    EXPECT_FALSE(map.finalStage);
    // The failure display lasts 101 frames.
    int frames = 0;
    while (!stepPhase(map))
        ++frames;
    // The loop does not count the call that returns true, hence the added 1.
    EXPECT_EQ(frames + 1, 101);
    EXPECT_FALSE(map.ended);
    // The end of the display clears ended but leaves failed set, so the outcome can still be read
    // afterwards.
    EXPECT_TRUE(map.failed);
}

TEST(StageTimer, SetNineTimeOverEndsTheRun) {
    // 189 and 200 lie just outside the range 190 to 199, so both of its edges are checked. At 6001
    // ms the clock is past 1000 + 5000.
    for (int stage : {189, 190, 199, 200}) {
        StageMap map;
        freshMap(map, 1000, stage);
        map.readyPhase = false;
        map.elapsedMs = 6001;
        tickStage(map);
        EXPECT_TRUE(map.failed) << stage;
        EXPECT_EQ(map.finalStage, stage >= 190 && stage <= 199) << stage;
    }
}

TEST(StageTimer, TimeAttackNeverFailsAndEndsAfterSixFrames) {
    StageMap map;
    freshMap(map, 1000);
    int32_t record = 0;
    // A non-null record slot is what makes this a time attack; with the same limit, a normal stage
    // would fail once past 6000 ms.
    map.recordSlot = &record;
    map.readyPhase = false;
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(tickStage(map));
    EXPECT_FALSE(map.failed);
    EXPECT_EQ(map.elapsedMs, 16000);
    collectTile(map, Goal);
    // The count starts at 1 to include the call that returns true and so never enters the loop
    // body.
    int calls = 1;
    while (!stepPhase(map))
        ++calls;
    EXPECT_EQ(calls, 6);
}

TEST(StageTimer, GoalDuringGoKeepsTheGoBannerToTheEnd) {
    StageMap map;
    freshMap(map, 10000);
    for (int i = 0; i < 61; ++i) {
        tickStage(map);
        stepPhase(map);
    }
    ASSERT_TRUE(map.goPhase);
    for (int i = 0; i < 10; ++i) {
        tickStage(map);
        stepPhase(map);
    }
    EXPECT_EQ(map.phaseCounter, 10);
    // The goal does not reset the phase counter: it goes on from 10 and reaches 101 after 91
    // calls. A restart from 0 would take 101 calls.
    collectTile(map, Goal);
    int calls = 0;
    bool finished = false;
    while (!finished) {
        EXPECT_TRUE(map.goPhase);
        EXPECT_FALSE(tickStage(map)); // the clock stops at the goal
        finished = stepPhase(map);
        ++calls;
    }
    EXPECT_EQ(calls, 91); // the count goes on from 10 until it passes 100
    EXPECT_TRUE(map.goPhase);
    EXPECT_FALSE(map.failed);
}

TEST(StageTimer, BumpEffectsAgeAndLeaveAfterTwentyFrames) {
    StageMap map;
    freshMap(map, 10000);
    map.bumpCols = {1, 2, 3};
    map.bumpRows = {0, 0, 0};
    // An effect leaves when its age reaches 21, so one at 20 goes on the first tick. The ready
    // display is still up here, which shows that effects age even while the clock stands still.
    map.bumpAges = {20, 5, 0};
    map.bumpCoins = {0, 1, 2};
    tickStage(map);
    // The first entry reached 21 and left; the ones after it still aged.
    EXPECT_EQ(map.bumpCols, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(map.bumpAges, (std::vector<int32_t>{6, 1}));
    EXPECT_EQ(map.bumpCoins, (std::vector<int32_t>{1, 2}));
    // Fifteen ticks take the ages 6 and 1 to 21 and 16, so only the younger one is left, and five
    // more remove it too.
    for (int i = 0; i < 15; ++i)
        tickStage(map);
    EXPECT_EQ(map.bumpAges, (std::vector<int32_t>{16}));
    for (int i = 0; i < 5; ++i)
        tickStage(map);
    EXPECT_TRUE(map.bumpAges.empty());
    EXPECT_TRUE(map.bumpRows.empty());
}

TEST(StageTimer, FrameCounterWrapsPastOneHundredThousand) {
    StageMap map;
    freshMap(map, 10000);
    map.frameCounter = 100000;
    tickStage(map);
    // The counter's range is 0 to 100000 inclusive: the step from 99999 keeps 100000, and only the
    // next one goes back to 0.
    EXPECT_EQ(map.frameCounter, 0);
    map.frameCounter = 99999;
    tickStage(map);
    EXPECT_EQ(map.frameCounter, 100000);
}
