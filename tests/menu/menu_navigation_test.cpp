// The title page and the navigation step, driven through the real keys of the headless platform.
#include "menu_support.h"

#include "platform/audio.h"
#include "platform/devices.h"
#include "platform/headless.h"

#include <vector>

namespace {

using Navigation = MenuApp;

} // namespace

TEST_F(Navigation, TitleFadesInThenHowToPlayOpensAfter1800FramesWhateverTheCursorDoes) {
    frames(80);
    EXPECT_EQ(menu().page, MenuPage::TitleIntro);
    frames(1);
    ASSERT_EQ(menu().page, MenuPage::Title);
    frames(500);
    tap({Scan::Down}); // moving does not postpone the how-to-play page
    tap({Scan::Down});
    frames(1800 - 500 - 4 - 1);
    EXPECT_EQ(menu().page, MenuPage::Title);
    frames(1);
    EXPECT_EQ(menu().page, MenuPage::HowToPlayIntro);
    EXPECT_TRUE(runUntilPage(MenuPage::HowToPlay, 11));
    EXPECT_EQ(menu().cursor, 2);
    tap({Scan::Z});
    EXPECT_EQ(menu().page, MenuPage::Title);
    EXPECT_EQ(menu().cursor, 2); // the row that was selected before
}

TEST_F(Navigation, UpWinsOverDownAndBothWrap) {
    ASSERT_TRUE(runUntilPage(MenuPage::Title));
    tap({Scan::Up, Scan::Down});
    EXPECT_EQ(menu().cursor, 3); // up from row 0 to the last row
    tap({Scan::Down});
    EXPECT_EQ(menu().cursor, 0);
}

TEST_F(Navigation, HeldDecideActsOnce) {
    ASSERT_TRUE(runUntilPage(MenuPage::Title));
    tap({Scan::Down}, 1);
    tap({Scan::Down}, 1);
    ASSERT_EQ(menu().cursor, 2);
    headlessSetKey(Scan::Z, true);
    frames(60); // options intro, then the options; a second decide would leave by the back row
    EXPECT_EQ(menu().page, MenuPage::Options);
    EXPECT_EQ(menu().cursor, 0);
    headlessSetKey(Scan::Z, false);
    frames(1);
    EXPECT_EQ(app->navButtons, 0);
}

TEST_F(Navigation, CancelAndDecideTogetherOnlyCancel) {
    ASSERT_TRUE(runUntilPage(MenuPage::Title));
    headlessSetKey(Scan::Z, true);
    headlessSetKey(Scan::X, true);
    frames(3);
    EXPECT_EQ(menu().page, MenuPage::Title);
    EXPECT_EQ(menu().cursor, 3); // cancel on the title selects "終了"
    headlessSetKey(Scan::X, false);
    frames(3); // decide still held from the double press: not accepted
    EXPECT_EQ(app->state, AppState::Menu);
    headlessSetKey(Scan::Z, false);
    frames(1);
    tap({Scan::Return}, 1); // Enter decides as well
    EXPECT_EQ(app->state, AppState::Quitting);
}

TEST_F(Navigation, NavigationWaitsOnIntroPagesButCountsOnHowToPlayIntro) {
    headlessSetKey(Scan::Down, true);
    frames(40); // title intro: the step does not run, so the counter keeps 0
    EXPECT_EQ(app->navVertical, 0);
    EXPECT_EQ(menu().cursor, 0);
    headlessSetKey(Scan::Down, false);
    ASSERT_TRUE(runUntilPage(MenuPage::HowToPlayIntro));
    headlessSetKey(Scan::Down, true);
    frames(3);
    EXPECT_EQ(app->navVertical, 3);
    EXPECT_EQ(menu().page, MenuPage::HowToPlayIntro); // and the handlers ignore it
}
