// The replay log as its file image: recording, playback with its limits, and the replay files
// (atomic replace, missing folder, read-only file, short and damaged files).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "session/replay_log.h"
#include "test_support.h"

namespace {

// Checks the replay log both as an object in memory and as a file, mainly by comparing raw bytes.
// The log tests record or play frames directly on a created log and look at its cursor, frame
// count and active flag. The file tests pass a log through the writer and reader, or put hand-made
// bytes on disk and read those. The small helpers turn logs and files into byte vectors, so fixed
// offsets can be checked without going through the struct's own fields. Each log made or read here
// has to be released by its test or its owner.
int32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                   uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
}

// Inverse of wordAt: stores the low byte first, so 300 (0x12C) becomes 2C 01 00 00. The vector
// must already reach offset + 3, as nothing here grows it.
void putWord(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

// Copies every byte of the object, padding included, so comparing an image with a file also
// compares the bytes no field covers.
std::vector<uint8_t> imageOf(const ReplayLog& log) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&log);
    return std::vector<uint8_t>(p, p + sizeof log);
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Building the string from iterators keeps zero bytes; a C string would end at the first one.
    writeTextFile(path, std::string(bytes.begin(), bytes.end()));
}

// Frame i of a recording: distinct values in every field, pause held throughout.
void sampleFrame(int i, LogicalButtons& b, MotionCommands& m) {
    // Action is i % 2, so frames 0 and 2 are recorded without it. Their commands are still
    // expected in the log, which shows that recording stores them regardless of action.
    b = {i + 1, i + 2, i + 3, i + 4, i % 2, i + 6, i + 7, 1};
    m = {100 + i, 200 + i, 300 + i, 400 + i, 500 + i, 600 + i, 700 + i};
}

// A log recorded on a stage, as a time attack holds it.
struct RecordedRun {
    int stage;
    ReplayLog* log;
    // Both initializers read the parameter stage, which hides the member. The object owns its log,
    // so a copy would release the same pointer twice.
    RecordedRun(int stage, int kind) : stage(stage), log(createReplayLog(stage, kind)) {}
    ~RecordedRun() { releaseReplayLog(log); }
};

} // namespace

TEST(ReplayLog, MemoryIsTheFileImageFrameByFrame) {
    ReplayLog* log = createReplayLog(12, Remote);
    LogicalButtons b;
    MotionCommands m;
    for (int i = 0; i < 3; ++i) {
        sampleFrame(i, b, m);
        recordFrame(*log, b, m);
    }
    const std::vector<uint8_t> image = imageOf(*log);
    ASSERT_EQ(image.size(), 225020u);
    EXPECT_EQ(wordAt(image, 0), 12);
    EXPECT_EQ(wordAt(image, 4), Remote);
    EXPECT_EQ(wordAt(image, 8), 3);  // the cursor
    EXPECT_EQ(wordAt(image, 12), 0); // frameCount is set only on writing
    for (int i = 0; i < 3; ++i) {
        sampleFrame(i, b, m);
        // A header of four words takes 16 bytes, and a frame is eight button words plus seven
        // command words, 60 bytes. Frame 2 therefore starts at 136 and its commands at 168.
        const size_t frame = 16 + 60 * size_t(i);
        const int32_t buttons[7] = {b.up, b.right, b.down, b.left, b.action, b.modifier, b.jump};
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(wordAt(image, frame + 4 * size_t(k)), buttons[k]) << "frame " << i << " button " << k;
        EXPECT_EQ(wordAt(image, frame + 28), 0) << "pause is never recorded";
        const int32_t motion[7] = {m.highJumpCmd, m.dashRightCmd, m.dashLeftCmd, m.turnRightCmd,
                                   m.turnLeftCmd, m.flipCmd,      m.spareCmd};
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(wordAt(image, frame + 32 + 4 * size_t(k)), motion[k])
                << "frame " << i << " command " << k;
    }
    // Frames not yet recorded must be zero, here from byte 196 on. ASSERT ends the test at the
    // first wrong byte instead of reporting thousands.
    for (size_t offset = 16 + 60 * 3; offset < 225016; ++offset)
        ASSERT_EQ(image[offset], 0) << offset;
    // The flag is a single byte right after the last frame: 16 + 60 * 3750 = 225016.
    EXPECT_EQ(image[225016], 1); // active
    releaseReplayLog(log);
}

TEST(ReplayLog, AFullLogStopsRecording) {
    ReplayLog* log = createReplayLog(3, KeyboardPad);
    LogicalButtons b{};
    MotionCommands m{};
    for (int i = 0; i < ReplayFrameCount - 1; ++i)
        recordFrame(*log, b, m);
    EXPECT_EQ(log->active, 1);
    // Only the last frame gets right, so finding it in the final slot proves that this call wrote
    // there.
    b.right = 1;
    recordFrame(*log, b, m); // frame 3749, the last
    EXPECT_EQ(log->active, 0);
    EXPECT_EQ(log->cursor, ReplayFrameCount);
    EXPECT_EQ(log->frames[ReplayFrameCount - 1].buttons.right, 1);
    // One call past the end must change nothing: the cursor stays at 3750 and no frame is written
    // beyond the array.
    recordFrame(*log, b, m);
    EXPECT_EQ(log->cursor, ReplayFrameCount);
    releaseReplayLog(log);
}

// The end of playback depends on active: while it is set frameCount is ignored and the limit is
// 3750, otherwise it is the smaller of frameCount and 3750. With active 0 and frameCount 2, cursor
// 1 plays and cursor 2 releases. A frame that plays moves the cursor on by one; a refused one
// leaves it.
TEST(ReplayLog, PlaybackTakesCommandsOnlyWithActionAndReleasesPastItsFrames) {
    struct Case {
        uint8_t active;
        int32_t frameCount, cursor;
        bool plays;
        const char* note;
    } cases[] = {
        {1, 0, 0, true, "a fresh file plays from frame 0"},
        {1, 0, 3749, true, "an active log plays to its last frame"},
        {1, 0, 3750, false, "then all buttons are released"},
        {0, 2, 1, true, "a full log plays its recorded frames"},
        {0, 2, 2, false, "and releases after frameCount"},
        {0, 99999, 3749, true, "a frame count beyond the log is cut at 3750"},
        {0, 99999, 3750, false, "and cannot read past the frames"},
        {0, -4, 0, false, "a negative frame count plays nothing"},
        {1, 0, -5, false, "a negative cursor plays nothing"},
    };
    for (const Case& c : cases) {
        ReplayLog* log = createReplayLog(0, 0);
        log->active = c.active;
        log->frameCount = c.frameCount;
        log->cursor = c.cursor;
        // Cursors such as -5 and 3750 are test input for playFrame, but indexing with them here
        // would write outside the frames.
        if (c.cursor >= 0 && c.cursor < ReplayFrameCount) {
            ReplayFrame& f = log->frames[c.cursor];
            // Action is 0 while the commands are nonzero, so a high jump of 30 showing up instead
            // of the live 5 would mean they were wrongly taken.
            f.buttons = {1, 1, 1, 1, 0, 1, 1, 1};
            f.motion = {30, 30, 30, 50, 50, 50, 9};
        }
        // Pause is held both live and in the recording, yet must come out as 0 after playback.
        LogicalButtons b{0, 0, 0, 0, 1, 0, 0, 1}; // live values, pause held by the watcher
        MotionCommands m{5, 0, 0, 0, 0, 0, 0};
        playFrame(*log, b, m);
        SCOPED_TRACE(c.note);
        if (c.plays) {
            EXPECT_EQ(b.up, 1);
            EXPECT_EQ(b.jump, 1);
            EXPECT_EQ(b.action, 0);
            EXPECT_EQ(b.pause, 0);
            EXPECT_EQ(m.highJumpCmd, 5) << "without action the live countdowns stay";
            EXPECT_EQ(log->cursor, c.cursor + 1);
        } else {
            const LogicalButtons released{};
            // Compares the whole struct, so the live action and pause must be cleared too.
            EXPECT_EQ(std::memcmp(&b, &released, sizeof b), 0);
            EXPECT_EQ(m.highJumpCmd, 5);
            EXPECT_EQ(log->cursor, c.cursor);
        }
        releaseReplayLog(log);
    }

    // With action held the frame's commands replace the live ones.
    ReplayLog* log = createReplayLog(0, Remote);
    log->frames[0].buttons.action = 1;
    log->frames[0].motion = {0, 30, 0, 0, 50, 0, 0};
    LogicalButtons b{};
    MotionCommands m{7, 7, 7, 7, 7, 7, 0};
    playFrame(*log, b, m);
    EXPECT_EQ(b.action, 1);
    EXPECT_EQ(m.highJumpCmd, 0);
    EXPECT_EQ(m.dashRightCmd, 30);
    EXPECT_EQ(m.turnLeftCmd, 50);
    releaseReplayLog(log);
}

TEST(ReplayLog, ControllerKindOfADamagedFileFallsBack) {
    ReplayLog* log = createReplayLog(0, 0);
    for (int32_t kind : {0, 3, -1, 7, 1 << 30}) {
        log->controllerKind = kind;
        // The second argument is the fallback, returned for any kind in the log that is neither
        // KeyboardPad nor Remote.
        EXPECT_EQ(replayControllerKind(*log, KeyboardPad), KeyboardPad) << kind;
    }
    log->controllerKind = Remote;
    EXPECT_EQ(replayControllerKind(*log, KeyboardPad), Remote);
    log->controllerKind = KeyboardPad;
    // A valid recorded kind wins even when the fallback differs.
    EXPECT_EQ(replayControllerKind(*log, Remote), KeyboardPad);
    releaseReplayLog(log);
}

TEST(ReplayFile, WrittenWithItsFrameCountAndReadBackWhole) {
    TempWorkDir dir;
    std::filesystem::create_directory("replay");
    char name[32];
    replayFileName(12, name);
    EXPECT_STREQ(name, "replay\\replay12.dat");
    EXPECT_FALSE(replayExists(12));
    EXPECT_EQ(readReplay(12), nullptr);

    RecordedRun run(12, Remote);
    LogicalButtons b;
    MotionCommands m;
    for (int i = 0; i < 5; ++i) {
        sampleFrame(i, b, m);
        recordFrame(*run.log, b, m);
    }
    writeReplay(*run.log, run.stage);
    // Writing changes the log itself: the cursor, 5, becomes frameCount and is then set back to 0.
    // That is why the file can equal the log's image below.
    EXPECT_EQ(run.log->frameCount, 5);
    EXPECT_EQ(run.log->cursor, 0);
    const std::vector<uint8_t> bytes = readBytes("replay/replay12.dat");
    ASSERT_EQ(bytes.size(), 225020u);
    EXPECT_EQ(wordAt(bytes, 8), 0);
    EXPECT_EQ(wordAt(bytes, 12), 5);
    EXPECT_EQ(bytes, imageOf(*run.log));
    EXPECT_TRUE(replayExists(12));
    // Only the file is left behind: no temporary file.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator("replay"), std::filesystem::directory_iterator()),
        1);

    ReplayLog* read = readReplay(12);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(imageOf(*read), bytes);
    releaseReplayLog(read);

    // A later record replaces the file whole.
    RecordedRun again(12, KeyboardPad);
    // A single frame over the earlier five: frameCount must drop to 1 while the size stays the
    // same.
    recordFrame(*again.log, b, m);
    writeReplay(*again.log, again.stage);
    const std::vector<uint8_t> replaced = readBytes("replay/replay12.dat");
    ASSERT_EQ(replaced.size(), 225020u);
    EXPECT_EQ(wordAt(replaced, 4), KeyboardPad);
    EXPECT_EQ(wordAt(replaced, 12), 1);
}

TEST(ReplayFile, TheFirstRecordMakesTheFolderAndAReadOnlyFileIsLeftAsItIs) {
    TempWorkDir dir;
    RecordedRun run(30, KeyboardPad);
    LogicalButtons b{};
    MotionCommands m{};
    recordFrame(*run.log, b, m);
    writeReplay(*run.log, run.stage); // a game copied into a new folder: no replay folder yet
    EXPECT_EQ(readBytes("replay/replay30.dat").size(), 225020u);
    EXPECT_EQ(run.log->cursor, 0);

    // As long as a real replay, so only the content can show whether the file was replaced.
    const std::vector<uint8_t> old(225020, 0x5a);
    writeBytes("replay/replay30.dat", old);
    ::chmod("replay/replay30.dat", 0444);
    recordFrame(*run.log, b, m);
    // On POSIX a rename over a file is governed by the folder's permissions, so mode 0444 alone
    // would not stop a replace by rename. The refused write must also leave the cursor at 1, where
    // a successful one rewinds it to 0.
    writeReplay(*run.log, run.stage);
    EXPECT_EQ(readBytes("replay/replay30.dat"), old);
    EXPECT_EQ(run.log->cursor, 1); // the log is as it was
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator("replay"), std::filesystem::directory_iterator()),
        1);
    ::chmod("replay/replay30.dat", 0644);
}

TEST(ReplayFile, ShortAndOversizedFilesReadAsFarAsTheLogGoes) {
    TempWorkDir dir;
    std::filesystem::create_directory("replay");
    // The header and half of frame 0: the rest stays as a fresh log of stage 0 and kind 0.
    std::vector<uint8_t> shortFile(16 + 30, 0);
    putWord(shortFile, 0, 44);
    putWord(shortFile, 4, Remote);
    putWord(shortFile, 12, 7);
    // The 30 frame bytes cover seven button words and half of pause. Right is the second word and
    // is read, while the commands start at byte 32 of the frame and keep their zeros.
    putWord(shortFile, 16 + 4, 1); // frame 0 right
    writeBytes("replay/replay44.dat", shortFile);
    ReplayLog* log = readReplay(44);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->stage, 44);
    EXPECT_EQ(log->controllerKind, Remote);
    EXPECT_EQ(log->frameCount, 7);
    EXPECT_EQ(log->frames[0].buttons.right, 1);
    EXPECT_EQ(log->frames[0].motion.highJumpCmd, 0);
    EXPECT_EQ(log->active, 1);
    releaseReplayLog(log);

    writeBytes("replay/replay45.dat", {});
    log = readReplay(45);
    ASSERT_NE(log, nullptr) << "an empty file still opens";
    // The stage comes from the file's bytes, not from the number asked for, so an empty file gives
    // 0 rather than 45.
    EXPECT_EQ(log->stage, 0);
    EXPECT_EQ(log->controllerKind, 0);
    EXPECT_EQ(log->active, 1);
    releaseReplayLog(log);

    std::vector<uint8_t> longFile(225020 + 500, 0xff);
    writeBytes("replay/replay46.dat", longFile);
    log = readReplay(46);
    ASSERT_NE(log, nullptr);
    // The 500 extra bytes are ignored, and the read fills the log to its last padding byte.
    EXPECT_EQ(imageOf(*log), std::vector<uint8_t>(225020, 0xff));
    releaseReplayLog(log);

    // On POSIX a folder can be opened for reading, so a successful open alone does not prove there
    // is a replay.
    std::filesystem::create_directory("replay/replay47.dat");
    EXPECT_FALSE(replayExists(47)) << "a folder is not a replay";
    EXPECT_EQ(readReplay(47), nullptr);
}
