// Shared by the benchmark programs: a working folder with the game's own asset archive plus stage
// fixtures of the sizes of the largest and widest stages, a save with everything cleared, and the
// real application (headless) driven into each of its states.
#pragma once
#include "app/game_app.h"

#include <cstdint>
#include <string>

// Stages the fixtures stand in for. Every stage of set 5 is the widest fixture (200 x 15), every
// stage of set 8 the largest (100 x 60); set 9 plays in the tunnel; set 0's stages put the goal
// right under the start, so a run of set 0 reaches its result screen in a few hundred frames.
constexpr int WidestStage = 75;
constexpr int LargestStage = 189;
constexpr int TunnelStage = 190;
constexpr int QuickGoalSet = 0;

// The fixture text of a stage: `columns` x `rows` cells, walls, platforms, pick-ups, spikes,
// hidden and switch blocks in a fixed pattern, the start low at the left and the goal out of reach
// of a cat that only walks.
std::string fixtureStage(int columns, int rows);

// Once per process: a temporary working folder holding tpabj.dat (the build's archive unpacked,
// the fixtures added, packed again with the game's key). Aborts when the build's archive is missing.
const std::string& benchFolder();
// Removes the folder again (at the end of main).
void removeBenchFolder();

// A save with every stage and set cleared, records and best points filled in.
void fillSave(SaveData& save);

// The application, headless, in the bench folder, with the filled save. Created once; the state
// helpers below move it between states.
GameApp& benchApp();
void releaseBenchApp();
// The main of a benchmark program over this world: runs the benchmarks the arguments select, then
// releases the application and removes the folder.
int runBenchmarksInWorld(int argc, char** argv);

// One whole frame as the game runs it (message pump, draw, input, update), then waits until the
// renderer has finished drawing it.
void runBenchFrame(GameApp& app);
// The window asks to be repainted (an exposure, through the message pump): the next frame is drawn
// even when it repeats the last one, which the flip would otherwise leave out.
void repaintNextFrame();
// Updates without drawing, to move quickly to a later moment.
void runUpdates(GameApp& app, int frames);

// Back to a fresh title menu (drops any session or ending), then on to the title page itself.
void toTitle(GameApp& app);
// The time attack list of `set` with the entry `entry` selected and its preview built.
void toTimeAttackList(GameApp& app, int set, int entry);
// A session started the way the menu starts one, running past its ready display.
void toPlaying(GameApp& app, int stage, bool timeAttack);
// Playing, then the pause button pressed once and released.
void toPaused(GameApp& app, int stage);
// A run of the quick-goal set played to its result screen, stopped where the total counts up.
void toResultCountUp(GameApp& app);
// The ending with the tunnel, at its last scene, which waits for the jump button.
void toEndingTunnel(GameApp& app);

// Holds or releases the cat's walking keys: the play benchmarks walk the cat to and fro.
void walkCat(GameApp& app, long frame);
void releaseKeys();

// Resident memory of this process now, and its peak (which includes the packing of the fixture
// archive at the start), in megabytes.
double residentMegabytes();
double peakResidentMegabytes();
