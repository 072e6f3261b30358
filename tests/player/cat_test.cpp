// The cat's movement numbers: walk and dash speeds, gravity, jump heights, items, walk cycle.
#include <gtest/gtest.h>

#include <vector>

#include "player/cat.h"
#include "player/items.h"

namespace {

Cat freshCat() {
    Cat cat{};
    cat.facing = 1;
    return cat;
}

// One frame of open air in the play step's order, without collision: gravity, jump input, move.
void airFrame(Cat& cat, bool jumpHeld) {
    applyGravity(cat);
    if (jumpHeld)
        pressJump(cat);
    else
        releaseJump(cat, 0);
    moveBySpeed(cat);
}

// Rise of a jump started from ready and held for holdFrames frames.
int jumpRise(int holdFrames) {
    Cat cat = freshCat();
    cat.jumpState = JumpReady;
    int top = 0;
    for (int frame = 0; frame < 200; ++frame) {
        airFrame(cat, frame < holdFrames);
        if (cat.y < top) top = cat.y;
    }
    return -top;
}

} // namespace

TEST(CatMovement, WalkRisesToSevenAndCoastsBackToRest) {
    Cat cat = freshCat();
    std::vector<int> speeds;
    for (int i = 0; i < 9; ++i) {
        walk(cat, 1);
        speeds.push_back(cat.speedX);
    }
    EXPECT_EQ(speeds, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 7, 7}));
    speeds.clear();
    for (int i = 0; i < 8; ++i) {
        coast(cat);
        speeds.push_back(cat.speedX);
    }
    EXPECT_EQ(speeds, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 0}));

    for (int i = 0; i < 9; ++i)
        walk(cat, -1);
    EXPECT_EQ(cat.speedX, -7);
}

TEST(CatMovement, DashSpeedIsCutOnTheFirstWalkFrame) {
    struct Case {
        int dashSpeed, dir, expected;
    } cases[] = {{25, 1, 7}, {25, -1, 5}, {-25, -1, -7}, {-25, 1, -5}};
    for (const Case& c : cases) {
        Cat cat = freshCat();
        cat.speedX = c.dashSpeed;
        walk(cat, c.dir);
        EXPECT_EQ(cat.speedX, c.expected) << "dash " << c.dashSpeed << " dir " << c.dir;
    }

    Cat cat = freshCat();
    cat.speedX = 25;
    coast(cat);
    EXPECT_EQ(cat.speedX, 24);
    for (int i = 0; i < 30; ++i)
        coast(cat);
    EXPECT_EQ(cat.speedX, 0);
}

TEST(CatMovement, FallNeverExceedsElevenPixelsPerFrame) {
    Cat cat = freshCat();
    int lastY = cat.y;
    for (int frame = 1; frame <= 40; ++frame) {
        applyGravity(cat);
        moveBySpeed(cat);
        EXPECT_EQ(cat.y - lastY, frame < 11 ? frame : 11) << "frame " << frame;
        lastY = cat.y;
    }
    // A jump speed left from the previous frame is cut to -9 before it is used again.
    cat.speedY = -20;
    applyGravity(cat);
    EXPECT_EQ(cat.speedY, -9);
}

TEST(CatMovement, JumpHeightsInOpenAir) {
    EXPECT_EQ(jumpRise(200), 123); // held from ready: 6 x 13 + 45
    EXPECT_EQ(jumpRise(1), 58);    // one frame: 13 + 9 + 8 + ... + 1
    int previous = jumpRise(1);
    for (int hold = 2; hold <= 6; ++hold) {
        int rise = jumpRise(hold);
        EXPECT_GT(rise, previous) << "hold " << hold;
        EXPECT_LE(rise, 123);
        previous = rise;
    }
}

TEST(CatMovement, JumpStartsOnlyFromReadyAndPlaysItsSound) {
    Cat cat = freshCat();
    cat.jumpState = JumpLanded; // landed with the button still held
    pressJump(cat);
    EXPECT_EQ(cat.jumpState, JumpLanded);
    EXPECT_EQ(cat.speedY, 0);

    releaseJump(cat, 0); // one frame released makes it ready
    EXPECT_EQ(cat.jumpState, JumpReady);
    pressJump(cat);
    EXPECT_EQ(cat.jumpState, 5);
    EXPECT_EQ(cat.speedY, -13);

    cat.jumpState = JumpSpent;
    cat.speedY = 4;
    pressJump(cat);
    EXPECT_EQ(cat.speedY, 4);
}

TEST(CatMovement, ReleaseJumpSteps) {
    struct Case {
        int state, speedY, commandLeft, expected;
    } cases[] = {
        {JumpLanded, 0, 0, JumpReady}, // landed becomes ready
        {JumpReady, 2, 0, JumpReady},  // still in the ledge grace
        {JumpReady, 3, 0, JumpSpent},  // falling too fast
        {4, -9, 0, JumpSpent},         // a released rise is cut
        {9, -20, 12, 9},               // a running high jump keeps its rise
        {9, 5, 12, JumpSpent},         // unless the cat already falls
    };
    for (const Case& c : cases) {
        Cat cat = freshCat();
        cat.jumpState = c.state;
        cat.speedY = c.speedY;
        releaseJump(cat, c.commandLeft);
        EXPECT_EQ(cat.jumpState, c.expected) << c.state << " " << c.speedY << " " << c.commandLeft;
    }
}

TEST(CatItems, TakeRemovesTheFirstMatchKeepingOrder) {
    Cat cat = freshCat();
    for (int kind : {DashCharge, JumpCharge, FlipRing, JumpCharge})
        addItem(cat, kind);
    EXPECT_TRUE(hasItem(cat, JumpCharge));
    EXPECT_FALSE(hasItem(cat, TurnRing));
    EXPECT_TRUE(takeItem(cat, JumpCharge));
    EXPECT_EQ(cat.items, (std::vector<int32_t>{DashCharge, FlipRing, JumpCharge}));
    EXPECT_FALSE(takeItem(cat, TurnRing));
    EXPECT_EQ(cat.items, (std::vector<int32_t>{DashCharge, FlipRing, JumpCharge}));
}

TEST(CatSprite, WalkCycleAndAirPictures) {
    Cat cat = freshCat();
    cat.jumpState = JumpReady;
    cat.speedX = 3;
    std::vector<int> cells;
    for (int i = 0; i < 20; ++i) {
        if (i % 5 == 0) cells.push_back(catSprite(cat));
        drawCat(cat, 0, 0); // advances the counter while moving
    }
    EXPECT_EQ(cells, (std::vector<int>{3, 4, 5, 4}));

    cat.facing = -1;
    cat.walkCounter = 10;
    EXPECT_EQ(catSprite(cat), 11);
    cat.jumpState = JumpSpent;
    EXPECT_EQ(catSprite(cat), 8);
    cat.facing = 1;
    cat.jumpState = 3;
    EXPECT_EQ(catSprite(cat), 7);

    // Standing still keeps the picture; passing 100000 restarts the cycle.
    cat.jumpState = JumpLanded;
    cat.speedX = 0;
    cat.walkCounter = 12;
    drawCat(cat, 0, 0);
    EXPECT_EQ(cat.walkCounter, 12);
    cat.speedX = 1;
    cat.walkCounter = 100000;
    drawCat(cat, 0, 0);
    EXPECT_EQ(cat.walkCounter, 0);
    EXPECT_EQ(catSprite(cat), 3);
}

TEST(CatLifecycle, CreateStandsOnTheStartTileWithNoItems) {
    Cat cat = freshCat();
    cat.speedX = 9;
    addItem(cat, FlipRing);
    createCat(cat, 3, 5);
    EXPECT_EQ(cat.x, 160);
    EXPECT_EQ(cat.y, 96);
    EXPECT_EQ(cat.speedX, 0);
    EXPECT_EQ(cat.speedY, 0);
    EXPECT_EQ(cat.facing, 1);
    EXPECT_EQ(cat.jumpState, JumpSpent);
    EXPECT_EQ(cat.walkCounter, 0);
    EXPECT_TRUE(cat.items.empty());
    destroyCat(cat);
    EXPECT_EQ(cat.jumpSound, 0);
    EXPECT_EQ(cat.cellImages[3], 0);
}
