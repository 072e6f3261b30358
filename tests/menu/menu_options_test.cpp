// The options pages: key and button capture with swapping, the defaults, the settings, the rows
// that appear with progress, the save written on leaving, and the sound test with its music.
#include "menu_support.h"

#include "app/save.h"
#include "input/input_hub.h"
#include "platform/audio.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "session/play_session.h"

#include <cstring>

namespace {

struct OptionsPage : MenuApp {
    void writeAssets() override { writeWav("tpabj/cursor_cancel.wav"); }
    // Decide on an option row, as the navigation step would call it.
    void decideOn(int group, int row) {
        enterPage(MenuPage::Options, group, row);
        menuDecide(menu());
    }
};

bool named(const char* name) {
    return std::strcmp(name, "？？？") != 0;
}

} // namespace

TEST(OptionNames, KeyAndButtonNamesAreTheGameTables) {
    struct Case {
        int code;
        const char* name;
    };
    const Case keys[] = {
        {1, "ESC"},          {2, "1"},           {10, "9"},         {11, "0"},           {12, "-"},
        {14, "BACKSPACE"},   {16, "Q"},          {25, "P"},         {26, "["},           {27, "]"},
        {29, "LCTRL"},       {30, "A"},          {38, "L"},         {39, ";"},           {42, "L_SHIFT"},
        {43, "＼"},          {44, "Z"},          {50, "M"},         {51, ","},           {52, "."},
        {53, "/"},           {57, "SPACE"},      {71, "テンキー7"}, {73, "テンキー9"},   {75, "テンキー4"},
        {77, "テンキー6"},   {79, "テンキー1"},  {82, "テンキー0"}, {125, "\\"},         {144, "^"},
        {145, "@"},          {146, ":"},         {157, "RCTRL"},    {200, "方向キー ↑"}, {203, "方向キー ←"},
        {205, "方向キー →"}, {208, "方向キー ↓"}};
    for (const Case& c : keys)
        EXPECT_STREQ(keyName(c.code), c.name) << "code " << c.code;
    int namedCount = 0;
    for (int code = -5; code < 300; ++code)
        namedCount += named(keyName(code));
    EXPECT_EQ(namedCount, 68);
    // Enter, Tab, right Shift, F1, F2 and the numpad's 74 and 78 cannot be assigned.
    for (int code : {0, 13, 15, 28, 54, 59, 60, 74, 78, 209, 256})
        EXPECT_STREQ(keyName(code), "？？？") << "code " << code;

    const char* const buttons[10] = {"A", "B", "C", "X", "Y", "Z", "L", "R", "START", "M"};
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(padButtonName(16 << i), buttons[i]);
    for (int bit : {0, 1, 8, 48, 16384, -1})
        EXPECT_STREQ(padButtonName(bit), "？？？");
}

TEST_F(OptionsPage, KeyCaptureSwapsAndMovesOn) {
    decideOn(1, 2); // "↑"
    ASSERT_EQ(menu().keyCaptureActive, 1);
    EXPECT_EQ(menu().lastCaptureCode, 44);
    captureStep(menu(), 44); // the jump key still held from the decide
    EXPECT_EQ(save().keyUp, 200);
    captureStep(menu(), 0);  // released
    captureStep(menu(), 44); // pressed again: Z becomes up, the old up key jump
    EXPECT_EQ(save().keyUp, 44);
    EXPECT_EQ(save().keyJump, 200);
    EXPECT_EQ(menu().cursor, 3); // "→"
    captureStep(menu(), 44);     // held: taken once
    EXPECT_EQ(save().keyRight, 205);
    captureStep(menu(), 0);
    captureStep(menu(), 44); // again: to "→", whose old key goes to up
    EXPECT_EQ(save().keyRight, 44);
    EXPECT_EQ(save().keyUp, 205);
    EXPECT_EQ(menu().cursor, 4);
}

TEST_F(OptionsPage, KeyCaptureIgnoresUnnamedKeysAndCyclesRowsTwoToEight) {
    decideOn(1, 8); // "ポーズ"
    for (int code : {28, 15, 60, 0, 54})
        captureStep(menu(), code); // Enter, Tab, F2, none, right Shift
    EXPECT_EQ(menu().cursor, 8);
    EXPECT_EQ(menu().keyCaptureActive, 1);
    captureStep(menu(), 30); // A
    EXPECT_EQ(save().keyPause, 30);
    EXPECT_EQ(menu().cursor, 2); // past the last row: back to the first assignable one
    const int32_t* keys = &save().keyUp;
    for (int i = 0; i < 7; ++i)
        for (int j = i + 1; j < 7; ++j)
            EXPECT_NE(keys[i], keys[j]);
}

TEST_F(OptionsPage, PadCaptureSwapsButtons) {
    decideOn(0, 3); // "アクション"
    ASSERT_EQ(menu().padCaptureActive, 1);
    EXPECT_EQ(menu().lastCaptureCode, 16);
    captureStep(menu(), 16);
    EXPECT_EQ(save().padAction, 32); // the held jump button is not taken
    captureStep(menu(), 3);          // not a single button
    captureStep(menu(), 4096);       // START: pause gets action's old button
    EXPECT_EQ(save().padAction, 4096);
    EXPECT_EQ(save().padPause, 32);
    EXPECT_EQ(menu().cursor, 4);
    captureStep(menu(), 128);
    EXPECT_EQ(save().padPause, 128);
    EXPECT_EQ(menu().cursor, 2); // rows 2..4 cycle
}

TEST_F(OptionsPage, F1EndsTheCaptureWithTheCancelSound) {
    ASSERT_NE(menu().cancelSound, 0);
    decideOn(1, 5);
    headlessSetKey(CaptureEndKey, true);
    captureStep(menu(), 30);
    headlessSetKey(CaptureEndKey, false);
    EXPECT_EQ(menu().keyCaptureActive, 0);
    EXPECT_EQ(menu().lastCaptureCode, 0);
    EXPECT_EQ(save().keyLeft, 203); // the key pressed with F1 is not taken
    EXPECT_TRUE(soundPlaying(menu().cancelSound));
}

TEST_F(OptionsPage, DefaultRowsRestoreKeysAndButtons) {
    save().keyUp = 30;
    save().keyPause = 57;
    save().padJump = 128;
    decideOn(1, 1);
    const SaveData d = defaultSave();
    EXPECT_EQ(std::memcmp(&save().keyUp, &d.keyUp, 7 * sizeof(int32_t)), 0);
    EXPECT_EQ(save().padJump, 128); // the other page's buttons stay
    decideOn(0, 1);
    EXPECT_EQ(save().padJump, 16);
    EXPECT_EQ(save().padAction, 32);
    EXPECT_EQ(save().padPause, 4096);
}

TEST_F(OptionsPage, FrameSkipCyclesAndTheTogglesFlip) {
    const int expected[] = {1, 2, 0, 1};
    for (int value : expected) {
        decideOn(2, 1);
        EXPECT_EQ(save().frameSkip, value);
    }
    save().frameSkip = 7; // a damaged save
    decideOn(2, 1);
    EXPECT_EQ(save().frameSkip, 0);
    for (int value : {1, 0}) {
        decideOn(2, 3);
        EXPECT_EQ(save().effectReduction, value);
    }
    save().effectReduction = 5;
    decideOn(2, 3);
    EXPECT_EQ(save().effectReduction, 0);
}

TEST_F(OptionsPage, WindowRowSwitchesLiveAndReloadsTheAssets) {
    decideOn(2, 2);
    EXPECT_EQ(save().windowed, 1);
    EXPECT_NE(menu().cancelSound, 0); // released and loaded again
    EXPECT_EQ(menu().page, MenuPage::Options);
    decideOn(2, 2);
    EXPECT_EQ(save().windowed, 0);
}

TEST_F(OptionsPage, RowsAppearWithProgressAndLeftRightPullTheCursorUp) {
    struct Case {
        int clearedUpTo;
        int perfect;
        int rows;
    };
    const Case cases[] = {{7, 0, 4}, {8, 0, 5}, {9, 0, 6}, {9, 1, 7}};
    for (const Case& c : cases) {
        for (int set = 1; set <= 9; ++set)
            save().setCleared[set] = set <= c.clearedUpTo;
        save().perfectClear = c.perfect;
        EXPECT_EQ(optionRowsOf(menu(), 2), c.rows) << c.clearedUpTo << " " << c.perfect;
    }
    EXPECT_EQ(optionRowsOf(menu(), 0), 5);
    EXPECT_EQ(optionRowsOf(menu(), 1), 9);
    menu().controllerKind = Remote; // the remote has no keys or buttons to assign
    EXPECT_EQ(optionRowsOf(menu(), 0), 1);
    EXPECT_EQ(optionRowsOf(menu(), 1), 1);
    menu().controllerKind = KeyboardPad;

    enterPage(MenuPage::Options, 1, 8);
    groupRight(menu()); // page 3 has 7 rows here
    EXPECT_EQ(menu().group, 2);
    EXPECT_EQ(menu().cursor, 6);
    groupRight(menu());
    EXPECT_EQ(menu().group, 0);
    EXPECT_EQ(menu().cursor, 4);
    groupLeft(menu());
    EXPECT_EQ(menu().group, 2);
    EXPECT_EQ(menu().cursor, 4);
    cursorDown(menu());
    cursorDown(menu());
    cursorDown(menu());
    EXPECT_EQ(menu().cursor, 0);
}

TEST_F(OptionsPage, EndingAndSoundTestRowsActOnlyWhenEarned) {
    decideOn(2, 4);
    EXPECT_EQ(menu().endingRequested, 0);
    decideOn(2, 5);
    EXPECT_EQ(menu().page, MenuPage::Options);
    save().setCleared[8] = 1;
    decideOn(2, 4);
    EXPECT_EQ(menu().endingRequested, 1);
    EXPECT_EQ(menu().saveRequested, 0); // the ending row does not leave the options
    updateApp(*app);
    EXPECT_EQ(app->state, AppState::Ending);
    EXPECT_EQ(save().endingSeen, 1);
}

TEST_F(OptionsPage, CancelReturnsToTheBackRowThenLeaves) {
    enterPage(MenuPage::Options, 2, 3);
    menuCancel(menu());
    EXPECT_EQ(menu().page, MenuPage::Options);
    EXPECT_EQ(menu().cursor, 0);
    EXPECT_EQ(menu().saveRequested, 0);
    menuCancel(menu());
    EXPECT_EQ(menu().page, MenuPage::Title);
    EXPECT_EQ(menu().cursor, 2);
    EXPECT_EQ(menu().saveRequested, 1);
}

TEST_F(OptionsPage, LeavingTheOptionsWritesExactlyWhatThePagesChanged) {
    ASSERT_TRUE(runUntilPage(MenuPage::Title));
    tap({Scan::Down});
    tap({Scan::Down});
    tap({Scan::Z}); // "オプション"
    ASSERT_TRUE(runUntilPage(MenuPage::Options, 12));
    tap({Scan::Right}); // the keyboard page
    tap({Scan::Down});
    tap({Scan::Down});
    tap({Scan::Z}); // capture from "↑"
    ASSERT_EQ(menu().keyCaptureActive, 1);
    tap({Scan::Z});     // Z becomes up, the up arrow jump
    tap({Scan::Space}); // Space becomes right
    tap({Scan::F1});
    ASSERT_EQ(menu().keyCaptureActive, 0);
    EXPECT_EQ(menu().cursor, 4);
    tap({Scan::Space}); // right is Space now: the other settings, four rows, the cursor comes up to row 3
    EXPECT_EQ(menu().cursor, 3);
    tap({Scan::Z});
    tap({Scan::Z}); // up, to "画面の描画周期"
    ASSERT_EQ(menu().cursor, 1);
    tap({Scan::Up});                        // the up arrow decides now
    EXPECT_FALSE(fileExists(SaveFileName)); // nothing is written while the options are open
    tap({Scan::X});                         // to the back row
    tap({Scan::X});                         // and out: the save is written at once
    EXPECT_EQ(menu().page, MenuPage::Title);
    EXPECT_EQ(menu().cursor, 2);

    SaveData expected = defaultSave();
    expected.keyUp = Scan::Z;
    expected.keyJump = Scan::Up;
    expected.keyRight = Scan::Space;
    expected.frameSkip = 1;
    std::string bytes = readFile(SaveFileName);
    ASSERT_EQ(bytes.size(), sizeof(SaveData));
    SaveData written;
    std::memcpy(&written, bytes.data(), sizeof written);
    EXPECT_EQ(written.keyUp, Scan::Z);
    EXPECT_EQ(written.keyJump, Scan::Up);
    EXPECT_EQ(written.keyRight, Scan::Space);
    EXPECT_EQ(written.frameSkip, 1);
    EXPECT_EQ(std::memcmp(&written, &expected, sizeof written), 0) << "no other word changed";

    // The new keys took effect at once: Enter still decides and Space moves right.
    tap({Scan::Return});
    ASSERT_TRUE(runUntilPage(MenuPage::Options, 12));
    tap({Scan::Space});
    EXPECT_EQ(menu().group, 1);
}

TEST_F(OptionsPage, SoundTestEntryAndExitCursorsAndMusic) {
    save().setCleared[9] = 1;
    decideOn(2, 5);
    EXPECT_EQ(menu().page, MenuPage::SoundTestIntro);
    EXPECT_EQ(menu().cursor, 1);
    EXPECT_EQ(menu().saveRequested, 1);
    menu().saveRequested = 0;
    EXPECT_STREQ(currentMusic(), TitleMusic); // the title track plays through the intro
    for (int i = 0; i < 11; ++i)
        menuTick(menu());
    ASSERT_EQ(menu().page, MenuPage::SoundTest);
    EXPECT_STREQ(currentMusic(), ""); // silence
    cursorUp(menu());
    cursorUp(menu());
    EXPECT_EQ(menu().cursor, 11); // up from the back row to "11 エンディング"
    cursorDown(menu());
    EXPECT_EQ(menu().cursor, 0);
    groupRight(menu());
    EXPECT_EQ(menu().cursor, 0);
    EXPECT_EQ(menu().group, 2);

    menuCancel(menu()); // no track chosen: the title track again
    EXPECT_EQ(menu().page, MenuPage::Options);
    EXPECT_EQ(menu().group, 2);
    EXPECT_EQ(menu().cursor, 5);
    EXPECT_EQ(menu().saveRequested, 0);
    EXPECT_STREQ(currentMusic(), TitleMusic);

    menuDecide(menu());
    for (int i = 0; i < 11; ++i)
        menuTick(menu());
    menu().cursor = 2;
    menuDecide(menu());
    EXPECT_STREQ(currentMusic(), "tpabj\\game2.mp3"); // the page is the sound test, not the options
    menu().cursor = 5;
    menuDecide(menu());
    EXPECT_STREQ(currentMusic(), "tpabj\\pride.mp3");
    menu().cursor = 0;
    menuDecide(menu()); // back row: the chosen track keeps playing
    EXPECT_EQ(menu().page, MenuPage::Options);
    EXPECT_EQ(menu().cursor, 4);
    EXPECT_STREQ(currentMusic(), "tpabj\\pride.mp3");
    menu().cursor = 0;
    menuDecide(menu());
    EXPECT_EQ(menu().page, MenuPage::Title);
    EXPECT_STREQ(currentMusic(), "tpabj\\pride.mp3");
}

TEST_F(OptionsPage, TheBonusRowStartsTheDebugSetWithTheQuietTrack) {
    save().perfectClear = 1;
    decideOn(2, 6);
    EXPECT_EQ(menu().startRequested, 1);
    updateApp(*app);
    ASSERT_EQ(app->state, AppState::Playing);
    EXPECT_EQ(app->session->mode, 0);
    EXPECT_EQ(app->session->requiredPoints, 7);
    EXPECT_STREQ(currentMusic(), "tpabj\\09_velmor-wma.mp3");
    returnFromPlay(menu(), false);
    EXPECT_EQ(menu().page, MenuPage::OptionsIntro);
    EXPECT_STREQ(currentMusic(), TitleMusic);
}
