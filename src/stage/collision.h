// Where the cat really is after it moved: push-out from solid cells, landing, head bumps that reveal
// hidden blocks, item and goal pick-ups, spikes and falling below the map. No drawing, no allocation
// beyond the reserved bump list, so the solver steps the cat with the very same code.
#pragma once
#include "stage/stage_map.h"

// The grid lines the collision samples the cat's body on: two columns and two rows of cells, from
// its top-left pixel. The solver samples the cat the same way.
struct CatSample {
    int32_t left, right, top, bottom;
};
inline CatSample catSampleOf(int x, int y) {
    return {(x + 5) / 32, (x + 13) / 32, (y + 6) / 32, (y + 18) / 32};
}

// Solid for the cat: walls, revealed blocks, and switch blocks while the switch window is open.
bool isSolid(int32_t code, int switchWindow);
// Sends the cat back to the start cell once it has fallen more than a cell below the map.
void checkFallOut(StageMap& map);
// The tile collision of one frame, after moveBySpeed. switchWindow > 0 makes switch blocks solid.
void collide(StageMap& map, int switchWindow);
// The effect of touching an item tile (codes 2..5) or the goal (6).
void collectTile(StageMap& map, int32_t code);
// Back to the start cell; speeds, jump state and items stay as they are.
void respawn(StageMap& map);
