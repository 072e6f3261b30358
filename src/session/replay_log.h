// The replay log of a time attack: the buttons and commands of every running frame, kept in memory
// exactly as the replay file "replay\replay<stage>.dat" holds them (225020 bytes, little-endian).
#pragma once
#include <cstddef>

#include "input/input_types.h"

constexpr int ReplayFrameCount = 3750; // 60 seconds of running stage time
constexpr int ReplayFileSize = 225020;

// One frame: the eight buttons (pause always stored as 0), then the seven motion commands.
struct ReplayFrame {
    LogicalButtons buttons;
    MotionCommands motion;
};

struct ReplayLog {
    int32_t stage;
    int32_t controllerKind; // 1 keyboard/joypad, 2 Wii Remote
    int32_t cursor;         // next frame to record or play; 0 in a file
    int32_t frameCount;     // frames recorded; set when the file is written
    ReplayFrame frames[ReplayFrameCount];
    uint8_t active; // 0 once the log is full
    uint8_t padding[3];
};

static_assert(sizeof(ReplayFrame) == 60, "a replay frame is fifteen 32-bit values");
static_assert(offsetof(ReplayLog, frames) == 16, "frames follow the four header values");
static_assert(offsetof(ReplayLog, active) == 225016, "the active byte follows the frames");
static_assert(sizeof(ReplayLog) == ReplayFileSize, "the log is the file image");

// A fresh log: all frames zero, cursor 0, active.
ReplayLog* createReplayLog(int stage, int controllerKind);
void releaseReplayLog(ReplayLog* log);
// Reads the replay file of the stage over a fresh log of stage 0 and kind 0; a short file leaves the
// rest as created. Nothing in it is checked here: the readers guard what they use. Null when the
// file does not open.
ReplayLog* readReplay(int stage);
// True when the replay file of the stage opens for reading.
bool replayExists(int stage);
// "replay\replay<stage>.dat".
void replayFileName(int stage, char out[32]);

// Appends one frame while the log is active; the log becomes inactive when it is full.
void recordFrame(ReplayLog& log, const LogicalButtons& buttons, const MotionCommands& motion);
// Writes the next stored frame into the live records: the buttons always (pause released), the motion
// commands only in a frame whose action is held, otherwise they keep counting down from their live
// values. Past the frames the log holds (all 3750 while it is active, frameCount once it is full) every
// button is released.
void playFrame(ReplayLog& log, LogicalButtons& buttons, MotionCommands& motion);
// Stores the log of a record run in the replay file of the stage, replacing it whole, and makes the
// "replay" folder when it is missing. Where the file cannot be written the replay is lost silently,
// the log is left as it was, and the stage's older replay is removed with it (unless it is
// read-only), so an older run is never offered as this record's.
void writeReplay(ReplayLog& log, int stage);
// The controller kind the log was recorded with; a kind other than keyboard or remote (a damaged
// file) gives `fallback`.
int replayControllerKind(const ReplayLog& log, int fallback);
