// The play frame step: one update of the playing state in its fixed order, over a record of state,
// commands and results, so that the game, the solver and the tests run exactly the same step.
// The step draws nothing, allocates nothing in a running stage and needs no application object and
// no session: the caller pauses the session and ends the stage when the step asks for it.
#pragma once
#include "input/input_types.h"

struct StageMap;
struct ReplayLog;

struct PlayStep {
    // State, in and out.
    StageMap* map;
    int32_t actionCounter;   // remote: frames of action + modifier; keyboard: switch-magic countdown
    int32_t ringHoldCounter; // remote: frames of action without modifier
    bool pauseLatch;
    // The session's mode and its replay log (null when none): a time attack records every running
    // frame into the log.
    int32_t mode;
    ReplayLog* replay;
    // Commands, in. The motion countdowns are counted down in place.
    LogicalButtons buttons;
    MotionCommands motion;
    ControllerKind kind;
    // Results, out.
    bool pauseRequested;  // the pause button acted: the caller pauses the session
    bool stageFinished;   // the stage's end display ran out: the caller ends the stage (stepRun)
    int32_t rumbleFrames; // remote only: the frames for this frame's rumble call; -1 when none
};

// One playing frame: the stage clock, replay recording, the cat's moves, the item actions, the pause
// button, rumble, collision, the camera and last the stage's phase displays. The caller then pauses
// the session when pauseRequested and, when stageFinished, calls stepRun, in that order.
void stepPlaying(PlayStep& step);
// Draws the playing screen (the stage, the cat and its effects) from the state the previous step
// left; the session's HUD goes on top.
void drawPlaying(const PlayStep& step);
