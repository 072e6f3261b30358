// One play of the game, from the menu's start to the result screen: a set run, a time attack or
// a time-attack replay.
#pragma once
#include "base/save_data.h"

#include <vector>

struct StageMap;
struct ReplayLog;

enum SessionMode : int32_t { TimeAttack = -1, TimeAttackReplay = -2 };

struct PlaySession {
    int32_t mode; // set number 0..9, or a SessionMode
    int32_t stageCursor;
    int32_t resultCounter;
    int32_t borderTotal;
    int32_t timeTotal;
    int32_t shownTotal;
    int32_t countStep;
    int32_t requiredPoints;
    int32_t points;
    int32_t wallImage;
    int32_t backgroundImage;
    int32_t gemImage;
    int32_t bonusGemImage;
    int32_t gemFlashImage;
    int32_t clearText;
    int32_t setClearText;
    int32_t setFailedText;
    int32_t newRecordText;
    int32_t countSound;
    int32_t fanfareSound;
    int32_t decideSound;
    int32_t pauseShot;
    int32_t controllerKind;
    SaveData* save;
    int32_t oldRecord;
    int32_t* recordSlot;
    std::vector<int32_t> drawnStages;
    StageMap* map;
    ReplayLog* replay;
    uint8_t inputLatch;
    uint8_t retryLatch;
    uint8_t endingUnlocked;
    uint8_t soundTestUnlocked;
    int32_t blinkCounter;
};

PlaySession* createSession(int startNumber, int requiredPoints, int controllerKind, SaveData& save,
                           bool timeAttack, bool replay);
void destroySession(PlaySession* session);
// Picks the run's next stage, loads it with its images and returns it; the caller owns the map.
StageMap* loadNextStage(PlaySession& session);
// The stage choice of loadNextStage alone, which also moves stageCursor on. A set run draws its
// random stages here (drawnStages); a time attack also takes the record cell of the stage.
int pickSetRunStage(PlaySession& session);
int pickTimeAttackStage(PlaySession& session);
// After a frame step whose stage finished (its end display ran out): counts the stage, stores a
// time attack's record and replay, and loads the next stage. True when the run is over and the result
// screen follows.
bool stepRun(PlaySession& session);
// On each result-screen frame of a time attack: a fresh press of decide plays the next stage.
bool restartTimeAttack(PlaySession& session, bool decide);
// A time-attack replay whose stage runs (neither in its ready display nor ended) feeds the input,
// also without a log: the buttons then stay released.
bool replayDrivesInput(const PlaySession& session);

// The result screen, once per frame in this order: its sounds, then its counter. stepResults is true
// when the screen is done; confirm is decide in a set run and cancel in a time attack.
void playResultSounds(PlaySession& session);
bool stepResults(PlaySession& session, bool confirm);
// Draws the result screen of the current counter. In a set run it also advances the count-up of the
// total time, once per drawn frame.
void drawResults(PlaySession& session);

// Pause: the decide sound, half music volume and the screen frozen in pauseShot; resume undoes it.
void pauseSession(PlaySession& session);
void resumeSession(PlaySession& session);
void drawPause(PlaySession& session);
// The run's share of the playing screen: clear-point gems, the stage number, the replay notice.
void drawHud(PlaySession& session);
