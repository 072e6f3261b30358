// The catalogue tables: file names, names and placeholders, border times, images, sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "stage/catalogue.h"

// The sets lie end to end over the stage numbers, so each start is the previous start plus the
// previous size: 35 + 20 = 55. The eleventh start, 200, belongs to no set; it is the end of the
// last one, 190 + 10.
TEST(Catalogue, SetsStartSizesAndPoints) {
    const int firsts[] = {0, 8, 15, 35, 55, 75, 95, 125, 155, 190, 200};
    const int sizes[] = {8, 7, 20, 20, 20, 20, 30, 30, 35, 10};
    const int points[] = {8, 5, 7, 7, 7, 7, 7, 12, 15, 12};
    const int perfect[] = {10, 9, 12, 12, 12, 12, 12, 17, 22, 12};
    int total = 0;
    for (int set = 0; set <= 10; ++set)
        EXPECT_EQ(firstStageOfSet(set), firsts[set]) << set;
    for (int set = 0; set < 10; ++set) {
        EXPECT_EQ(setSize(set), sizes[set]) << set;
        EXPECT_EQ(pointsToClear(set), points[set]) << set;
        EXPECT_EQ(maxPointsOf(set), perfect[set]) << set;
        total += setSize(set);
    }
    EXPECT_EQ(total, 200);
    // Out of range gives 0, which is also the start of set 0, so a caller cannot recognise a bad
    // set number from the result.
    EXPECT_EQ(firstStageOfSet(-1), 0);
    EXPECT_EQ(firstStageOfSet(11), 0);
    EXPECT_EQ(pointsToClear(10), 0);
    EXPECT_EQ(pointsToClear(-1), 0);
    EXPECT_EQ(maxPointsOf(10), 0);
    EXPECT_EQ(maxPointsOf(-1), 0);
}

// Stage 154 counts as a start although it is the last stage of set 7 (125 + 29), and so does 200,
// one past the last stage. The eleven values of the set table plus 154 make twelve; count and list
// together rule out any other start.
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
        // Indexed by the variant's value, so the order has to stay Common, PadOnly, RemoteOnly
        // with values 0, 1 and 2.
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

// Each case asks for the same name twice, before and after its stage is marked cleared. A
// placeholder keeps the rem or joy prefix, so the variant shows even while the name is hidden.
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
        // The cleared flags are indexed by stage number over all sets, not by position in the set:
        // set 4, index 13 is 55 + 13 = 68.
        int stage = firstStageOfSet(c.set) + c.index;
        EXPECT_STREQ(stageDisplayName(c.set, c.index, cleared), c.placeholder) << stage;
        cleared[stage] = 1;
        EXPECT_STREQ(stageDisplayName(c.set, c.index, cleared), c.name) << stage;
    }
    // Set 9 ends at index 9; index 10 would be stage 200, one past the end of cleared. For set -1
    // firstStageOfSet gives 0, and stage 0 is cleared by now, so its flag must not decide the
    // answer here.
    EXPECT_STREQ(stageDisplayName(9, 10, cleared), "???");
    EXPECT_STREQ(stageDisplayName(0, -1, cleared), "???");
    EXPECT_STREQ(stageDisplayName(10, 0, cleared), "???");
    EXPECT_STREQ(stageDisplayName(-1, 0, cleared), "???");
}

// A set number outside 0 to 9 gives placeholder text, not a null pointer.
TEST(Catalogue, SetTexts) {
    EXPECT_STREQ(setName(0), "デバックセット");
    EXPECT_STREQ(setName(9), "ホントに最後のセット");
    EXPECT_STREQ(setDescription(3), "ねこの旅は森の中へ…");
    EXPECT_STREQ(setDescription(9), "ねこ：名前はまだない(wiiリモコン専用です)");
    EXPECT_STREQ(setName(10), "???");
    EXPECT_STREQ(setDescription(-1), "???");
}

// Times are in milliseconds. Stage n stands in row n / 10, column n % 10: stage 189 is the last
// entry of the row marked 180, 100000, or 100 seconds.
TEST(Catalogue, BorderTimes) {
    // Every stage, written out again here so that a changed entry of the catalogue shows.
    const int32_t expected[200] = {
        300000, 300000, 300000, 300000, 300000, 300000, 300000, 300000, 10000, 10000,  // 0..
        10000,  8000,   8000,   8000,   15000,  4000,   4500,   7500,   4500,  6000,   // 10..
        4000,   6000,   11000,  5000,   8500,   4500,   6000,   6000,   11000, 7000,   // 20..
        5000,   9000,   6000,   5000,   9000,   6300,   9000,   7500,   5500,  3500,   // 30..
        4500,   7000,   11500,  12500,  3000,   5500,   12500,  7500,   3000,  10500,  // 40..
        7500,   1500,   5500,   10000,  15000,  6000,   7500,   10000,  10000, 8500,   // 50..
        7000,   3000,   10000,  10000,  7000,   10000,  10000,  11000,  6000,  6000,   // 60..
        7000,   8000,   9000,   5000,   13000,  5000,   13000,  5000,   2000,  7000,   // 70..
        10000,  6000,   8000,   3000,   4500,   5000,   10000,  5500,   35000, 25000,  // 80..
        6000,   25000,  20000,  15000,  25000,  12000,  3000,   9000,   10000, 15000,  // 90..
        13000,  7000,   15000,  15000,  10000,  13000,  7000,   5000,   10000, 6500,   // 100..
        8500,   6500,   12000,  8000,   12000,  9000,   11000,  6500,   7000,  8000,   // 110..
        7000,   11000,  5500,   7000,   60000,  5500,   8000,   18000,  8000,  5000,   // 120..
        10000,  10000,  13000,  8000,   6000,   15000,  10000,  8500,   16000, 16000,  // 130..
        16000,  8000,   8000,   20000,  25000,  15000,  17000,  22000,  11000, 15000,  // 140..
        17000,  22000,  11000,  60000,  80000,  11000,  10000,  19000,  25000, 20000,  // 150..
        13000,  18000,  15000,  15000,  20000,  16000,  25000,  10000,  13000, 8500,   // 160..
        8000,   20000,  10000,  12000,  12000,  8000,   8000,   17000,  10000, 20000,  // 170..
        12000,  7000,   8000,   15000,  20000,  10000,  5000,   15000,  25000, 100000, // 180..
        19000,  18000,  35000,  30000,  20000,  30000,  40000,  50000,  18000, 70000,  // 190..
    };
    // The table above has 200 entries, so StageCount must not grow without new rows there.
    for (int stage = 0; stage < StageCount; ++stage)
        EXPECT_EQ(borderTimeOf(stage), expected[stage]) << stage;
    EXPECT_EQ(borderTimeOf(200), 0);
    EXPECT_EQ(borderTimeOf(-1), 0);
    int longest = 0, shortest = 1 << 30;
    // Stages 0 to 7 all have 300000 and would hide the longest time of the others. The extremes
    // left are stage 189 with 100000 and stage 51 with 1500.
    for (int stage = 8; stage < 200; ++stage) {
        longest = std::max(longest, borderTimeOf(stage));
        shortest = std::min(shortest, borderTimeOf(stage));
    }
    EXPECT_EQ(longest, 100000);
    EXPECT_EQ(shortest, 1500);
}

// Stage 7 alone uses map_kabe0 and map_scene0, so the loop checks that no other stage has either.
TEST(Catalogue, StageImages) {
    StageImages seven = stageImagesOf(7);
    EXPECT_STREQ(seven.wallImage, "tpabj\\map_kabe0.png");
    EXPECT_STREQ(seven.backgroundImage, "tpabj\\map_scene0.png");
    for (int stage = 0; stage < 200; ++stage) {
        StageImages images = stageImagesOf(stage);
        // EXPECT_STRNE counts a null as different from any string, so a stage without an image
        // would pass the checks below; these two catch it first.
        ASSERT_NE(images.wallImage, nullptr) << stage;
        ASSERT_NE(images.backgroundImage, nullptr) << stage;
        if (stage != 7) {
            EXPECT_STRNE(images.wallImage, "tpabj\\map_kabe0.png") << stage;
            EXPECT_STRNE(images.backgroundImage, "tpabj\\map_scene0.png") << stage;
        }
    }
    // Neighbours around a change: 144 and 145 share a wall image but not a background, likewise
    // 188 and 189, and at 190, where set 9 starts, both change.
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
