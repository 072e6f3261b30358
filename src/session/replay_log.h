// The replay log of a time attack: recorded buttons and commands per running frame.
#pragma once
#include "input/input_types.h"

struct ReplayLog {
    int32_t controllerKind;
    int32_t frameCount;
    int32_t cursor;
};

ReplayLog* createReplayLog(int stage, int controllerKind);
ReplayLog* readReplay(int stage);
void releaseReplayLog(ReplayLog* log);
void recordFrame(ReplayLog& log, const LogicalButtons& buttons, const MotionCommands& motion);
void playFrame(ReplayLog& log, LogicalButtons& buttons, MotionCommands& motion);
