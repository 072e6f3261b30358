// One attempt at one stage: its grid of tile codes, the cat, the camera, the timer and phase flags,
// and every image, sound and font drawing the stage needs. Loaded from a stage file of the archive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/cat.h"

struct SceneryLayers;

enum TileCode : int32_t {
    Empty = 0,
    Wall = 1,
    FlipRingTile = 2,
    TurnRingTile = 3,
    JumpChargeTile = 4,
    DashChargeTile = 5,
    Goal = 6,
    SwitchBlock = 7,
    HiddenBlock = 8,
    RevealedBlock = 9, // made from a hidden block bumped from below, never read from a file
    Spike = 10,
    HiddenSpike = 11,
};

// A grid larger than this is refused like a missing file: 1024 x 1024 is far beyond any stage,
// and a few bytes of line feeds must not be able to ask for gigabytes of cells.
constexpr int64_t MaxStageCells = 1024 * 1024;
// Rows and columns each too, so that a file of nothing but line feeds (millions of rows of no cells)
// is refused as well: every pixel position on a map then stays far inside 32-bit arithmetic.
constexpr int64_t MaxStageSide = 1024 * 1024;

struct StageCamera {
    int32_t x, y; // map pixel shown at the screen's top-left corner; negative for small maps
};

struct StageMap {
    std::vector<int32_t> tiles; // row-major, width x height
    int32_t width;
    int32_t height;
    int32_t fileByteCount;
    std::vector<uint8_t> fileBytes; // the raw stage file, held only while loading
    Cat cat;
    StageCamera camera;
    SceneryLayers* scenery; // owned; attached by the play session for stages 190 and up
    int32_t columns;
    int32_t rows;
    int32_t startCol;
    int32_t startRow;
    // The bump effects of revealed blocks still bouncing, one entry per index of the four lists.
    std::vector<int32_t> bumpCols;
    std::vector<int32_t> bumpRows;
    std::vector<int32_t> bumpAges;
    std::vector<int32_t> bumpCoins;
    int32_t wallImage;       // handed over by the play session, released by unloadStage
    int32_t backgroundImage; // handed over by the play session, released by unloadStage
    int32_t switchBlockImage;
    int32_t spikeImage;
    int32_t bumpBlockImage;
    int32_t revealedBlockImage;
    int32_t coinImages[6];
    int32_t itemImages[4];
    int32_t goalCells[12]; // 0..2 item sparkle, 9..11 goal shine
    int32_t goalImage;
    int32_t readyText;
    int32_t finalText;
    int32_t goText;
    int32_t clearText;
    int32_t timeAttackText;
    int32_t failureText;
    int32_t frameCounter;
    int32_t phaseCounter;
    int32_t countdownFonts[13]; // sizes 37 down to 18; all 0 in light mode
    int32_t angle;              // 0, 90, 180 or 270 degrees
    bool flipped;
    int32_t elapsedMs;
    int32_t borderTimeMs;
    int32_t* recordSlot; // the save data's best time of this stage in a time attack, else nullptr
    int32_t pickupSound;
    int32_t goalSound;
    int32_t missSound;
    int32_t turnSound;
    int32_t bumpSound;
    int32_t controllerKind; // 0 = preview (no assets), 1 keyboard/joypad, 2 Wii Remote
    bool ended;
    bool failed;
    bool finalStage;
    bool readyPhase;
    bool goPhase;
    int32_t stageNumber;
};

// The tile code a stage-file byte stands for with that controller kind, or -1 for a byte that is
// not a cell (and is skipped).
int32_t tileCodeOfByte(uint8_t byte, int controllerKind);

// Loads stage stageNumber (200 and up read stage 0's file) into map. A missing or refused file gives
// an empty map with the cat at (0, 0). Controller kind 0 is a preview and loads no assets;
// lightMode leaves out the countdown fonts.
void loadStage(StageMap& map, int controllerKind, int stageNumber, int borderTimeMs, int32_t* recordSlot,
               int lightMode);
// Builds the grid, start cell, cat and camera from the bytes of a stage file (loadStage's steps 5 to 9).
void parseStageBytes(StageMap& map, const uint8_t* bytes, int64_t count);
// Releases the map and everything it owns; the map is left empty.
void unloadStage(StageMap& map);

// The cell at (row, col); every cell outside the map is Empty. Inline: the collision asks for it
// many times a frame, and the solver runs millions of frames.
inline int32_t tileAt(const StageMap& map, int row, int col) {
    if (row < 0 || col < 0 || row >= map.rows || col >= map.columns) return Empty;
    return map.tiles[size_t(row) * size_t(map.columns) + size_t(col)];
}
void setTile(StageMap& map, int row, int col, int32_t code);

// The camera rule: centre on the cat, held inside the map; small maps get negative values.
void followCamera(StageMap& map);
