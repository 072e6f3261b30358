// Tile collision: floors, head bumps into hidden blocks, corners, pick-ups, spikes, the goal,
// falling out and a cat outside the map.
#include <gtest/gtest.h>

#include <vector>

#include "player/items.h"
#include "stage/collision.h"
#include "stage_fixture.h"

namespace {

// Rows 0..7 of width 8, a floor at row 5 (its top at y 160).
std::string floorStage() {
    return stageText(
        {"s       ", "        ", "        ", "        ", "        ", "BBBBBBBB", "        ", "        "});
}

} // namespace

TEST(Collision, StandingOnAFloorStaysPut) {
    StageMap map;
    mapFromText(map, floorStage());
    map.cat.x = 100;
    map.cat.y = 160 - 19; // feet on the floor
    for (int frame = 0; frame < 20; ++frame) {
        playFrame(map, 0, false);
        EXPECT_EQ(map.cat.y, 141) << frame;
        EXPECT_EQ(map.cat.speedY, 0) << frame;
        EXPECT_TRUE(map.cat.jumpState == JumpLanded || map.cat.jumpState == JumpReady) << frame;
    }
    EXPECT_EQ(map.cat.jumpState, JumpReady); // released every frame
}

TEST(Collision, LandingWithJumpHeldNeedsAReleaseBeforeTheNextJump) {
    StageMap map;
    mapFromText(map, floorStage());
    map.cat.x = 100;
    map.cat.y = 60;
    for (int frame = 0; frame < 30; ++frame)
        playFrame(map, 0, true); // falls and lands, button held
    EXPECT_EQ(map.cat.y, 141);
    EXPECT_EQ(map.cat.jumpState, JumpLanded);
    playFrame(map, 0, false);
    playFrame(map, 0, true);
    EXPECT_EQ(map.cat.speedY, -13);
}

TEST(Collision, HiddenBlockHitFromBelowIsRevealedAndBounces) {
    StageMap map;
    mapFromText(map, stageText({"        ", "        ", "   K    ", "        ", "        ", "BBBBBBBB"}));
    map.cat.x = 100; // columns 3 and 3
    map.cat.y = 80;  // head row 2, 10 pixels into the block
    map.cat.speedY = -9;
    map.cat.jumpState = 3;
    collide(map, 0);
    EXPECT_EQ(tileAt(map, 2, 3), RevealedBlock);
    EXPECT_EQ(map.cat.y, 90);
    EXPECT_EQ(map.cat.speedY, 0);
    EXPECT_EQ(map.cat.jumpState, JumpSpent);
    ASSERT_EQ(map.bumpCols.size(), 1u);
    EXPECT_EQ(map.bumpCols[0], 3);
    EXPECT_EQ(map.bumpRows[0], 2);
    EXPECT_EQ(map.bumpAges[0], 0);
    EXPECT_GE(map.bumpCoins[0], 0);
    EXPECT_LE(map.bumpCoins[0], 5);

    // From now on it is solid from every side: falling onto it lands.
    map.cat.y = 64 - 19 + 4;
    map.cat.speedY = 4;
    collide(map, 0);
    EXPECT_EQ(map.cat.y, 64 - 19);
}

TEST(Collision, HiddenBlockIsPassedSidewaysAndFromAbove) {
    StageMap map;
    mapFromText(map, stageText({"        ", "        ", "   K    ", "        "}));
    map.cat.x = 100;
    map.cat.y = 64 - 19 + 5; // feet inside it, falling
    map.cat.speedY = 5;
    collide(map, 0);
    EXPECT_EQ(map.cat.y, 64 - 19 + 5);
    map.cat.x = 90; // walking right into it
    map.cat.y = 70;
    map.cat.speedY = 0;
    map.cat.speedX = 6;
    collide(map, 0);
    EXPECT_EQ(map.cat.x, 90);
    EXPECT_EQ(tileAt(map, 2, 3), HiddenBlock);
    EXPECT_TRUE(map.bumpAges.empty());
}

TEST(Collision, HiddenBlockInTheRightColumnNeedsADeepHead) {
    // x 85 spans columns 2 (left) and 3 (right); the head row is row 2.
    struct Case {
        const char* headRow;
        int y;
        bool hit;
    } cases[] = {
        {"   K    ", 76, false}, // (y + 6) mod 32 = 18: the right column does not count
        {"   K    ", 77, true},  // 19
        {"  K     ", 76, true},  // the left column always counts
        {"  K     ", 66, true},
    };
    for (const Case& c : cases) {
        StageMap map;
        mapFromText(map, stageText({"        ", "        ", c.headRow, "        ", "        "}));
        map.cat.x = 85;
        map.cat.y = c.y;
        map.cat.speedY = -9;
        map.cat.jumpState = 2;
        collide(map, 0);
        EXPECT_EQ(map.bumpAges.size(), c.hit ? 1u : 0u) << c.headRow << " y " << c.y;
        EXPECT_EQ(map.cat.y, c.hit ? 64 + 26 : c.y) << c.headRow << " y " << c.y;
    }
}

TEST(Collision, WallsStopTheCatSideways) {
    StageMap map;
    mapFromText(map, stageText({"        ", "        ", "    B   ", "    B   ", "        "}));
    map.cat.x = 128 - 14 + 3; // 3 pixels into the wall at column 4
    map.cat.y = 70;
    map.cat.speedX = 5;
    collide(map, 0);
    EXPECT_EQ(map.cat.x, 114);
    EXPECT_EQ(map.cat.speedX, 0);

    map.cat.x = 153; // moving left into it: the body's left edge 2 pixels deep
    map.cat.speedX = -5;
    collide(map, 0);
    EXPECT_EQ(map.cat.x, 155);
    EXPECT_EQ(map.cat.speedX, 0);
}

TEST(Collision, DiagonalMoveIntoAnInnerCornerMovesByTheRemainders) {
    // A wall on the left (column 2, rows 3 and 4) meets the floor (row 4).
    StageMap map;
    mapFromText(map, stageText({"        ", "        ", "        ", "  B     ", "  BB    ", "        "}));
    map.cat.x = 88;  // L = 3 + 32
    map.cat.y = 117; // D = 8 + 32
    map.cat.speedX = -3;
    map.cat.speedY = 5;
    map.cat.jumpState = JumpSpent;
    collide(map, 0);
    EXPECT_EQ(map.cat.x, 91);  // right by 3
    EXPECT_EQ(map.cat.y, 109); // up by 8
    EXPECT_EQ(map.cat.speedX, 0);
    EXPECT_EQ(map.cat.speedY, 0);
    EXPECT_EQ(map.cat.jumpState, JumpLanded);
}

TEST(Collision, SwitchBlocksAreSolidOnlyWhileTheWindowIsOpen) {
    for (int window : {0, -1, 1, 30}) {
        StageMap map;
        mapFromText(map, stageText({"        ", "        ", "        ", "JJJJJJJJ", "        "}));
        map.cat.x = 100;
        map.cat.y = 96 - 19 + 3;
        map.cat.speedY = 3;
        collide(map, window);
        EXPECT_EQ(map.cat.y, window > 0 ? 77 : 80) << window;
    }
}

TEST(Collision, ItemThenSpikeInOneFrame) {
    StageMap map;
    mapFromText(map, stageText({" s      ", "        ", "        ", "  nr    ", "        "}));
    map.cat.x = 85; // columns 2 (spike) and 3 (flip ring)
    map.cat.y = 90; // feet and head in row 3
    map.cat.speedY = 2;
    collide(map, 0);
    EXPECT_EQ(tileAt(map, 3, 3), Empty);
    EXPECT_EQ(map.cat.items, (std::vector<int32_t>{FlipRing}));
    EXPECT_EQ(map.cat.x, 32); // back on the start cell
    EXPECT_EQ(map.cat.y, 0);
    EXPECT_EQ(map.cat.speedY, 2); // a respawn keeps the speeds
    EXPECT_EQ(tileAt(map, 3, 2), Spike);
}

TEST(Collision, ItemsUnderALandingCatWaitUntilItMoves) {
    StageMap map;
    mapFromText(map, stageText({"        ", "        ", "        ", "  u     ", "BBBBBBBB"}), 2);
    map.cat.x = 66; // columns 2 and 2
    map.cat.y = 128 - 19 + 1;
    map.cat.speedY = 1;
    collide(map, 0); // lands: speedY 0, so the feet row is not searched
    EXPECT_EQ(tileAt(map, 3, 2), JumpChargeTile);
    EXPECT_TRUE(map.cat.items.empty());
    map.cat.speedX = 1;
    collide(map, 0); // moving right searches the right column
    EXPECT_EQ(tileAt(map, 3, 2), Empty);
    EXPECT_EQ(map.cat.items, (std::vector<int32_t>{JumpCharge}));
}

TEST(Collision, GoalAfterTheBorderFails) {
    struct Case {
        int stage, elapsed;
        bool timeAttack;
        bool failed, finalStage;
    } cases[] = {
        {20, 10000, false, false, false}, {20, 10001, false, true, false}, {195, 10000, false, false, false},
        {195, 10001, false, true, true},  {195, 10001, true, true, false},
    };
    for (const Case& c : cases) {
        StageMap map;
        mapFromText(map, stageText({"        ", "        ", "   G    ", "        "}));
        int32_t record = 0;
        map.stageNumber = c.stage;
        map.elapsedMs = c.elapsed;
        map.recordSlot = c.timeAttack ? &record : nullptr;
        map.cat.x = 100;
        map.cat.y = 64;
        map.cat.speedY = 3;
        collide(map, 0);
        EXPECT_TRUE(map.ended) << c.stage << " " << c.elapsed;
        EXPECT_EQ(map.failed, c.failed) << c.stage << " " << c.elapsed;
        EXPECT_EQ(map.finalStage, c.finalStage) << c.stage << " " << c.elapsed;
        EXPECT_EQ(tileAt(map, 2, 3), Empty);
    }
}

TEST(Collision, FallingOutReturnsToTheStart) {
    StageMap map;
    mapFromText(map, stageText({"   ", " s ", "   "})); // 3 rows: respawn below y 128
    map.cat.y = 128;
    checkFallOut(map);
    EXPECT_EQ(map.cat.y, 128);
    map.cat.y = 129;
    map.cat.speedY = 11;
    map.cat.jumpState = JumpSpent;
    checkFallOut(map);
    EXPECT_EQ(map.cat.x, 32);
    EXPECT_EQ(map.cat.y, 32);
    EXPECT_EQ(map.cat.speedY, 11);
}

TEST(Collision, OutsideTheMapEverythingIsEmpty) {
    StageMap map;
    mapFromText(map, stageText({"BBB", "BBB", "BBB"}));
    const int positions[][2] = {{-500, -500}, {-500, 40}, {40, -500},
                                {2000, 40},   {40, 2000}, {-2000000, 2000000}};
    for (const auto& p : positions) {
        map.cat.x = p[0];
        map.cat.y = p[1];
        map.cat.speedX = 5;
        map.cat.speedY = 5;
        collide(map, 0);
        EXPECT_EQ(map.cat.x, p[0]);
        EXPECT_EQ(map.cat.y, p[1]);
    }
    // Partly left of the map, the left column is still 0 and the wall pushes back.
    map.cat.x = -20;
    map.cat.y = 40;
    map.cat.speedX = -3;
    map.cat.speedY = 0;
    collide(map, 0);
    EXPECT_EQ(map.cat.x, -20 + 27 + 20);

    StageMap empty;
    mapFromText(empty, "");
    empty.cat.speedY = 5;
    collide(empty, 0);
    checkFallOut(empty);
    EXPECT_EQ(empty.cat.x, 0);
}

TEST(Collision, LedgeGraceLastsThreeFrames) {
    // The floor ends at column 4 (x 160); walking right from x 100, when does a press still jump?
    const std::string text = stageText({"        ", "        ", "        ", "        ", "        ",
                                        "BBBBB   ", "        ", "        ", "        ", "        "});
    auto jumpsWhenPressedAt = [&](int pressFrame, int& firstAirFrame) {
        StageMap map;
        mapFromText(map, text);
        map.cat.x = 100;
        map.cat.y = 141;
        map.cat.jumpState = JumpReady;
        firstAirFrame = -1;
        for (int frame = 0; frame < 40; ++frame) {
            bool press = frame == pressFrame;
            if (press) {
                applyGravity(map.cat);
                walk(map.cat, 1);
                pressJump(map.cat);
                bool jumped = map.cat.speedY == -13;
                moveBySpeed(map.cat);
                collide(map, 0);
                return jumped;
            }
            playFrame(map, 1, false);
            if (firstAirFrame < 0 && map.cat.speedY != 0) firstAirFrame = frame;
        }
        return false;
    };
    int firstAir = -1;
    jumpsWhenPressedAt(1000, firstAir);
    ASSERT_GT(firstAir, 0);
    int unused;
    EXPECT_TRUE(jumpsWhenPressedAt(firstAir, unused));
    EXPECT_TRUE(jumpsWhenPressedAt(firstAir + 1, unused));
    EXPECT_TRUE(jumpsWhenPressedAt(firstAir + 2, unused));
    EXPECT_FALSE(jumpsWhenPressedAt(firstAir + 3, unused));
}

TEST(Collision, ASpikeUnderAnyOfTheFourSampleCellsSendsTheCatBack) {
    // The cat at (85, 20) samples columns 2 and 3 and rows 0 and 1: one spike under each cell in turn,
    // standing still and moving, so that no corner is covered by another.
    struct Case {
        int row, col;
        const char* cell;
    } cases[] = {
        {1, 2, "left foot"}, {1, 3, "right foot"}, {0, 2, "left of the head"}, {0, 3, "right of the head"}};
    for (const Case& c : cases)
        for (char spike : {'n', 'm'})
            for (int speed : {0, 1}) {
                std::string rows[4] = {"      ", "      ", "      ", "     s"};
                rows[c.row][size_t(c.col)] = spike;
                StageMap map;
                mapFromText(map, rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3] + "\n");
                map.cat.x = 85;
                map.cat.y = 20;
                map.cat.speedX = speed;
                map.cat.speedY = speed;
                collide(map, 0);
                EXPECT_EQ(map.cat.x, 5 * 32) << c.cell << " " << spike << " speed " << speed;
                EXPECT_EQ(map.cat.y, 3 * 32) << c.cell << " " << spike << " speed " << speed;
            }
}
