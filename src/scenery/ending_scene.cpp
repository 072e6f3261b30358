// Minimal ending: counts to its close; scenes and the staff roll come with the ending work.
#include "scenery/ending_scene.h"

#include "platform/audio.h"

#include <cstring>

EndingScene* createEnding(const int32_t* setBest, const int32_t* stageCleared, int32_t endingSeen) {
    EndingScene* e = new EndingScene();
    std::memset(e, 0, sizeof *e);
    e->scene = -3;
    e->setBest = setBest;
    e->stageCleared = stageCleared;
    e->seenBefore = endingSeen != 0;
    playMusic("tpabj\\05.mp3");
    return e;
}

void tickEnding(EndingScene& e) { e.endCounter += 1; }
void endingButton(EndingScene&, bool) {}
void drawEnding(EndingScene&) {}
void releaseEnding(EndingScene* e) { delete e; }
