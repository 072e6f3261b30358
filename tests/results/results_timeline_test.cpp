// The result screen's counter: the border bonus and best points at 501, confirm presses that need a
// release, set 9's failed run, the time attack's short timeline, and the sounds on their frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/save.h"
#include "platform/audio.h"
#include "results_support.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

namespace {

// A session record as the run leaves it for the result screen; nothing loaded.
PlaySession resultSession(int mode, int required, int points, SaveData& save) {
    // The default time is 10000 within the border, so a set run gets the bonus unless a test
    // changes timeTotal. The session keeps a pointer to the caller's save, which must outlive it.
    PlaySession s{};
    s.mode = mode;
    s.requiredPoints = required;
    s.points = points;
    s.save = &save;
    s.inputLatch = 1; // set by every stage load
    // TimeAttack is a negative mode and so starts at 501, past the count-up and its skip.
    s.resultCounter = mode >= 0 ? 0 : 501;
    s.borderTotal = 100000;
    s.timeTotal = 90000;
    return s;
}

// Steps with confirm released until the counter stands at `counter`.
void stepTo(PlaySession& s, int counter) {
    // The limit of 1000 steps ends the loop if the counter stops, as it does at 510. ASSERT_EQ
    // leaves only this helper, so the calling test runs on after a failure.
    for (int i = 0; i < 1000 && s.resultCounter < counter; ++i)
        stepResults(s, false);
    ASSERT_EQ(s.resultCounter, counter);
}

} // namespace

TEST(ResultTimeline, BorderBonusAndBestPointsComeOnlyAtEqualOrBetterTotals) {
    // overBorder is added to the border of 100000, so 0 means equal totals and -16 a time of
    // 99984. The bonus is 2 points: 7 becomes 9, which replaces a best of 8, while 8 becomes 10
    // and leaves a best of 12.
    struct Case {
        int set, required, points, overBorder, storedBest;
        int pointsAfter, bestAfter;
        bool soundTest;
        const char* note;
    } cases[] = {
        {2, 7, 7, 0, 0, 9, 9, false, "equal totals get the bonus"},
        {2, 7, 7, -16, 8, 9, 9, false, "a better total gets it too"},
        {2, 7, 9, 16, 0, 9, 0, false, "no bonus: the best stays, though 9 is more"},
        {2, 7, 8, 0, 12, 10, 12, false, "the bonus does not lower a better best"},
        {9, 12, 10, 0, 11, 12, 12, true, "set 9's best rising opens the sound test"},
        {9, 12, 10, 0, 12, 12, 12, false, "an equal best is no rise"},
        {9, 12, 10, 16, 0, 10, 0, false, "set 9 without the bonus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SaveData save = defaultSave();
        save.setBestPoints[c.set] = c.storedBest;
        PlaySession s = resultSession(c.set, c.required, c.points, save);
        s.timeTotal = s.borderTotal + c.overBorder;
        stepTo(s, 500);
        EXPECT_EQ(s.points, c.points) << "nothing before 501";
        stepResults(s, false);
        EXPECT_EQ(s.resultCounter, 501);
        EXPECT_EQ(s.points, c.pointsAfter);
        EXPECT_EQ(save.setBestPoints[c.set], c.bestAfter);
        EXPECT_EQ(s.soundTestUnlocked != 0, c.soundTest);
        // Nine more steps would expose a bonus given on every frame instead of on the one step to
        // 501.
        stepTo(s, 510);
        EXPECT_EQ(s.points, c.pointsAfter) << "given once";
    }
}

TEST(ResultTimeline, ConfirmHeldFromPlayWaitsForAReleaseThenSkipsAndLeaves) {
    SaveData save = defaultSave();
    PlaySession s = resultSession(3, 7, 7, save);
    // Held from the goal on: nothing, however long.
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(stepResults(s, true));
    // The counter runs on while the held button is ignored: inputLatch starts at 1 and needs a
    // step with confirm released to clear.
    EXPECT_EQ(s.resultCounter, 40);
    EXPECT_FALSE(stepResults(s, false));
    EXPECT_FALSE(stepResults(s, true)); // a fresh press during the count-up: the final picture
    EXPECT_EQ(s.resultCounter, 500);
    for (int i = 0; i < 30; ++i)
        stepResults(s, true); // still the same press
    EXPECT_EQ(s.resultCounter, 510) << "the counter waits at 510";
    EXPECT_EQ(s.points, 9);
    stepResults(s, false);
    stepResults(s, true);
    EXPECT_EQ(s.resultCounter, 700);
    int frames = 0;
    // frames counts the calls that returned false, so the call that ends the fade is added
    // afterwards: 99 + 1 = 100. Confirm alternates to give fresh presses, and the limit of 200
    // stops a fade that never ends.
    while (!stepResults(s, frames % 2 == 0) && frames < 200)
        frames += 1;
    EXPECT_EQ(frames + 1, 100) << "the fade takes 100 frames whatever is pressed";
    EXPECT_EQ(s.resultCounter, 800);
}

TEST(ResultTimeline, PressesDuringTheBandSlideDoNotCountButAPressHeldIntoTheRestDoes) {
    SaveData save = defaultSave();
    PlaySession s = resultSession(3, 7, 7, save);
    stepResults(s, false); // released: the latch clears
    EXPECT_EQ(s.inputLatch, 0);
    // The released step left the counter at 1, and 19 held steps bring it to 20. These presses do
    // not set the latch, so the next step, still held, skips to 500.
    for (int i = 0; i < 19; ++i)
        stepResults(s, true);
    EXPECT_EQ(s.resultCounter, 20) << "no skip while the band slides";
    stepResults(s, true);
    EXPECT_EQ(s.resultCounter, 500);
}

TEST(ResultTimeline, SetNineWithAFailedLastStageEndsAtOnce) {
    // Ending on the first step takes both set 9 and a failed map; each of the other two cases
    // drops one condition.
    struct Case {
        int set;
        bool failed, doneAtOnce;
    } cases[] = {{9, true, true}, {9, false, false}, {3, true, false}};
    for (const Case& c : cases) {
        SaveData save = defaultSave();
        StageMap map{};
        map.failed = c.failed;
        PlaySession s = resultSession(c.set, 12, 3, save);
        s.map = &map;
        EXPECT_EQ(stepResults(s, false), c.doneAtOnce) << c.set << " " << c.failed;
        if (c.doneAtOnce) {
            EXPECT_GE(s.resultCounter, 800);
            // Three points within the border would have become 5 at step 501, so a best of 0 shows
            // that step was passed over.
            EXPECT_EQ(save.setBestPoints[9], 0);
        }
    }
}

TEST(ResultTimeline, TimeAttackJumpsToItsPictureAndGivesNoPoints) {
    SaveData save = defaultSave();
    StageMap map{};
    map.elapsedMs = 4000;
    PlaySession s = resultSession(TimeAttack, 0, 1, save);
    s.map = &map;
    s.recordSlot = &save.stageRecord[20];
    s.timeTotal = 0; // within any border: still no bonus outside a set run
    EXPECT_FALSE(stepResults(s, false));
    EXPECT_EQ(s.resultCounter, 502) << "the first attempt starts at 501";
    // After restartTimeAttack the counter is 0, and the first step goes straight to the picture.
    s.resultCounter = 0;
    s.inputLatch = 1;
    // The latch is set here, yet the counter reaches 500: this jump does not depend on a press.
    stepResults(s, true);
    EXPECT_EQ(s.resultCounter, 500);
    stepResults(s, true);
    EXPECT_EQ(s.resultCounter, 501);
    EXPECT_EQ(s.points, 1);
    stepTo(s, 510);
    // stepTo released confirm, which cleared the latch, so this counts as a new press.
    stepResults(s, true);
    EXPECT_EQ(s.resultCounter, 700);
}

// The sounds, on a real session with sounds that load.
TEST_F(ScreenFixture, SoundsPlayOnTheirFrames) {
    struct Case {
        bool timeAttack;
        int counter, points, oldRecord;
        bool count, fanfare;
        const char* note;
    } cases[] = {
        {false, 21, 0, 0, true, false, "the count sound starts the points row"},
        {false, 20, 0, 0, false, false, "not before"},
        {false, 71, 0, 0, true, false, "ticks during the count-up"},
        {false, 501, 8, 0, false, true, "fanfare for a cleared set"},
        {false, 501, 6, 0, false, false, "none for a failed one"},
        {true, 501, 1, 5000, false, true, "a met record"},
        {true, 501, 1, NoRecord, false, true, "no record before"},
        {true, 501, 1, 4000, false, false, "slower than the record"},
        {true, 71, 1, 5000, false, false, "no ticking in a time attack"},
    };
    save.stageCleared[20] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        PlaySession* s = createSession(c.timeAttack ? 20 : 3, 7, 1, save, c.timeAttack, false);
        // Checked first, since a fanfare that failed to load would leave the silent cases proving
        // nothing.
        ASSERT_NE(s->fanfareSound, 0);
        s->resultCounter = c.counter;
        s->points = c.points;
        s->oldRecord = c.oldRecord;
        // The run takes 5000 ms in every case, so a record of 5000 is equalled and one of 4000 is
        // missed.
        s->map->elapsedMs = 5000;
        playResultSounds(*s);
        EXPECT_EQ(soundPlaying(s->countSound), c.count);
        EXPECT_EQ(soundPlaying(s->fanfareSound), c.fanfare);
        destroySession(s);
    }
}
