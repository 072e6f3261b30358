// Quarter turns and the flip: the grid, its size, the start cell, the cat, the angle.
#include <gtest/gtest.h>

#include "stage/rotation.h"
#include "stage_fixture.h"

namespace {

// 4 columns, 3 rows, every cell distinguishable by position.
std::string lopsided() {
    // The unequal sides make a turn that forgets to swap width and height show up, and the start
    // at (1, 1) is off centre horizontally.
    return stageText({"BG  ", " s n", "K  B"});
}

// The angle and the flipped flag are not part of the copy, so tests check them on the map itself.
struct Snapshot {
    std::vector<int32_t> tiles;
    int columns, rows, startRow, startCol, x, y;
};

Snapshot snap(const StageMap& map) {
    return {map.tiles, map.columns, map.rows, map.startRow, map.startCol, map.cat.x, map.cat.y};
}

// The cat's position is left out on purpose: a turn and its opposite restore the grid but shift
// the cat by 5 pixels.
void expectSameGrid(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.tiles, b.tiles);
    EXPECT_EQ(a.columns, b.columns);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.startRow, b.startRow);
    EXPECT_EQ(a.startCol, b.startCol);
}

} // namespace

TEST(MapRotation, ClockwiseMovesEachCellWithTheTurn) {
    StageMap map;
    mapFromText(map, lopsided());
    map.cat.x = 40;
    map.cat.y = 33;
    turnClockwise(map);
    EXPECT_EQ(map.columns, 3);
    EXPECT_EQ(map.rows, 4);
    EXPECT_EQ(map.width, 3);
    EXPECT_EQ(map.height, 4);
    // Old (r, c) goes to row c, column H - 1 - r: the old bottom-left K is now the top-left cell.
    EXPECT_EQ(tileAt(map, 0, 0), HiddenBlock);
    EXPECT_EQ(tileAt(map, 0, 2), Wall);  // old (0, 0)
    EXPECT_EQ(tileAt(map, 1, 2), Goal);  // old (0, 1)
    EXPECT_EQ(tileAt(map, 3, 1), Spike); // old (1, 3)
    EXPECT_EQ(tileAt(map, 3, 0), Wall);  // old (2, 3)
    EXPECT_EQ(map.startRow, 1);          // old start (1, 1)
    EXPECT_EQ(map.startCol, 1);
    // The new x is measured from the old bottom edge: 96 - 33 - 20 = 43. The new y is simply the
    // old x.
    EXPECT_EQ(map.cat.x, 3 * 32 - 33 - 20);
    EXPECT_EQ(map.cat.y, 40);
    EXPECT_EQ(map.angle, 90);
    EXPECT_FALSE(map.flipped);
}

TEST(MapRotation, CounterClockwiseAndFlip) {
    StageMap map;
    mapFromText(map, lopsided());
    map.cat.x = 40;
    map.cat.y = 33;
    turnCounterClockwise(map);
    // Old (r, c) goes to row W - 1 - c, column r.
    EXPECT_EQ(tileAt(map, 3, 0), Wall);        // old (0, 0)
    EXPECT_EQ(tileAt(map, 0, 1), Spike);       // old (1, 3)
    EXPECT_EQ(tileAt(map, 3, 2), HiddenBlock); // old (2, 0)
    // The start follows the same rule as the cells: old (1, 1) goes to row 4 - 1 - 1 = 2, column
    // 1.
    EXPECT_EQ(map.startRow, 2);
    EXPECT_EQ(map.startCol, 1);
    EXPECT_EQ(map.cat.x, 33);
    // The turn the other way subtracts 25 where the clockwise one subtracts 20: 128 - 40 - 25 =
    // 63.
    EXPECT_EQ(map.cat.y, 4 * 32 - 40 - 25);
    // The angle stays within a full circle, so a quarter turn back from 0 gives 270 and not -90.
    EXPECT_EQ(map.angle, 270);

    StageMap flip;
    mapFromText(flip, lopsided());
    flip.cat.y = 33;
    flipOver(flip);
    // The flip mirrors rows only, r to H - 1 - r: K moves from row 2 to row 0, and the goal in row
    // 0 moves to row 2 but stays in column 1.
    EXPECT_EQ(tileAt(flip, 0, 0), HiddenBlock);
    EXPECT_EQ(tileAt(flip, 2, 1), Goal);
    EXPECT_EQ(flip.startRow, 1);
    EXPECT_EQ(flip.cat.y, 3 * 32 - 33 - 32);
    EXPECT_EQ(flip.angle, 180);
    EXPECT_TRUE(flip.flipped);
}

TEST(MapRotation, TurnsThatCancelOut) {
    StageMap map;
    mapFromText(map, lopsided());
    map.cat.x = 45;
    map.cat.y = 37;
    const Snapshot before = snap(map);

    // The cat goes from (45, 37) through (39, 45), (63, 39) and (37, 63) back to (45, 37): over
    // four turns in the same direction the offsets of 20 cancel out.
    for (int i = 0; i < 4; ++i)
        turnClockwise(map);
    expectSameGrid(snap(map), before);
    EXPECT_EQ(map.cat.x, before.x);
    EXPECT_EQ(map.cat.y, before.y);
    EXPECT_EQ(map.angle, 0);

    // Each flip maps y to 96 - y - 32, so 37 becomes 27 and then 37 again.
    flipOver(map);
    flipOver(map);
    expectSameGrid(snap(map), before);
    EXPECT_EQ(map.cat.y, before.y);
    EXPECT_EQ(map.angle, 0);
    EXPECT_FALSE(map.flipped);

    turnClockwise(map);
    turnCounterClockwise(map);
    expectSameGrid(snap(map), before);
    EXPECT_EQ(map.cat.x, before.x);
    // Clockwise gives (39, 45) on a map 3 columns wide; turning back gives y = 96 - 39 - 25 = 32,
    // which is 5 less than 37.
    EXPECT_EQ(map.cat.y, before.y - 5);

    // The y is restored so that the opposite order starts from the same position and its shift
    // shows in x alone.
    map.cat.y = before.y;
    turnCounterClockwise(map);
    turnClockwise(map);
    expectSameGrid(snap(map), before);
    EXPECT_EQ(map.cat.x, before.x + 5);
    EXPECT_EQ(map.cat.y, before.y);
}

TEST(MapRotation, KeepsSpeedsItemsAndBumpsAndComposesAngles) {
    StageMap map;
    std::string wide;
    for (int r = 0; r < 15; ++r)
        wide += std::string(25, 'B') + "\n";
    mapFromText(map, wide);
    map.cat.speedY = 8;
    map.cat.speedX = -3;
    map.cat.jumpState = 4;
    // The four bump vectors run in parallel, one entry per index. A turn leaves the stored column
    // and row as they were, so (3, 2) is not carried along with its cell.
    map.bumpCols = {3};
    map.bumpRows = {2};
    map.bumpAges = {7};
    map.bumpCoins = {1};
    turnClockwise(map);
    EXPECT_EQ(map.columns, 15);
    EXPECT_EQ(map.rows, 25);
    EXPECT_EQ(map.cat.speedY, 8);
    EXPECT_EQ(map.cat.speedX, -3);
    EXPECT_EQ(map.cat.jumpState, 4);
    EXPECT_EQ(map.bumpCols, (std::vector<int32_t>{3}));
    EXPECT_EQ(map.bumpRows, (std::vector<int32_t>{2}));
    flipOver(map);
    // The flip adds 180 to the 90 of the turn, and the flipped flag is kept apart from the angle.
    EXPECT_EQ(map.angle, 270);
    EXPECT_TRUE(map.flipped);

    // The turned 15-column map is shown against the left edge, then the right edge.
    map.cat.x = 319;
    followCamera(map);
    EXPECT_EQ(map.camera.x, 0);
    map.cat.x = 320;
    followCamera(map);
    EXPECT_EQ(map.camera.x, -160);
}

TEST(MapRotation, EmptyMapTurnsWithoutCells) {
    StageMap map;
    // A 0 x 0 map is what the loader leaves after a missing or refused file, so each turn has to
    // accept it.
    mapFromText(map, "");
    turnClockwise(map);
    turnCounterClockwise(map);
    flipOver(map);
    EXPECT_EQ(map.columns, 0);
    EXPECT_EQ(map.rows, 0);
    EXPECT_TRUE(map.tiles.empty());
}
