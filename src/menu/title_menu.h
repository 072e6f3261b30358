// The title menu: title screen, set selection, time attack list, options, sound test and
// how-to-play are pages of this one object.
#pragma once
#include "app/save.h"

struct StageMap;

enum MenuPage : uint32_t {
    TitleIntro = 0,
    Title = 1,
    SetSelectIntro = 2,
    SetSelect = 3,
    TimeAttackIntro = 4,
    TimeAttackList = 5,
    SoundTestIntro = 6,
    SoundTest = 7,
    HowToPlayIntro = 8,
    HowToPlay = 9,
    OptionsIntro = 10,
    Options = 11,
};

struct TitleMenu {
    int32_t group;
    int32_t cursor;
    uint32_t page;
    int32_t controllerKind;
    int32_t frameCounter;
    int32_t slideCounter;
    int32_t lastCaptureCode;
    int32_t titleRows;
    int32_t optionRows;
    int32_t entryCount;
    int32_t soundTestRows;
    int32_t playableSets;
    int32_t timeAttackSets;
    int32_t optionPages;
    int32_t listTop;
    uint8_t startRequested;
    uint8_t quitRequested;
    uint8_t timeAttackRequested;
    uint8_t endingRequested;
    uint8_t saveRequested;
    uint8_t padCaptureActive;
    uint8_t keyCaptureActive;
    uint8_t trackChosen;
    StageMap* previewMap;
    int32_t titleImage;
    int32_t gemImage;
    int32_t bonusGemImage;
    int32_t tutorialImages[3];
    int32_t setThumbnails[20];
    int32_t catCells[12];
    int32_t setIcons[10];
    int32_t moveSound, decideSound, cancelSound;
    int32_t bigFont;
    SaveData* save;
    uint8_t replayMode;
};

constexpr const char* TitleMusic = "tpabj\\05_velmor-wma.mp3";

TitleMenu* createMenu(int controllerKind, SaveData& save);
void destroyMenu(TitleMenu* menu);
void loadMenuAssets(TitleMenu& menu);
void releaseMenuAssets(TitleMenu& menu);
void recountMenu(TitleMenu& menu);
void setPage(TitleMenu& menu, MenuPage page);
void menuTick(TitleMenu& menu);
void cursorUp(TitleMenu& menu);
void cursorDown(TitleMenu& menu);
void groupLeft(TitleMenu& menu);
void groupRight(TitleMenu& menu);
void menuDecide(TitleMenu& menu);
void menuCancel(TitleMenu& menu);
void toggleReplayMode(TitleMenu& menu, bool pressed);
void captureStep(TitleMenu& menu, int code);
void returnFromPlay(TitleMenu& menu, bool endingDue);
void drawMenu(TitleMenu& menu);
// The stage number of an entry of a set: group 10 is the end bound 200, other groups outside 0..9 give 0.
int stageNumberOf(int entry, int set);
int requiredPointsOf(const TitleMenu& menu);
int maxPointsOf(int set);
