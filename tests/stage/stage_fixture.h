// Small stage maps built from text for the stage tests, and the cat's part of a play frame.
#pragma once
#include <initializer_list>
#include <string>

#include "headless_app.h"
#include "stage/stage_map.h"

// A running map (past its ready display) built from stage-file text, without assets.
void mapFromText(StageMap& map, const std::string& text, int controllerKind = 1);
// The cat's share of a play frame in the game's order: gravity, walk, jump, move, fall-out, collision.
void playFrame(StageMap& map, int dir, bool jump, int switchWindow = 0);
