// The ending: its timing, the jump button's two ways of ending it, the set summaries, the staff
// roll, the cat, the closing fade and the tunnel scenes on the screen.
#include "app/save.h"
#include "platform/audio.h"
#include "scenery/ending_scene.h"
#include "scenery/scenery_layers.h"
#include "scenery_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives an ending without the application: scenes are either played frame by frame or set
// directly with showScene. Call create once per test, because TearDown releases just the one
// pointer. The ending is released while the library is still running.
struct EndingTest : HeadlessLibrary {
    SaveData save = defaultSave();
    EndingScene* ending = nullptr;

    void TearDown() override {
        releaseEnding(ending);
        HeadlessLibrary::TearDown();
    }
    void create(bool seen) { ending = createEnding(save.setBestPoints, save.stageCleared, seen ? 1 : 0); }
    // One frame of the ending dispatch.
    void frame(bool held) {
        // The tick comes before the button, so a press on the frame that enters a scene already
        // acts in the new scene.
        tickEnding(*ending);
        endingButton(*ending, held);
    }
    void frames(int n, bool held) {
        for (int i = 0; i < n; ++i)
            frame(held);
    }
    // Runs to the frame that enters the scene.
    void runToScene(int scene) {
        // Scene 16 is reached on frame 4261, so 10000 is ample for a scene that comes by itself;
        // one that needs a press ends in the assertion, which returns from this helper only.
        for (int guard = 0; ending->scene != scene && guard < 10000; ++guard)
            frame(false);
        ASSERT_EQ(ending->scene, scene);
    }
    void showScene(int scene, int sceneFrame) {
        // Jumps there without ticking, so scroll and endCounter keep their old values and a test
        // that needs others sets them.
        ending->scene = scene;
        ending->sceneFrame = sceneFrame;
    }
    std::vector<SummaryItem> summary() {
        SummaryItem items[MaxSummaryItems];
        int n = layoutSummary(*ending, items);
        return std::vector<SummaryItem>(items, items + n);
    }
};

const uint32_t White = makeColor(255, 255, 255);
const uint32_t PerfectPink = makeColor(255, 128, 128);

int countText(const std::vector<SummaryItem>& items, const std::string& text) {
    int n = 0;
    for (const SummaryItem& item : items)
        if (!item.gem && text == item.text) n += 1;
    return n;
}

} // namespace

TEST_F(EndingTest, StartsBlackAndTheEndingMusicLoops) {
    create(false);
    EXPECT_EQ(ending->scene, -3);
    EXPECT_EQ(ending->sceneFrame, 0);
    EXPECT_EQ(ending->endCounter, 0);
    EXPECT_FALSE(ending->seenBefore);
    EXPECT_NE(ending->scenery, nullptr);
    EXPECT_STREQ(currentMusic(), "tpabj\\05.mp3");
}

TEST_F(EndingTest, FirstViewingRunsEveryTimedSceneAndWaitsAtSixteen) {
    create(false);
    // One duration for each scene from -3 to 15, adding up to 4260.
    const int durations[] = {100, 300, 200, 300, 300, 300, 300, 300, 300, 300,
                             300, 200, 100, 60,  300, 200, 200, 100, 100};
    // The tick that enters each scene, counted from the first tick after creation.
    std::vector<int> expected;
    // Running sum plus one: scene -2 is entered on tick 101, scene -1 on 401 and scene 16 on 4261.
    int tick = 0;
    for (int d : durations)
        expected.push_back((tick += d) + 1);
    std::vector<int> entered;
    int scroll13 = -1;
    for (int t = 1; t <= 4261; ++t) {
        int before = ending->scene;
        frame(false);
        if (ending->scene != before) {
            entered.push_back(t);
            EXPECT_EQ(ending->scene, before + 1);
            // The tick that changes the scene already counts as its first frame.
            EXPECT_EQ(ending->sceneFrame, 1);
            // 3860 is 4260 less the 400 frames of scenes 13 to 15, so scroll has gained one for
            // every frame up to the end of scene 12.
            if (ending->scene == 13) scroll13 = ending->scroll;
        }
        if (t == 4260) {
            EXPECT_EQ(ending->scene, 15) << "4260 frames cover scenes -3 to 15";
            EXPECT_EQ(ending->sceneFrame, 100);
        }
    }
    EXPECT_EQ(entered, expected);
    EXPECT_EQ(ending->scene, 16);
    EXPECT_EQ(scroll13, 3860); // the walls and the walk stop with scene 12

    // Scene 16 has no time limit: idle frames neither open the message nor start the fade.
    frames(20000, false);
    EXPECT_EQ(ending->scene, 16);
    EXPECT_EQ(ending->endCounter, 0);
    EXPECT_EQ(ending->scroll, 3860);
}

TEST_F(EndingTest, JumpHeldFromSceneFifteenOpensTheMessageAndOnlyANewPressCloses) {
    create(false);
    runToScene(15);
    // Held through the change: the first frame of scene 16 already opens scene 17.
    while (ending->scene == 15)
        frame(true);
    EXPECT_EQ(ending->scene, 17);
    // 0 rather than 1, because the button opened this scene after the frame's tick had run.
    EXPECT_EQ(ending->sceneFrame, 0);
    EXPECT_TRUE(ending->buttonLatch);

    frames(50, true); // still the same press
    EXPECT_EQ(ending->endCounter, 0);
    // The release only clears the latch; it takes the next press to start the fade.
    frame(false);
    EXPECT_FALSE(ending->buttonLatch);
    EXPECT_EQ(ending->endCounter, 0);
    frames(30, false);
    EXPECT_EQ(ending->endCounter, 0);
    EXPECT_EQ(ending->scene, 17);

    frame(true);
    EXPECT_EQ(ending->endCounter, 1);
    // Once started the fade runs every frame, held or not.
    frames(100, false);
    frames(100, true);
    frames(99, false);
    EXPECT_EQ(ending->endCounter, 300);
}

TEST_F(EndingTest, PressInSceneSixteenOnAFirstViewingOpensTheMessageWithoutFading) {
    create(false);
    runToScene(16);
    frames(500, false);
    frame(true);
    EXPECT_EQ(ending->scene, 17);
    EXPECT_EQ(ending->endCounter, 0);
    frame(true);
    EXPECT_EQ(ending->endCounter, 0);
    frame(false);
    frame(true);
    EXPECT_EQ(ending->endCounter, 1);
}

TEST_F(EndingTest, PressesBeforeSceneSixteenDoNothingOnAFirstViewing) {
    create(false);
    // The button is down one frame in three, so each is a fresh press; 4000 frames stop short of
    // the 4261 needed for scene 16.
    for (int t = 0; t < 4000; ++t)
        frame(t % 3 == 0);
    EXPECT_LT(ending->scene, 16);
    EXPECT_EQ(ending->endCounter, 0);
}

TEST_F(EndingTest, RepeatViewerCutsItShortWithOnePressAndTheFadeRunsOn) {
    create(true);
    EXPECT_TRUE(ending->seenBefore);
    frames(10, false);
    EXPECT_EQ(ending->endCounter, 0);
    frame(true);
    // On a repeat viewing the fade starts in the scene being shown, without going to the message
    // first.
    EXPECT_EQ(ending->scene, -3);
    EXPECT_EQ(ending->endCounter, 1);
    frames(299, false);
    EXPECT_EQ(ending->endCounter, 300);
}

TEST_F(EndingTest, ClosingFadeTurnsTheMusicDown) {
    create(true);
    // The volumes fit 255 - 255 * endCounter / 300 in whole numbers: 150 takes off 127 and leaves
    // 128, 299 takes off 254 and leaves 1. The counter is set by hand and no tick runs, so drawing
    // alone sets the volume.
    struct Case {
        int endCounter, volume;
    } cases[] = {{1, 255}, {150, 128}, {299, 1}};
    for (const Case& c : cases) {
        ending->endCounter = c.endCounter;
        drawFrame([&] { drawEnding(*ending); });
        EXPECT_EQ(musicVolume(), c.volume) << "endCounter " << c.endCounter;
    }
    // Scenes 9 to 11 have fades of their own and leave the music alone.
    setMusicVolume(255);
    showScene(10, 30);
    // This counter gave 128 in the loop above; here the volume must stay at the 255 just set.
    ending->endCounter = 150;
    drawFrame([&] { drawEnding(*ending); });
    EXPECT_EQ(musicVolume(), 255);
}

TEST_F(EndingTest, SummaryLinesSlideInFromTheRightAndOutToTheLeft) {
    create(false);
    // -1 stands for a label not laid out yet. Each piece comes in at 54 pixels a frame, from 590
    // to 50 in ten frames, and the label starts ten frames after the name. From frame 272 both
    // move left by 640 * (frame - 271) / 30: frame 286 gives 320, and 50 - 320 = -270.
    struct Case {
        int frame, nameX, pointsLabelX;
    } cases[] = {
        {61, 590, -1}, {65, 374, -1}, {70, 104, -1}, {71, 50, 590},     {80, 50, 104},
        {81, 50, 50},  {271, 50, 50}, {272, 29, 29}, {286, -270, -270}, {300, -568, -568},
    };
    for (const Case& c : cases) {
        showScene(3, c.frame);
        std::vector<SummaryItem> items = summary();
        ASSERT_FALSE(items.empty()) << "frame " << c.frame;
        EXPECT_EQ(items[0].x, c.nameX) << "frame " << c.frame;
        EXPECT_EQ(items[0].y, 80);
        if (c.pointsLabelX != -1) {
            ASSERT_GE(items.size(), 2u);
            EXPECT_EQ(items[1].x, c.pointsLabelX) << "frame " << c.frame;
            EXPECT_EQ(items[1].y, 130);
        }
    }
    // At the scene's last frame every piece is 640 * 29 / 30 = 618 pixels left of its place.
    showScene(3, 300);
    std::vector<SummaryItem> items = summary();
    ASSERT_EQ(items.size(), 6u);
    // Resting places in list order: name, points label, gem, points, second label, second count.
    // With neither total complete, the Perfect lines are absent.
    const int xs[6] = {50, 50, 240, 290, 50, 290};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(items[i].x, xs[i] - 618) << "piece " << i;
    EXPECT_TRUE(items[2].gem);
    EXPECT_EQ(items[2].y, 115);
    // No summary outside the set scenes.
    for (int scene : {-3, -1, 8, 11, 16}) {
        showScene(scene, 150);
        EXPECT_TRUE(summary().empty()) << "scene " << scene;
    }
}

TEST_F(EndingTest, SummaryPiecesAppearOnTheirFrames) {
    // Scene 3 shows set 4, whose stages are 55 to 74, 20 in all. The save is filled because the
    // Perfect pieces appear only for complete totals.
    save.setBestPoints[4] = 12;
    for (int stage = 55; stage <= 74; ++stage)
        save.stageCleared[stage] = 1;
    create(false);
    // Frames come in pairs around each change, the last before it and the first with it. Frame 81
    // adds two pieces, the gem and the points beside it.
    struct Case {
        int frame, pieces;
    } cases[] = {{60, 0}, {61, 1},  {70, 1},  {71, 2},  {80, 2},  {81, 4},  {90, 4},
                 {91, 5}, {100, 5}, {101, 6}, {110, 6}, {111, 7}, {120, 7}, {121, 8}};
    for (const Case& c : cases) {
        showScene(3, c.frame);
        EXPECT_EQ(summary().size(), size_t(c.pieces)) << "frame " << c.frame;
    }
}

TEST_F(EndingTest, PerfectSetFourShowsBothPerfectLines) {
    save.setBestPoints[4] = 12;
    for (int stage = 55; stage <= 74; ++stage)
        save.stageCleared[stage] = 1;
    create(false);
    showScene(3, 150);
    std::vector<SummaryItem> items = summary();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_STREQ(items[0].text, "砂漠を駆けぬけるセット");
    EXPECT_EQ(items[0].color, makeColor(255, 255, 0));
    struct Piece {
        int x, y;
        uint32_t color;
        const char* text;
    } pieces[8] = {
        {50, 80, makeColor(255, 255, 0), "砂漠を駆けぬけるセット"},
        {50, 130, White, "クリアポイント　："},
        {240, 115, 0, ""},
        {290, 130, White, "12　／　12"},
        {430, 130, PerfectPink, "P e r f e c t !!"},
        {50, 180, White, "ＴＡ出現数　　　："},
        {290, 180, White, "20　／　20"},
        {430, 180, PerfectPink, "P e r f e c t !!"},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items[i].x, pieces[i].x) << "piece " << i;
        EXPECT_EQ(items[i].y, pieces[i].y) << "piece " << i;
        EXPECT_STREQ(items[i].text, pieces[i].text) << "piece " << i;
        // The gem's colour is not compared; the 0 in its row is a filler.
        if (i != 2) {
            EXPECT_EQ(items[i].color, pieces[i].color) << "piece " << i;
        }
    }
    EXPECT_TRUE(items[2].gem);
}

TEST_F(EndingTest, OneStageShortOfTheSetShowsItsCountWithoutPerfect) {
    save.setBestPoints[4] = 11;
    for (int stage = 55; stage <= 73; ++stage)
        save.stageCleared[stage] = 1;
    // Neighbouring sets' stages do not count.
    save.stageCleared[54] = 1;
    // With 19 cleared inside the set, a range one stage too wide at either end would count 20 or
    // more.
    save.stageCleared[75] = 1;
    create(false);
    showScene(3, 150);
    std::vector<SummaryItem> items = summary();
    EXPECT_EQ(countText(items, "19　／　20"), 1);
    EXPECT_EQ(countText(items, "11　／　12"), 1);
    EXPECT_EQ(countText(items, "P e r f e c t !!"), 0);

    // The other sets: set 1 (scene 0) with its 9 points perfect and nothing cleared.
    save.setBestPoints[1] = 9;
    // The best was changed after create, so the layout has to read the save's own array, not a
    // copy made at creation. The one Perfect is for the points, as none of the set's stages is
    // cleared.
    showScene(0, 150);
    items = summary();
    EXPECT_STREQ(items[0].text, "はじまりのセット");
    EXPECT_EQ(countText(items, "9　／　9"), 1);
    EXPECT_EQ(countText(items, "P e r f e c t !!"), 1);
}

TEST_F(EndingTest, StaffRollSlidesItsTitlesAndImagesAndKeepsSharedTitlesInPlace) {
    // Titles enter over frames 30 to 60, 650 pixels from 780 to 130, so frame 45 is at 455. They
    // leave over frames 240 to 270, 340 pixels: by 250 that is 113, giving 17. A title shared by
    // scenes 0 to 2 enters in the first and leaves in the last, resting at 130 across each change.
    struct Case {
        int scene, frame, titleX;
    } titles[] = {
        {0, 20, StaffHidden},  {0, 30, 780},         {0, 45, 455},   {0, 60, 130},          {0, 250, 130},
        {0, 299, 130},         {1, 0, 130},          {1, 300, 130},  {2, 100, 130},         {2, 250, 17},
        {2, 280, StaffHidden}, {3, 10, StaffHidden}, {3, 280, 130},  {4, 10, 130},          {4, 260, -96},
        {5, 29, StaffHidden},  {5, 150, 130},        {7, 270, -210}, {7, 271, StaffHidden},
    };
    for (const Case& c : titles)
        EXPECT_EQ(staffTitleX(c.scene, c.frame), c.titleX) << "scene " << c.scene << " frame " << c.frame;
    // Images move 640 pixels in 30 frames each way, 960 to 320 and later 320 to -320; frames 75
    // and 285 are the midpoints.
    struct ImageCase {
        int frame, x;
    } images[] = {{59, StaffHidden}, {60, 960}, {75, 640},   {90, 320},         {200, 320},
                  {270, 320},        {285, 0},  {300, -320}, {301, StaffHidden}};
    for (const ImageCase& c : images)
        EXPECT_EQ(staffImageX(c.frame), c.x) << "frame " << c.frame;
}

TEST_F(EndingTest, CatWalksInOnTheSpotAndOutThenStandsAndMeowsWhenLeftWaiting) {
    create(false);
    // In the walk up to scene 8 the cell follows scroll / 8 modulo 4 through 3, 4, 5, 4: scroll
    // 250 gives 31, then 3, so cell 4, and scroll 32 is back at cell 3. In scene -2 x fits 320 *
    // frame / 300, so frame 150 gives 160. In the waiting scenes cell 6 replaces cell 2 from frame
    // 6000 to 6600.
    struct Case {
        int scene, frame, scroll;
        bool shown;
        CatPose pose;
    } cases[] = {
        {-3, 50, 50, false, {}},
        {-2, 150, 250, true, {4, 160, 312}},
        {-2, 300, 8, true, {4, 320, 312}},
        {-1, 10, 16, true, {5, 320, 312}},
        {0, 10, 24, true, {4, 320, 312}},
        {7, 10, 31, true, {4, 320, 312}},
        {7, 10, 32, true, {3, 320, 312}},
        {8, 100, 0, true, {3, 480, 312}},
        {9, 10, 0, false, {}},
        {11, 10, 0, false, {}},
        {12, 100, 0, true, {2, 82, 280}},
        {13, 50, 3860, true, {2, 182, 280}},
        {16, 5999, 3860, true, {2, 182, 280}},
        {16, 6000, 3860, true, {6, 182, 280}},
        {17, 6600, 3860, true, {6, 182, 280}},
        {17, 6601, 3860, true, {2, 182, 280}},
    };
    for (const Case& c : cases) {
        showScene(c.scene, c.frame);
        ending->scroll = c.scroll;
        // The -1 values would show up in the comparisons if a shown pose were left unfilled.
        CatPose pose{-1, -1, -1};
        ASSERT_EQ(catPoseOf(*ending, pose), c.shown) << "scene " << c.scene << " frame " << c.frame;
        if (!c.shown) continue;
        EXPECT_EQ(pose.cell, c.pose.cell) << "scene " << c.scene << " frame " << c.frame;
        EXPECT_EQ(pose.x, c.pose.x) << "scene " << c.scene << " frame " << c.frame;
        EXPECT_EQ(pose.y, c.pose.y) << "scene " << c.scene << " frame " << c.frame;
    }
}

TEST_F(EndingTest, TunnelScenesShowTheTexturedWallsBetweenTheLetterboxBars) {
    // Written before create, so that the textures exist when the scenery loads its images.
    writeTunnelTextures();
    create(false);
    ASSERT_NE(ending->scenery->layers[0].image, 0);
    showScene(13, 50);
    for (int i = 0; i < 30; ++i)
        drawFrame([&] { drawEnding(*ending); });
    Screen shot = drawFrame([&] { drawEnding(*ending); });
    saveLastFrame((buildDir() + "/tests/ending_tunnel.png").c_str());
    // Each side area holds 190 * 280 = 53200 pixels and the floor area 240 * 52 = 12480, so the
    // limits ask for less than a third of each.
    EXPECT_GT(shot.count(10, 60, 200, 340, Screen::red), 15000);
    EXPECT_GT(shot.count(440, 60, 630, 340, Screen::red), 15000);
    EXPECT_GT(shot.count(200, 310, 440, 362, Screen::green), 3000);
    // The letterbox covers the top and the bottom.
    EXPECT_EQ(shot.count(0, 0, 640, 40, Screen::notBlack), 0);
    EXPECT_EQ(shot.count(0, 362, 640, 480, Screen::notBlack), 0);

    // Scene 10 is black whatever lies behind, and scene 11 fades the tunnel in.
    showScene(10, 30);
    Screen black = drawFrame([&] { drawEnding(*ending); });
    EXPECT_EQ(black.count(0, 0, 640, 480, Screen::notBlack), 0);
    showScene(11, 1);
    Screen dark = drawFrame([&] { drawEnding(*ending); });
    showScene(11, 290);
    Screen bright = drawFrame([&] { drawEnding(*ending); });
    EXPECT_GT(bright.count(10, 60, 200, 340, Screen::red), dark.count(10, 60, 200, 340, Screen::red));
    // Bits 16 to 23 hold red. One wall pixel shows the brightness itself rising, where count only
    // tells how many pixels pass as red.
    uint32_t early = (dark.at(60, 200) >> 16) & 255, late = (bright.at(60, 200) >> 16) & 255;
    EXPECT_LT(early, late);
}

TEST_F(EndingTest, TunnelAdvancesOnlyInTheDrawnTunnelScenes) {
    create(false);
    // Drawing a scene without the tunnel must leave ringFrame where it was.
    showScene(5, 100);
    drawFrame([&] { drawEnding(*ending); });
    EXPECT_EQ(ending->scenery->ringFrame, 0);
    showScene(11, 100);
    frames(10, false); // updates alone do not move it
    EXPECT_EQ(ending->scenery->ringFrame, 0);
    drawFrame([&] { drawEnding(*ending); });
    drawFrame([&] { drawEnding(*ending); });
    EXPECT_EQ(ending->scenery->ringFrame, 2);
}
