// The set selection and the time attack list: cycling, locks, scrolling, records, the start of a
// session from them, and the return from play.
#include "menu_support.h"

#include "app/save.h"
#include "input/input_hub.h"
#include "platform/audio.h"
#include "platform/devices.h"
#include "session/play_session.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Selection : MenuApp {
    void clearSets(int upTo) {
        for (int set = 1; set <= upTo; ++set)
            save().setCleared[set] = 1;
    }
    void clearStage(int stage) { save().stageCleared[stage] = 1; }
    std::vector<int> groupsGoingRight(int steps) {
        std::vector<int> seen;
        for (int i = 0; i < steps; ++i) {
            groupRight(menu());
            seen.push_back(menu().group);
        }
        return seen;
    }
    // The stage number the session runs first: its map's once a stage is loaded.
    int sessionStage() const {
        const PlaySession& s = *app->session;
        return s.map ? s.map->stageNumber : s.stageCursor;
    }
};

} // namespace

TEST_F(Selection, SetsCycleWithinTheClearedOnes) {
    struct Case {
        int cleared;
        int kind;
        std::vector<int> setSelect, timeAttack;
    };
    const Case cases[] = {
        {0, KeyboardPad, {1, 1}, {1, 1}},
        {1, KeyboardPad, {2, 1}, {2, 1}},
        // The last set is for the Wii Remote: not in a set run with the keyboard, but in the list.
        {8, KeyboardPad, {2, 3, 4, 5, 6, 7, 8, 1}, {2, 3, 4, 5, 6, 7, 8, 9, 1}},
        {8, Remote, {2, 3, 4, 5, 6, 7, 8, 9, 1}, {2, 3, 4, 5, 6, 7, 8, 9, 1}},
        {19, KeyboardPad, {2, 3, 4, 5, 6, 7, 8, 1}, {2, 3, 4, 5, 6, 7, 8, 9, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cleared << " sets cleared, kind " << c.kind);
        save() = defaultSave();
        clearSets(c.cleared);
        menu().controllerKind = c.kind;
        enterPage(MenuPage::SetSelect, 1, 0);
        EXPECT_EQ(groupsGoingRight(int(c.setSelect.size())), c.setSelect);
        groupLeft(menu());
        EXPECT_EQ(menu().group,
                  *std::max_element(c.setSelect.begin(), c.setSelect.end())); // 1 to the highest
        enterPage(MenuPage::TimeAttackList, 1, 0);
        EXPECT_EQ(groupsGoingRight(int(c.timeAttack.size())), c.timeAttack);
    }
}

TEST_F(Selection, SetNineStartsOnlyWithTheRemote) {
    clearSets(9);
    for (int kind : {int(KeyboardPad), int(Remote)}) {
        menu().controllerKind = kind;
        enterPage(MenuPage::SetSelect, 9, 0);
        menu().startRequested = 0;
        menuDecide(menu());
        EXPECT_EQ(menu().startRequested, kind == Remote ? 1 : 0) << "kind " << kind;
        EXPECT_EQ(menu().timeAttackRequested, 0);
    }
    enterPage(MenuPage::SetSelect, 8, 0);
    menuDecide(menu());
    EXPECT_EQ(menu().startRequested, 1);
}

TEST_F(Selection, SetSelectionIgnoresUpAndDownAndCancelGoesBackToRowZero) {
    enterPage(MenuPage::SetSelect, 1, 3);
    cursorDown(menu());
    cursorUp(menu());
    EXPECT_EQ(menu().cursor, 3);
    menuCancel(menu());
    EXPECT_EQ(menu().page, MenuPage::Title);
    EXPECT_EQ(menu().cursor, 0);
}

TEST_F(Selection, TimeAttackListScrollsAtEntryTenAndWrapsAtBothEnds) {
    clearSets(1);
    enterPage(MenuPage::TimeAttackList, 2, 0); // 20 entries
    for (int i = 0; i < 9; ++i)
        cursorDown(menu());
    EXPECT_EQ(menu().cursor, 9);
    EXPECT_EQ(menu().listTop, 0);
    cursorDown(menu());
    EXPECT_EQ(menu().cursor, 10);
    EXPECT_EQ(menu().listTop, 1);
    for (int i = 0; i < 10; ++i)
        cursorDown(menu());
    EXPECT_EQ(menu().cursor, 0); // down from the last entry
    EXPECT_EQ(menu().listTop, 0);
    cursorUp(menu());
    EXPECT_EQ(menu().cursor, 19); // up from entry 0: the last ten entries
    EXPECT_EQ(menu().listTop, 10);
    for (int i = 0; i < 10; ++i)
        cursorUp(menu());
    EXPECT_EQ(menu().cursor, 9);
    EXPECT_EQ(menu().listTop, 9);
}

TEST_F(Selection, SwitchingFromSetEightEntry34ToSetNineClampsTheCursor) {
    clearSets(8);
    enterPage(MenuPage::TimeAttackList, 8, 0);
    for (int i = 0; i < 34; ++i)
        cursorDown(menu());
    ASSERT_EQ(menu().cursor, 34);
    ASSERT_EQ(menu().listTop, 25);
    groupRight(menu());
    EXPECT_EQ(menu().group, 9);
    EXPECT_EQ(menu().entryCount, 10);
    EXPECT_EQ(menu().cursor, 9);
    EXPECT_EQ(menu().listTop, 0);
    ASSERT_NE(menu().previewMap, nullptr);
    EXPECT_EQ(menu().previewMap->stageNumber, 199);
    groupLeft(menu()); // set 8 is longer: the cursor stays
    EXPECT_EQ(menu().cursor, 9);
    EXPECT_EQ(menu().listTop, 0);
}

TEST_F(Selection, EntriesAreNumberedFromTheSetsFirstStage) {
    EXPECT_EQ(stageNumberOf(0, 1), 8);
    EXPECT_EQ(stageNumberOf(34, 8), 189);
    EXPECT_EQ(stageNumberOf(5, 10), 200);
    EXPECT_EQ(stageNumberOf(5, 11), 0);
    EXPECT_EQ(stageNumberOf(5, -1), 0);
    const int sizes[10] = {8, 7, 20, 20, 20, 20, 30, 30, 35, 10};
    for (int set = 0; set < 10; ++set)
        EXPECT_EQ(entryCountOf(set), sizes[set]) << "set " << set;
}

TEST_F(Selection, RecordsShowSecondsAndHundredths) {
    char text[16];
    recordText(61234, text);
    EXPECT_STREQ(text, "  61'23");
    recordText(NoRecord, text);
    EXPECT_STREQ(text, "  --'--");
    recordText(999, text);
    EXPECT_STREQ(text, "   0'99");
}

TEST_F(Selection, TimeAttackStartsOnlyClearedStagesForTheRightController) {
    clearSets(4);
    const int setFour = firstStageOfSet(4);
    struct Case {
        int entry;
        bool cleared;
        int kind;
        bool starts;
    };
    const Case cases[] = {
        {0, false, KeyboardPad, false},                                 // locked
        {0, true, KeyboardPad, true},   {13, true, KeyboardPad, false}, // a Wii Remote stage
        {13, true, Remote, true},       {16, true, KeyboardPad, true},  // a keyboard stage
        {16, true, Remote, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " kind " << c.kind);
        save().stageCleared[setFour + c.entry] = c.cleared;
        menu().controllerKind = c.kind;
        enterPage(MenuPage::TimeAttackList, 4, c.entry);
        menu().startRequested = menu().timeAttackRequested = 0;
        menuDecide(menu());
        EXPECT_EQ(menu().startRequested, c.starts);
        EXPECT_EQ(menu().timeAttackRequested, c.starts);
    }
}

TEST_F(Selection, ReplayModeNeedsTheReplayFileAndIgnoresTheController) {
    clearSets(4);
    const int stage = firstStageOfSet(4) + 13; // a Wii Remote stage, played with the keyboard here
    clearStage(stage);
    enterPage(MenuPage::TimeAttackList, 4, 13);
    toggleReplayMode(menu(), true);
    ASSERT_EQ(menu().replayMode, 1);
    menuDecide(menu());
    EXPECT_EQ(menu().startRequested, 0); // no replay file
    char path[64];
    std::snprintf(path, sizeof path, "replay/replay%d.dat", stage);
    writeTextFile(path, "x");
    menuDecide(menu());
    EXPECT_EQ(menu().startRequested, 1);
    EXPECT_EQ(menu().timeAttackRequested, 1);
    toggleReplayMode(menu(), false);
    EXPECT_EQ(menu().replayMode, 1); // only the edge toggles
    menu().page = MenuPage::SetSelect;
    toggleReplayMode(menu(), true);
    EXPECT_EQ(menu().replayMode, 1); // only on the list
}

TEST_F(Selection, TheListIsEnteredFromTheTitleWithAPreviewAndLeftWithoutIt) {
    enterPage(MenuPage::Title, 0, 1);
    menu().replayMode = 1;
    menuDecide(menu());
    EXPECT_EQ(menu().page, MenuPage::TimeAttackIntro);
    EXPECT_EQ(menu().group, 1);
    EXPECT_EQ(menu().cursor, 0);
    EXPECT_EQ(menu().replayMode, 0);
    EXPECT_EQ(menu().entryCount, 7);
    ASSERT_NE(menu().previewMap, nullptr);
    EXPECT_EQ(menu().previewMap->stageNumber, 8);
    EXPECT_EQ(menu().previewMap->controllerKind, 0);
    frames(11);
    EXPECT_EQ(menu().page, MenuPage::TimeAttackList);
    menu().replayMode = 1;
    menuCancel(menu());
    EXPECT_EQ(menu().page, MenuPage::Title);
    EXPECT_EQ(menu().cursor, 1);
    EXPECT_EQ(menu().replayMode, 0);
    EXPECT_EQ(menu().previewMap, nullptr);
}

TEST_F(Selection, ASetRunStartsWithTheSetsPointsKindAndMusic) {
    clearSets(1);
    enterPage(MenuPage::SetSelect, 2, 0);
    menuDecide(menu());
    updateApp(*app);
    ASSERT_EQ(app->state, AppState::Playing);
    ASSERT_NE(app->session, nullptr);
    EXPECT_EQ(app->session->mode, 2);
    EXPECT_EQ(app->session->requiredPoints, 7);
    EXPECT_EQ(app->session->controllerKind, KeyboardPad);
    EXPECT_STREQ(currentMusic(), "tpabj\\game2.mp3");
    EXPECT_EQ(menu().startRequested, 0);
    EXPECT_EQ(menu().timeAttackRequested, 0);
}

TEST_F(Selection, ATimeAttackOfSetNineStartsItsStageWithTheQuietTrack) {
    clearSets(9);
    clearStage(193);
    app->input->kind = Remote;
    menu().controllerKind = Remote;
    enterPage(MenuPage::TimeAttackList, 9, 3);
    menuDecide(menu());
    updateApp(*app);
    ASSERT_EQ(app->state, AppState::Playing);
    EXPECT_EQ(app->session->mode, TimeAttack);
    EXPECT_EQ(sessionStage(), 193);
    EXPECT_EQ(app->session->requiredPoints, 12);
    EXPECT_EQ(app->session->controllerKind, Remote);
    EXPECT_STREQ(currentMusic(), "tpabj\\09_velmor-wma.mp3");
}

TEST_F(Selection, ReturningFromASetRunShowsTheSelectionAtTheNextTick) {
    enterPage(MenuPage::SetSelectIntro, 1, 0);
    frames(11);
    ASSERT_EQ(menu().page, MenuPage::SetSelect);
    frames(20); // the set selection counts frames
    menuDecide(menu());
    updateApp(*app);
    ASSERT_EQ(app->state, AppState::Playing);
    playMusic("tpabj\\game2.mp3");
    save().setCleared[1] = 1;
    returnFromPlay(menu(), false);
    EXPECT_EQ(menu().page, MenuPage::SetSelectIntro);
    EXPECT_EQ(menu().playableSets, 2); // recounted
    EXPECT_EQ(menu().saveRequested, 0);
    EXPECT_STREQ(currentMusic(), TitleMusic);
    menuTick(menu());
    EXPECT_EQ(menu().page, MenuPage::SetSelect);
    EXPECT_EQ(menu().slideCounter, 10);
}

TEST_F(Selection, ReturningFromATimeAttackReplaysTheIntroAndKeepsTheSelection) {
    clearSets(2);
    enterPage(MenuPage::TimeAttackList, 2, 12);
    returnFromPlay(menu(), false);
    EXPECT_EQ(menu().page, MenuPage::TimeAttackIntro);
    for (int i = 0; i < 10; ++i)
        menuTick(menu());
    EXPECT_EQ(menu().page, MenuPage::TimeAttackIntro);
    menuTick(menu());
    EXPECT_EQ(menu().page, MenuPage::TimeAttackList);
    EXPECT_EQ(menu().group, 2);
    EXPECT_EQ(menu().cursor, 12);
}

TEST_F(Selection, ReturningWithTheEndingDueAsksForIt) {
    enterPage(MenuPage::SetSelect, 8, 0);
    returnFromPlay(menu(), true);
    EXPECT_EQ(menu().page, MenuPage::TitleIntro);
    EXPECT_EQ(menu().endingRequested, 1);
    enterPage(MenuPage::Title, 0, 1);
    menu().endingRequested = 0;
    returnFromPlay(menu(), false);
    EXPECT_EQ(menu().page, MenuPage::Title); // other pages stay as they are
}

TEST_F(Selection, PerfectClearNeedsEveryStageFrom8AndEveryPerfectSetAndStaysOn) {
    for (int stage = 8; stage < 200; ++stage)
        clearStage(stage);
    for (int set = 1; set <= 9; ++set)
        save().setBestPoints[set] = maxPointsOf(set);
    save().stageCleared[199] = 0;
    recountMenu(menu());
    EXPECT_EQ(save().perfectClear, 0);
    clearStage(199);
    save().setBestPoints[8] = 21;
    recountMenu(menu());
    EXPECT_EQ(save().perfectClear, 0);
    save().setBestPoints[8] = 22;
    recountMenu(menu()); // the debug set does not count
    EXPECT_EQ(save().perfectClear, 1);
    save().stageCleared[100] = 0;
    recountMenu(menu());
    EXPECT_EQ(save().perfectClear, 1);
}
