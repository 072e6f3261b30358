// Where the cat really is after it moved: push-out from solid cells, landing, head bumps that reveal
// hidden blocks, item and goal pick-ups, spikes and falling below the map. No drawing, no allocation
// beyond the reserved bump list, so the solver steps the cat with the very same code.
#pragma once
#include "stage/stage_map.h"

// Solid for the cat: walls, revealed blocks, and switch blocks while the switch window is open.
bool isSolid(int32_t code, int switchWindow);
// Sends the cat back to the start cell once it has fallen more than a cell below the map.
void checkFallOut(StageMap& map);
// The tile collision of one frame, after moveBySpeed. switchWindow > 0 makes switch blocks solid.
void collide(StageMap& map, int switchWindow);
// The effect of touching an item tile (codes 2..5) or the goal (6).
void collect(StageMap& map, int32_t code);
// Back to the start cell; speeds, jump state and items stay as they are.
void respawn(StageMap& map);
