// The game's side of the Wii Remote link, against the simulated remote through the whole kit.
#include "app/save.h"
#include "input/input_hub.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/wiimote.h"
#include "platform/wiimote_sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Starts each test with a hub that has already connected to the simulated remote. Making the hub
// does the connecting, so the simulated transport has to be chosen and the remote present before
// that call.
struct RemoteFixture : ::testing::Test {
    TempWorkDir dir;
    SaveData save = defaultSave();
    InputHub* hub = nullptr;

    void SetUp() override {
        enableHeadless(false);
        ASSERT_TRUE(startLibrary());
        headlessReleaseAllKeys();
        wiiUseSimulatedTransport(true);
        // A reset leaves the remote absent, which the test without a remote relies on, so presence
        // is set after it.
        wiiSimReset();
        wiiSimSetPresent(true);
        hub = createInputHub(save);
        ASSERT_EQ(hub->kind, Remote);
    }
    void TearDown() override {
        // The hub goes first, while the simulated transport it is connected through is still in
        // place.
        destroyInputHub(hub);
        wiiSimReset();
        wiiUseSimulatedTransport(false);
        shutdownLibrary();
    }
    // The state after the kit has parsed what the simulated remote sent.
    const LogicalButtons& buttonsNow() {
        // Without this wait the read could come before the new report has been parsed and return
        // the old buttons.
        wiiSimSettle();
        return readButtons(*hub);
    }
    bool sent(uint8_t id, uint8_t first) {
        for (int i = 0; i < wiiSimOutputCount(); ++i) {
            WiiSimOutput o = wiiSimOutput(i);
            if (o.length >= 2 && o.bytes[0] == id && o.bytes[1] == first) return true;
        }
        return false;
    }
};

} // namespace

// Stands outside the fixture, which insists on a connected remote. No presence is set after the
// reset, so connecting fails and the hub falls back to keyboard and pad.
TEST(RemoteLinkAbsent, FourFailedAttemptsLeaveTheKeyboard) {
    TempWorkDir dir;
    enableHeadless(false);
    ASSERT_TRUE(startLibrary());
    wiiUseSimulatedTransport(true);
    wiiSimReset();
    SaveData save = defaultSave();
    InputHub* hub = createInputHub(save);
    EXPECT_EQ(hub->kind, KeyboardPad);
    EXPECT_EQ(hub->stashedKind, NoController);
    destroyInputHub(hub);
    wiiUseSimulatedTransport(false);
    shutdownLibrary();
}

// By the time the hub exists the connecting buzz is over, so the motor must be off. Report type
// 0x31 carries buttons and acceleration, and with continuous off the remote reports only when
// something changes.
TEST_F(RemoteFixture, ConnectingLightsLedOneBuzzesOnceAndAsksForButtonsAndAcceleration) {
    WiiSimStatus st = wiiSimStatus();
    EXPECT_EQ(st.leds, 1);
    EXPECT_FALSE(st.rumbling);
    EXPECT_EQ(st.reportType, 0x31);
    EXPECT_FALSE(st.continuous);
    EXPECT_FALSE(st.irOn);
}

// The remote is held sideways, so its cross is turned by a quarter: Right means up, Down means
// right, Left means down and Up means left. Each button feeds one logical button at most, and A
// feeds none.
TEST_F(RemoteFixture, SidewaysButtonsMapToTheLogicalButtons) {
    struct Case {
        uint16_t bits;
        LogicalButtons expected;
    } cases[] = {
        {RemoteBit::Right, {1, 0, 0, 0, 0, 0, 0, 0}}, {RemoteBit::Down, {0, 1, 0, 0, 0, 0, 0, 0}},
        {RemoteBit::Left, {0, 0, 1, 0, 0, 0, 0, 0}},  {RemoteBit::Up, {0, 0, 0, 1, 0, 0, 0, 0}},
        {RemoteBit::One, {0, 0, 0, 0, 1, 0, 0, 0}},   {RemoteBit::B, {0, 0, 0, 0, 0, 1, 0, 0}},
        {RemoteBit::Two, {0, 0, 0, 0, 0, 0, 1, 0}},   {RemoteBit::Plus, {0, 0, 0, 0, 0, 0, 0, 1}},
        {RemoteBit::A, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    headlessSetKey(200, true); // the keyboard is ignored while the remote drives
    for (const Case& c : cases) {
        wiiSimSetButtons(c.bits);
        const LogicalButtons& b = buttonsNow();
        EXPECT_EQ(b.up, c.expected.up) << std::hex << c.bits;
        EXPECT_EQ(b.right, c.expected.right) << std::hex << c.bits;
        EXPECT_EQ(b.down, c.expected.down) << std::hex << c.bits;
        EXPECT_EQ(b.left, c.expected.left) << std::hex << c.bits;
        EXPECT_EQ(b.action, c.expected.action) << std::hex << c.bits;
        EXPECT_EQ(b.modifier, c.expected.modifier) << std::hex << c.bits;
        EXPECT_EQ(b.jump, c.expected.jump) << std::hex << c.bits;
        EXPECT_EQ(b.pause, c.expected.pause) << std::hex << c.bits;
    }
}

// A call with 10 starts the motor, and each later call with 0 counts one frame down, so the tenth
// stops it. A rumble that runs out leaves the timer at -1, while stopRumble cuts it off early and
// leaves 0.
TEST_F(RemoteFixture, RumbleRunsOutTheFramethAfterTheLastCallAndStopsAtOnce) {
    rumble(*hub, 10);
    wiiSimSettle();
    EXPECT_TRUE(wiiSimStatus().rumbling);
    int calls = 0;
    // The limit of 20 turns a motor that never stops into a failed count instead of an endless
    // loop.
    while (wiiSimStatus().rumbling && calls < 20) {
        rumble(*hub, 0);
        wiiSimSettle();
        wiiRefresh(hub->remote);
        ++calls;
    }
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(hub->rumbleTimer, -1);
    rumble(*hub, 10);
    wiiSimSettle();
    refreshRemote(*hub); // the next frame's input step sees the motor running
    stopRumble(*hub);
    wiiSimSettle();
    EXPECT_FALSE(wiiSimStatus().rumbling);
    EXPECT_EQ(hub->rumbleTimer, 0);
}

// Each axis is judged on its own and not by the total: 1.04 on both axes adds up to about 1.47 g,
// yet nothing starts. The sign of y picks the dash direction, and a strong negative z starts the
// high jump. The last row starts two commands in one call.
TEST_F(RemoteFixture, ChargeGesturesStartFromAccelerationBeyondOnePointOneG) {
    struct Case {
        float y, z;
        int32_t highJump, dashRight, dashLeft;
    } cases[] = {
        {0.0f, 1.0f, 0, 0, 0},    {0.0f, -1.12f, 30, 0, 0}, {1.12f, 0.0f, 0, 30, 0},
        {-1.12f, 0.0f, 0, 0, 30}, {1.04f, -1.04f, 0, 0, 0}, {1.2f, -1.2f, 30, 30, 0},
    };
    for (const Case& c : cases) {
        // A command left over from the row before would block this one.
        hub->motion = MotionCommands{};
        wiiSimSetAcceleration(0.0f, c.y, c.z);
        wiiSimSettle();
        refreshRemote(*hub);
        const MotionCommands& m = chargeGestures(*hub, true);
        EXPECT_EQ(m.highJumpCmd, c.highJump) << c.y << " " << c.z;
        EXPECT_EQ(m.dashRightCmd, c.dashRight) << c.y << " " << c.z;
        EXPECT_EQ(m.dashLeftCmd, c.dashLeft) << c.y << " " << c.z;
    }
    // A running charge command blocks the next one; disabled means nothing starts.
    hub->motion = MotionCommands{};
    // The last row's acceleration of 1.2 and -1.2 still holds, so a high jump would start here if
    // the running dash did not block it. The disabled call below rests on the same values.
    hub->motion.dashLeftCmd = 3;
    EXPECT_EQ(chargeGestures(*hub, true).highJumpCmd, 0);
    hub->motion = MotionCommands{};
    EXPECT_EQ(chargeGestures(*hub, false).highJumpCmd, 0);
}

// The sign of the pitch chooses the turn, right for positive and left for negative, while a roll
// to either side gives the same flip. The row with z at -0.8 shows that a remote lying upside down
// turns the same way. The threshold rows ask for 29.5 and 32 degrees (0.4924 and 0.5299 are their
// sines); acceleration arrives in whole counts, which is why they read as 28.6 and 31.8.
TEST_F(RemoteFixture, RingGesturesFollowTiltAndTwistOfAStillRemote) {
    struct Case {
        float x, y, z;
        int32_t turnRight, turnLeft, flip;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 0, 0, 0},
        {0.0f, -0.6f, 0.8f, 50, 0, 0}, // pitch about +37
        {0.0f, 0.6f, 0.8f, 0, 50, 0},  // pitch about -37
        {0.6f, 0.0f, 0.8f, 0, 0, 50},  // roll about +37
        {0.0f, -0.6f, -0.8f, 50, 0, 0},
        // Either side of the 30-degree threshold (the remote's counts read 28.6 and 31.8 degrees).
        {0.0f, -0.4924f, 0.8704f, 0, 0, 0},  // pitch 28.6
        {0.0f, -0.5299f, 0.8480f, 50, 0, 0}, // pitch 31.8
        {0.0f, 0.4924f, 0.8704f, 0, 0, 0},   // pitch -28.6
        {0.0f, 0.5299f, 0.8480f, 0, 50, 0},  // pitch -31.8
        {0.4924f, 0.0f, 0.8704f, 0, 0, 0},   // roll 28.6
        {0.5299f, 0.0f, 0.8480f, 0, 0, 50},  // roll 31.8
        {-0.4924f, 0.0f, 0.8704f, 0, 0, 0},  // roll -28.6
        {-0.5299f, 0.0f, 0.8480f, 0, 0, 50}, // roll -31.8
    };
    for (const Case& c : cases) {
        // Clears what the row before started; its 50 would otherwise show up in a field where this
        // row expects 0.
        hub->motion = MotionCommands{};
        // Two reports in a row at rest give an orientation.
        wiiSimSetAcceleration(c.x, c.y, c.z);
        wiiSimSettle();
        // A nudge of a thousandth of a g hardly changes the angle or the total of about 1 g, so
        // the remote still counts as being at rest.
        wiiSimSetAcceleration(c.x, c.y + 0.001f, c.z);
        wiiSimSettle();
        wiiSimSetAcceleration(c.x, c.y, c.z);
        wiiSimSettle();
        refreshRemote(*hub);
        const MotionCommands& m = ringGestures(*hub, true);
        EXPECT_EQ(m.turnRightCmd, c.turnRight) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(m.turnLeftCmd, c.turnLeft) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(m.flipCmd, c.flip) << c.x << " " << c.y << " " << c.z;
    }
}

// With a Nunchuk the kit changes to report 0x37, which has room for extension data and only the
// short infrared form, mode 1. Once it is unplugged, report 0x33 has space for the longer form,
// mode 3. The closing button check shows that input still arrives after both changes.
TEST_F(RemoteFixture, AttachmentsKeepTheReportsFlowing) {
    wiiSimPlugExtension(WiiAttachment::Nunchuk);
    wiiSimSettle();
    // The change of report takes real time, so the status is read only after a pause and a second
    // settle.
    sleepMs(50);
    wiiSimSettle();
    WiiSimStatus st = wiiSimStatus();
    EXPECT_EQ(st.reportType, 0x37);
    EXPECT_TRUE(st.irOn);
    EXPECT_EQ(st.irMode, 1);
    wiiSimPlugExtension(WiiAttachment::None);
    wiiSimSettle();
    sleepMs(50);
    wiiSimSettle();
    st = wiiSimStatus();
    EXPECT_EQ(st.reportType, 0x33);
    EXPECT_EQ(st.irMode, 3);
    wiiSimSetButtons(RemoteBit::Two);
    EXPECT_EQ(buttonsNow().jump, 1);
}

// Button Two is never released in the simulation, so the 0 after the remote vanishes comes from
// the lost link. Losing it does not change the hub's kind; only connectRemote does, falling back
// to the keyboard when no remote answers.
TEST_F(RemoteFixture, AVanishedRemoteReadsAsReleasedAndReconnectFindsItAgain) {
    wiiSimSetButtons(RemoteBit::Two);
    EXPECT_EQ(buttonsNow().jump, 1);
    wiiSimSetPresent(false);
    wiiSimSettle();
    EXPECT_EQ(buttonsNow().jump, 0);
    EXPECT_EQ(hub->kind, Remote); // until the next reset
    connectRemote(*hub);
    EXPECT_EQ(hub->kind, KeyboardPad);
    wiiSimSetPresent(true);
    // Taken after the failed attempt, so the difference of one counts just the connection that
    // succeeds.
    int opened = wiiSimStatus().openCount;
    connectRemote(*hub);
    EXPECT_EQ(hub->kind, Remote);
    EXPECT_EQ(wiiSimStatus().openCount, opened + 1);
}
