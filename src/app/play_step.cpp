// Minimal play step until the stage flow lands: pause and the end of the run only.
#include "app/play_step.h"

#include "session/play_session.h"

void stepPlaying(PlayStep& step) {
    step.paused = false;
    step.rumbleFrames = -1;
    if (step.buttons.pause && !step.pauseLatch) {
        step.pauseLatch = true;
        pause(*step.session);
        step.paused = true;
    } else if (!step.buttons.pause) {
        step.pauseLatch = false;
    }
    step.runOver = stepRun(*step.session);
}

void drawPlaying(const PlayStep& step) { drawHud(*step.session); }
