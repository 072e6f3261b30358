// The play frame step and the drawing of the playing screen.
#include "app/play_step.h"

#include <cstdlib>

#include "player/cat.h"
#include "player/items.h"
#include "session/play_session.h"
#include "session/replay_log.h"
#include "stage/collision.h"
#include "stage/stage_frame.h"
#include "stage/stage_map.h"

// Input sets the speeds first; then the cat moves, is checked for falling out and collides, and
// the camera follows the result. The three outputs are reset here, so the caller sees only this
// frame's requests.
void stepPlaying(PlayStep& step) {
    step.pauseRequested = false;
    step.stageFinished = false;
    step.rumbleFrames = -1;
    StageMap& map = *step.map;
    Cat& cat = map.cat;
    const LogicalButtons& b = step.buttons;
    MotionCommands& m = step.motion;

    // tickStage stands first so that it runs in every mode. Recording here stores the commands
    // before the ready phase clears them or processCommands gets them.
    if (tickStage(map) && step.mode == TimeAttack && step.replay) recordFrame(*step.replay, b, m);
    applyGravity(cat);

    if (map.readyPhase) {
        // Nothing acts during the ready display, and no command is stored up for the start.
        m = MotionCommands{};
        step.actionCounter = 0;
    } else {
        if (b.right) {
            cat.facing = 1;
            walk(cat, 1);
        } else if (b.left) {
            cat.facing = -1;
            walk(cat, -1);
        } else {
            coast(cat);
        }

        if (b.jump)
            pressJump(cat);
        else
            releaseJump(cat, m.highJumpCmd);

        // Other controllers pass false here, as their action button serves gestures.
        if (hasItem(cat, FlipRing)) switchMagic(step.actionCounter, b.action && step.kind == KeyboardPad);

        if (b.pause && !step.pauseLatch) {
            step.pauseLatch = true;
            step.pauseRequested = true;
        } else if (!b.pause) {
            step.pauseLatch = false;
        }

        processCommands(map, m);
    }

    // Judged before the move: a speedX of -30 asks for 10 frames, a speedY of -17 alone for 0.
    if (step.kind == Remote) step.rumbleFrames = (std::abs(cat.speedX) >= 25 || cat.speedY <= -18) ? 10 : 0;
    moveBySpeed(cat);
    checkFallOut(map);
    // With a remote the counter measures the charge hold instead, so collision gets 0.
    collide(map, step.kind == KeyboardPad ? step.actionCounter : 0);
    followCamera(map);

    if (step.kind == Remote) {
        // Counts consecutive held frames, 1 in the first, and falls to 0 on release.
        step.actionCounter = (b.modifier && b.action) ? step.actionCounter + 1 : 0;
        step.ringHoldCounter = (b.action && !b.modifier) ? step.ringHoldCounter + 1 : 0;
    }

    // Last: the end display may run out, after which the caller ends the stage.
    step.stageFinished = stepPhase(map);
}

void drawPlaying(const PlayStep& step) {
    if (!step.map) return;
    StageMap& map = *step.map;
    const LogicalButtons& b = step.buttons;
    const MotionCommands& m = step.motion;
    drawStage(map, step.actionCounter);
    if (step.kind == Remote) {
        // The charge effect gives way while one of its own commands is running; the ring effect
        // below does the same.
        if (m.highJumpCmd == 0 && m.dashRightCmd == 0 && m.dashLeftCmd == 0)
            drawAction(map.cat, (b.action && b.modifier) ? ChargeEffect : NoEffect, map.camera.x,
                       map.camera.y, step.actionCounter);
        if (m.turnRightCmd == 0 && m.turnLeftCmd == 0 && m.flipCmd == 0)
            drawAction(map.cat, (b.action && !b.modifier) ? RingEffect : NoEffect, map.camera.x, map.camera.y,
                       step.ringHoldCounter);
    } else if (step.kind == KeyboardPad && step.actionCounter > 0) {
        drawAction(map.cat, SwitchMagicEffect, map.camera.x, map.camera.y, step.actionCounter);
    }
}
