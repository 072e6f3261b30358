// The application: start-up and shut-down, the frame loop, the top-level states and their dispatch.
#pragma once
#include "app/save.h"
#include "input/input_types.h"

struct InputHub;
struct TitleMenu;
struct PlaySession;
struct EndingScene;

enum class AppState : int32_t { Menu = 0, Playing = 1, Results = 2, Paused = 3, Quitting = 4, Ending = 5 };

struct GameApp {
    AppState state;
    LogicalButtons* buttons; // the input hub's records
    MotionCommands* motion;
    int32_t frameCounter;
    int32_t finished;
    int32_t resetRequested;
    int32_t replayToggleEdge;
    int32_t windowToggleEdge; // F11 went down this frame: window / full screen, in any state
    int32_t capturedInput;
    int32_t actionCounter;
    int32_t ringHoldCounter;
    int32_t navVertical;
    int32_t navHorizontal;
    int32_t navButtons;
    uint8_t pauseLatch;
    SaveData save;
    PlaySession* session;
    TitleMenu* menu;
    EndingScene* ending;
    InputHub* input;
    int32_t initFailed;
};

// Start-up steps 1 to 13: library, save, input hub, menu. Check initFailed afterwards.
GameApp* createGameApp();
// Shuts the library down and releases everything; returns the program's exit code.
int releaseGameApp(GameApp* app);
// One turn of the main loop: the message pump, then a frame. False when the program is to end.
bool mainLoopStep(GameApp& app);
// The whole program: start-up, main loop, shut-down.
int runGame();

bool runFrame(GameApp& app);
void drawApp(GameApp& app);
void readInput(GameApp& app);
void updateApp(GameApp& app);
// Frame skip k draws frames 0, k + 1, 2 (k + 1) ...; a k outside 0..2 draws every frame.
bool frameIsDrawn(int frameSkip, int frameCounter);
// A held menu direction acts in its first frame, then in frames 15, 20, 25 ... of the hold.
bool repeatFires(int count);
