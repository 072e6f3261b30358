// The tunnel: its fading, its endless stream of slices, its refusals, and what it puts on the screen.
#include "scenery/scenery_layers.h"
#include "scenery_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SceneryTest : HeadlessLibrary {
    SceneryLayers* layers = nullptr;
    void TearDown() override {
        releaseSceneryLayers(layers);
        HeadlessLibrary::TearDown();
    }
};

} // namespace

TEST_F(SceneryTest, RingGrowsOverItsFirstTwentyDrawnFramesThenStays) {
    struct Case {
        int ringFrame;
        double scale;
    } cases[] = {{1, 0.04}, {10, 0.4}, {19, 0.76}, {20, 0.8}, {21, 0.8}, {5000, 0.8}};
    for (const Case& c : cases)
        EXPECT_NEAR(ringScaleOf(c.ringFrame), c.scale, 1e-9) << "frame " << c.ringFrame;

    // The first drawn frame already counts: it shows the ring at 0.04, not at 0.
    layers = createSceneryLayers();
    EXPECT_EQ(layers->ringFrame, 0);
    drawSceneryLayers(layers);
    EXPECT_EQ(layers->ringFrame, 1);
}

TEST_F(SceneryTest, CreatesTheFourLayersOfTheTunnel) {
    layers = createSceneryLayers();
    ASSERT_EQ(layers->layerCount, 4);
    struct Expected {
        int orientation;
        float spacing, centreX, centreY;
    } expected[4] = {
        {SideWall, 140, 544, 240}, {SideWall, 140, 96, 240}, {Floor, 180, 320, 0}, {Floor, 180, 320, 0}};
    for (int i = 0; i < 4; ++i) {
        const SceneryLayer& layer = layers->layers[i];
        EXPECT_EQ(layer.orientation, expected[i].orientation) << "layer " << i;
        EXPECT_EQ(layer.spacing, expected[i].spacing) << "layer " << i;
        EXPECT_EQ(layer.sliceCount, 11);
        EXPECT_EQ(layer.slices[0].centreX, expected[i].centreX);
        EXPECT_EQ(layer.slices[0].centreY, expected[i].centreY);
        // Slice 0 one spacing before the near end, slice 10 one spacing before the far end.
        EXPECT_EQ(layer.slices[0].centreZ, layer.nearEnd - layer.spacing);
        EXPECT_EQ(layer.slices[10].centreZ, layer.farEnd - layer.spacing);
    }
    // Side walls use 340 of 512 texels across, floors 340 of 512 down.
    EXPECT_FLOAT_EQ(layers->layers[0].slices[3].vertices[1].u, 340.0f / 512);
    EXPECT_FLOAT_EQ(layers->layers[0].slices[3].vertices[2].v, 1.0f);
    EXPECT_FLOAT_EQ(layers->layers[2].slices[3].vertices[3].u, 1.0f);
    EXPECT_FLOAT_EQ(layers->layers[2].slices[3].vertices[3].v, 340.0f / 512);
}

TEST_F(SceneryTest, VertexAlphaFadesWithItsOwnDepth) {
    layers = createSceneryLayers();
    struct Case {
        int layer;
        float z;
        int alpha;
    } cases[] = {
        {0, 990, 4},    {0, 0, 255},  {0, -390, 12}, {0, -410, 0}, {0, 1010, 0},  {0, 400, 255},
        {0, -200, 255}, {0, 1000, 0}, {0, -400, 0},  {2, 1390, 2}, {2, 1010, 99}, {2, 1401, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fadeAlphaOf(layers->layers[c.layer], c.z), c.alpha) << "layer " << c.layer << " z " << c.z;

    // Every drawn vertex carries the alpha of its own depth; a side wall's two edges lie half a
    // spacing before and behind its centre, so they fade at different moments.
    for (int frame = 0; frame < 60; ++frame) {
        drawSceneryLayers(layers);
        for (int i = 0; i < layers->layerCount; ++i) {
            const SceneryLayer& layer = layers->layers[i];
            for (int j = 0; j < layer.sliceCount; ++j) {
                const SceneSlice& slice = layer.slices[j];
                for (int k = 0; k < 6; ++k)
                    ASSERT_EQ(slice.vertices[k].a, fadeAlphaOf(layer, slice.vertices[k].z))
                        << "layer " << i << " slice " << j << " vertex " << k;
                const float depth = slice.vertices[1].z - slice.vertices[0].z;
                if (layer.orientation == SideWall) {
                    EXPECT_EQ(depth, 140.0f);
                    EXPECT_EQ(slice.vertices[0].x, slice.centreX);
                    EXPECT_EQ(slice.vertices[0].y, slice.centreY + 180);
                    EXPECT_EQ(slice.vertices[2].y, slice.centreY - 180);
                } else {
                    EXPECT_EQ(slice.vertices[0].z - slice.vertices[2].z, 180.0f);
                    EXPECT_EQ(slice.vertices[1].x - slice.vertices[0].x, 600.0f);
                    EXPECT_EQ(slice.vertices[0].y, 0.0f);
                }
            }
        }
    }
}

TEST_F(SceneryTest, SlicesStayFarToNearWithEvenGapsThroughMoreThanAWholeLoop) {
    layers = createSceneryLayers();
    const float firstCentre[4] = {-540, -540, -580, -580};
    // A side-wall slice needs 513 frames for a loop; run past that.
    for (int frame = 1; frame <= 700; ++frame) {
        drawSceneryLayers(layers);
        for (int i = 0; i < layers->layerCount; ++i) {
            const SceneryLayer& layer = layers->layers[i];
            const float lo = layer.nearEnd - layer.spacing / 2;
            const float hi = layer.farEnd + layer.spacing / 2;
            for (int j = 0; j + 1 < layer.sliceCount; ++j)
                ASSERT_EQ(layer.slices[j].centreZ - layer.slices[j + 1].centreZ, layer.spacing)
                    << "frame " << frame << " layer " << i << " slice " << j;
            ASSERT_LE(layer.slices[0].centreZ, hi) << "frame " << frame;
            ASSERT_GE(layer.slices[10].centreZ, lo) << "frame " << frame;
            // The stream moves 3 units per drawn frame.
            const int phase = int(layer.slices[0].centreZ - firstCentre[i] + 3 * frame) % int(layer.spacing);
            ASSERT_EQ(phase, 0) << "frame " << frame << " layer " << i;
        }
    }
}

TEST_F(SceneryTest, InvalidFadeSettingsPrintTheirLineAndTheLayerDrifts) {
    struct Case {
        int validBefore; // valid layers registered ahead of the bad one
        float farEnd, farFull, nearFull, nearEnd;
        const char* line;
    } cases[] = {
        {0, 1000, 1000, -200, -400, "Object[4].Fromの設定がおかしい"},
        {1, 1000, 1200, -200, -400, "Object[5].Fromの設定がおかしい"},
        {0, 1000, 400, -400, -400, "Object[4].Toの設定がおかしい"},
        {2, 1000, 400, -300, -200, "Object[6].Toの設定がおかしい"},
    };
    for (const Case& c : cases) {
        layers = createSceneryLayers();
        for (int i = 0; i < c.validBefore; ++i)
            registerLayer(*layers, FacingViewer, 0, 512, 512, 50, 50, 1000, 400, -200, -400, 320, 240);
        ASSERT_TRUE(registerLayer(*layers, FacingViewer, 0, 512, 512, 100, 100, c.farEnd, c.farFull,
                                  c.nearFull, c.nearEnd, 320, 240));
        const SceneryLayer& bad = layers->layers[layers->layerCount - 1];
        const float start = bad.slices[0].centreZ;
        testing::internal::CaptureStderr();
        drawSceneryLayers(layers);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        // Neither fading nor wrapping: every slice keeps sliding toward the viewer, fully opaque.
        for (int frame = 2; frame <= 400; ++frame)
            drawSceneryLayers(layers);
        EXPECT_EQ(bad.slices[10].centreZ, start - 400 * 3) << c.line;
        EXPECT_EQ(bad.slices[10].vertices[0].a, 255) << c.line;
        // The other layers go on as before.
        EXPECT_EQ(layers->layers[0].slices[0].centreZ - layers->layers[0].slices[1].centreZ, 140.0f);
        releaseSceneryLayers(layers);
        layers = nullptr;
    }
}

TEST_F(SceneryTest, NineLayersFitAndATenthIsRefusedWithItsLine) {
    layers = createSceneryLayers();
    for (int i = 4; i < 9; ++i)
        EXPECT_TRUE(
            registerLayer(*layers, FacingViewer, 0, 512, 512, 50, 50, 1000, 400, -200, -400, 320, 240));
    EXPECT_EQ(layers->layerCount, 9);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registerLayer(*layers, FacingViewer, 0, 512, 512, 50, 50, 1000, 400, -200, -400, 320, 240));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("オブジェクト登録オーバー"), std::string::npos) << err;
    EXPECT_EQ(layers->layerCount, 9);

    // A viewer-facing layer spans its half extents around its centre at one depth.
    drawSceneryLayers(layers);
    const SceneSlice& slice = layers->layers[8].slices[5];
    EXPECT_EQ(slice.vertices[0].x, 270.0f);
    EXPECT_EQ(slice.vertices[3].x, 370.0f);
    EXPECT_EQ(slice.vertices[0].y, 290.0f);
    EXPECT_EQ(slice.vertices[3].y, 190.0f);
    EXPECT_EQ(slice.vertices[0].z, slice.vertices[3].z);
}

TEST_F(SceneryTest, ReleaseOfNothingDoesNothing) {
    drawSceneryLayers(nullptr);
    releaseSceneryLayers(nullptr);
}

TEST_F(SceneryTest, DrawsTheWallsBesideAndTheFloorBelowAndTheRingGrowing) {
    writeTunnelTextures();
    layers = createSceneryLayers();
    ASSERT_NE(layers->layers[0].image, 0);
    ASSERT_EQ(layers->layers[0].image, layers->layers[1].image);
    ASSERT_NE(layers->ringImage, 0);

    // At scale 0.04 the ring (radii 60 to 100 in its image) is a few pixels at the centre.
    Screen first = drawFrame([&] { drawSceneryLayers(layers); });
    EXPECT_GT(first.count(310, 230, 330, 250, Screen::blue), 0);
    EXPECT_EQ(first.count(0, 0, 640, 225, Screen::blue), 0);

    for (int i = 0; i < 40; ++i)
        drawSceneryLayers(layers);
    Screen later = drawFrame([&] { drawSceneryLayers(layers); });
    saveLastFrame("tunnel.png");
    // The walls stand left and right, the floor runs along the bottom below the horizon.
    EXPECT_GT(later.count(10, 100, 200, 380, Screen::red), 20000);
    EXPECT_GT(later.count(440, 100, 630, 380, Screen::red), 20000);
    EXPECT_GT(later.count(200, 400, 440, 480, Screen::green), 15000);
    EXPECT_EQ(later.count(0, 0, 640, 280, Screen::green), 0);
    EXPECT_EQ(later.count(270, 0, 370, 480, Screen::red), 0);
    // Full size from frame 20: radii 48 to 80 on the screen, nothing in its middle.
    EXPECT_GT(later.count(245, 238, 250, 242, Screen::blue), 0);
    EXPECT_GT(later.count(390, 238, 395, 242, Screen::blue), 0);
    EXPECT_EQ(later.count(310, 230, 330, 250, Screen::blue), 0);
}
