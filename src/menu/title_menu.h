// The title menu: title screen, set selection, time attack list, options, sound test and
// how-to-play are pages of this one object.
#pragma once
#include "base/save_data.h"
#include "menu/menu_page.h"

struct StageMap;

struct TitleMenu {
    int32_t group;
    int32_t cursor;
    MenuPage page;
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
    // Which stages of group replayMarksGroup have a replay file: looked up once per change of the
    // list, not on every drawn frame. replayMarksValid 0: not looked up since the last change.
    uint8_t replayMarksValid;
    int32_t replayMarksGroup;
    uint8_t replayMarks[200];
};

constexpr const char* TitleMusic = "tpabj\\05_velmor-wma.mp3";

// The scan code that ends a key or button capture on the options pages.
constexpr int CaptureEndKey = 59; // F1

TitleMenu* createMenu(int controllerKind, SaveData& save);
// Releases every asset and the preview map, then the menu itself.
void destroyMenu(TitleMenu* menu);
void loadMenuAssets(TitleMenu& menu);
void releaseMenuAssets(TitleMenu& menu);
// Selectable sets, row counts and the complete-clear mark from the save data.
void recountMenu(TitleMenu& menu);
void setPage(TitleMenu& menu, MenuPage page);
void menuTick(TitleMenu& menu);
// The navigation handlers; each returns at once on an intro page.
void cursorUp(TitleMenu& menu);
void cursorDown(TitleMenu& menu);
void groupLeft(TitleMenu& menu);
void groupRight(TitleMenu& menu);
void menuDecide(TitleMenu& menu);
void menuCancel(TitleMenu& menu);
// True when the stage of the current group has a replay file, as looked up since the list last
// changed (the list's colours; a decide press looks at the file itself).
bool replayListed(TitleMenu& menu, int stage);
// pressed: F3 or the remote's minus button went down this frame.
void toggleReplayMode(TitleMenu& menu, bool pressed);
// Window becomes full screen or full screen a window, in the save and live; the menu's pictures are
// made again for the new screen. The options' window row and the F11 key both come here.
void switchWindowMode(TitleMenu& menu);
// code: the lowest key or pad button down this frame, as the input step reports it (0 = none).
void captureStep(TitleMenu& menu, int code);
void returnFromPlay(TitleMenu& menu, bool endingDue);
void drawMenu(TitleMenu& menu);

// The stage number of an entry of a set on the time attack pages: group 10 is the end bound 200,
// other groups outside 0..9 give 0.
int stageNumberOf(int entry, int set);
// Clear points a run of set `group` needs; 0 when group is outside 0..9.
int requiredPointsOf(const TitleMenu& menu);

// A time attack record as the list shows it: "%4d'%02d" seconds and hundredths, "  --'--" for none.
void recordText(int32_t recordMs, char out[16]);
// Entries of a set on the time attack list.
int entryCountOf(int set);
// The controller a time attack entry needs: 0 any, 1 keyboard/joypad, 2 Wii Remote. Any in replay mode.
int entryControllerOf(const TitleMenu& menu, int entry);
// Rows of option page `group`, the back row included.
int optionRowsOf(const TitleMenu& menu, int group);
// Names shown on the options pages; "？？？" for a code that cannot be assigned.
const char* padButtonName(int bit);
const char* keyName(int scanCode);
// Label of row `row` of option page `group`, "???" outside the table.
const char* optionLabel(int group, int row);
