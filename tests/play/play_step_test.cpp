// The play frame step: its order, the ready phase, pause, the item actions and their numbers, the
// stage turns, rumble and the counters of the Wii Remote.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "play_rig.h"
#include "player/cat.h"
#include "player/items.h"
#include "stage/rotation.h"

namespace {

// A floor with room above it; the cat starts one row above the floor.
std::string floorRoom(int columns, int rows) {
    std::string text;
    for (int r = 0; r < rows; ++r) {
        // Only the last row is solid, with no side walls or ceiling. The start cell is in column
        // 2, so a room needs at least three columns and two rows.
        std::string line(size_t(columns), r == rows - 1 ? 'B' : ' ');
        if (r == rows - 2) line[2] = 's';
        text += line + "\n";
    }
    return text;
}

// The grid is held as a copy, so turning the map afterwards leaves an earlier snapshot as it was.
struct Snapshot {
    std::vector<int32_t> tiles;
    int columns, rows, startRow, startCol, x, y;
};

Snapshot snap(const StageMap& map) {
    // The values follow the member order of Snapshot. Six of them are plain ints, so a swapped
    // pair would still compile.
    return {map.tiles, map.columns, map.rows, map.startRow, map.startCol, map.cat.x, map.cat.y};
}

} // namespace

TEST(PlayStep, ReadyPhaseIgnoresButtonsButTheCatStillFallsOntoTheFloor) {
    PlayRig rig(stageText({"      ", " s    ", "      ", "BBBBBB"}), KeyboardPad);
    rig.map.readyPhase = true;
    rig.step.buttons.right = rig.step.buttons.jump = rig.step.buttons.pause = 1;
    // With the flip ring and no action button, a running frame would count 12 down to 11. Reading
    // 0 below therefore shows that the ready phase clears the counter.
    rig.step.actionCounter = 12;
    addItem(rig.map.cat, FlipRing);
    // The ready display lasts 61 frames. The cat needs far fewer to fall the 45 pixels from y 32
    // to its rest at 77.
    for (int frame = 1; frame <= 61; ++frame) {
        rig.step.motion.highJumpCmd = 30; // no command is stored up for the start
        rig.frame();
        EXPECT_EQ(rig.map.cat.x, 32) << frame;
        EXPECT_EQ(rig.step.motion.highJumpCmd, 0);
        EXPECT_EQ(rig.step.actionCounter, 0);
        EXPECT_FALSE(rig.step.pauseRequested) << frame;
        EXPECT_FALSE(rig.step.pauseLatch);
        EXPECT_EQ(rig.map.elapsedMs, 0);
    }
    EXPECT_FALSE(rig.map.readyPhase);
    EXPECT_EQ(rig.map.cat.y, 3 * 32 - 19); // gravity and collision ran
    EXPECT_EQ(rig.map.camera.x, 0);

    // The pause held through the ready display acts in the first running frame; the jump held
    // since then does not jump, because the cat landed without the button being released.
    rig.frame();
    // The latch stayed off during the ready display, so the button still held counts as a new
    // press here.
    EXPECT_TRUE(rig.step.pauseRequested);
    for (int frame = 0; frame < 10; ++frame) {
        rig.frame();
        EXPECT_EQ(rig.map.cat.y, 3 * 32 - 19);
    }
    EXPECT_GT(rig.map.cat.x, 32);
    // One frame with the button up takes the cat from landed to ready, the only state from which a
    // press starts a jump.
    rig.step.buttons.jump = 0;
    rig.frame();
    rig.step.buttons.jump = 1;
    rig.frame();
    EXPECT_LT(rig.map.cat.y, 3 * 32 - 19);
}

TEST(PlayStep, PausePressActsOnceUntilReleased) {
    PlayRig rig(floorRoom(8, 4), KeyboardPad);
    rig.step.buttons.pause = 1;
    rig.frame();
    EXPECT_TRUE(rig.step.pauseRequested);
    EXPECT_TRUE(rig.step.pauseLatch);
    // The start cell is 13 pixels above the resting height, so the cat is still falling and a
    // frame that runs must change y.
    const int y = rig.map.cat.y;
    rig.frame();
    EXPECT_FALSE(rig.step.pauseRequested);
    EXPECT_NE(rig.map.cat.y, y); // the rest of the frame ran
    // The latch follows the button only when a frame runs, so the release needs a frame of its own
    // before the next press.
    rig.step.buttons.pause = 0;
    rig.frame();
    EXPECT_FALSE(rig.step.pauseLatch);
    rig.step.buttons.pause = 1;
    rig.frame();
    EXPECT_TRUE(rig.step.pauseRequested);
}

TEST(PlayStep, PauseAndTheEndOfTheStageInTheSameFrameReportBoth) {
    PlayRig rig(floorRoom(8, 4), KeyboardPad);
    rig.map.ended = true;
    // With the stage ended, a count of 100 lets this one frame finish it, the same frame that sees
    // the pause press.
    rig.map.phaseCounter = 100;
    rig.step.buttons.pause = 1;
    rig.frame();
    EXPECT_TRUE(rig.step.pauseRequested);
    EXPECT_TRUE(rig.step.stageFinished);
}

TEST(SwitchMagic, OneThirtyFrameWindowPerPress) {
    struct Case {
        std::vector<bool> held;
        std::vector<int> counter; // after each frame
    } cases[] = {
        {{true, true, true}, {30, 29, 28}},
        {{true, false, false, false}, {30, 29, 28, 27}}, // released: the countdown runs on
        {{false, false}, {0, 0}},
    };
    for (const Case& c : cases) {
        int32_t counter = 0;
        // Both lists need the same length, as the index from held also reads counter.
        for (size_t i = 0; i < c.held.size(); ++i) {
            switchMagic(counter, c.held[i]);
            EXPECT_EQ(counter, c.counter[i]) << i;
        }
    }
    // Held on: 30 down to 1, then negative until released; a new press starts a new window.
    int32_t counter = 0;
    std::vector<int> seen;
    for (int frame = 0; frame < 40; ++frame) {
        switchMagic(counter, true);
        seen.push_back(counter);
    }
    EXPECT_EQ(seen[0], 30);
    EXPECT_EQ(seen[29], 1);
    // The count goes from 1 straight to -1. At 0 a held button would open a new window of 30, so
    // the negative values mark a press that is used up.
    EXPECT_EQ(seen[30], -1);
    EXPECT_EQ(seen[39], -10);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](int v) { return v > 0; }), 30);
    // Releasing during the negative count returns it to 0 at once, unlike a release during the
    // window, which lets the countdown go on.
    switchMagic(counter, false);
    EXPECT_EQ(counter, 0);
    switchMagic(counter, true);
    EXPECT_EQ(counter, 30);
}

TEST(SwitchMagic, HoldsTheCatOnSwitchBlocksForThirtyFramesOfAPress) {
    PlayRig rig(stageText({" s ", "JJJ", "   ", "   "}), KeyboardPad);
    addItem(rig.map.cat, FlipRing);
    rig.step.buttons.action = 1;
    int standing = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        rig.frame();
        // Keeps the last frame in which the cat rests on the blocks. Frame n has the counter at 31
        // - n, so frame 30 has 1, and in frame 31 it is -1 and the cat drops.
        if (rig.map.cat.y == 32 - 19) standing = frame;
    }
    EXPECT_EQ(standing, 30); // solid while the counter is 30 down to 1
    EXPECT_LT(rig.step.actionCounter, 0);

    // Without the flip ring the counter keeps its value, and the blocks stay open.
    PlayRig plain(stageText({" s ", "JJJ", "   ", "   "}), KeyboardPad);
    plain.step.buttons.action = 1;
    // A value other than 0 shows both that nothing counts it down and that nothing clears it.
    plain.step.actionCounter = 7;
    plain.frames(2);
    EXPECT_EQ(plain.step.actionCounter, 7);
    // With the remote, action and modifier count frames instead.
    PlayRig remote(stageText({" s ", "JJJ", "   ", "   "}), Remote);
    addItem(remote.map.cat, FlipRing);
    remote.step.buttons.action = 1;
    remote.frames(3);
    // The modifier is up, so the count stays at 0. With the keyboard the same three frames would
    // leave 28.
    EXPECT_EQ(remote.step.actionCounter, 0);
}

TEST(HighJump, RisesTwoHundredFortyPixelsAndThenFortyFiveMore) {
    PlayRig rig(floorRoom(5, 14), Remote);
    rig.settle();
    const int floorY = rig.map.cat.y;
    ASSERT_EQ(floorY, 13 * 32 - 19);
    addItem(rig.map.cat, JumpCharge);
    // The second charge shows that one command uses up a single charge, although it runs for many
    // frames.
    addItem(rig.map.cat, JumpCharge);
    rig.step.motion.highJumpCmd = 30;
    int top = floorY;
    int fastFrames = 0;
    // Eighty frames cover the whole flight: about 21 rising, then a fall of 285 pixels, 66 in the
    // first 11 frames and the other 219 at 11 a frame.
    for (int frame = 0; frame < 80; ++frame) {
        rig.frame();
        top = std::min(top, rig.map.cat.y);
        if (rig.map.cat.speedY == -20) fastFrames += 1;
    }
    // Twelve frames at 20 pixels give 240. Gravity then cuts the speed to -9, and 9 + 8 + ... + 1
    // adds 45.
    EXPECT_EQ(floorY - top, 240 + 45);
    EXPECT_EQ(fastFrames, 12);
    EXPECT_EQ(rig.map.cat.y, floorY);
    EXPECT_EQ(rig.step.motion.highJumpCmd, 0);
    EXPECT_EQ(std::count(rig.map.cat.items.begin(), rig.map.cat.items.end(), JumpCharge), 1);
}

TEST(HighJump, WithoutAChargeTheCommandIsDroppedAndInTheAirItStillStarts) {
    PlayRig rig(floorRoom(5, 14), Remote);
    rig.settle();
    rig.step.motion.highJumpCmd = 30;
    rig.frame();
    EXPECT_EQ(rig.step.motion.highJumpCmd, 0);
    EXPECT_EQ(rig.map.cat.y, 13 * 32 - 19);

    PlayRig air(floorRoom(5, 14), Remote);
    // Three frames fall 1 + 2 + 3 = 6 of the 13 pixels to the floor, so the cat is surely in the
    // air.
    air.frames(3); // falling from the start cell
    ASSERT_GT(air.map.cat.speedY, 0);
    addItem(air.map.cat, JumpCharge);
    air.step.motion.highJumpCmd = 30;
    air.frame();
    EXPECT_EQ(air.map.cat.speedY, -20);
    // The state counts the fast frames still to come: 11 of the 12 are left after this one.
    EXPECT_EQ(air.map.cat.jumpState, 11);
    EXPECT_TRUE(air.map.cat.items.empty());
}

TEST(Dash, TwentyFiveForThirtyFramesThenTheRunDown) {
    struct Case {
        bool right, left;
        int cmdIndex;
        std::vector<int> speeds; // after frames 1, 30, 31, 32
    } cases[] = {
        {false, false, 1, {25, 25, 24, 23}}, // no direction: down by one per frame
        {true, false, 1, {25, 25, 7, 7}},    // a direction held: back to walking speed at once
        {false, false, 2, {-25, -25, -24, -23}},
    };
    for (const Case& c : cases) {
        PlayRig rig(floorRoom(120, 3), Remote);
        // A dash covers 30 * 25 = 750 pixels, over 23 columns, so the leftward case starts at
        // column 100 to stay inside the room.
        rig.map.cat.x = c.cmdIndex == 2 ? 100 * 32 : 2 * 32;
        rig.settle();
        addItem(rig.map.cat, DashCharge);
        // Index 1 dashes right and index 2 left, counted from highJumpCmd, so the cases depend on
        // the field order of MotionCommands.
        int32_t* commands = &rig.step.motion.highJumpCmd;
        commands[c.cmdIndex] = 30;
        rig.step.buttons.right = c.right;
        rig.step.buttons.left = c.left;
        std::vector<int> seen;
        for (int frame = 1; frame <= 32; ++frame) {
            rig.frame();
            // Frame 30 is the last at full dash speed; 31 and 32 show how the speed falls
            // afterwards.
            if (frame == 1 || frame >= 30) seen.push_back(rig.map.cat.speedX);
        }
        EXPECT_EQ(seen, c.speeds) << "command " << c.cmdIndex << " right " << c.right;
        EXPECT_EQ(commands[c.cmdIndex], 0);
        EXPECT_TRUE(rig.map.cat.items.empty());
    }
}

TEST(StageTurns, CommandsTurnOnceInTheirFirstFrameAndNeedTheRing) {
    const std::string text = stageText({"BG  ", " s n", "K  B"});
    PlayRig rig(text, Remote);
    // Neither value is a multiple of 32, so a turn has to carry the offset within the cell too. In
    // a grid 96 high and 128 wide, four clockwise turns take (45, 37) to (39, 45), (63, 39), (37,
    // 63) and back to (45, 37).
    rig.map.cat.x = 45;
    rig.map.cat.y = 37;
    const Snapshot before = snap(rig.map);

    // Without the ring nothing turns and the countdown is cleared.
    rig.step.motion.turnRightCmd = 50;
    processCommands(rig.map, rig.step.motion);
    EXPECT_EQ(rig.step.motion.turnRightCmd, 0);
    EXPECT_EQ(rig.map.angle, 0);

    addItem(rig.map.cat, TurnRing);
    for (int turn = 0; turn < 4; ++turn) {
        // The first of the 50 calls turns the stage and the other 49 only count down, so the angle
        // grows by 90 per command, not per call.
        rig.step.motion.turnRightCmd = 50;
        for (int frame = 0; frame < 50; ++frame)
            processCommands(rig.map, rig.step.motion);
        EXPECT_EQ(rig.step.motion.turnRightCmd, 0);
        EXPECT_EQ(rig.map.angle, (turn + 1) * 90 % 360);
    }
    // Four quarter turns give back the grid, the start cell and the cat exactly.
    const Snapshot after = snap(rig.map);
    EXPECT_EQ(after.tiles, before.tiles);
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_EQ(after.startRow, before.startRow);
    EXPECT_EQ(after.startCol, before.startCol);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    // Clockwise, then counter-clockwise: the same grid, the cat five pixels higher.
    rig.step.motion.turnRightCmd = 50;
    processCommands(rig.map, rig.step.motion);
    // The right turn still has 49 frames to count; clearing it leaves the left turn as the only
    // command.
    rig.step.motion.turnRightCmd = 0;
    rig.step.motion.turnLeftCmd = 50;
    processCommands(rig.map, rig.step.motion);
    EXPECT_EQ(rig.map.tiles, before.tiles);
    EXPECT_EQ(rig.map.cat.x, before.x);
    EXPECT_EQ(rig.map.cat.y, before.y - 5);
    EXPECT_EQ(rig.map.angle, 0);

    // The flip needs the flip ring.
    rig.step.motion = MotionCommands{};
    rig.step.motion.flipCmd = 50;
    processCommands(rig.map, rig.step.motion);
    EXPECT_FALSE(rig.map.flipped);
    EXPECT_EQ(rig.step.motion.flipCmd, 0);
    addItem(rig.map.cat, FlipRing);
    rig.step.motion.flipCmd = 50;
    processCommands(rig.map, rig.step.motion);
    EXPECT_TRUE(rig.map.flipped);
    EXPECT_EQ(rig.map.angle, 180);
    EXPECT_EQ(rig.step.motion.flipCmd, 49);
}

TEST(StageTurns, AFallingCatKeepsItsSpeedThroughATurn) {
    PlayRig rig(floorRoom(20, 20), Remote);
    rig.map.cat.x = 200;
    rig.map.cat.y = 150;
    rig.map.cat.speedY = 7;
    addItem(rig.map.cat, TurnRing);
    rig.step.motion.turnRightCmd = 50;
    rig.frame();
    EXPECT_EQ(rig.map.angle, 90);
    EXPECT_EQ(rig.map.cat.speedY, 8); // gravity, then the turn left the speed alone
    // The turn makes the old x of 200 the new y, and the move by the speed of 8 comes after it in
    // the same frame.
    EXPECT_EQ(rig.map.cat.y, 200 + 8);
    // The new x is the stage height of 640 less the old y of 150 and a further 20, which gives
    // 470. The old y is the one from before this frame's move.
    EXPECT_EQ(rig.map.cat.x, 20 * 32 - 150 - 20);
    rig.frame();
    EXPECT_EQ(rig.map.cat.speedY, 9);
    EXPECT_EQ(rig.map.cat.y, 200 + 8 + 9);
}

TEST(PlayStep, RumbleFollowsTheDashAndTheHighJumpWithTheRemoteOnly) {
    PlayRig rig(floorRoom(120, 14), Remote);
    rig.settle();
    // With the remote a frame sets the count even when nothing rumbles, replacing the -1 from the
    // rig's constructor.
    EXPECT_EQ(rig.step.rumbleFrames, 0);
    addItem(rig.map.cat, DashCharge);
    rig.step.motion.dashRightCmd = 30;
    rig.frame();
    EXPECT_EQ(rig.step.rumbleFrames, 10); // the command ran just before the rumble test
    // These make 30 frames with the first one, the full length of the dash.
    rig.frames(29);
    EXPECT_EQ(rig.map.cat.speedX, 25);
    EXPECT_EQ(rig.step.rumbleFrames, 10);
    rig.frame();
    EXPECT_EQ(rig.map.cat.speedX, 24);
    EXPECT_EQ(rig.step.rumbleFrames, 0);

    PlayRig jump(floorRoom(5, 14), Remote);
    jump.settle();
    addItem(jump.map.cat, JumpCharge);
    jump.step.motion.highJumpCmd = 30;
    jump.frame();
    EXPECT_EQ(jump.step.rumbleFrames, 10);

    PlayRig keys(floorRoom(120, 14), KeyboardPad);
    keys.frame();
    // The keyboard leaves the constructor's -1 untouched.
    EXPECT_EQ(keys.step.rumbleFrames, -1);
}

TEST(PlayStep, RemoteCountersFollowActionAndModifier) {
    PlayRig rig(floorRoom(8, 4), Remote);
    rig.step.buttons.action = rig.step.buttons.modifier = 1;
    rig.frames(14);
    EXPECT_EQ(rig.step.actionCounter, 14);
    EXPECT_EQ(rig.step.ringHoldCounter, 0);
    // Action alone feeds the other counter, and the one for action with modifier goes back to 0 in
    // the same frame.
    rig.step.buttons.modifier = 0;
    rig.frame();
    EXPECT_EQ(rig.step.actionCounter, 0);
    EXPECT_EQ(rig.step.ringHoldCounter, 1);
    rig.step.buttons.action = 0;
    rig.frame();
    EXPECT_EQ(rig.step.ringHoldCounter, 0);
}

TEST(PlayStep, RunningFramesAllocateNothing) {
    PlayRig rig(stageText({"                        ", " s    K                 ", "           rp           ",
                           "BBBBBBBBBBBBBBBBBBBBBBBB"}),
                Remote);
    rig.settle();
    // Items are added before the count is taken, because the list may allocate as it grows.
    addItem(rig.map.cat, JumpCharge);
    addItem(rig.map.cat, DashCharge);
    addItem(rig.map.cat, TurnRing);
    // The first turn of a program sets up the turn buffer; later turns reuse it.
    turnClockwise(rig.map);
    turnCounterClockwise(rig.map);
    const long probe = allocationCount();
    const std::vector<int32_t> copy = rig.map.tiles;
    ASSERT_EQ(copy.size(), rig.map.tiles.size());
    ASSERT_GT(allocationCount(), probe); // the counter sees allocations
    // Taken after the copy above, so that allocation is not held against the frames.
    const long before = allocationCount();
    rig.step.buttons.right = 1;
    int farthest = 0;
    for (int frame = 0; frame < 300; ++frame) {
        // Jump is up for 20 frames and down for the next 20, so each press is a fresh one.
        rig.step.buttons.jump = (frame / 20) % 2;
        if (frame == 40) rig.step.motion.dashRightCmd = 30;
        if (frame == 100) rig.step.motion.highJumpCmd = 30;
        if (frame == 250) rig.step.motion.turnRightCmd = 50;
        rig.frame();
        // The late turn changes x, so the greatest value is kept instead of the last.
        farthest = std::max(farthest, rig.map.cat.x);
    }
    EXPECT_EQ(allocationCount(), before);
    // Shows that the turn really ran within the counted frames.
    EXPECT_EQ(rig.map.angle, 90);
    EXPECT_GT(farthest, 12 * 32); // past the items
}

TEST(ItemBar, FourIconsAtMostAndEtcOnlyPastFiveItems) {
    struct Case {
        int items, icons;
        bool etc;
    } cases[] = {{0, 0, false}, {1, 1, false}, {4, 4, false}, {5, 4, false}, {6, 4, true}, {9, 4, true}};
    for (const Case& c : cases) {
        Cat cat{};
        // Kinds repeat as 0, 1, 2, 3, so the icon kinds below also prove that the bar keeps the
        // order of the items.
        for (int i = 0; i < c.items; ++i)
            cat.items.push_back(i % 4);
        const ItemBarLayout layout = itemBarLayout(cat);
        EXPECT_EQ(layout.iconCount, c.icons) << c.items;
        EXPECT_EQ(layout.etc, c.etc) << c.items;
        for (int i = 0; i < layout.iconCount; ++i) {
            // The icons stand at 465, 497, 529 and 561.
            EXPECT_EQ(layout.iconX[i], 465 + 32 * i);
            EXPECT_EQ(layout.iconKind[i], i % 4);
        }
    }
}
