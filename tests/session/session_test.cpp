// The run flow of a play session: the cursor table of set runs, the time-attack search, the
// accounting of a finished stage, and the session's creation and restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/save.h"
#include "input/input_types.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "session/play_session.h"
#include "session/replay_log.h"
#include "stage/catalogue.h"
#include "stage/stage_frame.h"
#include "stage/stage_map.h"
#include "test_support.h"

namespace {

// A session record for the stage choice alone: no map, nothing loaded.
PlaySession choosingSession(int mode, int cursor, int kind, SaveData& save) {
    PlaySession s{};
    s.mode = mode;
    s.stageCursor = cursor;
    s.controllerKind = kind;
    // The session keeps a pointer to the caller's save, so the save has to outlive the session.
    s.save = &save;
    return s;
}

// The stages a whole set run visits, in order.
std::vector<int> runOfSet(int set, int kind, SaveData& save) {
    // The mode of a set run is its set number. The cursor starts on the set's first stage, and
    // pickSetRunStage moves it on and fills drawnStages, so the same session must serve the whole
    // run.
    PlaySession s = choosingSession(set, firstStageOfSet(set), kind, save);
    std::vector<int> stages;
    for (;;) {
        const int stage = pickSetRunStage(s);
        stages.push_back(stage);
        // The run is over when the stage after the picked one starts a set: set 1 stops at 14
        // because 15 starts set 2. This also needs isSetStart to hold for 154, as a remote run of
        // set 7 ends on 153, and for 200 after set 9; otherwise the loop would go on picking.
        if (isSetStart(stage + 1)) return stages;
    }
}

// The headless library, started for the tests that load maps and images.
struct LibraryFixture : ::testing::Test {
    TempWorkDir dir;
    SaveData save = defaultSave();
    void SetUp() override {
        enableHeadless(false);
        ASSERT_TRUE(startLibrary());
        closeArchive();
        // A fixed seed makes the random picks the same on each run of the tests.
        seedRandom(7);
    }
    void TearDown() override { shutdownLibrary(); }
};

std::string assetFile(const char* assetPath) {
    std::string path = assetPath;
    // Asset names may use backslashes, which a POSIX file system would take as part of a file name
    // instead of as directory separators.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A room in which the cat stands at once; the goal is out of reach.
void writeStage(int stage) {
    // The rows are five characters wide, which the set run test checks as map.columns to show that
    // this file was loaded.
    writeTextFile(assetFile(stageFileName(stage)), "BBBBB\nBs GB\nBBBBB\n");
}

// Lets the end display of a finished stage run out on the next frame.
void finishStage(StageMap& map, int elapsedMs) {
    map.readyPhase = map.goPhase = false;
    map.ended = true;
    map.elapsedMs = elapsedMs;
    // The end display is put at its last frame, and its length depends on whether the stage has a
    // record slot, as in a time attack. The values 5 and 100 have to agree with the limits in
    // stepPhase, or one call of endOfFrame would no longer finish the stage.
    map.phaseCounter = map.recordSlot ? 5 : 100;
}

// The session's part of a playing frame, after the step: the stage's phases, then stepRun once they
// say the stage is finished.
bool endOfFrame(PlaySession& s) {
    // The order and the && matter: stepRun must not count points or load a stage before stepPhase
    // reports the end. The result is true when the whole run is over, and false while the display
    // still runs or when the next stage has been loaded.
    return stepPhase(*s.map) && stepRun(s);
}

} // namespace

TEST(CursorTable, EachRowLoadsItsStageAndMovesTheCursorOn) {
    struct Case {
        int kind, cursor;
        int lo, hi;       // the stage, or the range it is drawn from
        int notLo, notHi; // stages of the other controller kind, never loaded
        bool clears;      // drawnStages is cleared
        const char* note;
    } cases[] = {
        {KeyboardPad, 0, 0, 0, 0, -1, false, "set 0 in order"},
        {KeyboardPad, 6, 6, 6, 0, -1, false, "set 0 in order"},
        {KeyboardPad, 7, 7, 7, 0, -1, true, "set 0 last"},
        {KeyboardPad, 8, 8, 8, 0, -1, false, "set 1 in order"},
        {KeyboardPad, 14, 14, 14, 0, -1, false, "set 1 last"},
        {KeyboardPad, 15, 15, 33, 0, -1, false, "set 2 random"},
        {KeyboardPad, 23, 15, 33, 0, -1, false, "set 2 random"},
        {KeyboardPad, 24, 34, 34, 0, -1, true, "set 2 last"},
        {KeyboardPad, 35, 35, 53, 0, -1, false, "set 3 random"},
        {KeyboardPad, 44, 54, 54, 0, -1, true, "set 3 last"},
        {KeyboardPad, 55, 55, 73, 68, 70, false, "set 4 keyboard"},
        {Remote, 63, 55, 73, 71, 73, false, "set 4 remote"},
        {KeyboardPad, 64, 74, 74, 0, -1, true, "set 4 last"},
        {KeyboardPad, 75, 75, 93, 88, 90, false, "set 5 keyboard"},
        {Remote, 83, 75, 93, 91, 93, false, "set 5 remote"},
        {KeyboardPad, 84, 94, 94, 0, -1, true, "set 5 last"},
        {KeyboardPad, 95, 95, 123, 114, 118, false, "set 6 keyboard"},
        {Remote, 103, 95, 123, 119, 123, false, "set 6 remote"},
        {KeyboardPad, 104, 124, 124, 0, -1, true, "set 6 last"},
        {KeyboardPad, 125, 125, 143, 0, -1, false, "set 7 random"},
        {KeyboardPad, 134, 144, 144, 0, -1, true, "set 7 middle"},
        {KeyboardPad, 135, 149, 152, 0, -1, false, "set 7 keyboard four"},
        {Remote, 138, 145, 148, 0, -1, false, "set 7 remote four"},
        {Remote, 139, 153, 153, 0, -1, true, "set 7 last, remote"},
        {KeyboardPad, 139, 154, 154, 0, -1, true, "set 7 last, keyboard"},
        {KeyboardPad, 155, 155, 180, 0, -1, false, "set 8 random"},
        {Remote, 169, 155, 180, 0, -1, false, "set 8 random"},
        {Remote, 170, 181, 181, 0, -1, false, "set 8 remote tail"},
        {Remote, 173, 184, 184, 0, -1, false, "set 8 remote tail"},
        {KeyboardPad, 170, 185, 185, 0, -1, false, "set 8 keyboard tail"},
        {KeyboardPad, 173, 188, 188, 0, -1, false, "set 8 keyboard tail"},
        {Remote, 174, 189, 189, 0, -1, false, "set 8 last"},
        {Remote, 190, 190, 190, 0, -1, false, "set 9 in order"},
        {Remote, 199, 199, 199, 0, -1, false, "set 9 last"},
    };
    SaveData save = defaultSave();
    seedRandom(11);
    for (const Case& c : cases) {
        // A row with lo equal to hi has one possible result and needs one attempt. A range is
        // drawn 200 times, so that a stage outside it or of the wrong controller kind is very
        // likely to show up.
        const bool random = c.lo != c.hi;
        for (int attempt = 0; attempt < (random ? 200 : 1); ++attempt) {
            // The mode is 1 for all rows, even where the cursor lies in another set: the pick goes
            // by the cursor alone.
            PlaySession s = choosingSession(1, c.cursor, c.kind, save);
            // 500 is no stage number, so it shows what happened to the list. A fixed stage leaves
            // {500}, a random draw of 20 gives {500, 20}, and a row that clears the list leaves it
            // empty.
            s.drawnStages = {500};
            const int stage = pickSetRunStage(s);
            SCOPED_TRACE(std::string(c.note) + ", cursor " + std::to_string(c.cursor));
            EXPECT_GE(stage, c.lo);
            EXPECT_LE(stage, c.hi);
            // Rows without excluded stages use 0 to -1, an empty range that no stage can fall
            // into.
            EXPECT_FALSE(stage >= c.notLo && stage <= c.notHi) << stage;
            // The cursor counts positions in the run and moves by one whatever stage was drawn:
            // from cursor 23 the stage may be 15, and the cursor still becomes 24.
            EXPECT_EQ(s.stageCursor, c.cursor + 1);
            std::vector<int32_t> drawn = c.clears ? std::vector<int32_t>{} : std::vector<int32_t>{500};
            if (random) drawn.push_back(stage);
            EXPECT_EQ(s.drawnStages, drawn);
        }
    }
}

TEST(CursorTable, PlayersOwnVariantComesUpTwiceAsOften) {
    SaveData save = defaultSave();
    seedRandom(3);
    std::vector<int> counts(200, 0);
    const int draws = 19000; // set 4 draws from 19 numbers: 1000 each when even
    for (int i = 0; i < draws; ++i) {
        // A new session for each draw starts with empty drawnStages, so no earlier draw is
        // excluded and the counts show the bare odds.
        PlaySession s = choosingSession(4, 55, KeyboardPad, save);
        counts[size_t(pickSetRunStage(s))] += 1;
    }
    // The share of the three excluded stages goes to the player's own three: 13 stages at 1000 and
    // 3 at 2000 make up the 19000 draws. The standard deviations are about 31 and 42, so the
    // margins of 180 and 250 are near six of them.
    for (int stage = 55; stage <= 73; ++stage) {
        if (stage >= 68 && stage <= 70)
            EXPECT_EQ(counts[size_t(stage)], 0) << stage;
        else if (stage >= 71)
            EXPECT_NEAR(counts[size_t(stage)], 2000, 250) << stage;
        else
            EXPECT_NEAR(counts[size_t(stage)], 1000, 180) << stage;
    }
}

TEST(CursorTable, SetRunsHaveTheirLengthAndLastStage) {
    // The length counts cursor positions, not the stages of a set: set 2 spans 20 stages but plays
    // 10. Set 7 plays 9 random stages, stage 144, 4 of the player's kind and a last one, 15 in
    // all; set 8 plays 15 random ones, a tail of 4 and a last one, 20 in all.
    struct Case {
        int set, kind, length, last;
    } cases[] = {{0, KeyboardPad, 8, 7},    {1, KeyboardPad, 7, 14},  {2, KeyboardPad, 10, 34},
                 {3, Remote, 10, 54},       {4, KeyboardPad, 10, 74}, {5, Remote, 10, 94},
                 {6, KeyboardPad, 10, 124}, {7, Remote, 15, 153},     {7, KeyboardPad, 15, 154},
                 {8, Remote, 20, 189},      {9, Remote, 10, 199}};
    SaveData save = defaultSave();
    seedRandom(5);
    for (const Case& c : cases) {
        std::vector<int> run = runOfSet(c.set, c.kind, save);
        EXPECT_EQ(int(run.size()), c.length) << "set " << c.set;
        EXPECT_EQ(run.back(), c.last) << "set " << c.set;
    }
    // Sets 1 and 9 have no random rows, so their whole order can be compared and not just the
    // length and the end.
    std::vector<int> expected1 = {8, 9, 10, 11, 12, 13, 14};
    EXPECT_EQ(runOfSet(1, KeyboardPad, save), expected1);
    std::vector<int> expected9;
    for (int stage = 190; stage <= 199; ++stage)
        expected9.push_back(stage);
    EXPECT_EQ(runOfSet(9, Remote, save), expected9);
}

TEST(CursorTable, SetTwoGivesNineDistinctStagesThenStage34) {
    SaveData save = defaultSave();
    seedRandom(21);
    std::set<std::vector<int>> choices;
    for (int run = 0; run < 20; ++run) {
        std::vector<int> stages = runOfSet(2, KeyboardPad, save);
        ASSERT_EQ(stages.size(), 10u);
        EXPECT_EQ(stages.back(), 34);
        // The fixed last stage is left out. Nine different values among the nine drawn ones mean
        // that drawnStages kept each of them from coming up again.
        std::set<int> distinct(stages.begin(), stages.end() - 1);
        EXPECT_EQ(distinct.size(), 9u);
        // A std::set is sorted, so its first and last elements are the lowest and highest stage,
        // and checking these two bounds all nine.
        EXPECT_GE(*distinct.begin(), 15);
        EXPECT_LE(*distinct.rbegin(), 33);
        choices.insert(stages);
    }
    EXPECT_GT(choices.size(), 1u); // a new run may give another choice
}

TEST(CursorTable, SetSevenPlaysAllFourStagesOfThePlayersKindInRandomOrder) {
    SaveData save = defaultSave();
    seedRandom(8);
    for (int kind : {int(Remote), int(KeyboardPad)}) {
        const int first = kind == Remote ? 145 : 149;
        std::set<std::vector<int>> orders;
        for (int run = 0; run < 30; ++run) {
            std::vector<int> stages = runOfSet(7, kind, save);
            ASSERT_EQ(stages.size(), 15u);
            // A run of set 7 splits by index: 0 to 8 are the random stages, 9 is stage 144, 10 to
            // 13 are the four of the player's kind, and 14 is the last stage.
            std::set<int> early(stages.begin(), stages.begin() + 9);
            EXPECT_EQ(early.size(), 9u);
            EXPECT_GE(*early.begin(), 125);
            EXPECT_LE(*early.rbegin(), 143);
            EXPECT_EQ(stages[9], 144);
            std::vector<int> four(stages.begin() + 10, stages.begin() + 14);
            // Sorting works on a copy, because the order in four is still needed to see whether it
            // varies between runs.
            std::vector<int> sorted = four;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<int>{first, first + 1, first + 2, first + 3}));
            EXPECT_EQ(stages[14], kind == Remote ? 153 : 154);
            orders.insert(four);
        }
        // Four stages have 24 possible orders, so 30 runs with a single order would mean that they
        // are not shuffled.
        EXPECT_GT(orders.size(), 1u) << "kind " << kind;
    }
}

TEST(TimeAttackSearch, EveryClearedStageOfSet7ComesRoundWithEitherController) {
    TempWorkDir dir;
    SaveData save = defaultSave();
    for (int stage = 125; stage <= 154; ++stage)
        save.stageCleared[stage] = 1;
    for (int kind : {KeyboardPad, Remote}) {
        std::vector<int> expected, seen;
        for (int stage = 125; stage <= 154; ++stage)
            if (variantOf(stage) == Common || variantOf(stage) == kind) expected.push_back(stage);
        // The search starts on 125, which is itself the first stage returned: pickTimeAttackStage
        // gives the stage under the cursor and then moves the cursor to the next playable one.
        PlaySession s = choosingSession(TimeAttack, 125, kind, save);
        for (size_t i = 0; i < expected.size(); ++i)
            seen.push_back(pickTimeAttackStage(s));
        EXPECT_EQ(seen, expected) << "controller " << kind;
        // After as many picks as there are playable stages the cursor must be back at the start,
        // so none was skipped or offered twice.
        EXPECT_EQ(s.stageCursor, 125) << "and round again";
    }
}

// The search goes upward from the stage, wraps at the end of its set and stops at the latest on
// the stage itself. From 12 with 10 and 12 cleared, it passes 13 and 14, wraps to 8, passes 9 and
// takes 10. Cleared stages of other sets do not count: with 7, 10 and 15 cleared, 10 is followed
// by 10.
TEST(TimeAttackSearch, NextClearedPlayableStageWithinTheSet) {
    struct Case {
        int mode, kind, stage;
        std::vector<int> cleared;
        std::vector<int> replays;
        int next;
        const char* note;
    } cases[] = {
        {TimeAttack, KeyboardPad, 9, {8, 9, 14}, {}, 14, "skips stages not cleared"},
        {TimeAttack, KeyboardPad, 14, {8, 9, 14}, {}, 8, "last stage wraps to the set's first cleared one"},
        {TimeAttack, KeyboardPad, 12, {10, 12}, {}, 10, "wraps past the set's first stage"},
        {TimeAttack, KeyboardPad, 10, {10, 15, 7}, {}, 10, "the only cleared stage offers itself"},
        {TimeAttack, Remote, 199, {190, 199}, {}, 190, "set 9 wraps at the end bound"},
        {TimeAttack, KeyboardPad, 199, {190, 199}, {}, 199, "set 9 is for the remote only"},
        {TimeAttack, KeyboardPad, 67, {67, 68, 71}, {}, 71, "keyboard skips remote-only stages"},
        {TimeAttack, Remote, 67, {67, 68, 71}, {}, 68, "remote takes its own"},
        {TimeAttack, Remote, 68, {67, 68, 71}, {}, 67, "remote skips keyboard-only stages"},
        {TimeAttackReplay, KeyboardPad, 8, {8, 9, 10}, {8, 10}, 10, "replay needs a replay file"},
        {TimeAttackReplay, KeyboardPad, 67, {67, 68}, {67, 68}, 68, "replay ignores the variant"},
        {TimeAttackReplay, KeyboardPad, 10, {8, 9, 10}, {10}, 10, "only replay offers itself"},
        {TimeAttack, KeyboardPad, 9, {}, {}, 9, "an uncleared start still ends the search"},
        // Set 7 is 125..154 although its runs end on 153 or 154.
        {TimeAttack, KeyboardPad, 154, {125, 140, 154}, {}, 125, "154 wraps to set 7's first stage"},
        {TimeAttack, KeyboardPad, 152, {125, 152, 154}, {}, 154, "152 goes on to 154"},
        {TimeAttack, Remote, 153, {125, 153, 154}, {}, 125, "the remote passes over keyboard-only 154"},
        {TimeAttackReplay, KeyboardPad, 153, {125, 153, 154}, {125, 153, 154}, 154, "replays: 154 after 153"},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, so replay files of an earlier case cannot make a stage
        // playable here.
        TempWorkDir dir;
        std::filesystem::create_directory("replay");
        // One byte is enough, because the search asks whether the replay file exists and does not
        // need a valid recording.
        for (int stage : c.replays)
            writeTextFile("replay/replay" + std::to_string(stage) + ".dat", "x");
        SaveData save = defaultSave();
        for (int stage : c.cleared)
            save.stageCleared[stage] = 1;
        save.stageRecord[c.stage] = 12345;
        PlaySession s = choosingSession(c.mode, c.stage, c.kind, save);
        // The stage under the cursor is returned even if it is not cleared; the conditions apply
        // to the next one.
        EXPECT_EQ(pickTimeAttackStage(s), c.stage) << c.note;
        EXPECT_EQ(s.stageCursor, c.next) << c.note;
        // recordSlot points into the save itself, so a better time written through it reaches the
        // save, while oldRecord is a copy of the value at the start.
        EXPECT_EQ(s.recordSlot, &save.stageRecord[c.stage]) << c.note;
        EXPECT_EQ(s.oldRecord, 12345) << c.note;
    }
}

TEST_F(LibraryFixture, FinishedStageGivesItsPointWithinTheBorderEqualityIncluded) {
    struct Case {
        int mode, over; // elapsed minus border
        bool point;
    } cases[] = {
        {1, -16, true}, {1, 0, true}, {1, 16, false}, {TimeAttack, 0, true}, {TimeAttack, 16, false}};
    for (const Case& c : cases) {
        SaveData fresh = defaultSave();
        // The first argument is a set number for a set run but a stage number for a time attack,
        // and the fifth argument chooses between them. The cases are told apart by the sign of
        // mode, which relies on TimeAttack being negative.
        PlaySession* s = createSession(c.mode < 0 ? 9 : c.mode, 6, KeyboardPad, fresh, c.mode < 0, false);
        StageMap& map = *s->map;
        const int stage = map.stageNumber;
        // As the final stage it ends the run instead of making stepRun load another one, so map
        // still refers to the finished stage in the checks below.
        map.finalStage = true;
        finishStage(map, map.borderTimeMs + c.over);
        const int timeBefore = s->timeTotal;
        EXPECT_TRUE(endOfFrame(*s));
        EXPECT_EQ(s->points, c.point ? 1 : 0) << c.mode << " " << c.over;
        EXPECT_EQ(fresh.stageCleared[stage], c.point ? 1 : 0);
        EXPECT_EQ(s->timeTotal, timeBefore + map.elapsedMs);
        destroySession(s);
    }
}

TEST_F(LibraryFixture, TimeAttackStoresOnlyABetterTimeAndOnlyItsReplay) {
    std::filesystem::create_directory("replay");
    // The old replay has the full file size but a content of its own, so the comparison below
    // tells whether the file was written again.
    const std::string oldReplay(size_t(ReplayFileSize), 'Z');
    for (int elapsed : {4000, 5000, 6000}) {
        // File and save are set up anew for each time, because the round with 4000 replaces both
        // the record and the replay.
        writeTextFile("replay/replay20.dat", oldReplay);
        save = defaultSave();
        save.stageCleared[20] = 1;
        save.stageRecord[20] = 5000;
        PlaySession* s = createSession(20, 0, KeyboardPad, save, true, false);
        ASSERT_EQ(s->map->recordSlot, &save.stageRecord[20]);
        EXPECT_TRUE(s->map->finalStage); // a time attack ends after every stage
        finishStage(*s->map, elapsed);
        EXPECT_TRUE(endOfFrame(*s));
        EXPECT_EQ(save.stageRecord[20], elapsed < 5000 ? elapsed : 5000) << elapsed;
        // oldRecord keeps the time from before the attempt even when the slot already holds the
        // new one, as with 4000.
        EXPECT_EQ(s->oldRecord, 5000);
        // An equal time keeps the old record's replay as well.
        EXPECT_EQ(readTextFile("replay/replay20.dat") == oldReplay, elapsed >= 5000) << elapsed;
        destroySession(s);
    }
}

TEST_F(LibraryFixture, SetRunLoadsItsStagesOneAfterTheOther) {
    for (int stage = 8; stage <= 14; ++stage)
        writeStage(stage);
    PlaySession* s = createSession(1, 5, KeyboardPad, save, false, false);
    EXPECT_EQ(s->mode, 1);
    EXPECT_EQ(s->resultCounter, 0);
    EXPECT_EQ(s->requiredPoints, 5);
    EXPECT_NE(s->pauseShot, 0);
    EXPECT_EQ(s->replay, nullptr);
    int border = 0;
    for (int stage = 8; stage <= 14; ++stage) {
        // The map is fetched again in each round, because endOfFrame replaces the finished stage
        // with the next one.
        StageMap& map = *s->map;
        // The border of a stage joins borderTotal when the stage is loaded, not when it is
        // finished, so it is added before the check.
        border += borderTimeOf(stage);
        ASSERT_EQ(map.stageNumber, stage);
        EXPECT_EQ(s->stageCursor, stage + 1);
        EXPECT_EQ(s->borderTotal, border);
        EXPECT_EQ(map.columns, 5); // the stage file was read
        EXPECT_EQ(map.finalStage, stage == 14);
        EXPECT_EQ(map.scenery, nullptr);
        EXPECT_EQ(map.recordSlot, nullptr);
        EXPECT_TRUE(map.readyPhase);
        finishStage(map, 1000);
        // For stages 8 to 13 this call loads the next stage and returns false; after 14 it returns
        // true and the run is over.
        EXPECT_EQ(endOfFrame(*s), stage == 14);
    }
    EXPECT_EQ(s->points, 7);
    EXPECT_EQ(s->timeTotal, 7000);
    destroySession(s);
}

TEST_F(LibraryFixture, SetNineStagesGetTheSceneryAndAStageOverItsBorderEndsTheRun) {
    PlaySession* s = createSession(9, 10, Remote, save, false, false);
    ASSERT_EQ(s->map->stageNumber, 190);
    EXPECT_NE(s->map->scenery, nullptr);
    EXPECT_FALSE(s->map->finalStage);
    // The time-over rule of set 9 marks its stage as the run's last.
    s->map->readyPhase = false;
    s->map->elapsedMs = s->map->borderTimeMs + 5001;
    bool over = false;
    // The limit of 200 frames turns a run that does not end into a failed test instead of an
    // endless loop.
    for (int frame = 0; frame < 200 && !over; ++frame) {
        // finishStage is not used here: tickStage has to apply the time-over rule first, and
        // endOfFrame then lets the end display run out.
        tickStage(*s->map);
        over = endOfFrame(*s);
    }
    EXPECT_TRUE(over);
    EXPECT_EQ(s->points, 0);
    // Still 190: although the stage was not final when it was loaded, no stage 191 followed.
    EXPECT_EQ(s->map->stageNumber, 190);
    destroySession(s);
}

TEST_F(LibraryFixture, RestartTimeAttackWaitsForAFreshPressAndPlaysTheNextStage) {
    // With just these two stages of set 1 cleared, the cursor goes from 8 to 11 and back to 8.
    save.stageCleared[8] = save.stageCleared[11] = 1;
    PlaySession* s = createSession(8, 0, KeyboardPad, save, true, false);
    EXPECT_EQ(s->mode, TimeAttack);
    EXPECT_EQ(s->resultCounter, 501);
    ASSERT_NE(s->replay, nullptr);
    EXPECT_EQ(s->stageCursor, 11);
    // The latch starts out set. A held button is ignored, a call with false clears the latch, and
    // the next call with true restarts.
    EXPECT_FALSE(restartTimeAttack(*s, true)); // still held from the decide that started it
    EXPECT_FALSE(restartTimeAttack(*s, false));
    EXPECT_EQ(s->retryLatch, 0);
    s->resultCounter = 300;
    EXPECT_TRUE(restartTimeAttack(*s, true));
    EXPECT_EQ(s->map->stageNumber, 11);
    EXPECT_EQ(s->recordSlot, &save.stageRecord[11]);
    EXPECT_EQ(s->stageCursor, 8);
    EXPECT_EQ(s->resultCounter, 0);
    EXPECT_NE(s->replay, nullptr);
    // The press that restarted sets the latch again, so holding the button does not skip on to yet
    // another stage.
    EXPECT_EQ(s->retryLatch, 1);
    EXPECT_FALSE(restartTimeAttack(*s, true));
    destroySession(s);

    PlaySession* run = createSession(1, 5, KeyboardPad, save, false, false);
    // The call without a press comes first, so the refusal of the next one is due to the mode and
    // not to a latch still set.
    EXPECT_FALSE(restartTimeAttack(*run, false));
    EXPECT_FALSE(restartTimeAttack(*run, true)); // never in a set run
    EXPECT_EQ(run->map->stageNumber, 8);
    destroySession(run);
}

TEST_F(LibraryFixture, ReplayDrivesTheInputOnlyWhileItsStageRuns) {
    save.stageCleared[8] = 1;
    // The last argument turns the time attack into a replay. Its input is used between two limits,
    // after the ready display and before the stage has ended, and the checks below cross them one
    // at a time.
    PlaySession* replay = createSession(8, 0, KeyboardPad, save, true, true);
    EXPECT_EQ(replay->mode, TimeAttackReplay);
    EXPECT_FALSE(replayDrivesInput(*replay)); // ready display
    replay->map->readyPhase = false;
    EXPECT_TRUE(replayDrivesInput(*replay));
    replay->map->ended = true;
    EXPECT_FALSE(replayDrivesInput(*replay));
    destroySession(replay);

    PlaySession* attack = createSession(8, 0, KeyboardPad, save, true, false);
    // This is the same stage state in which the replay above drove the input, so the mode alone
    // makes the result false.
    attack->map->readyPhase = false;
    EXPECT_FALSE(replayDrivesInput(*attack));
    destroySession(attack);
}
