/*
 * Builds maps straight from text, without going through a file, and moves the cat by one frame.
 * Both work on the caller's map, which carries all state between calls.
 */
#include "stage_fixture.h"

#include "player/cat.h"
#include "stage/collision.h"

void mapFromText(StageMap& map, const std::string& text, int controllerKind) {
    // The reset comes first, so nothing from an earlier text survives.
    map = StageMap{};
    map.controllerKind = controllerKind;
    map.borderTimeMs = 10000;
    parseStageBytes(map, reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
}

void playFrame(StageMap& map, int dir, bool jump, int switchWindow) {
    Cat& cat = map.cat;
    applyGravity(cat);
    if (dir != 0) {
        cat.facing = dir;
        walk(cat, dir);
    } else {
        coast(cat);
    }
    if (jump)
        pressJump(cat);
    else
        releaseJump(cat, 0);
    // The move precedes both checks, which therefore judge the cat's new position.
    moveBySpeed(cat);
    checkFallOut(map);
    collide(map, switchWindow);
}
