// The catalogue tables: file names, names and placeholders, border times, images, sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "stage/catalogue.h"

TEST(Catalogue, SetsStartSizesAndPoints) {
    const int firsts[] = {0, 8, 15, 35, 55, 75, 95, 125, 155, 190, 200};
    const int sizes[] = {8, 7, 20, 20, 20, 20, 30, 30, 35, 10};
    const int points[] = {8, 5, 7, 7, 7, 7, 7, 12, 15, 12};
    int total = 0;
    for (int set = 0; set <= 10; ++set)
        EXPECT_EQ(firstStageOfSet(set), firsts[set]) << set;
    for (int set = 0; set < 10; ++set) {
        EXPECT_EQ(setSize(set), sizes[set]) << set;
        EXPECT_EQ(pointsToClear(set), points[set]) << set;
        total += setSize(set);
    }
    EXPECT_EQ(total, 200);
    EXPECT_EQ(firstStageOfSet(-1), 0);
    EXPECT_EQ(firstStageOfSet(11), 0);
    EXPECT_EQ(pointsToClear(10), 0);
    EXPECT_EQ(pointsToClear(-1), 0);
}

TEST(Catalogue, SetStartsIncludeStage154) {
    int starts = 0;
    for (int stage = 0; stage <= 200; ++stage)
        starts += isSetStart(stage) ? 1 : 0;
    EXPECT_EQ(starts, 12);
    for (int stage : {0, 8, 15, 35, 55, 75, 95, 125, 154, 155, 190, 200})
        EXPECT_TRUE(isSetStart(stage)) << stage;
    EXPECT_FALSE(isSetStart(153));
    EXPECT_FALSE(isSetStart(189));
}

TEST(Catalogue, FileNamesCarryTheVariantSuffix) {
    EXPECT_STREQ(stageFileName(0), "tpabj\\stage0.stg");
    EXPECT_STREQ(stageFileName(67), "tpabj\\stage67.stg");
    EXPECT_STREQ(stageFileName(68), "tpabj\\stage68w.stg");
    EXPECT_STREQ(stageFileName(71), "tpabj\\stage71j.stg");
    EXPECT_STREQ(stageFileName(153), "tpabj\\stage153w.stg");
    EXPECT_STREQ(stageFileName(154), "tpabj\\stage154j.stg");
    EXPECT_STREQ(stageFileName(189), "tpabj\\stage189.stg");
    EXPECT_STREQ(stageFileName(199), "tpabj\\stage199w.stg");
    int remote = 0, pad = 0;
    for (int stage = 0; stage < 200; ++stage) {
        const char* suffixes[] = {"", "j", "w"};
        std::string expected = "tpabj\\stage" + std::to_string(stage) + suffixes[variantOf(stage)] + ".stg";
        EXPECT_EQ(stageFileName(stage), expected);
        remote += variantOf(stage) == RemoteOnly;
        pad += variantOf(stage) == PadOnly;
    }
    // Every keyboard version stands beside a remote version of the same length; set 9 adds ten more.
    EXPECT_EQ(remote, pad + 10);
    EXPECT_EQ(variantOf(153), RemoteOnly);
    EXPECT_EQ(variantOf(154), PadOnly);
    EXPECT_EQ(variantOf(74), Common);
}

TEST(Catalogue, DisplayNamesOnlyOnceCleared) {
    int32_t cleared[200] = {};
    struct Case {
        int set, index;
        const char* placeholder;
        const char* name;
    } cases[] = {
        {0, 0, "???", "DIZIROの罠"},
        {4, 13, "rem???", "rem上に横に飛べ"},   // stage 68
        {4, 16, "joy???", "joy上に横に飛べ"},   // stage 71
        {6, 16, "???", "+"},                    // stage 111
        {7, 28, "rem???", "rem空へ続く氷の道"}, // stage 153
        {7, 29, "joy???", "joy空へ続く氷の道"}, // stage 154
        {8, 10, "???", "ゴールは2つ？ 2"},      // stage 165
        {9, 9, "rem???", "remホントに最後！"},  // stage 199
    };
    for (const Case& c : cases) {
        int stage = firstStageOfSet(c.set) + c.index;
        EXPECT_STREQ(stageDisplayName(c.set, c.index, cleared), c.placeholder) << stage;
        cleared[stage] = 1;
        EXPECT_STREQ(stageDisplayName(c.set, c.index, cleared), c.name) << stage;
    }
    EXPECT_STREQ(stageDisplayName(9, 10, cleared), "???");
    EXPECT_STREQ(stageDisplayName(0, -1, cleared), "???");
    EXPECT_STREQ(stageDisplayName(10, 0, cleared), "???");
    EXPECT_STREQ(stageDisplayName(-1, 0, cleared), "???");
}

TEST(Catalogue, SetTexts) {
    EXPECT_STREQ(setName(0), "デバックセット");
    EXPECT_STREQ(setName(9), "ホントに最後のセット");
    EXPECT_STREQ(setDescription(3), "ねこの旅は森の中へ…");
    EXPECT_STREQ(setDescription(9), "ねこ：名前はまだない(wiiリモコン専用です)");
    EXPECT_STREQ(setName(10), "???");
    EXPECT_STREQ(setDescription(-1), "???");
}

TEST(Catalogue, BorderTimes) {
    struct Case {
        int stage, ms;
    } cases[] = {{0, 300000},  {7, 300000},  {8, 10000},    {51, 1500},   {88, 35000},
                 {124, 60000}, {154, 80000}, {189, 100000}, {199, 70000}, {200, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(borderTimeOf(c.stage), c.ms) << c.stage;
    int longest = 0, shortest = 1 << 30;
    for (int stage = 8; stage < 200; ++stage) {
        longest = std::max(longest, borderTimeOf(stage));
        shortest = std::min(shortest, borderTimeOf(stage));
    }
    EXPECT_EQ(longest, 100000);
    EXPECT_EQ(shortest, 1500);
}

TEST(Catalogue, StageImages) {
    StageImages seven = stageImagesOf(7);
    EXPECT_STREQ(seven.wallImage, "tpabj\\map_kabe0.png");
    EXPECT_STREQ(seven.backgroundImage, "tpabj\\map_scene0.png");
    for (int stage = 0; stage < 200; ++stage) {
        StageImages images = stageImagesOf(stage);
        ASSERT_NE(images.wallImage, nullptr) << stage;
        ASSERT_NE(images.backgroundImage, nullptr) << stage;
        if (stage != 7) {
            EXPECT_STRNE(images.wallImage, "tpabj\\map_kabe0.png") << stage;
            EXPECT_STRNE(images.backgroundImage, "tpabj\\map_scene0.png") << stage;
        }
    }
    struct Case {
        int stage;
        const char *wall, *background;
    } cases[] = {{4, "tpabj\\map_kabe7.png", "tpabj\\map_scene7b.png"},
                 {144, "tpabj\\map_kabe7.png", "tpabj\\map_scene7a.png"},
                 {145, "tpabj\\map_kabe7.png", "tpabj\\map_scene7b.png"},
                 {188, "tpabj\\map_kabe8.png", "tpabj\\map_scene8b.png"},
                 {189, "tpabj\\map_kabe8.png", "tpabj\\map_scene8c.png"},
                 {190, "tpabj\\map_kabe9.png", "tpabj\\map_scene9.png"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(stageImagesOf(c.stage).wallImage, c.wall) << c.stage;
        EXPECT_STREQ(stageImagesOf(c.stage).backgroundImage, c.background) << c.stage;
    }
    EXPECT_EQ(stageImagesOf(200).wallImage, nullptr);
    EXPECT_EQ(stageImagesOf(200).backgroundImage, nullptr);
}
