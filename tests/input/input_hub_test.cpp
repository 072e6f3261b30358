/*
 * Checks how simulated key and pad states become logical buttons, captured codes and menu moves.
 * One group of tests works on a bare input hub: it sets the simulated devices, calls readButtons
 * and compares the counts. The other runs the whole headless game, frame by frame or one input
 * step at a time, and looks at the menu and the app state. The simulated devices are shared by the
 * whole process, so a test has to leave them released. The library must be started before a hub is
 * made and is shut down after the hub is gone.
 */
#include "app/game_app.h"
#include "headless_app.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a hub with the default assignments and a connected pad with nothing pressed. The
// save stays a member so that a test can edit the assignments and hand them over again.
struct HubFixture : ::testing::Test {
    TempWorkDir dir;
    SaveData save = defaultSave();
    InputHub* hub = nullptr;

    void SetUp() override {
        enableHeadless(false);
        // A fatal failure here keeps the test body from running with a null hub.
        ASSERT_TRUE(startLibrary());
        headlessReleaseAllKeys();
        headlessSetPadConnected(true);
        headlessSetPadButtons(0);
        hub = createInputHub(save);
    }
    void TearDown() override {
        destroyInputHub(hub);
        headlessReleaseAllKeys();
        headlessSetPadButtons(0);
        headlessSetPadConnected(false);
        shutdownLibrary();
    }
};

} // namespace

// Each logical button counts the sources that hold it down, instead of being just 0 or 1. Z, Enter
// and pad A all feed jump, so Z with pad A gives 2; X, right Shift and pad B together give action
// 3. The pad bits 0x1 and 0x4 are down and right.
TEST_F(HubFixture, KeyboardAndJoypadSourcesAddUp) {
    struct Case {
        const char* what;
        int keys[3];
        uint32_t pad;
        LogicalButtons expected;
    } cases[] = {
        {"nothing", {}, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"Z and pad A", {Scan::Z}, 0x10, {0, 0, 0, 0, 0, 0, 2, 0}},
        {"Enter alone", {Scan::Return}, 0, {0, 0, 0, 0, 0, 0, 1, 0}},
        {"Z and Enter", {Scan::Z, Scan::Return}, 0, {0, 0, 0, 0, 0, 0, 2, 0}},
        {"right Shift", {Scan::RShift}, 0, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"X, right Shift and pad B", {Scan::X, Scan::RShift}, 0x20, {0, 0, 0, 0, 3, 0, 0, 0}},
        {"arrows", {Scan::Up, Scan::Left}, 0, {1, 0, 0, 1, 0, 0, 0, 0}},
        {"pad directions", {}, 0x1 | 0x4, {0, 1, 1, 0, 0, 0, 0, 0}},
        {"Escape and START", {Scan::Escape}, 0x1000, {0, 0, 0, 0, 0, 0, 0, 2}},
        {"unassigned pad C", {}, 0x40, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        headlessReleaseAllKeys();
        for (int key : c.keys)
            if (key) headlessSetKey(key, true);
        headlessSetPadButtons(c.pad);
        const LogicalButtons& b = readButtons(*hub);
        const LogicalButtons& e = c.expected;
        EXPECT_EQ(b.up, e.up) << c.what;
        EXPECT_EQ(b.right, e.right) << c.what;
        EXPECT_EQ(b.down, e.down) << c.what;
        EXPECT_EQ(b.left, e.left) << c.what;
        EXPECT_EQ(b.action, e.action) << c.what;
        // Compared with a plain 0 because no key or pad button in the table feeds the modifier.
        EXPECT_EQ(b.modifier, 0) << c.what;
        EXPECT_EQ(b.jump, e.jump) << c.what;
        EXPECT_EQ(b.pause, e.pause) << c.what;
    }
}

// A new assignment replaces the old one: after the change Space gives jump 1 and Z, the former
// key, gives 0. The pad's jump moves to 0x80 in the same call.
TEST_F(HubFixture, AssignmentChangesTakeEffectThroughApplyAssignment) {
    save.keyJump = Scan::Space;
    save.padJump = 0x80;
    headlessSetKey(Scan::Space, true);
    EXPECT_EQ(readButtons(*hub).jump, 0); // not applied yet
    applyAssignment(*hub, save);
    EXPECT_EQ(readButtons(*hub).jump, 1);
    headlessSetKey(Scan::Space, false);
    headlessSetKey(Scan::Z, true);
    EXPECT_EQ(readButtons(*hub).jump, 0);
    headlessSetPadButtons(0x80);
    EXPECT_EQ(readButtons(*hub).jump, 1);
}

// Up is the default key for up, so holding it also shows that the bad code has really replaced the
// default instead of being passed over.
TEST_F(HubFixture, KeyCodesOutsideTheKeyboardReadAsReleased) {
    save.keyUp = -5;
    save.keyDown = 100000;
    applyAssignment(*hub, save);
    headlessSetKey(Scan::Up, true);
    const LogicalButtons& b = readButtons(*hub);
    EXPECT_EQ(b.up, 0);
    EXPECT_EQ(b.down, 0);
}

// The keys are pressed in another order than the result, so the scan code decides and not the time
// of the press. For the pad the lowest bit wins, but the four direction bits are left out: 0x8
// with 0x40 gives 0x40, and 0xF alone gives 0, the code for nothing pressed.
TEST_F(HubFixture, CaptureCodesPickTheLowestKeyAndButtonAWins) {
    EXPECT_EQ(firstPressedKey(), 0);
    headlessSetKey(Scan::X, true);
    headlessSetKey(Scan::Z, true);
    headlessSetKey(Scan::Up, true);
    EXPECT_EQ(firstPressedKey(), Scan::Z);
    struct Case {
        uint32_t state;
        int code;
    } cases[] = {
        {0, 0},   {0x10 | 0x20, 0x10}, {0x20 | 0x2000, 0x20}, {0x2000, 0x2000}, {0x1000 | 0x800, 0x800},
        {0xF, 0}, {0x8 | 0x40, 0x40}};
    for (const Case& c : cases)
        EXPECT_EQ(lowestPadButton(c.state), c.code) << std::hex << c.state;
}

// The simulated buttons stay set after the pad is disconnected, so the zeros come from the lost
// connection and not from a release.
TEST_F(HubFixture, PadPulledOutReadsAsReleased) {
    headlessSetPadButtons(0x10 | 0x4);
    EXPECT_EQ(readButtons(*hub).jump, 1);
    headlessSetPadConnected(false);
    const LogicalButtons& b = readButtons(*hub);
    EXPECT_EQ(b.jump, 0);
    EXPECT_EQ(b.right, 0);
}

// Passing true allows the gestures, yet without a remote no command may start.
TEST_F(HubFixture, GesturesNeedTheRemote) {
    const MotionCommands& m = chargeGestures(*hub, true);
    EXPECT_EQ(m.highJumpCmd, 0);
    EXPECT_EQ(ringGestures(*hub, true).turnRightCmd, 0);
}

namespace {

// Runs the complete game and puts the menu straight on the title page with the cursor on the first
// row, so the tests need not play through the intro.
struct MenuInputFixture : ::testing::Test {
    TempWorkDir dir;
    GameApp* app = nullptr;
    void SetUp() override {
        app = startHeadlessApp();
        ASSERT_FALSE(app->initFailed);
        app->menu->page = MenuPage::Title;
        app->menu->cursor = 0;
    }
    void TearDown() override { stopHeadlessApp(app); }
};

} // namespace

// Starting on row 1 tells the outcomes apart: up gives 0, down would give 2, and keys that cancel
// each other would leave 1.
TEST_F(MenuInputFixture, UpWinsOverDownAndCancelOverDecide) {
    app->menu->cursor = 1;
    headlessSetKey(Scan::Up, true);
    headlessSetKey(Scan::Down, true);
    runFrame(*app);
    EXPECT_EQ(app->menu->cursor, 0);
    headlessReleaseAllKeys();
    headlessSetKey(Scan::Z, true);
    headlessSetKey(Scan::X, true);
    for (int i = 0; i < 40; ++i)
        runFrame(*app);
    EXPECT_EQ(app->menu->cursor, 3);       // cancel jumps to the last row
    EXPECT_EQ(app->state, AppState::Menu); // decide never acted while held
}

// The edge is 1 only in the frame where F3 goes down. The frame run with the key released is
// needed: without it the second press would look like one long hold.
TEST_F(MenuInputFixture, ReplayToggleEdgeFiresOncePerPressOfF3) {
    headlessSetKey(Scan::F3, true);
    runFrame(*app);
    EXPECT_EQ(app->replayToggleEdge, 1);
    for (int i = 0; i < 5; ++i) {
        runFrame(*app);
        EXPECT_EQ(app->replayToggleEdge, 0);
    }
    headlessSetKey(Scan::F3, false);
    runFrame(*app);
    headlessSetKey(Scan::F3, true);
    runFrame(*app);
    EXPECT_EQ(app->replayToggleEdge, 1);
}

// Calls readInput alone, so the captured code is checked before the menu gets a frame to act on
// it. Keyboard and pad codes share capturedInput, and the active capture flag decides which device
// is read.
TEST_F(MenuInputFixture, KeyCaptureReportsTheLowestScanCode) {
    app->menu->keyCaptureActive = 1;
    headlessSetKey(Scan::X, true);
    headlessSetKey(Scan::Space, true);
    readInput(*app);
    EXPECT_EQ(app->capturedInput, Scan::X);
    app->menu->keyCaptureActive = 0;
    app->menu->padCaptureActive = 1;
    headlessSetPadConnected(true);
    headlessSetPadButtons(0x10 | 0x20);
    readInput(*app);
    EXPECT_EQ(app->capturedInput, 0x10);
    headlessSetPadButtons(0);
    headlessSetPadConnected(false);
    app->menu->padCaptureActive = 0;
}
