// The fixed facts about every stage and set apart from its cells: file names, display names,
// border times, images, controller variants, set names, sizes and the points a set needs.
#pragma once
#include <cstdint>

constexpr int StageCount = 200; // stages 0..199; 200 is the end bound of the last set
constexpr int SetCount = 10;

enum StageVariant : int32_t { Common = 0, PadOnly = 1, RemoteOnly = 2 };

struct StageImages {
    const char* wallImage;       // nullptr for stage 200 and up
    const char* backgroundImage; // nullptr for stage 200 and up
};

// Archive path of stage 0..199, e.g. "tpabj\stage68w.stg".
const char* stageFileName(int stage);
// Display name of stage firstStageOfSet(set) + index once stageCleared marks it, else its
// placeholder ("rem???", "joy???" or "???"). An index or set out of range gives "???".
const char* stageDisplayName(int set, int index, const int32_t* stageCleared);
// Name and one-line description of sets 0..9, "???" for any other value.
const char* setName(int set);
const char* setDescription(int set);
// First stage of sets 0..9, 200 for 10, 0 for anything else.
int firstStageOfSet(int set);
int setSize(int set);
// The set 0..9 whose stages (firstStageOfSet(set) up to the next set's first) hold the stage; -1
// outside 0..199. Stage 154 is in set 7.
int setOfStage(int stage);
// True for stages that begin a set (154 included, so that both 153 and 154 end set 7's runs).
bool isSetStart(int stage);
StageVariant variantOf(int stage);
// Border time in milliseconds of stage 0..199; 0 for 200 and up.
int borderTimeOf(int stage);
StageImages stageImagesOf(int stage);
// Clear points a run of the set needs to clear it; 0 outside 0..9.
int pointsToClear(int set);
// The points of a perfect run of the set (every stage in time and the border bonus); 0 outside 0..9.
int maxPointsOf(int set);
