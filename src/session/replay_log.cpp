// The replay log: recording and playing frames, and the replay files of the stages.
#include "session/replay_log.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace {

// The file is little-endian; on a big-endian host every 32-bit value of the image is turned.
void swapWordsOnBigEndian(ReplayLog& log) {
    if constexpr (std::endian::native == std::endian::big) {
        auto swap = [](int32_t& v) {
            const uint32_t u = uint32_t(v);
            v = int32_t((u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24));
        };
        for (int32_t* v : {&log.stage, &log.controllerKind, &log.cursor, &log.frameCount})
            swap(*v);
        for (ReplayFrame& f : log.frames) {
            int32_t* values = &f.buttons.up;
            for (int i = 0; i < 8; ++i)
                swap(values[i]);
            values = &f.motion.highJumpCmd;
            for (int i = 0; i < 7; ++i)
                swap(values[i]);
        }
    }
}

// The frames a log can play: all of them while it is active; a full log (a record over 60 seconds)
// holds frameCount valid frames.
int playableFrames(const ReplayLog& log) {
    if (log.active) return ReplayFrameCount;
    if (log.frameCount < 0) return 0;
    return log.frameCount < ReplayFrameCount ? log.frameCount : ReplayFrameCount;
}

} // namespace

void replayFileName(int stage, char out[32]) {
    std::snprintf(out, 32, "%s%d%s", "replay\\replay", stage, ".dat");
}

ReplayLog* createReplayLog(int stage, int controllerKind) {
    ReplayLog* log = new ReplayLog();
    std::memset(static_cast<void*>(log), 0, sizeof *log);
    log->stage = stage;
    log->controllerKind = controllerKind;
    log->cursor = 0;
    log->active = 1;
    return log;
}

void releaseReplayLog(ReplayLog* log) {
    delete log;
}

ReplayLog* readReplay(int stage) {
    char path[32];
    replayFileName(stage, path);
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes, ReplayFileSize)) return nullptr;
    // The words a fresh log holds are zero, which reads the same in either byte order.
    ReplayLog* log = createReplayLog(0, 0);
    if (!bytes.empty()) std::memcpy(static_cast<void*>(log), bytes.data(), bytes.size());
    swapWordsOnBigEndian(*log);
    return log;
}

bool replayExists(int stage) {
    char path[32];
    replayFileName(stage, path);
    std::vector<uint8_t> none;
    return readFileBytes(path, none, 0);
}

void recordFrame(ReplayLog& log, const LogicalButtons& buttons, const MotionCommands& motion) {
    if (!log.active) return;
    if (log.cursor < 0 || log.cursor >= ReplayFrameCount) {
        log.active = 0;
        return;
    }
    ReplayFrame& frame = log.frames[log.cursor];
    frame.buttons = buttons;
    frame.buttons.pause = 0; // a replay is paused by the player watching it, never by the recording
    frame.motion = motion;
    log.cursor += 1;
    if (log.cursor >= ReplayFrameCount) log.active = 0;
}

void playFrame(ReplayLog& log, LogicalButtons& buttons, MotionCommands& motion) {
    if (log.cursor < 0 || log.cursor >= playableFrames(log)) {
        buttons = LogicalButtons{};
        return;
    }
    const ReplayFrame& frame = log.frames[log.cursor];
    buttons = frame.buttons;
    buttons.pause = 0;
    if (frame.buttons.action) motion = frame.motion;
    log.cursor += 1;
}

int replayControllerKind(const ReplayLog& log, int fallback) {
    return log.controllerKind == KeyboardPad || log.controllerKind == Remote ? log.controllerKind : fallback;
}

void writeReplay(ReplayLog& log, int stage) {
    // The file gets the frame count and a cursor of 0; the log itself changes only once it is stored.
    ReplayLog* image = new ReplayLog(log);
    image->frameCount = log.cursor;
    image->cursor = 0;
    swapWordsOnBigEndian(*image);
    char path[32];
    replayFileName(stage, path);
    // A game copied into a new folder has no replay folder yet; its first record makes it.
    makeFolder("replay");
    const bool stored = writeFileAtomic(path, reinterpret_cast<const uint8_t*>(image), int(sizeof *image));
    delete image;
    if (!stored) {
        // The old file is an older run, not this record's: it must not be offered as this one.
        // A file made read-only stays, as the player chose to keep it.
        if (!isReadOnlyFile(path)) removeFile(path);
        return;
    }
    log.frameCount = log.cursor;
    log.cursor = 0;
}
