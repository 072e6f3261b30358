// The ending: the cat's journey through every set's scenery with the staff roll and a summary.
#pragma once
#include <cstdint>

struct SceneryLayers;

struct EndingScene {
    int32_t wallImages[9];
    int32_t sceneImages[9];
    SceneryLayers* scenery;
    int32_t catCells[12];
    int32_t gemImage;
    int32_t logoImage;
    int32_t staffTitles[5];
    int32_t staffImages[8];
    int32_t creditImage;
    int32_t meowSound;
    int32_t chimeSound;
    int32_t scene;
    int32_t sceneFrame;
    int32_t scroll;
    int32_t endCounter;
    const int32_t* setBest;
    const int32_t* stageCleared;
    bool seenBefore;
    bool buttonLatch;
};

// Keeps the save's setBestPoints and stageCleared (read while drawing), loads everything and starts
// the ending music. endingSeen is read once: a repeat viewer may cut the ending short.
EndingScene* createEnding(const int32_t* setBest, const int32_t* stageCleared, int32_t endingSeen);
// Once per frame: the scene table's timing.
void tickEnding(EndingScene& ending);
// Once per frame after tickEnding, with the jump button: the last scenes and the closing fade.
void endingButton(EndingScene& ending, bool held);
void drawEnding(EndingScene& ending);
// Gives back everything it loaded, stops its music and leaves the music volume at full for what
// follows. nullptr does nothing.
void releaseEnding(EndingScene* ending);

// Frames of a scene, or 0 for the last two scenes, which wait for the jump button.
int sceneDuration(int scene);

// The staff roll's centre x in scene k (0..7) at sceneFrame f; StaffHidden when not shown.
constexpr int StaffHidden = -100000;
int staffTitleX(int scene, int frame);
int staffImageX(int frame);

// One piece of a set summary as drawn: a text, or the gem image (gem set, text empty).
struct SummaryItem {
    int32_t x, y;
    uint32_t color;
    bool gem;
    char text[96];
};
constexpr int MaxSummaryItems = 8;
// The summary pieces shown in this frame of scenes 0..7, in drawing order; their count.
int layoutSummary(const EndingScene& ending, SummaryItem* items);

// The cat's picture (index into catCells) and top-left corner in this frame; false when not shown.
struct CatPose {
    int32_t cell;
    int32_t x, y;
};
bool catPoseOf(const EndingScene& ending, CatPose& pose);
