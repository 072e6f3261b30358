// Reading a stage file into a StageMap, and releasing it again.
#include <algorithm>
#include <iterator>

#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "scenery/scenery_layers.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

namespace {

// Bump effects are few at a time; reserving keeps head bumps free of allocation in the frame step.
constexpr size_t BumpReserve = 16;

// Largest first, with the resting size 18 at index 12. drawTime picks the index from the
// milliseconds left in the second: 900 gives 12 + (-100 * 12) / 200 = 6, so size 27, and from 800
// down it stays at 12.
const int countdownFontSizes[13] = {37, 35, 34, 32, 30, 29, 27, 26, 24, 22, 21, 19, 18};

// Overwrites the handles without releasing them, so a map that was loaded before has to go through
// unloadStage first. The wall and background images are not filled by loadAssets and are still 0
// when loadStage returns.
void clearHandles(StageMap& map) {
    map.wallImage = map.backgroundImage = 0;
    map.switchBlockImage = map.spikeImage = map.bumpBlockImage = map.revealedBlockImage = 0;
    std::fill(std::begin(map.coinImages), std::end(map.coinImages), 0);
    std::fill(std::begin(map.itemImages), std::end(map.itemImages), 0);
    std::fill(std::begin(map.goalCells), std::end(map.goalCells), 0);
    map.goalImage = 0;
    map.readyText = map.finalText = map.goText = map.clearText = map.timeAttackText = map.failureText = 0;
    std::fill(std::begin(map.countdownFonts), std::end(map.countdownFonts), 0);
    map.pickupSound = map.goalSound = map.missSound = map.turnSound = map.bumpSound = 0;
}

void loadAssets(StageMap& map, int lightMode) {
    map.switchBlockImage = loadImage("tpabj\\block.png");
    map.spikeImage = loadImage("tpabj\\toge.png");
    map.bumpBlockImage = loadImage("tpabj\\diziroblock1.png");
    map.revealedBlockImage = loadImage("tpabj\\diziroblock2.png");
    loadImageCells("tpabj\\coin.png", 6, 6, 1, 18, 19, map.coinImages);
    map.readyText = loadImage("tpabj\\text_ready.png");
    map.finalText = loadImage("tpabj\\text_final.png");
    map.timeAttackText = loadImage("tpabj\\text_timeattack.png");
    map.goText = loadImage("tpabj\\text_go.png");
    map.goalImage = loadImage("tpabj\\jewelry2.png");
    map.clearText = loadImage("tpabj\\text_clear.png");
    map.failureText = loadImage("tpabj\\text_failure.png");
    loadImageCells("tpabj\\goal.png", 12, 3, 4, 24, 32, map.goalCells);
    // Cell order matters: drawCell indexes these by code - FlipRingTile.
    loadImageCells("tpabj\\itemImage.png", 4, 4, 1, 32, 32, map.itemImages);

    map.goalSound = loadSound("tpabj\\tm2_metalhit000.wav", 3);
    map.missSound = loadSound("tpabj\\tm2_death000.wav", 3);
    map.pickupSound = loadSound("tpabj\\tm2_power001.wav", 3);
    map.turnSound = loadSound("tpabj\\tm2_slash000.wav", 3);
    map.bumpSound = loadSound("tpabj\\kitty01.wav", 3);

    // In any other light mode the fonts stay 0, and drawTime falls back to drawText without the
    // size change.
    if (lightMode == 0)
        for (int i = 0; i < 13; ++i)
            map.countdownFonts[i] = createFont(countdownFontSizes[i], 3);
}

// A carriage return is no line end here and has no tile code either, so CRLF files give the same
// grid as LF files.
bool isLineFeed(uint8_t byte) {
    return byte == 0x0A;
}

} // namespace

// -1 marks a byte that takes up no cell. A tile that the controller kind lacks becomes Empty
// instead, so it still counts and the grid keeps its shape for every kind.
int32_t tileCodeOfByte(uint8_t byte, int controllerKind) {
    bool remote = controllerKind >= 2;
    switch (byte) {
    case ' ':
        return Empty;
    case 'B':
        return Wall;
    case 'r':
        return FlipRingTile;
    case 'p':
        return remote ? TurnRingTile : FlipRingTile;
    case 'u':
        return remote ? JumpChargeTile : Empty;
    case 'y':
        return remote ? DashChargeTile : Empty;
    case 'G':
        return Goal;
    case 'J':
        return remote ? Empty : SwitchBlock;
    case 'K':
        return HiddenBlock;
    case 'n':
        return Spike;
    case 'm':
        return HiddenSpike;
    // The start cell is plain floor in the grid; parseStageBytes recognises it by the raw byte.
    case 's':
        return Empty;
    default:
        return -1;
    }
}

// Both passes must skip the same bytes, or the size and the fill disagree. Text after the last
// line feed adds no row and is read only while cells are left to fill. Short lines pull later ones
// forward: lines of 3, 1 and 1 cells make a 3 x 3 grid, and the third line's cell is k = 4, row 1,
// column 1.
void parseStageBytes(StageMap& map, const uint8_t* bytes, int64_t count) {
    // First pass: rows are line feeds; the width is the longest line that ends in one.
    int64_t rows = 0, columns = 0, len = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (isLineFeed(bytes[i])) {
            rows += 1;
            columns = std::max(columns, len);
            len = 0;
        } else if (tileCodeOfByte(bytes[i], map.controllerKind) >= 0) {
            len += 1;
        }
    }
    // An oversized map becomes a 0 x 0 grid. The second pass then never runs, which also keeps k /
    // columns from dividing by zero.
    if (rows * columns > MaxStageCells || rows > MaxStageSide || columns > MaxStageSide) rows = columns = 0;
    map.startRow = map.startCol = 0;
    map.columns = map.width = int32_t(columns);
    map.rows = map.height = int32_t(rows);
    map.tiles.assign(size_t(rows * columns), Empty);

    // Second pass: the k-th cell byte of the file is grid cell k, row by row, lines not padded.
    const int64_t cells = rows * columns;
    int64_t k = 0;
    for (int64_t i = 0; i < count && k < cells; ++i) {
        int32_t code = tileCodeOfByte(bytes[i], map.controllerKind);
        if (code < 0) continue;
        map.tiles[size_t(k)] = code;
        // With several start bytes the last one wins; with none the start stays at row 0, column
        // 0.
        if (bytes[i] == 's') {
            map.startRow = int32_t(k / columns);
            map.startCol = int32_t(k % columns);
        }
        k += 1;
    }

    createCat(map.cat, map.startRow, map.startCol);
    // Needs the cat's position and the grid size, so it comes last.
    followCamera(map);
}

// Resets the map, then reads the file and builds the grid. controllerKind must be stored before
// parsing, which translates bytes by it. A non-null recordSlot makes this a time attack, and the
// pointer itself is kept.
void loadStage(StageMap& map, int controllerKind, int stageNumber, int borderTimeMs, int32_t* recordSlot,
               int lightMode) {
    map.tiles.clear();
    map.width = map.height = 0;
    map.columns = map.rows = 0;
    map.startCol = map.startRow = 0;
    map.frameCounter = map.phaseCounter = 0;
    map.elapsedMs = 0;
    map.angle = 0;
    map.flipped = map.goPhase = map.ended = map.failed = map.finalStage = false;
    // The clock stands still until stepPhase ends this phase on its 61st call.
    map.readyPhase = true;
    map.controllerKind = controllerKind;
    map.stageNumber = stageNumber;
    map.borderTimeMs = borderTimeMs;
    map.recordSlot = recordSlot;
    map.scenery = nullptr;
    map.camera = {0, 0};
    // Parallel lists: index i is the same bump effect in all four.
    for (std::vector<int32_t>* list : {&map.bumpCols, &map.bumpRows, &map.bumpAges, &map.bumpCoins}) {
        list->clear();
        list->reserve(BumpReserve);
    }
    clearHandles(map);

    // A number past the end reads file 0, while map.stageNumber keeps the number passed in.
    const char* path = stageNumber >= StageCount ? stageFileName(0) : stageFileName(stageNumber);
    map.fileBytes.clear();
    // A failed read leaves no bytes, and so an empty grid.
    if (!readAsset(path, map.fileBytes)) map.fileBytes.clear();
    // The byte count is a 32-bit field; a file beyond it is refused like a missing one.
    if (map.fileBytes.size() > size_t(INT32_MAX)) map.fileBytes.clear();
    map.fileByteCount = int32_t(map.fileBytes.size());

    // Kind 0 gets the grid without images, sounds or fonts; their handles stay 0.
    if (controllerKind != 0) loadAssets(map, lightMode);

    parseStageBytes(map, map.fileBytes.data(), map.fileByteCount);

    map.fileBytes.clear();
    map.fileBytes.shrink_to_fit();
    map.fileByteCount = 0;
}

// Leaves the clock, angle and phase flags as they are; loadStage resets those.
void unloadStage(StageMap& map) {
    destroyCat(map.cat);
    map.camera = {0, 0};
    releaseSceneryLayers(map.scenery);
    map.scenery = nullptr;

    releaseImage(map.wallImage);
    releaseImage(map.backgroundImage);
    releaseImage(map.switchBlockImage);
    releaseImage(map.spikeImage);
    releaseImage(map.bumpBlockImage);
    releaseImage(map.revealedBlockImage);
    for (int32_t& image : map.coinImages)
        releaseImage(image);
    for (int32_t& image : map.itemImages)
        releaseImage(image);
    for (int32_t& image : map.goalCells)
        releaseImage(image);
    releaseImage(map.goalImage);
    releaseImage(map.readyText);
    releaseImage(map.finalText);
    releaseImage(map.goText);
    releaseImage(map.clearText);
    releaseImage(map.timeAttackText);
    releaseImage(map.failureText);
    for (int32_t& font : map.countdownFonts)
        releaseFont(font);
    releaseSound(map.pickupSound);
    releaseSound(map.goalSound);
    releaseSound(map.missSound);
    releaseSound(map.turnSound);
    releaseSound(map.bumpSound);

    for (std::vector<int32_t>* list : {&map.bumpCols, &map.bumpRows, &map.bumpAges, &map.bumpCoins}) {
        list->clear();
        list->shrink_to_fit();
    }
    map.tiles.clear();
    map.tiles.shrink_to_fit();
    // With zero sizes the bounds checks in setTile and drawCells reject every cell of the emptied
    // grid.
    map.width = map.height = map.columns = map.rows = 0;
}

// Writes outside the grid are ignored. The row stride is the current column count, which quarter
// turns change.
void setTile(StageMap& map, int row, int col, int32_t code) {
    if (row < 0 || col < 0 || row >= map.rows || col >= map.columns) return;
    map.tiles[size_t(row) * size_t(map.columns) + size_t(col)] = code;
}

// Centres the 640 x 480 view on the cat, then holds it at the map's edges. With 30 columns (960
// pixels) and x = 700, the right edge would be 1020, so cx becomes 320.
void followCamera(StageMap& map) {
    const int x = map.cat.x, y = map.cat.y;
    int cx = x - 320;
    if (cx < 0)
        cx = 0;
    else if (x + 320 > map.columns * 32)
        cx = (map.columns - 20) * 32;
    int cy = y - 240;
    if (cy < 0)
        cy = 0;
    else if (y + 240 > map.rows * 32)
        cy = (map.rows - 15) * 32;
    map.camera = {cx, cy};
}
