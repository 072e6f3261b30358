// Shared only inside the solver: the rig the search steps, the states and their table, the bound
// on the frames still needed, and the turn mapping between a turned grid and the stage file's.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/play_step.h"
#include "base/save_data.h"
#include "search.h"
#include "stage/stage_map.h"

namespace solver {

// Cells of open air around the map that the bound still models (the cat may leave the map).
constexpr int Margin = 10;
// The bound is kept in hundredths of a frame.
constexpr int Centi = 100;
constexpr int32_t Unreachable = INT32_MAX / 4;

// The stage map and frame step the search drives; never moved once set up.
struct Rig {
    StageMap map;
    PlayStep step;
    int32_t recordCell;
};

struct Bound;

// One arrangement of the grid reached by turns: which original cell stands where.
struct Orientation {
    int32_t columns, rows, startRow, startCol;
    std::vector<int32_t> ids;  // position -> original cell
    std::vector<int32_t> pos;  // original cell -> position
    std::vector<int32_t> base; // the original tiles in this arrangement
    int32_t next[3];           // after a clockwise turn, a counter-clockwise turn, a flip; -1 = unknown
    // current (r, c) -> original (r0, c0) = (r00 + r * rr + c * rc, c00 + r * cr + c * cc)
    bool affine;
    int32_t r00, c00, rr, rc, cr, cc;
    // Walking and jumping only, in this arrangement: for states that can only turn.
    bool walkReady;
    std::shared_ptr<Bound> walk;
};

// The part of a state that is not the changed cells; packed into three words.
struct Core {
    int32_t x, y;
    int32_t speedX, speedY, jumpState, actionCounter;
    int32_t items[4];
    int32_t cmd[6];
    int32_t orient;
    int32_t waypoint;
};

struct NodeMeta {
    int32_t parent;
    int32_t g;
    uint16_t input;
    uint8_t hold;
};

enum Ability : int32_t { CanDash = 1, CanHighJump = 2, CanTurn = 4 };

// A grid a bound is measured on: the stage file's, or one arrangement of it reached by turns.
struct Grid {
    const std::vector<int32_t>* tiles;
    int32_t W, H;
    int32_t startRow, startCol;
    std::vector<int32_t> goals;     // cells of this grid
    std::vector<int32_t> waypoints; // cells of this grid, in order
    bool wallsSolid;                // false: the bound goes through walls as well
};

struct Bound {
    bool turns; // the remote's rings can turn the grid
    int32_t speedX, speedUp, speedDown;
    int32_t slack;
    int32_t W, EW, EH; // the grid's width, and the size of the grid with its margin
    std::vector<int32_t> goals;
    std::vector<std::vector<int32_t>> dist;
    std::vector<int32_t> outsideMin, startDist, chainRest;
};

struct Search {
    Rig rig;
    ControllerKind kind;
    SolveOptions options;
    int32_t W0, H0; // the original grid
    std::vector<int32_t> original;
    std::vector<Orientation> orients;
    // Cells that play can change: items (taken) and hidden blocks (revealed).
    std::vector<int32_t> changeId, changeFrom, changeTo;
    int32_t maskWords;
    int32_t keyWords;
    // The bound, for each set of abilities still to come (a dash, a high jump, turns): per waypoint
    // stage a distance map over the original grid with its margin.
    int32_t EW, EH;
    Bound bounds[8];
    Bound walkingBound; // no abilities left: rising only by jumps from a floor
    int32_t abilities;  // every ability the stage offers the kind at all
    // Per changeable cell kind, which of them give a dash charge, a jump charge or a ring (remote).
    uint64_t dashCells[64], jumpCells[64], ringCells[64];
    std::vector<int32_t> goalCells; // original ids
    // States.
    std::vector<uint64_t> keys;
    std::vector<NodeMeta> meta;
    std::vector<uint64_t> table;
    uint64_t tableMask;
    int64_t steps;
    // Scratch.
    std::vector<uint64_t> scratchKey;
    int32_t restoredNode; // the node whose tiles and items the map holds now, -1 when unknown
};

// rig.cpp: the map and frame step set up on a stage and played through its ready display.
void setUpRig(Rig& rig, const std::vector<uint8_t>& bytes, ControllerKind kind, int stageNumber,
              int borderMs);
void releaseRig(Rig& rig);

// Turns of the grid: 0 clockwise, 1 counter-clockwise, 2 the flip.
// The turn that took a map from (angle, flipped) to where it stands now.
int turnBetween(int angle, bool flipped, const StageMap& map);
// Turns a grid of cell numbers with the game's own turn.
void applyTurn(StageMap& cells, int turn);
// Where a turned grid of original cell numbers puts the original cells: current (r, c) is original
// (r00 + r * rr + c * rc, c00 + r * cr + c * cc). Not valid for grids under two cells either way.
struct CellAxes {
    bool valid;
    int32_t r00, c00, rr, rc, cr, cc;
};
CellAxes cellAxesOf(const std::vector<int32_t>& ids, int columns, int rows, int W0);

// state_table.cpp: arrangements, state keys, the table of states, and moving the rig between them.
Orientation makeOrientation(const Search& s, std::vector<int32_t> ids, int columns, int rows, int startRow,
                            int startCol);
// The arrangement after a turn, made on first use.
int nextOrientation(Search& s, int from, int turn);
// The original cell of a current cell (also outside the map, through the arrangement's mapping).
bool originalCell(const Orientation& o, int r, int c, int W0, int& r0, int& c0);
void packKey(const Search& s, const Core& c, const uint64_t* mask, uint64_t* key);
Core unpackCore(const uint64_t* key);
uint64_t hashKey(const uint64_t* key, int words);
bool sameKey(const uint64_t* a, const uint64_t* b, int words);
// Room for `more` nodes at a load of at most one half.
void reserveTable(Search& s, int more);
// The node holding this key, or a new one; isNew tells which. The table has room (reserveTable).
uint32_t findOrAdd(Search& s, const uint64_t* key, uint64_t hash, bool& isNew);
// Sets the map, the cat and the step's counters to a stored state.
void restore(Search& s, uint32_t node);
// Whether the cat's sample cells touch an original cell.
bool touches(const Search& s, const Orientation& o, const Cat& cat, int r0, int c0);
// Reads the state the step left into a key; `from` is the state it started from.
// `waypoint` is the waypoint stage the frames of this step reached (held inputs pass several frames).
void capture(Search& s, const Core& from, const uint64_t* fromMask, int waypoint, uint64_t* key,
             bool& tilesChanged);

// bound.cpp: the bound on the frames still needed from a state.
int heuristic(const Search& s, const Core& c, const uint64_t* mask);
// The bounds of the stage's abilities, measured on the stage file's grid.
void prepareBound(Search& s);
// The walking bound of an arrangement, for stages whose only ability is turning.
void prepareWalk(const Search& s, Orientation& o);

} // namespace solver
