// The life of a stage map during an attempt: its clock against the border time, the ready, go and
// end displays, and the drawing of the playing screen and of the small preview.
#pragma once
#include "stage/stage_map.h"

// Once per playing frame before the cat moves. True while the stage runs, and then 16 ms have passed.
bool tickStage(StageMap& map);
// Advances the ready, go and end displays. True on the one call on which the end display finishes.
bool stepPhase(StageMap& map);
// The playing screen. switchWindow is the switch-magic counter; it sets the switch blocks' opacity.
void drawStage(StageMap& map, int switchWindow);
// The mini-map of the time-attack list, 3 pixels a cell from (420, 150).
void drawPreview(const StageMap& map);
