#include "platform/graphics.h"

#include <gtest/gtest.h>

// The picture keeps 4:3, centred, and is enlarged sharply by whole factors; only what is left over
// after the largest whole factor is smoothed.
TEST(ScreenFit, WholeFactorFirstThenSmoothOnlyTheRest) {
    struct Case {
        int ow, oh;
        int x, y, w, h, factor;
        bool smooth;
    } cases[] = {
        {640, 480, 0, 0, 640, 480, 1, false},       // the window's own size
        {1280, 960, 0, 0, 1280, 960, 2, false},     // the window at twice the size
        {1920, 1080, 240, 0, 1440, 1080, 2, true},  // 2.25: doubled sharply, the last 1.125 smoothed
        {1280, 1024, 0, 32, 1280, 960, 2, false},   // 5:4 screen: bars above and below, no smoothing
        {2560, 1440, 320, 0, 1920, 1440, 3, false}, // exactly three times in height
        {3840, 2160, 480, 0, 2880, 2160, 4, true},  // 4.5
        {1366, 768, 171, 0, 1024, 768, 1, true},    // 1.6: below two, smoothed from the original
        {800, 600, 0, 0, 800, 600, 1, true},
        {1281, 961, 0, 0, 1281, 961, 2, true},   // a pixel over twice: still doubled first
        {320, 240, 0, 0, 320, 240, 1, true},     // a window shrunk below 640 x 480
        {2000, 480, 680, 0, 640, 480, 1, false}, // a wide strip: the height decides
    };
    for (const Case& c : cases) {
        ScreenFit fit = fitScreen(c.ow, c.oh);
        SCOPED_TRACE(testing::Message() << c.ow << " x " << c.oh);
        EXPECT_EQ(fit.x, c.x);
        EXPECT_EQ(fit.y, c.y);
        EXPECT_EQ(fit.w, c.w);
        EXPECT_EQ(fit.h, c.h);
        EXPECT_EQ(fit.wholeFactor, c.factor);
        EXPECT_EQ(fit.smoothRest, c.smooth);
    }
}

TEST(ScreenFit, AnEmptyOutputStillGivesAPictureToDraw) {
    // A minimised window can report 0 x 0 for a moment.
    ScreenFit fit = fitScreen(0, 0);
    EXPECT_GE(fit.w, 1);
    EXPECT_GE(fit.h, 1);
    EXPECT_EQ(fit.wholeFactor, 1);
}
