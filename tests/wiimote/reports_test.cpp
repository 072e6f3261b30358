// The kit's report arithmetic: calibration blocks, acceleration, orientation, identifiers.
#include "platform/wiimote.h"
#include "platform/wiimote/wiimote_internal.h"

#include <gtest/gtest.h>

TEST(WiiReports, CalibrationTestVectorUnpacks) {
    // 0x15 holds the two low bits of each zero value, 01 for all three axes, so zero is 0x82 * 4 +
    // 1 = 521. 0x38 does the same for 1 g with 11, 10 and 00: 0x9C * 4 + 3 = 627, then 626, then
    // 0x9E * 4 = 632. The last byte is the sum of the nine before it plus 0x55, cut to eight bits:
    // 1086 becomes 62, which is 0x3E.
    const uint8_t block[10] = {0x82, 0x82, 0x82, 0x15, 0x9C, 0x9C, 0x9E, 0x38, 0x40, 0x3E};
    EXPECT_EQ(wiiCalibrationChecksum(block), 0x3E);
    WiiCalibration c{};
    ASSERT_TRUE(wiiParseCalibration(block, &c));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(c.zero10[axis], 521) << axis;
        EXPECT_EQ(c.zero[axis], 0x82) << axis;
    }
    EXPECT_EQ(c.oneG10[0], 627);
    EXPECT_EQ(c.oneG10[1], 626);
    EXPECT_EQ(c.oneG10[2], 632);
    EXPECT_EQ(c.oneG[0], 0x9C);
    EXPECT_EQ(c.oneG[1], 0x9C);
    EXPECT_EQ(c.oneG[2], 0x9E);
}

TEST(WiiReports, CalibrationFallsBackToTheCopyThenToDefaults) {
    const uint8_t good[10] = {0x82, 0x82, 0x82, 0x15, 0x9C, 0x9C, 0x9E, 0x38, 0x40, 0x3E};
    uint8_t bad[10];
    std::copy(good, good + 10, bad);
    // Flipping one checksum bit leaves the values as they were, so the block can fail only on its
    // sum.
    bad[9] ^= 0x01;
    WiiCalibration c{};
    EXPECT_FALSE(wiiParseCalibration(bad, &c));

    WiiCalibration fromCopy = wiiChooseCalibration(bad, good);
    EXPECT_EQ(fromCopy.zero[0], 0x82);
    EXPECT_EQ(fromCopy.oneG[2], 0x9E);

    WiiCalibration defaults = wiiChooseCalibration(bad, bad);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(defaults.zero[axis], WiiDefaultZero);
        EXPECT_EQ(defaults.oneG[axis], WiiDefaultOneG);
    }
}

TEST(WiiReports, AccelerationIsCalibratedPerAxis) {
    // The result is (raw - zero) / (oneG - zero): 0x82 to 0x9C spans 26 counts, so 0x68, 26 below
    // zero, is -1 g, and 178 with the pair 128 and 153 is 50 / 25 = 2 g.
    EXPECT_FLOAT_EQ(wiiAccel(0x82, 0x82, 0x9C), 0.0f);
    EXPECT_FLOAT_EQ(wiiAccel(0x9C, 0x82, 0x9C), 1.0f);
    EXPECT_FLOAT_EQ(wiiAccel(0x68, 0x82, 0x9C), -1.0f);
    EXPECT_FLOAT_EQ(wiiAccel(153 + 25, 128, 153), 2.0f);
    EXPECT_FLOAT_EQ(wiiAccel(200, 128, 128), 0.0f); // a flat calibration would divide by zero
}

TEST(WiiReports, ButtonWordMasksTheAccelerometerBits) {
    const uint8_t report[3] = {0x31, 0x7F, 0xFF}; // every bit set, accelerometer bits included
    EXPECT_EQ(wiiButtonWord(report), 0x9F1F);
}

TEST(WiiReports, OrientationFollowsGravityOnlyAtRest) {
    struct Sample {
        float x, y, z;
    };
    // A sample is at rest when its length is close to 1 g: 0.9 and 1.09 pass, while 1.1 and the
    // 0.71 of the falling case do not. The expected pitch matches atan2(-y, z), so lying upside
    // down gives -180.
    struct Case {
        const char* what;
        Sample samples[4];
        int count;
        float pitch, roll;
        int restCount;
    } cases[] = {
        {"one report at rest is not trusted yet", {{0, 0, 1}}, 1, 10, 20, 1},
        {"flat, still", {{0, 0, 1}, {0, 0, 1}}, 2, 0, 0, 2},
        {"tip down", {{0, -0.6f, 0.8f}, {0, -0.6f, 0.8f}}, 2, 36.8699f, 0, 2},
        {"tip up", {{0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}}, 2, -36.8699f, 0, 2},
        {"roll right", {{0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}}, 2, 0, 36.8699f, 2},
        {"roll left", {{-0.6f, 0, 0.8f}, {-0.6f, 0, 0.8f}}, 2, 0, -36.8699f, 2},
        {"upside down", {{0, 0, -1}, {0, 0, -1}}, 2, -180, 0, 2},
        {"upside down, rolled", {{0.6f, 0, -0.8f}, {0.6f, 0, -0.8f}}, 2, -180, 36.8699f, 2},
        {"upside down, rolled the other way", {{-0.6f, 0, -0.8f}, {-0.6f, 0, -0.8f}}, 2, -180, -36.8699f, 2},
        {"upside down, tipped", {{0, 0.6f, -0.8f}, {0, 0.6f, -0.8f}}, 2, -143.1301f, 0, 2},
        {"upside down, tipped the other way", {{0, -0.6f, -0.8f}, {0, -0.6f, -0.8f}}, 2, 143.1301f, 0, 2},
        {"shaken hard", {{0, 0, 1}, {0, 0, 2}}, 2, 10, 20, 0},
        {"falling", {{0, 0, 1}, {0.5f, 0, 0.5f}}, 2, 10, 20, 0},
        {"a shake restarts the count", {{0, 0, 1}, {0, 0, 2}, {0, -0.6f, 0.8f}}, 3, 10, 20, 1},
        {"then the second still report counts",
         {{0, 0, 1}, {0, 0, 2}, {0, -0.6f, 0.8f}, {0, -0.6f, 0.8f}},
         4,
         36.8699f,
         0,
         2},
        {"just inside the band, light", {{0, 0, 0.9f}, {0, 0, 0.9f}}, 2, 0, 0, 2},
        {"just inside the band, heavy", {{0, 0, 1.09f}, {0, 0, 1.09f}}, 2, 0, 0, 2},
        {"just outside the band", {{0, 0, 1.1f}, {0, 0, 1.1f}}, 2, 10, 20, 0},
    };
    for (const Case& c : cases) {
        // Starting from pitch 10 and roll 20 makes a hold visible: cases expecting 10 and 20 must
        // leave the angles untouched. Two still samples in a row are needed, and a shake sets the
        // count back to 0.
        WiiOrientation o{0, 10, 20};
        for (int i = 0; i < c.count; ++i)
            wiiTrackOrientation(o, c.samples[i].x, c.samples[i].y, c.samples[i].z);
        EXPECT_NEAR(o.pitch, c.pitch, 1e-3) << c.what;
        EXPECT_NEAR(o.roll, c.roll, 1e-3) << c.what;
        EXPECT_EQ(o.restCount, c.restCount) << c.what;
    }
}

TEST(WiiReports, AttachmentIdentifiers) {
    // A Nunchuk may have 0x00 or 0xFF in the first byte. 04 02 and 04 05 differ only in the last
    // byte, so a balance board and a Motion Plus are told apart there. All 0xFF means no
    // attachment, while 09 09 after the usual start is Unknown.
    struct Case {
        uint8_t id[6];
        int type;
    } cases[] = {
        {{0x00, 0x00, 0xA4, 0x20, 0x00, 0x00}, WiiAttachment::Nunchuk},
        {{0xFF, 0x00, 0xA4, 0x20, 0x00, 0x00}, WiiAttachment::Nunchuk},
        {{0x00, 0x00, 0xA4, 0x20, 0x01, 0x01}, WiiAttachment::Classic},
        {{0x00, 0x00, 0xA4, 0x20, 0x04, 0x02}, WiiAttachment::BalanceBoard},
        {{0x00, 0x00, 0xA4, 0x20, 0x04, 0x05}, WiiAttachment::MotionPlus},
        {{0x00, 0x00, 0xA4, 0x20, 0x05, 0x05}, WiiAttachment::MotionPlus},
        {{0x00, 0x00, 0xA4, 0x20, 0x07, 0x05}, WiiAttachment::MotionPlus},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, WiiAttachment::None},
        {{0x00, 0x00, 0xA4, 0x20, 0x09, 0x09}, WiiAttachment::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wiiAttachmentFromId(c.id), c.type);

    const uint8_t addOn[6] = {0x00, 0x00, 0xA6, 0x20, 0x00, 0x05};
    const uint8_t builtIn[6] = {0x00, 0x00, 0xA4, 0x20, 0x00, 0x05};
    const uint8_t active[6] = {0x00, 0x00, 0xA4, 0x20, 0x04, 0x05};
    // The fifth byte is 0x00 in both inactive ids and 0x04 in the active one; 0xA6 or 0xA4 in the
    // third byte makes no difference.
    EXPECT_TRUE(wiiIsInactiveMotionPlusId(addOn));
    EXPECT_TRUE(wiiIsInactiveMotionPlusId(builtIn));
    EXPECT_FALSE(wiiIsInactiveMotionPlusId(active));
}
