// The kit against the simulated remote: connection, parsing, change flags and the change handler,
// the command queue, rumble, and remotes that go away.
#include "platform/wiimote.h"
#include "platform/wiimote_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> outputs() {
    std::vector<Bytes> all;
    for (int i = 0; i < wiiSimOutputCount(); ++i) {
        WiiSimOutput o = wiiSimOutput(i);
        all.emplace_back(o.bytes, o.bytes + o.length);
    }
    return all;
}

bool startsWith(const Bytes& b, std::initializer_list<uint8_t> prefix) {
    if (b.size() < prefix.size()) return false;
    size_t i = 0;
    for (uint8_t p : prefix)
        if (b[i++] != p) return false;
    return true;
}

// Index of the first output at or after `from` that starts with the prefix (rumble bit ignored); -1 if none.
int find(const std::vector<Bytes>& all, std::initializer_list<uint8_t> prefix, int from = 0) {
    for (int i = from; i < int(all.size()); ++i) {
        Bytes b = all[size_t(i)];
        // The bit is cleared in a copy, so a 0x12 report sent with the motor on, 12 01 31, still
        // matches {0x12, 0x00, 0x31}. The prefix is not masked, so its second byte has to be
        // written with the lowest bit clear.
        if (b.size() > 1) b[1] &= 0xFE;
        if (startsWith(b, prefix)) return i;
    }
    return -1;
}

int countOf(const std::vector<Bytes>& all, uint8_t id) {
    int n = 0;
    for (const Bytes& b : all)
        n += b[0] == id ? 1 : 0;
    return n;
}

struct SimRemote : ::testing::Test {
    WiiRemote* remote = nullptr;

    // The simulated transport is selected before the remote is created, and the reset comes before
    // the remote is made present, so every test starts with one remote ready to connect. Tests
    // that want none turn presence off again.
    void SetUp() override {
        wiiUseSimulatedTransport(true);
        wiiSimReset();
        wiiSimSetPresent(true);
        remote = createWiiRemote();
    }
    void TearDown() override {
        destroyWiiRemote(remote);
        wiiSimReset();
        wiiUseSimulatedTransport(false);
    }
    // As the game does after connecting: buttons and acceleration, only on change, camera off.
    void connectLikeTheGame() {
        // A failed ASSERT returns from this helper only, not from the test that called it; the
        // test body carries on with its next line.
        ASSERT_TRUE(wiiConnect(remote));
        wiiSetReportType(remote, 0x31, false, 0);
        wiiSimSettle();
        // Takes the flags raised by connecting and by the first report, so the next refresh in a
        // test returns only what the test itself caused. RefreshCopiesOnlyWhenSomethingChanged
        // relies on this when it expects 0.
        wiiRefresh(remote);
    }
    uint32_t settleAndRefresh() {
        wiiSimSettle();
        return wiiRefresh(remote);
    }
};

} // namespace

TEST_F(SimRemote, ConnectReadsStatusAndCalibrationAndShowsTheConnection) {
    ASSERT_TRUE(wiiConnect(remote));
    EXPECT_TRUE(wiiState(remote).connected); // already in the readable copy
    EXPECT_TRUE(wiiSimStatus().open);
    std::vector<Bytes> all = outputs();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], (Bytes{0x15, 0x00}));
    // The read starts at 0x16 and asks for 0x14, that is 20 bytes: two calibration blocks of ten
    // bytes each in one request.
    EXPECT_EQ(all[1], (Bytes{0x17, 0x00, 0x00, 0x00, 0x16, 0x00, 0x14})); // both blocks
    // The status report stops the data until the report type is sent again.
    EXPECT_GE(find(all, {0x12, 0x00, 0x30}), 2);
    EXPECT_TRUE(wiiRefresh(remote) & WiiChange::Connected);
}

TEST_F(SimRemote, NoRemoteFailsAtOnce) {
    wiiSimSetPresent(false);
    EXPECT_FALSE(wiiConnect(remote));
    EXPECT_FALSE(wiiState(remote).connected);
    EXPECT_EQ(wiiRefresh(remote), 0u);
}

// The remote never replies, so connecting has to fail and close what it opened. The second attempt
// shows that the same WiiRemote can be used again after such a failure.
TEST_F(SimRemote, ARemoteThatDoesNotAnswerIsNotTaken) {
    wiiSimSetSilent(true);
    EXPECT_FALSE(wiiConnect(remote));
    EXPECT_FALSE(wiiState(remote).connected);
    EXPECT_FALSE(wiiSimStatus().open); // the connection was closed again
    wiiSimSetSilent(false);
    EXPECT_TRUE(wiiConnect(remote));
}

TEST_F(SimRemote, ButtonBitsAsTheGameNamesThem) {
    connectLikeTheGame();
    // The word is the second button byte, masked with 0x9F, above the first, masked with 0x1F. In
    // the last case 0x7F becomes 0x1F and 0xFF becomes 0x9F, giving 0x9F1F; the 0x60 bits belong
    // to the accelerometer and drop out.
    struct Case {
        uint8_t first, second;
        uint16_t word;
    } cases[] = {
        {0x01, 0x00, 0x0001}, {0x02, 0x00, 0x0002}, {0x04, 0x00, 0x0004},
        {0x08, 0x00, 0x0008}, {0x10, 0x00, 0x0010}, {0x00, 0x01, 0x0100},
        {0x00, 0x02, 0x0200}, {0x00, 0x04, 0x0400}, {0x00, 0x08, 0x0800},
        {0x00, 0x10, 0x1000}, {0x00, 0x80, 0x8000}, {0x60, 0x60, 0x0000}, // accelerometer low bits only
        {0x7F, 0xFF, 0x9F1F},
    };
    for (const Case& c : cases) {
        const uint8_t report[6] = {0x31, c.first, c.second, 0x80, 0x80, 0x99};
        wiiSimSendRaw(report, 6);
        wiiSimSettle();
        wiiRefresh(remote);
        EXPECT_EQ(wiiState(remote).buttons, c.word) << int(c.first) << " " << int(c.second);
    }
    // Answers and status reports carry the buttons too.
    const uint8_t ack[5] = {0x22, 0x00, 0x02, 0x13, 0x00};
    // Bytes 1 and 2 are the buttons here as well: 0x00 and 0x02 give 0x0200. The last case left
    // 0x9F1F, so this answer is a change and raises the flag.
    wiiSimSendRaw(ack, 5);
    EXPECT_TRUE(settleAndRefresh() & WiiChange::Buttons);
    EXPECT_EQ(wiiState(remote).buttons, 0x0200);
}

TEST_F(SimRemote, ScriptedButtonsAndAccelerationArriveInG) {
    connectLikeTheGame();
    wiiSimSetButtons(0x0200 | 0x0400);
    // Each value is a whole number of counts at 25 counts per g: 13, -30 and 50. They come back
    // without rounding.
    wiiSimSetAcceleration(0.52f, -1.2f, 2.0f);
    uint32_t flags = settleAndRefresh();
    EXPECT_TRUE(flags & WiiChange::Buttons);
    EXPECT_TRUE(flags & WiiChange::Acceleration);
    const WiiRemoteState& st = wiiState(remote);
    EXPECT_EQ(st.buttons, 0x0600);
    EXPECT_FLOAT_EQ(st.accelX, 0.52f);
    EXPECT_FLOAT_EQ(st.accelY, -1.2f);
    EXPECT_FLOAT_EQ(st.accelZ, 2.0f);
    wiiSimSetAcceleration(0.5f, 0, 0); // rounds to the nearest count: 0.52 g
    EXPECT_FLOAT_EQ((settleAndRefresh(), wiiState(remote).accelX), 0.52f);
}

TEST_F(SimRemote, TheRemotesOwnCalibrationIsUsed) {
    const uint8_t vector[10] = {0x82, 0x82, 0x82, 0x15, 0x9C, 0x9C, 0x9E, 0x38, 0x40, 0x3E};
    uint8_t broken[10];
    std::memcpy(broken, vector, 10);
    broken[9] = 0x00;
    struct Case {
        const char* what;
        const uint8_t* block;
        const uint8_t* copy;
        float x, y, z; // from raw 0x9C 0x82 0x9E
    } cases[] = {
        {"first block", vector, broken, 1.0f, 0.0f, 1.0f},
        {"copy", broken, vector, 1.0f, 0.0f, 1.0f},
        {"neither: defaults", broken, broken, (0x9C - 128) / 25.0f, (0x82 - 128) / 25.0f,
         (0x9E - 128) / 25.0f},
    };
    for (const Case& c : cases) {
        // Calibration is read while connecting, so the blocks are set before each connect. With
        // the good block x is (156 - 130) / (156 - 130) = 1 g; the defaults turn the same raw byte
        // into (156 - 128) / 25 = 1.12 g, so the cases can be told apart.
        wiiSimSetCalibration(c.block, c.copy);
        connectLikeTheGame();
        const uint8_t report[6] = {0x31, 0x00, 0x00, 0x9C, 0x82, 0x9E};
        wiiSimSendRaw(report, 6);
        settleAndRefresh();
        EXPECT_FLOAT_EQ(wiiState(remote).accelX, c.x) << c.what;
        EXPECT_FLOAT_EQ(wiiState(remote).accelY, c.y) << c.what;
        EXPECT_FLOAT_EQ(wiiState(remote).accelZ, c.z) << c.what;
    }
}

TEST_F(SimRemote, OrientationFromTheReportStream) {
    connectLikeTheGame(); // the first report after the set-up: lying flat, at rest
    // The vector (0, -0.6, 0.8) has length 1 g, so it counts as rest, and its pitch is the angle
    // whose tangent is 0.6 / 0.8, about 36.87 degrees.
    wiiSimSetAcceleration(0, -0.6f, 0.8f);
    EXPECT_TRUE(settleAndRefresh() & WiiChange::Orientation); // the second report at rest in a row
    EXPECT_NEAR(wiiState(remote).pitch, 36.8699f, 1e-3);
    EXPECT_NEAR(wiiState(remote).roll, 0, 1e-3);
    wiiSimSetAcceleration(0, 0, 2.0f); // a jerk: the angles hold
    uint32_t flags = settleAndRefresh();
    EXPECT_TRUE(flags & WiiChange::Acceleration);
    EXPECT_FALSE(flags & WiiChange::Orientation);
    EXPECT_GT(wiiState(remote).pitch, 30);
    wiiSimSetAcceleration(0, 0, -1); // turned over: the first report at rest is not trusted yet
    settleAndRefresh();
    EXPECT_NEAR(wiiState(remote).pitch, 36.8699f, 1e-3);
    // A slightly different value is needed, because an unchanged acceleration sends no report in
    // this mode. 0.96 g is 24 counts and still counts as rest, so this is the second still report
    // in a row and the angles move.
    wiiSimSetAcceleration(0, 0, -0.96f);
    settleAndRefresh();
    EXPECT_NEAR(wiiState(remote).pitch, -180, 1e-3);
    EXPECT_NEAR(wiiState(remote).roll, 0, 1e-3);
}

TEST_F(SimRemote, RefreshCopiesOnlyWhenSomethingChanged) {
    connectLikeTheGame();
    EXPECT_EQ(settleAndRefresh(), 0u);
    wiiSimSetButtons(0x0100);
    wiiSimSettle();
    EXPECT_EQ(wiiState(remote).buttons, 0); // the readable copy waits for the refresh
    EXPECT_EQ(wiiLiveState(remote).buttons, 0x0100);
    EXPECT_EQ(wiiRefresh(remote), WiiChange::Buttons);
    EXPECT_EQ(wiiState(remote).buttons, 0x0100);
    EXPECT_EQ(wiiRefresh(remote), 0u);
    wiiSimSetButtons(0x0100); // the same again sends nothing
    EXPECT_EQ(settleAndRefresh(), 0u);
}

TEST_F(SimRemote, RumbleIsSentOnlyOnChangeAndRidesOnEveryReport) {
    connectLikeTheGame();
    // Drops the report type sent during set-up, which went out with the motor off and would fail
    // the rumble-bit check below.
    wiiSimClearOutputs();
    wiiSetRumble(remote, true);
    wiiSetRumble(remote, true);
    wiiSimSettle();
    EXPECT_TRUE(wiiSimStatus().rumbling);
    wiiSetLeds(remote, 1); // must not stop the motor
    wiiSetReportType(remote, 0x31, false, 0);
    wiiSimSettle();
    EXPECT_TRUE(wiiSimStatus().rumbling);
    EXPECT_EQ(wiiSimStatus().leds, 1);
    EXPECT_TRUE(wiiRefresh(remote) & WiiChange::Rumble);
    EXPECT_TRUE(wiiState(remote).rumbling);
    wiiSetRumble(remote, false);
    wiiSetRumble(remote, false);
    wiiSimSettle();
    EXPECT_FALSE(wiiSimStatus().rumbling);
    std::vector<Bytes> all = outputs();
    // Four calls but two changes, on and off, so two 0x10 reports. The LED and report type
    // commands in the log were both sent between them, so each must carry the rumble bit; without
    // it they would stop the motor.
    EXPECT_EQ(countOf(all, 0x10), 2);
    for (const Bytes& b : all) {
        if (b[0] == 0x11 || b[0] == 0x12) {
            EXPECT_EQ(b[1] & 0x01, 1) << "report " << int(b[0]);
        }
    }
    EXPECT_EQ(all.back(), (Bytes{0x10, 0x00}));
}

TEST_F(SimRemote, ReportTypeWithTheCameraSequence) {
    connectLikeTheGame();
    struct Case {
        int reportType, irMode;
    } cases[] = {{0x37, 1}, {0x33, 3}};
    for (const Case& c : cases) {
        wiiSimClearOutputs();
        wiiSetReportType(remote, c.reportType, false, c.irMode);
        wiiSimSettle();
        std::vector<Bytes> all = outputs();
        int at = find(all, {0x13, 0x04});
        at = find(all, {0x1a, 0x04}, at);
        at = find(all, {0x16, 0x04, 0xB0, 0x00, 0x30, 0x01, 0x08}, at);
        at = find(all,
                  {0x16, 0x04, 0xB0, 0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0xAA, 0x00, 0x64},
                  at);
        at = find(all, {0x16, 0x04, 0xB0, 0x00, 0x1A, 0x02, 0x63, 0x03}, at);
        at = find(all, {0x16, 0x04, 0xB0, 0x00, 0x33, 0x01, uint8_t(c.irMode)}, at);
        at = find(all, {0x16, 0x04, 0xB0, 0x00, 0x30, 0x01, 0x08}, at);
        at = find(all, {0x12, 0x00, uint8_t(c.reportType)}, at);
        EXPECT_GE(at, 0) << "report " << c.reportType;
        WiiSimStatus s = wiiSimStatus();
        EXPECT_EQ(s.reportType, c.reportType);
        EXPECT_TRUE(s.irOn);
        EXPECT_EQ(s.irMode, c.irMode);
    }
    wiiSetReportType(remote, 0x31, false, 0);
    wiiSimSettle();
    EXPECT_FALSE(wiiSimStatus().irOn);
    EXPECT_EQ(wiiSimStatus().reportType, 0x31);
}

// A handler with the game's rules, sleeping as the game's does while it holds the state lock.
struct Recorder {
    WiiRemote* remote;
    // Holds the flags of each handler call in order. It has no lock of its own, so the tests read
    // or clear it after a settle, not while events are still under way.
    std::vector<uint32_t> calls;
};

void gameLikeHandler(WiiRemote* remote, uint32_t flags, void* user) {
    static_cast<Recorder*>(user)->calls.push_back(flags);
    // The live state is read because the readable copy waits for the next wiiRefresh and could
    // still show the attachment as it was before this event.
    const WiiRemoteState& st = wiiLiveState(remote);
    bool board = st.attachmentPresent && st.attachmentType == WiiAttachment::BalanceBoard;
    // One branch runs per call, so the order decides when several flags arrive together. Motion
    // Plus changes win over the ready and removed flags. Enabling or disabling the Motion Plus
    // leads to a later ready event, which then sets the report type.
    if (flags & WiiChange::MotionPlusDetected) {
        if (!st.attachmentPresent) wiiEnableMotionPlus(remote, true);
    } else if (flags & WiiChange::MotionPlusAttachmentPlugged) {
        if (st.motionPlusEnabled) wiiEnableMotionPlus(remote, false);
    } else if (flags & WiiChange::MotionPlusAttachmentRemoved) {
        if (st.motionPlusDetected) wiiEnableMotionPlus(remote, true);
    } else if (flags & (WiiChange::NunchukReady | WiiChange::ClassicReady | WiiChange::BalanceBoardReady |
                        WiiChange::MotionPlusReady)) {
        if (st.connected && !board) {
            // The report type is sent again because the status report that comes with a plug or
            // unplug stops the data. A balance board is left out and keeps its present report
            // type.
            wiiSetReportType(remote, 0x37, false, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    } else if (flags & WiiChange::AttachmentRemoved) {
        if (st.connected && !board) {
            wiiSetReportType(remote, 0x33, false, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
}

struct HandlerTest : SimRemote {
    Recorder recorder;
    void connectWithHandler() {
        connectLikeTheGame();
        recorder.remote = remote;
        // Registered after connecting, so what happened during the connect is not recorded. The
        // mask selects the flags that reach the handler; button and acceleration changes are
        // outside it.
        wiiSetChangeHandler(remote, gameLikeHandler, 0x3ffff00, &recorder);
    }
    bool called(uint32_t flag) const {
        for (uint32_t f : recorder.calls)
            if (f & flag) return true;
        return false;
    }
    // Keeps refreshing from this thread while the handler sleeps under the lock.
    uint32_t settleWhileRefreshing() {
        // A refresh returns each change once, so the flags of all six refreshes are joined; a flag
        // taken early in the loop would otherwise be lost. Five waits of 2 ms fall inside the
        // handler's 15 ms sleep when the event arrives promptly.
        uint32_t flags = 0;
        for (int i = 0; i < 5; ++i) {
            flags |= wiiRefresh(remote);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        wiiSimSettle();
        return flags | wiiRefresh(remote);
    }
};

TEST_F(HandlerTest, PlainChangesDoNotCallTheHandler) {
    connectWithHandler();
    wiiSimSetButtons(0x0010);
    wiiSimSetAcceleration(0, 1, 0);
    settleWhileRefreshing();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(HandlerTest, ExtensionPluggedAndUnpluggedKeepTheReportsFlowing) {
    connectWithHandler();
    wiiSimPlugExtension(WiiAttachment::Nunchuk);
    uint32_t flags = settleWhileRefreshing();
    EXPECT_TRUE(flags & WiiChange::NunchukReady);
    EXPECT_TRUE(called(WiiChange::NunchukReady));
    EXPECT_TRUE(wiiState(remote).attachmentPresent);
    EXPECT_EQ(wiiState(remote).attachmentType, WiiAttachment::Nunchuk);
    EXPECT_EQ(wiiSimStatus().reportType, 0x37);
    EXPECT_EQ(wiiSimStatus().irMode, 1);
    wiiSimSetButtons(0x0100);
    EXPECT_TRUE(settleAndRefresh() & WiiChange::Buttons);

    wiiSimPlugExtension(WiiAttachment::None);
    flags = settleWhileRefreshing();
    EXPECT_TRUE(flags & WiiChange::AttachmentRemoved);
    EXPECT_FALSE(flags & WiiChange::MotionPlusAttachmentRemoved);
    EXPECT_FALSE(wiiState(remote).attachmentPresent);
    EXPECT_EQ(wiiSimStatus().reportType, 0x33);
    EXPECT_EQ(wiiSimStatus().irMode, 3);
    wiiSimSetButtons(0x0000);
    EXPECT_TRUE(settleAndRefresh() & WiiChange::Buttons);
}

TEST_F(HandlerTest, AnAttachmentAtConnectIsKnownWhenConnectReturns) {
    wiiSimPlugExtension(WiiAttachment::BalanceBoard);
    ASSERT_TRUE(wiiConnect(remote));
    EXPECT_TRUE(wiiState(remote).attachmentPresent);
    EXPECT_EQ(wiiState(remote).attachmentType, WiiAttachment::BalanceBoard);
    EXPECT_TRUE(wiiRefresh(remote) & WiiChange::BalanceBoardReady);
}

TEST_F(HandlerTest, MotionPlusIsDetectedEnabledAndReported) {
    wiiSimSetMotionPlus(true);
    connectWithHandler();
    // Found by the poll at connect, before the handler was registered.
    EXPECT_TRUE(wiiState(remote).motionPlusDetected);
    EXPECT_FALSE(wiiState(remote).motionPlusEnabled);
    // The game's rule enables it when the detection reaches the handler: send it one by unplugging
    // a Nunchuk from the Motion Plus.
    wiiSimPlugExtension(WiiAttachment::Nunchuk);
    settleWhileRefreshing();
    EXPECT_EQ(wiiState(remote).attachmentType, WiiAttachment::Nunchuk);
    recorder.calls.clear();
    wiiSimPlugExtension(WiiAttachment::None);
    uint32_t flags = settleWhileRefreshing();
    // Two handler calls in a chain: the removal makes the handler enable the Motion Plus, and the
    // ready event that follows makes it ask for report 0x37 with camera mode 1. Both flags are
    // seen because settleWhileRefreshing joins them.
    EXPECT_TRUE(flags & WiiChange::MotionPlusAttachmentRemoved);
    EXPECT_TRUE(flags & WiiChange::MotionPlusReady);
    EXPECT_TRUE(wiiSimStatus().motionPlusActive);
    EXPECT_TRUE(wiiState(remote).motionPlusEnabled);
    EXPECT_EQ(wiiState(remote).attachmentType, WiiAttachment::MotionPlus);
    EXPECT_EQ(wiiSimStatus().reportType, 0x37);
    EXPECT_EQ(wiiSimStatus().irMode, 1);

    // A Nunchuk into the active Motion Plus: the handler switches the Motion Plus off, the Nunchuk
    // comes up on its own, and the reports go on.
    recorder.calls.clear();
    wiiSimPlugExtension(WiiAttachment::Nunchuk);
    flags = settleWhileRefreshing();
    // The Nunchuk is behind the active Motion Plus at first. Switching the Motion Plus off clears
    // motionPlusEnabled but not motionPlusDetected, which lets the handler enable it again when
    // the Nunchuk is taken out.
    EXPECT_TRUE(called(WiiChange::MotionPlusAttachmentPlugged));
    EXPECT_FALSE(wiiSimStatus().motionPlusActive);
    EXPECT_FALSE(wiiState(remote).motionPlusEnabled);
    EXPECT_TRUE(wiiState(remote).motionPlusDetected);
    EXPECT_EQ(wiiState(remote).attachmentType, WiiAttachment::Nunchuk);
    EXPECT_EQ(wiiSimStatus().reportType, 0x37);
    wiiSimSetButtons(0x0800);
    EXPECT_TRUE(settleAndRefresh() & WiiChange::Buttons);
}

TEST_F(HandlerTest, MotionPlusDetectedCallsTheHandler) {
    connectWithHandler();
    wiiSimSetMotionPlus(true);
    // Plugging something in and out makes the kit look for a Motion Plus at once.
    wiiSimPlugExtension(WiiAttachment::Classic);
    settleWhileRefreshing();
    wiiSimPlugExtension(WiiAttachment::None);
    uint32_t flags = settleWhileRefreshing();
    EXPECT_TRUE(flags & WiiChange::MotionPlusDetected);
    EXPECT_TRUE(called(WiiChange::MotionPlusDetected));
    EXPECT_TRUE(wiiState(remote).motionPlusEnabled);
    EXPECT_EQ(wiiSimStatus().reportType, 0x37);
}

TEST_F(HandlerTest, MainThreadCommandsAndHandlerCommandsInterleave) {
    connectWithHandler();
    bool on = false;
    for (int round = 0; round < 10; ++round) {
        // Even rounds plug and odd rounds unplug, so round 9 ends with nothing attached. There is
        // no settle between rounds, so the handler's commands can mix with the rumble and LED
        // commands from this thread.
        wiiSimPlugExtension(round % 2 == 0 ? WiiAttachment::Nunchuk : WiiAttachment::None);
        for (int i = 0; i < 20; ++i) {
            on = !on;
            wiiSetRumble(remote, on);
            wiiSetLeds(remote, i & 0x0F);
            wiiRefresh(remote);
        }
    }
    // 200 toggles bring on back to false, so this one makes it true. Each rumble call in the loop
    // asked for a real change, so none was a repeat.
    wiiSetRumble(remote, on = !on); // end with the motor on
    wiiSimSettle();
    wiiRefresh(remote);
    ASSERT_TRUE(on);
    EXPECT_EQ(wiiSimStatus().rumbling, on);
    EXPECT_EQ(wiiState(remote).rumbling, on);
    EXPECT_FALSE(wiiState(remote).attachmentPresent); // the last round unplugged it
    EXPECT_EQ(wiiSimStatus().reportType, 0x33);
    EXPECT_EQ(wiiSimStatus().irMode, 3);
    wiiSimSetButtons(0x0004);
    EXPECT_TRUE(settleAndRefresh() & WiiChange::Buttons);
}

TEST_F(SimRemote, ReconnectStartsAfresh) {
    connectLikeTheGame();
    wiiSimSetButtons(0x0200);
    wiiSetRumble(remote, true);
    settleAndRefresh();
    EXPECT_EQ(wiiState(remote).buttons, 0x0200);
    ASSERT_TRUE(wiiConnect(remote));
    EXPECT_EQ(wiiSimStatus().openCount, 2);
    EXPECT_FALSE(wiiSimStatus().rumbling);
    EXPECT_FALSE(wiiState(remote).rumbling);
    EXPECT_TRUE(wiiState(remote).connected);
    EXPECT_EQ(wiiSimStatus().reportType, 0x30); // the set-up is the caller's again
    wiiSimSettle();
    wiiRefresh(remote);
    EXPECT_EQ(wiiState(remote).buttons, 0x0200); // from the first report of the new connection
}

TEST_F(SimRemote, DisconnectClearsBothCopies) {
    connectLikeTheGame();
    wiiSimSetButtons(0x8000);
    settleAndRefresh();
    // Settled but not refreshed, so the live copy has 0x0010 while the readable copy still has
    // 0x8000. Disconnecting must clear both and drop the pending Buttons flag, which is why the
    // refresh after it returns 0.
    wiiSimSetButtons(0x0010);
    wiiSimSettle();
    wiiDisconnect(remote);
    EXPECT_FALSE(wiiSimStatus().open);
    EXPECT_FALSE(wiiState(remote).connected);
    EXPECT_EQ(wiiState(remote).buttons, 0);
    EXPECT_EQ(wiiLiveState(remote).buttons, 0);
    EXPECT_EQ(wiiRefresh(remote), 0u);
    wiiSetRumble(remote, true); // nothing to send to
    wiiSetReportType(remote, 0x31, false, 0);
    EXPECT_FALSE(wiiState(remote).rumbling);
}

TEST_F(SimRemote, ARemoteVanishingMidSessionReadsAsReleased) {
    connectLikeTheGame();
    wiiSimSetButtons(0x0200 | 0x0100);
    settleAndRefresh();
    ASSERT_EQ(wiiState(remote).buttons, 0x0300);
    wiiSimSetPresent(false);
    wiiSimSettle();
    // No release report arrives from a vanished remote, so the kit itself clears the buttons;
    // otherwise 0x0300 would stay held down.
    uint32_t flags = wiiRefresh(remote);
    EXPECT_TRUE(flags & WiiChange::ConnectionLost);
    EXPECT_FALSE(wiiState(remote).connected);
    EXPECT_EQ(wiiState(remote).buttons, 0);
    EXPECT_FALSE(wiiSimStatus().open);
    wiiSetLeds(remote, 1); // harmless after the loss
    EXPECT_FALSE(wiiConnect(remote));
    wiiSimSetPresent(true);
    EXPECT_TRUE(wiiConnect(remote));
}

TEST_F(SimRemote, SilenceInContinuousModeDisconnects) {
    connectLikeTheGame();
    // In continuous mode reports come even when nothing changes, so silence means a loss. In the
    // on-change mode of connectLikeTheGame a quiet remote is normal.
    wiiSetReportType(remote, 0x31, true, 0);
    wiiSimSettle();
    EXPECT_TRUE(wiiSimStatus().continuous);
    // Streaming: no silence, no loss.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(wiiRefresh(remote) & WiiChange::ConnectionLost);
    wiiSimSetSilent(true);
    uint32_t flags = 0;
    // Waits at most 100 times 100 ms, about ten seconds, and stops at the first refresh that
    // reports the loss. The flags are joined because that flag is returned once.
    for (int i = 0; i < 100 && !(flags & WiiChange::ConnectionLost); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flags |= wiiRefresh(remote);
    }
    EXPECT_TRUE(flags & WiiChange::ConnectionLost);
    EXPECT_FALSE(wiiState(remote).connected);
    EXPECT_FALSE(wiiSimStatus().open);
}

TEST_F(SimRemote, WithTheKernelDriverBoundForeignAnswersAreIgnored) {
    // These blocks put 1 g at 156 with zero at 130, unlike the defaults, so raw 0x9C reads as 1.0
    // only if the kit used its own calibration read; the defaults would give 1.12.
    const uint8_t vector[10] = {0x82, 0x82, 0x82, 0x15, 0x9C, 0x9C, 0x9E, 0x38, 0x40, 0x3E};
    wiiSimSetCalibration(vector, vector);
    wiiSimSetDriverBound(true);
    connectLikeTheGame();
    const uint8_t report[6] = {0x31, 0x00, 0x00, 0x9C, 0x82, 0x9E};
    wiiSimSendRaw(report, 6);
    settleAndRefresh();
    EXPECT_FLOAT_EQ(wiiState(remote).accelX, 1.0f); // not the driver's read
    EXPECT_FLOAT_EQ(wiiState(remote).accelY, 0.0f);

    wiiSimPlugExtension(WiiAttachment::Classic);
    settleAndRefresh();
    EXPECT_EQ(wiiState(remote).attachmentType, WiiAttachment::Classic);
    // The driver answered the status report with its own report type; ours came after it.
    EXPECT_EQ(wiiSimStatus().reportType, 0x31);
    wiiSimSetButtons(0x1000);
    EXPECT_TRUE(settleAndRefresh() & WiiChange::Buttons);
}

// Uses the real transport, so it expects a machine with no remote paired. Being a plain TEST
// without the SimRemote fixture, it picks the transport and creates and destroys the remote
// itself. Repeated attempts and a command without a connection must leave no state or flags
// behind.
TEST(WiiHidapi, NoPairedRemoteFailsQuicklyWithoutCrashing) {
    wiiUseSimulatedTransport(false);
    WiiRemote* remote = createWiiRemote();
    for (int attempt = 0; attempt < 4; ++attempt)
        EXPECT_FALSE(wiiConnect(remote));
    EXPECT_FALSE(wiiState(remote).connected);
    wiiSetRumble(remote, true);
    EXPECT_EQ(wiiRefresh(remote), 0u);
    destroyWiiRemote(remote);
}
