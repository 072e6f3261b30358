// Replays in play: what a time attack records through the play frame step and writes on a record,
// and how the application's input step plays a replay back (the kind swap, the live pause, a missing
// or damaged file).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/play_step.h"
#include "headless_app.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "session/play_session.h"
#include "session/replay_log.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"
#include "test_support.h"

namespace {

// The cat stands two cells left of the jewel; only walking right reaches it.
constexpr const char* JewelToTheRight = "BBBBBB\nB    B\nBs G B\nBBBBBB\n";

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The buttons of running frame i of the recordings below; never right, so the stage runs on.
LogicalButtons patternButtons(int i) {
    LogicalButtons b{};
    b.up = i % 7 == 0;
    b.left = i % 3 == 0;
    b.jump = i % 5 == 0;
    b.down = i % 11 == 0;
    b.pause = (i / 100) % 2; // held in long stretches; never recorded
    return b;
}

// The headless library with a loose tpabj/ folder.
struct LibraryFixture : ::testing::Test {
    TempWorkDir dir;
    SaveData save = defaultSave();
    void SetUp() override {
        enableHeadless(false);
        ASSERT_TRUE(startLibrary());
        closeArchive();
        seedRandom(5);
        writeStage(20, JewelToTheRight);
        save.stageCleared[20] = 1;
    }
    void TearDown() override { shutdownLibrary(); }

    // A time attack of stage 20 through the play frame step: runningFrames frames of the pattern,
    // then the goal; the record is stored when the end display is over.
    void recordRun(int runningFrames) {
        PlaySession* s = createSession(20, 0, KeyboardPad, save, true, false);
        ASSERT_NE(s->replay, nullptr);
        PlayStep step{};
        step.map = s->map;
        step.mode = s->mode;
        step.replay = s->replay;
        step.kind = KeyboardPad;
        int guard = 0;
        while (s->map->readyPhase && guard++ < 100)
            stepPlaying(step);
        for (int i = 0; i < runningFrames; ++i) {
            step.buttons = patternButtons(i);
            stepPlaying(step);
            ASSERT_FALSE(step.stageFinished);
        }
        EXPECT_EQ(s->map->elapsedMs, 16 * runningFrames);
        s->map->ended = true; // the goal, as the pickup sets it
        step.buttons = patternButtons(1);
        bool runOver = false;
        for (guard = 0; !runOver && guard < 20; ++guard) {
            stepPlaying(step);
            runOver = step.stageFinished && stepRun(*s);
        }
        EXPECT_TRUE(runOver);
        EXPECT_EQ(save.stageRecord[20], 16 * runningFrames);
        destroySession(s);
    }
};

int32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                   uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
}

void expectPatternFrames(const std::vector<uint8_t>& bytes, int frames) {
    for (int i = 0; i < frames; ++i) {
        const LogicalButtons b = patternButtons(i);
        const size_t f = 16 + 60 * size_t(i);
        ASSERT_EQ(wordAt(bytes, f + 0), b.up) << i;
        ASSERT_EQ(wordAt(bytes, f + 4), 0) << i;
        ASSERT_EQ(wordAt(bytes, f + 8), b.down) << i;
        ASSERT_EQ(wordAt(bytes, f + 12), b.left) << i;
        ASSERT_EQ(wordAt(bytes, f + 24), b.jump) << i;
        ASSERT_EQ(wordAt(bytes, f + 28), 0) << "pause in frame " << i;
    }
}

} // namespace

TEST_F(LibraryFixture, RecordRunOfAThousandFramesWritesExactlyThoseFrames) {
    std::filesystem::create_directory("replay");
    recordRun(1000);
    const std::vector<uint8_t> bytes = readBytes("replay/replay20.dat");
    ASSERT_EQ(bytes.size(), 225020u);
    EXPECT_EQ(wordAt(bytes, 0), 20);
    EXPECT_EQ(wordAt(bytes, 4), KeyboardPad);
    EXPECT_EQ(wordAt(bytes, 8), 0);     // cursor
    EXPECT_EQ(wordAt(bytes, 12), 1000); // frameCount: no frame of the ready or end display
    expectPatternFrames(bytes, 1000);
    EXPECT_TRUE(std::all_of(bytes.begin() + 16 + 60 * 1000, bytes.begin() + 225016,
                            [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(bytes[225016], 1);
}

TEST_F(LibraryFixture, RecordLongerThanTheLogKeepsItsFirstSixtySeconds) {
    std::filesystem::create_directory("replay");
    recordRun(3800);
    const std::vector<uint8_t> bytes = readBytes("replay/replay20.dat");
    ASSERT_EQ(bytes.size(), 225020u);
    EXPECT_EQ(wordAt(bytes, 12), 3750);
    EXPECT_EQ(bytes[225016], 0);
    expectPatternFrames(bytes, 3750);
}

TEST_F(LibraryFixture, AFirstRecordWithoutTheReplayFolderMakesItAndItsFile) {
    recordRun(50);
    EXPECT_EQ(save.stageRecord[20], 800);
    const std::vector<uint8_t> bytes = readBytes("replay/replay20.dat");
    ASSERT_EQ(bytes.size(), 225020u);
    EXPECT_EQ(wordAt(bytes, 12), 50);
}

TEST_F(LibraryFixture, WhereNoReplayFolderCanBeMadeTheRecordIsStillKept) {
    writeTextFile("replay", "x"); // a file where the folder would go
    recordRun(50);
    EXPECT_EQ(save.stageRecord[20], 800);
    EXPECT_EQ(readBytes("replay"), std::vector<uint8_t>{'x'});
}

namespace {

// A real application on the headless platform, keyboard only, with stage 8 cleared.
struct AppFixture : ::testing::Test {
    TempWorkDir dir;
    GameApp* app = nullptr;

    void SetUp() override {
        writeStage(8, JewelToTheRight);
        std::filesystem::create_directory("replay");
        HeadlessAppOptions options;
        options.looseFiles = true;
        options.seed = 1;
        app = startHeadlessApp(options);
        ASSERT_FALSE(app->initFailed);
        ASSERT_EQ(app->input->kind, KeyboardPad);
        app->save.stageCleared[8] = 1;
    }
    void TearDown() override { stopHeadlessApp(app); }
    void frames(int n) { runFrames(*app, n); }
    // As the time attack list's decide starts a replay of stage 8.
    void startReplay() {
        app->menu->page = MenuPage::TimeAttackList;
        app->menu->group = 1;
        app->menu->cursor = 0;
        app->menu->replayMode = 1;
        app->menu->startRequested = 1;
        app->menu->timeAttackRequested = 1;
        updateApp(*app);
        ASSERT_EQ(app->state, AppState::Playing);
        ASSERT_EQ(app->session->mode, TimeAttackReplay);
    }
    // Runs the ready display out; the next frame is the first the replay drives.
    void throughReadyDisplay() {
        for (int i = 0; i < 100 && app->session->map->readyPhase; ++i)
            runFrame(*app);
        ASSERT_FALSE(app->session->map->readyPhase);
    }
    void writeReplayFile(ReplayLog& log) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&log);
        writeTextFile("replay/replay8.dat", std::string(p, p + sizeof log));
    }
};

} // namespace

TEST_F(AppFixture, RemoteReplayDrivesAKeyboardPlayersGameAndTheLivePauseStopsIt) {
    ReplayLog* recorded = createReplayLog(8, Remote);
    for (ReplayFrame& f : recorded->frames) {
        f.buttons.right = 1;
        f.buttons.pause = 1; // a damaged file: the recorded pause must not act
    }
    writeReplayFile(*recorded);
    releaseReplayLog(recorded);

    startReplay();
    EXPECT_EQ(app->session->map->controllerKind, Remote) << "the variant of the recording";
    throughReadyDisplay();
    EXPECT_EQ(app->input->kind, KeyboardPad) << "the ready display reads the live controller";
    const int startX = app->session->map->cat.x;
    frames(3);
    EXPECT_EQ(app->state, AppState::Playing);
    EXPECT_EQ(app->input->kind, Remote);
    EXPECT_EQ(app->input->stashedKind, KeyboardPad);
    EXPECT_EQ(app->buttons->right, 1);
    EXPECT_EQ(app->buttons->pause, 0);
    EXPECT_GT(app->session->map->cat.x, startX);
    EXPECT_EQ(app->session->replay->cursor, 3);

    headlessSetKey(Scan::Escape, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Paused);
    EXPECT_EQ(app->input->kind, KeyboardPad) << "the pause screen runs on the live controller";
    EXPECT_EQ(app->input->stashedKind, Remote);
    const int cursor = app->session->replay->cursor;
    const int pausedX = app->session->map->cat.x;
    frames(20);
    headlessSetKey(Scan::Escape, false);
    frames(2);
    EXPECT_EQ(app->session->replay->cursor, cursor) << "no replay frames while paused";
    headlessSetKey(Scan::Escape, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Playing);
    EXPECT_EQ(app->input->kind, Remote);
    EXPECT_EQ(app->session->map->cat.x, pausedX);
    frames(1);
    EXPECT_EQ(app->session->replay->cursor, cursor + 1);

    // The jewel is reached; the result screen gives the live controller back.
    headlessSetKey(Scan::Escape, false);
    for (int i = 0; i < 400 && app->state != AppState::Results; ++i)
        runFrame(*app);
    ASSERT_EQ(app->state, AppState::Results);
    frames(1);
    EXPECT_EQ(app->input->kind, KeyboardPad);
    EXPECT_EQ(app->input->stashedKind, NoController);
}

TEST_F(AppFixture, ReplayWithoutItsFilePlaysNoInputButCanBePausedAndLeft) {
    startReplay();
    ASSERT_EQ(app->session->replay, nullptr);
    throughReadyDisplay();
    headlessSetKey(Scan::Right, true);
    headlessSetKey(Scan::Z, true);
    const int x = app->session->map->cat.x;
    frames(30);
    EXPECT_EQ(app->buttons->right, 0);
    EXPECT_EQ(app->buttons->jump, 0);
    EXPECT_EQ(app->session->map->cat.x, x);
    EXPECT_EQ(app->input->kind, KeyboardPad);
    headlessSetKey(Scan::Escape, true);
    frames(1);
    ASSERT_EQ(app->state, AppState::Paused);
    // Decide and cancel held, a fresh press of pause leaves.
    headlessSetKey(Scan::Escape, false);
    headlessSetKey(Scan::X, true);
    frames(1);
    headlessSetKey(Scan::Escape, true);
    frames(1);
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->session, nullptr);
    EXPECT_EQ(app->input->stashedKind, NoController);
}

TEST_F(AppFixture, DamagedReplayFilesPlayWithoutHarm) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* note;
    } cases[] = {
        {std::vector<uint8_t>(7, 0xff), "a file of seven bytes"},
        {std::vector<uint8_t>(225020, 0xff), "every byte 0xff"},
        {{}, "an empty file"},
    };
    // A full log that claims far more frames than it holds, a cursor before its start, kind 7.
    ReplayLog* odd = createReplayLog(8, 7);
    odd->active = 0;
    odd->frameCount = 99999;
    for (ReplayFrame& f : odd->frames)
        f.buttons.right = 1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(odd);
    std::vector<uint8_t> oddBytes(p, p + sizeof *odd);
    releaseReplayLog(odd);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        writeTextFile("replay/replay8.dat", std::string(c.bytes.begin(), c.bytes.end()));
        startReplay();
        ASSERT_NE(app->session->replay, nullptr);
        EXPECT_EQ(app->session->map->controllerKind, KeyboardPad)
            << "an unknown kind plays the player's variant";
        frames(200);
        EXPECT_EQ(app->input->stashedKind == NoController ? app->input->kind : app->input->stashedKind,
                  KeyboardPad);
        destroySession(app->session);
        app->session = nullptr;
        app->input->kind = KeyboardPad;
        app->input->stashedKind = NoController;
        app->state = AppState::Menu;
    }

    // The odd log plays its 3750 frames at most and then lets go.
    writeTextFile("replay/replay8.dat", std::string(oddBytes.begin(), oddBytes.end()));
    startReplay();
    EXPECT_EQ(app->session->map->controllerKind, KeyboardPad);
    throughReadyDisplay();
    frames(2);
    EXPECT_EQ(app->input->kind, KeyboardPad);
    EXPECT_EQ(app->buttons->right, 1);
    app->session->replay->cursor = ReplayFrameCount;
    frames(1);
    EXPECT_EQ(app->buttons->right, 0);
    app->session->replay->cursor = -3;
    frames(1);
    EXPECT_EQ(app->buttons->right, 0);
    EXPECT_EQ(app->session->replay->cursor, -3);
}
