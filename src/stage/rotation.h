// Turning the stage under the cat: quarter turns either way and the upside-down flip. Gravity
// always pulls down the screen, so a turn rearranges the grid, the start cell and the cat instead.
#pragma once
#include "stage/stage_map.h"

// A quarter turn clockwise: angle + 90.
void turnClockwise(StageMap& map);
// A quarter turn counter-clockwise: angle + 270.
void turnCounterClockwise(StageMap& map);
// Upside down: angle + 180 and the mirror flag inverted.
void flipOver(StageMap& map);
