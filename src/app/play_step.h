// The play frame step: one update of the playing state in its fixed order, over a record of state,
// commands and results, so that the game, the solver and the tests run exactly the same step.
// The step draws nothing, allocates nothing in a running stage and needs no application object.
#pragma once
#include "input/input_types.h"

struct PlaySession;

struct PlayStep {
    // State, in and out.
    PlaySession* session;
    int32_t actionCounter;   // remote: frames of action + modifier; keyboard: switch-magic countdown
    int32_t ringHoldCounter; // remote: frames of action without modifier
    bool pauseLatch;
    // Commands, in. The motion countdowns are counted down in place.
    LogicalButtons buttons;
    MotionCommands motion;
    ControllerKind kind;
    // Results, out.
    bool paused;          // the pause button acted: the session has been paused
    bool runOver;         // the run is over: results follow
    int32_t rumbleFrames; // remote only: the frames for this frame's rumble call; -1 when none
};

// One playing frame: the stage clock, replay recording, the cat's moves, the item actions, pause,
// rumble, collision, the camera and last the session's step, which may end the stage or the run.
void stepPlaying(PlayStep& step);
// Draws the playing screen from the state the previous step left.
void drawPlaying(const PlayStep& step);
