// The ending: the cat's journey through every set's scenery with the staff roll and a summary.
#pragma once
#include <cstdint>

// Keeps the ending's whole state in one object: createEnding returns it, the tick, button and draw
// functions take it by reference, so it must exist, and releaseEnding takes it back.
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
    // Views of the caller's data, not copies: the arrays must outlive every read through these
    // pointers.
    const int32_t* setBest;
    const int32_t* stageCleared;
    bool seenBefore;
    bool buttonLatch;
};

EndingScene* createEnding(const int32_t* setBest, const int32_t* stageCleared, int32_t endingSeen);
void tickEnding(EndingScene& ending);
void endingButton(EndingScene& ending, bool held);
void drawEnding(EndingScene& ending);
void releaseEnding(EndingScene* ending);
