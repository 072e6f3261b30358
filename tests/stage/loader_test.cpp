// Stage files into maps: the cell stream, rows and width, kind-dependent cells, the start cell,
// missing and hostile files, and the camera rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/archive.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"
#include "stage_fixture.h"
#include "test_support.h"

namespace {

// Loads stage `stage` from a loose tpabj/ folder holding `text` as that stage's file.
struct LooseStage {
    // Members are built in order and destroyed in reverse, so the directory exists before the
    // constructor body writes into it and outlives the unloading done in the destructor body.
    TempWorkDir dir;
    StageMap map{};
    // fileStage is the number the file is written under, and a negative value means the same as
    // stage. The two differ only where one stage reads another's file, as 200 does with 0.
    LooseStage(const std::string& text, int kind = 1, int stage = 8, int fileStage = -1) {
        closeArchive();
        if (fileStage < 0) fileStage = stage;
        std::string name = stageFileName(fileStage);
        // The catalogue name is turned to forward slashes because a backslash separates folders on
        // Windows only; elsewhere it would become part of the file name.
        for (char& ch : name)
            if (ch == '\\') ch = '/';
        writeTextFile(name, text);
        loadStage(map, kind, stage, 0, nullptr, 0);
    }
    ~LooseStage() {
        unloadStage(map);
        closeArchive();
    }
};

std::vector<int32_t> row(const StageMap& map, int r) {
    std::vector<int32_t> cells;
    for (int c = 0; c < map.columns; ++c)
        cells.push_back(tileAt(map, r, c));
    return cells;
}

} // namespace

TEST(StageLoader, CrLfLinesOfUnequalLengthShareOneCellStream) {
    // The carriage returns are no cells, so the stream holds seven: B, space, G, B, s, space, B.
    // The longer line sets width 4, and the stream is cut every four cells regardless of line
    // ends. The second line's B therefore closes row 0, and s at index 4 lands at row 1, column 0.
    // The eighth cell has no byte and stays Empty.
    LooseStage s("B G\r\nBs B\r\n");
    EXPECT_EQ(s.map.width, 4);
    EXPECT_EQ(s.map.height, 2);
    EXPECT_EQ(s.map.columns, 4);
    EXPECT_EQ(s.map.rows, 2);
    EXPECT_EQ(row(s.map, 0), (std::vector<int32_t>{Wall, Empty, Goal, Wall}));
    EXPECT_EQ(row(s.map, 1), (std::vector<int32_t>{Empty, Empty, Wall, Empty}));
    EXPECT_EQ(s.map.startRow, 1);
    EXPECT_EQ(s.map.startCol, 0);
    EXPECT_EQ(s.map.cat.x, 0);
    EXPECT_EQ(s.map.cat.y, 32);
}

TEST(StageLoader, RowsAndWidthFollowTheLineFeeds) {
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {
        {"BBB\nBBB\nBBBBBBBB", 3, 2}, // the last line without a line feed is no row
        {"BB\n\n\n", 2, 3},           // empty lines are rows
        {"bSMx\t9\n", 0, 1},          // lower-case b, upper-case S and M, tabs, digits are no cells
        {"", 0, 0},
        {"BBBB", 0, 0},
    };
    for (const Case& c : cases) {
        StageMap map;
        mapFromText(map, c.text);
        EXPECT_EQ(map.width, c.width) << c.text;
        EXPECT_EQ(map.height, c.height) << c.text;
        // A map can have rows and still no cells: one line of ignored bytes gives 0 x 1, hence no
        // tiles.
        EXPECT_EQ(map.tiles.size(), size_t(c.width * c.height)) << c.text;
    }
}

TEST(StageLoader, IgnoredBytesDoNotShiftCells) {
    StageMap map;
    // The literal is split after \xff because a hex escape takes in as many hex digits as follow,
    // and B is one of them.
    mapFromText(map, std::string("BbG\x80\xff"
                                 "B\n"
                                 "SGsK\n"));
    EXPECT_EQ(map.width, 3);
    // Width counts cells, not bytes: the first line has six bytes before its line feed but only B,
    // G and B count, which gives 3.
    EXPECT_EQ(row(map, 0), (std::vector<int32_t>{Wall, Goal, Wall}));
    EXPECT_EQ(row(map, 1), (std::vector<int32_t>{Goal, Empty, HiddenBlock}));
    EXPECT_EQ(map.startRow, 1);
    EXPECT_EQ(map.startCol, 1);
}

TEST(StageLoader, CellsByControllerKind) {
    // One line holds each letter once, so a column index names the same letter in all three maps
    // and the rows can be compared cell by cell.
    const std::string text = stageText({" BrpuyGJKnms"});
    StageMap keyboard, remote, preview;
    mapFromText(keyboard, text, 1);
    mapFromText(remote, text, 2);
    mapFromText(preview, text, 0);
    EXPECT_EQ(row(keyboard, 0),
              (std::vector<int32_t>{Empty, Wall, FlipRingTile, FlipRingTile, Empty, Empty, Goal, SwitchBlock,
                                    HiddenBlock, Spike, HiddenSpike, Empty}));
    EXPECT_EQ(row(remote, 0),
              (std::vector<int32_t>{Empty, Wall, FlipRingTile, TurnRingTile, JumpChargeTile, DashChargeTile,
                                    Goal, Empty, HiddenBlock, Spike, HiddenSpike, Empty}));
    // Kind 0, the preview, reads the letters as the keyboard does, so only kind 2 changes the
    // meaning of a cell.
    EXPECT_EQ(row(preview, 0), row(keyboard, 0));
    int differing = 0;
    for (int c = 0; c < keyboard.columns; ++c)
        differing += tileAt(keyboard, 0, c) != tileAt(remote, 0, c);
    EXPECT_EQ(differing, 4); // p, u, y and J
}

TEST(StageLoader, TheLastStartInGridOrderWins) {
    StageMap map;
    // The three full lines fill 3 x 3 = 9 cells, so the trailing s would be cell index 9, one past
    // the grid. The start stays at (2, 2), which puts the cat at 2 * 32 = 64 on both axes.
    mapFromText(map, stageText({"s  ", " s ", "  s"}) + "s");
    EXPECT_EQ(map.startRow, 2); // the start in the dropped last line is outside the grid
    EXPECT_EQ(map.startCol, 2);
    EXPECT_EQ(map.cat.x, 64);
    EXPECT_EQ(map.cat.y, 64);

    // mapFromText replaces the whole map, so 0, 0 is the default for a text without a start and
    // not a remnant of the previous load.
    mapFromText(map, stageText({"BBB", "BGB"}));
    EXPECT_EQ(map.startRow, 0);
    EXPECT_EQ(map.startCol, 0);
}

TEST(StageLoader, StageTwoHundredReadsStageZerosFile) {
    // Only stage 0's file is written, so finding the three cells proves the shared file, while
    // stageNumber still keeps the requested 200.
    LooseStage s(stageText({"BsG"}), 1, 200, 0);
    EXPECT_EQ(s.map.stageNumber, 200);
    EXPECT_EQ(s.map.width, 3);
    EXPECT_EQ(tileAt(s.map, 0, 2), Goal);
}

TEST(StageLoader, MissingFileGivesAnEmptyMap) {
    TempWorkDir dir;
    closeArchive();
    StageMap map{};
    // No file is written for stage 42. The load must still set up the clock limit and the ready
    // display, since the frame code runs on this map like on one with cells.
    loadStage(map, 1, 42, 7000, nullptr, 0);
    EXPECT_EQ(map.width, 0);
    EXPECT_EQ(map.height, 0);
    EXPECT_EQ(map.startRow, 0);
    EXPECT_EQ(map.startCol, 0);
    EXPECT_EQ(map.cat.x, 0);
    EXPECT_EQ(map.cat.y, 0);
    EXPECT_EQ(map.camera.x, 0);
    EXPECT_EQ(map.camera.y, 0);
    EXPECT_EQ(map.borderTimeMs, 7000);
    EXPECT_TRUE(map.readyPhase);
    EXPECT_FALSE(map.ended);
    EXPECT_EQ(tileAt(map, 0, 0), Empty);
    // Reading outside the grid, even at a negative row, gives Empty instead of touching the tile
    // vector.
    EXPECT_EQ(tileAt(map, -5, 3), Empty);
    unloadStage(map);
    closeArchive();
}

TEST(StageLoader, PreviewHasNoHandles) {
    LooseStage s(stageText({"BsG", "nnn"}), 0);
    // A width of 3 shows that the file was really read, so the zero handles below come from the
    // preview kind and not from a failed load.
    EXPECT_EQ(s.map.width, 3);
    const StageMap& m = s.map;
    // The handles are combined with OR because the result is zero only if each one is zero; a sum
    // could cancel a negative handle against a positive one.
    int handles = m.wallImage | m.backgroundImage | m.switchBlockImage | m.spikeImage | m.bumpBlockImage |
                  m.revealedBlockImage | m.goalImage | m.readyText | m.finalText | m.goText | m.clearText |
                  m.timeAttackText | m.failureText | m.pickupSound | m.goalSound | m.missSound | m.turnSound |
                  m.bumpSound;
    for (int h : m.coinImages)
        handles |= h;
    for (int h : m.itemImages)
        handles |= h;
    for (int h : m.goalCells)
        handles |= h;
    for (int h : m.countdownFonts)
        handles |= h;
    EXPECT_EQ(handles, 0);
    EXPECT_EQ(m.scenery, nullptr);
}

TEST(StageLoader, HostileFilesLoadSoundly) {
    // Binary noise: whatever it holds, the grid matches its own counts and every cell is a code.
    std::string noise;
    // The fixed seed gives the same noise in each run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the top byte is taken because the low bits of such a
    // generator repeat after short periods.
    uint32_t v = 12345;
    for (int i = 0; i < 20000; ++i) {
        v = v * 1664525u + 1013904223u;
        noise += char(v >> 24);
    }
    StageMap map;
    mapFromText(map, noise);
    EXPECT_EQ(map.tiles.size(), size_t(map.width) * size_t(map.height));
    // The range check relies on the cell codes lying between Empty and HiddenSpike in value.
    for (int32_t code : map.tiles)
        EXPECT_TRUE(code >= Empty && code <= HiddenSpike);
    // A map without rows keeps start row 0, so the bound is at least 1; comparing with a height of
    // 0 would fail.
    EXPECT_LT(map.startRow, std::max(map.height, 1));

    // One very long line.
    mapFromText(map, std::string(100000, 'B') + "\n");
    // No separate limit applies to the width: 100000 x 1 cells stay below the cap of 1024 x 1024 =
    // 1048576.
    EXPECT_EQ(map.width, 100000);
    EXPECT_EQ(map.height, 1);

    // Exactly at the cap: 1024 x 1024 loads.
    std::string square;
    // Only the last row is made of walls, so reading Wall at (1023, 1023) shows that the grid was
    // filled to its final cell.
    for (int r = 0; r < 1024; ++r)
        square += std::string(1024, r == 1023 ? 'B' : ' ') + "\n";
    mapFromText(map, square);
    EXPECT_EQ(map.width, 1024);
    EXPECT_EQ(map.height, 1024);
    EXPECT_EQ(tileAt(map, 1023, 1023), Wall);

    // A long line and many line feeds would ask for 2000 x 1000000 cells: refused, empty map.
    mapFromText(map, std::string(2000, 'B') + std::string(1000000, '\n'));
    EXPECT_EQ(map.width, 0);
    EXPECT_EQ(map.height, 0);
    EXPECT_TRUE(map.tiles.empty());
    EXPECT_EQ(map.cat.x, 0);
    EXPECT_EQ(map.cat.y, 0);
}

TEST(StageLoader, HugeFileThroughTheArchiveIsRefused) {
    // This asks for 3000 x 500000 cells, far over the cap, but goes through loadStage, so it also
    // checks that a refused file's bytes are not kept in the map.
    LooseStage s(std::string(3000, 'G') + std::string(500000, '\n'));
    EXPECT_EQ(s.map.width, 0);
    EXPECT_EQ(s.map.height, 0);
    EXPECT_TRUE(s.map.fileBytes.empty());
}

TEST(StageCamera, FollowsTheCatInsideTheMap) {
    // The expected values follow a 640-pixel view: below x 320 the camera is 0, from there it is
    // the smaller of x - 320 and the map width - 640. With 25 columns (800 pixels), x 400 gives 80
    // and x 481 is held at 160. With 15 columns (480 pixels), x 320 gives the smaller of 0 and
    // -160.
    struct Case {
        int columns, catX, cameraX;
    } cases[] = {
        {15, 0, 0},   {15, 319, 0}, {15, 320, -160}, {15, 400, -160}, // the right edge lines up
        {20, 0, 0},   {20, 320, 0}, {20, 500, 0},    {20, 620, 0},    // exactly a screen: never moves
        {25, 100, 0}, {25, 320, 0}, {25, 400, 80},   {25, 480, 160},  {25, 481, 160}, {25, 780, 160},
    };
    for (const Case& c : cases) {
        StageMap map;
        // The temporary string lives until the end of the full expression, and stageText copies
        // its characters before that, so the pointer stays valid long enough.
        mapFromText(map, stageText({std::string(size_t(c.columns), ' ').c_str()}));
        map.cat.x = c.catX;
        map.cat.y = 0;
        followCamera(map);
        EXPECT_EQ(map.camera.x, c.cameraX) << c.columns << " columns, x " << c.catX;
    }
    // Rows work the same way against 15 rows and 240.
    struct RowCase {
        int rows, catY, cameraY;
    } rowCases[] = {{10, 239, 0}, {10, 240, -160}, {15, 300, 0}, {30, 500, 260}, {30, 900, 480}};
    for (const RowCase& c : rowCases) {
        std::string text;
        for (int r = 0; r < c.rows; ++r)
            text += " \n";
        StageMap map;
        mapFromText(map, text);
        map.cat.y = c.catY;
        followCamera(map);
        EXPECT_EQ(map.camera.y, c.cameraY) << c.rows << " rows, y " << c.catY;
    }
}
