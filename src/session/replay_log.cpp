// Minimal replay log: keeps the controller kind and counts frames; the file format comes with replays.
#include "session/replay_log.h"

#include <cstring>

ReplayLog* createReplayLog(int, int controllerKind) {
    ReplayLog* log = new ReplayLog();
    log->controllerKind = controllerKind;
    return log;
}

ReplayLog* readReplay(int stage) { return createReplayLog(stage, 1); }
void releaseReplayLog(ReplayLog* log) { delete log; }
void recordFrame(ReplayLog& log, const LogicalButtons&, const MotionCommands&) { log.frameCount += 1; }

void playFrame(ReplayLog& log, LogicalButtons& buttons, MotionCommands& motion) {
    std::memset(&buttons, 0, sizeof buttons);
    std::memset(&motion, 0, sizeof motion);
    log.cursor += 1;
}
