// The ending inside the application: how it starts, how the jump key ends it, and the title after.
#include "app/game_app.h"
#include "headless_app.h"
#include "menu/title_menu.h"
#include "platform/audio.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "scenery/ending_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

struct EndingApp : ::testing::Test {
    TempWorkDir dir;
    GameApp* app = nullptr;

    void SetUp() override {
        app = startHeadlessApp();
        ASSERT_FALSE(app->initFailed);
    }
    void TearDown() override { stopHeadlessApp(app); }
    void frameWithJump(bool held) {
        headlessSetKey(Scan::Z, held);
        runFrame(*app);
    }
    void startFromMenu() {
        app->menu->endingRequested = 1;
        updateApp(*app);
        ASSERT_EQ(app->state, AppState::Ending);
        ASSERT_NE(app->ending, nullptr);
    }
};

} // namespace

TEST_F(EndingApp, RepeatViewerPressesOnceAndIsBackOnTheTitleAfterThreeHundredFrames) {
    app->save.endingSeen = 1;
    startFromMenu();
    EXPECT_TRUE(app->ending->seenBefore);
    EXPECT_STREQ(currentMusic(), "tpabj\\05.mp3");
    for (int i = 0; i < 5; ++i)
        frameWithJump(false);
    frameWithJump(true);
    EXPECT_EQ(app->ending->endCounter, 1);
    for (int i = 2; i <= 150; ++i)
        frameWithJump(false);
    EXPECT_EQ(app->state, AppState::Ending);
    EXPECT_LT(musicVolume(), 200); // the music fades with the screen
    for (int i = 151; i < 300; ++i)
        frameWithJump(false);
    ASSERT_EQ(app->state, AppState::Ending);
    frameWithJump(false); // endCounter reaches 300: the reset runs in this same update
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->ending, nullptr);
    EXPECT_EQ(app->menu->page, MenuPage::TitleIntro);
    EXPECT_STREQ(currentMusic(), TitleMusic);
    EXPECT_EQ(musicVolume(), 255); // the title music is not left at the fade's last volume
}

TEST_F(EndingApp, FirstViewingWaitsForTheMessageAndASecondPress) {
    startFromMenu();
    EXPECT_FALSE(app->ending->seenBefore);
    EXPECT_EQ(app->save.endingSeen, 1); // set after the scene read the old value
    // The timed scenes are covered without the application; start from the last of them.
    for (int i = 0; i < 5; ++i)
        frameWithJump(true);
    EXPECT_EQ(app->ending->scene, -3);
    EXPECT_EQ(app->ending->endCounter, 0);
    app->ending->scene = 15;
    app->ending->sceneFrame = 95;
    for (int i = 0; i < 10; ++i)
        frameWithJump(false);
    ASSERT_EQ(app->ending->scene, 16);
    frameWithJump(true);
    EXPECT_EQ(app->ending->scene, 17);
    for (int i = 0; i < 40; ++i)
        frameWithJump(true); // the same press
    EXPECT_EQ(app->ending->endCounter, 0);
    frameWithJump(false);
    int frames = 0;
    frameWithJump(true);
    while (app->state == AppState::Ending && frames++ < 1000)
        frameWithJump(false);
    EXPECT_EQ(frames, 299);
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(musicVolume(), 255);
}

TEST_F(EndingApp, ResetDuringTheEndingDropsItForANewTitle) {
    app->save.endingSeen = 1;
    startFromMenu();
    frameWithJump(true);
    for (int i = 0; i < 100; ++i)
        frameWithJump(false);
    headlessSetKey(Scan::F12, true);
    runFrame(*app);
    EXPECT_EQ(app->state, AppState::Menu);
    EXPECT_EQ(app->ending, nullptr);
    EXPECT_STREQ(currentMusic(), TitleMusic);
    EXPECT_EQ(musicVolume(), 255);
}
