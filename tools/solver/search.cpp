// The solver's search. Every frame is played by the game's own stepPlaying on one stage map that is
// set back to a stored state before each step; the search only decides which inputs to try, which
// states are the same, and which to try first (A* with a bound on the frames still needed).
#include "search.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <queue>
#include <sstream>

#include "app/play_step.h"
#include "app/save.h"
#include "player/cat.h"
#include "player/items.h"
#include "proof.h"
#include "session/play_session.h"
#include "stage/collision.h"
#include "stage/rotation.h"
#include "stage/stage_map.h"

namespace {

// Cells of open air around the map that the bound still models (the cat may leave the map).
constexpr int Margin = 10;
// The bound is kept in hundredths of a frame.
constexpr int Centi = 100;
constexpr int32_t Unreachable = INT32_MAX / 4;

// The stage map, session and frame step the search drives; never moved once set up.
struct Rig {
    SaveData save;
    PlaySession session;
    StageMap map;
    PlayStep step;
    int32_t recordCell;
};

void setUpRig(Rig& rig, const std::vector<uint8_t>& bytes, ControllerKind kind, int stageNumber,
              int borderMs) {
    rig.save = defaultSave();
    rig.recordCell = NoRecord;
    StageMap& map = rig.map;
    map.controllerKind = kind;
    map.stageNumber = stageNumber;
    map.borderTimeMs = borderMs;
    map.readyPhase = true;
    // Time-attack rules: no failure past the border, so the search may look beyond it.
    map.recordSlot = &rig.recordCell;
    for (std::vector<int32_t>* list : {&map.bumpCols, &map.bumpRows, &map.bumpAges, &map.bumpCoins})
        list->reserve(16);
    parseStageBytes(map, bytes.data(), int64_t(bytes.size()));
    map.cat.items.reserve(64);
    map.finalStage = true;
    rig.session.mode = TimeAttack;
    rig.session.controllerKind = kind;
    rig.session.save = &rig.save;
    rig.session.map = &map;
    rig.step.session = &rig.session;
    rig.step.kind = kind;
    rig.step.rumbleFrames = -1;
    // The ready display, with nothing held, as in the game.
    for (int i = 0; i < 1000 && map.readyPhase; ++i) {
        rig.step.buttons = LogicalButtons{};
        stepPlaying(rig.step);
    }
}

void releaseRig(Rig& rig) {
    unload(rig.map);
}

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

struct QueueEntry {
    int32_t f, g;
    uint32_t node;
};

struct QueueOrder {
    bool operator()(const QueueEntry& a, const QueueEntry& b) const {
        if (a.f != b.f) return a.f > b.f;
        return a.g < b.g; // deeper first among equals: it reaches the goal sooner
    }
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

int floorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q -= 1;
    return q;
}

void setAffine(Orientation& o, int W0) {
    o.affine = false;
    if (o.columns < 2 || o.rows < 2) return;
    auto at = [&](int r, int c) { return o.ids[size_t(r) * size_t(o.columns) + size_t(c)]; };
    const int a = at(0, 0), b = at(0, 1), c = at(1, 0);
    o.r00 = a / W0;
    o.c00 = a % W0;
    o.rc = b / W0 - o.r00;
    o.cc = b % W0 - o.c00;
    o.rr = c / W0 - o.r00;
    o.cr = c % W0 - o.c00;
    o.affine = true;
}

Orientation makeOrientation(const Search& s, std::vector<int32_t> ids, int columns, int rows, int startRow,
                            int startCol) {
    Orientation o{};
    o.columns = columns;
    o.rows = rows;
    o.startRow = startRow;
    o.startCol = startCol;
    o.ids = std::move(ids);
    o.pos.assign(o.ids.size(), 0);
    o.base.assign(o.ids.size(), Empty);
    for (size_t p = 0; p < o.ids.size(); ++p) {
        o.pos[size_t(o.ids[p])] = int32_t(p);
        o.base[p] = s.original[size_t(o.ids[p])];
    }
    o.next[0] = o.next[1] = o.next[2] = -1;
    setAffine(o, s.W0);
    return o;
}

void prepareWalk(const Search& s, Orientation& o);

// The arrangement after a turn, found by turning a grid of cell numbers with the game's own turns.
int nextOrientation(Search& s, int from, int turn) {
    if (s.orients[size_t(from)].next[turn] >= 0) return s.orients[size_t(from)].next[turn];
    const Orientation& o = s.orients[size_t(from)];
    StageMap scratch{};
    scratch.tiles = o.ids;
    scratch.columns = scratch.width = o.columns;
    scratch.rows = scratch.height = o.rows;
    scratch.startRow = o.startRow;
    scratch.startCol = o.startCol;
    if (turn == 0)
        turnClockwise(scratch);
    else if (turn == 1)
        turnCounterClockwise(scratch);
    else
        flipOver(scratch);
    int found = -1;
    for (size_t i = 0; i < s.orients.size(); ++i) {
        const Orientation& k = s.orients[i];
        if (k.columns == scratch.columns && k.rows == scratch.rows && k.ids == scratch.tiles) found = int(i);
    }
    if (found < 0) {
        s.orients.push_back(makeOrientation(s, scratch.tiles, scratch.columns, scratch.rows, scratch.startRow,
                                            scratch.startCol));
        found = int(s.orients.size()) - 1;
        prepareWalk(s, s.orients[size_t(found)]);
    }
    s.orients[size_t(from)].next[turn] = found;
    return found;
}

// The original cell of a current cell (also outside the map, through the arrangement's mapping).
bool originalCell(const Orientation& o, int r, int c, int W0, int& r0, int& c0) {
    if (r >= 0 && c >= 0 && r < o.rows && c < o.columns) {
        const int id = o.ids[size_t(r) * size_t(o.columns) + size_t(c)];
        r0 = id / W0;
        c0 = id % W0;
        return true;
    }
    if (!o.affine) return false;
    r0 = o.r00 + r * o.rr + c * o.rc;
    c0 = o.c00 + r * o.cr + c * o.cc;
    return true;
}

// Distances in hundredths of a frame from every cell of the extended grid to the nearest target
// cell (targets and their eight neighbours count 0), through every cell that is not a wall.
// Without a dash, a high jump or turns the cat rises only by jumping from something it stands on:
// 123 pixels, which takes its middle at most five rows up, while it moves at most about four columns
// across. Cells out of that reach of every floor can be entered from above or the side only.
std::vector<uint8_t> jumpReach(const Grid& g) {
    const int EW = g.W + 2 * Margin, EH = g.H + 2 * Margin;
    std::vector<uint8_t> reach(size_t(EW) * size_t(EH), 0);
    auto code = [&](int er, int ec) {
        const int r = er - Margin, c = ec - Margin;
        if (r < 0 || c < 0 || r >= g.H || c >= g.W) return int32_t(Empty);
        return (*g.tiles)[size_t(r) * size_t(g.W) + size_t(c)];
    };
    // Anything that may hold the cat up, now or later: walls, hidden and switch blocks.
    auto floor = [&](int32_t c) { return c == Wall || c == HiddenBlock || c == SwitchBlock; };
    constexpr int Rows = 5, Columns = 5;
    for (int er = 0; er + 1 < EH; ++er)
        for (int ec = 0; ec < EW; ++ec) {
            if (code(er, ec) == Wall || !floor(code(er + 1, ec))) continue;
            for (int dr = 0; dr <= Rows; ++dr)
                for (int dc = -Columns; dc <= Columns; ++dc) {
                    const int r = er - dr, c = ec + dc;
                    if (r >= 0 && c >= 0 && c < EW) reach[size_t(r) * size_t(EW) + size_t(c)] = 1;
                }
        }
    return reach;
}

std::vector<int32_t> distanceMap(const Grid& g, const std::vector<int32_t>& targets, int costH, int costUp,
                                 int costDown, const std::vector<uint8_t>* reach) {
    const int EW = g.W + 2 * Margin, EH = g.H + 2 * Margin;
    std::vector<int32_t> d(size_t(EW) * size_t(EH), Unreachable);
    auto passable = [&](int er, int ec) {
        const int r = er - Margin, c = ec - Margin;
        if (r < 0 || c < 0 || r >= g.H || c >= g.W || !g.wallsSolid) return true;
        return (*g.tiles)[size_t(r) * size_t(g.W) + size_t(c)] != Wall;
    };
    using Item = std::pair<int32_t, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (int32_t id : targets) {
        const int r = id / g.W + Margin, c = id % g.W + Margin;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int er = r + dr, ec = c + dc;
                if (er < 0 || ec < 0 || er >= EH || ec >= EW) continue;
                const size_t i = size_t(er) * size_t(EW) + size_t(ec);
                if (d[i] != 0) {
                    d[i] = 0;
                    queue.push({0, int32_t(i)});
                }
            }
    }
    while (!queue.empty()) {
        const auto [dist, i] = queue.top();
        queue.pop();
        if (dist != d[size_t(i)]) continue;
        const int br = i / EW, bc = i % EW;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if (dr == 0 && dc == 0) continue;
                const int ar = br + dr, ac = bc + dc; // the cell a move into b starts from
                if (ar < 0 || ac < 0 || ar >= EH || ac >= EW || !passable(ar, ac)) continue;
                // From a to b: b is below a when dr < 0, above it when dr > 0.
                if (dr > 0 && reach && !(*reach)[size_t(i)]) continue;
                const int vertical = dr < 0 ? costDown : dr > 0 ? costUp : 0;
                const int horizontal = dc != 0 ? costH : 0;
                const int32_t nd = dist + std::max(vertical, horizontal);
                const size_t ai = size_t(ar) * size_t(EW) + size_t(ac);
                if (nd < d[ai]) {
                    d[ai] = nd;
                    queue.push({nd, int32_t(ai)});
                }
            }
    }
    return d;
}

int32_t distanceAt(const Bound& b, int stage, int r0, int c0) {
    const int er = r0 + Margin, ec = c0 + Margin;
    if (er < 0 || ec < 0 || er >= b.EH || ec >= b.EW) return b.outsideMin[size_t(stage)];
    return b.dist[size_t(stage)][size_t(er) * size_t(b.EW) + size_t(ec)];
}

int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// Frames the cat at (x, y) needs at least to take the goal cell, by its top speeds.
int pixelBound(const Bound& b, int x, int y) {
    int best = Unreachable;
    for (int32_t id : b.goals) {
        const int gr = id / b.W, gc = id % b.W;
        const int xLo = gc * 32 - 13, xHi = gc * 32 + 26, yLo = gr * 32 - 18, yHi = gr * 32 + 25;
        const int dx = x < xLo ? xLo - x : x > xHi ? x - xHi : 0;
        const int fx = ceilDiv(dx, b.speedX);
        const int fy = y < yLo ? ceilDiv(yLo - y, b.speedDown) : y > yHi ? ceilDiv(y - yHi, b.speedUp) : 0;
        best = std::min(best, std::max(fx, fy));
    }
    return best;
}

bool anyLeft(const Search& s, const uint64_t* cells, const uint64_t* mask) {
    for (int i = 0; i < s.maskWords; ++i)
        if (cells[i] & ~mask[i]) return true;
    return false;
}

// The abilities a state may still use: held or running, or an item still lying in the stage.
int abilitiesOf(const Search& s, const Core& c, const uint64_t* mask) {
    int a = 0;
    if ((s.abilities & CanDash) &&
        (c.items[DashCharge] > 0 || c.cmd[1] > 0 || c.cmd[2] > 0 || anyLeft(s, s.dashCells, mask)))
        a |= CanDash;
    if ((s.abilities & CanHighJump) &&
        (c.items[JumpCharge] > 0 || c.cmd[0] > 0 || anyLeft(s, s.jumpCells, mask)))
        a |= CanHighJump;
    if ((s.abilities & CanTurn) &&
        (c.items[FlipRing] > 0 || c.items[TurnRing] > 0 || c.orient != 0 || anyLeft(s, s.ringCells, mask)))
        a |= CanTurn;
    return a;
}

int countLeft(const Search& s, const uint64_t* cells, const uint64_t* mask) {
    int n = 0;
    for (int i = 0; i < s.maskWords; ++i)
        n += __builtin_popcountll(cells[i] & ~mask[i]);
    return n;
}

// The bound of one set of abilities from a state.
// `here` is a bound measured on the cat's current arrangement rather than on the stage file's.
int boundOf(const Search& s, const Bound& b, const Core& c, bool here) {
    const Orientation& o = s.orients[size_t(c.orient)];
    int r0 = 0, c0 = 0;
    const int row = floorDiv(c.y + 12, 32), col = floorDiv(c.x + 9, 32);
    const int stage = c.waypoint;
    int32_t d = 0;
    if (here)
        d = distanceAt(b, stage, row, col);
    else
        d = originalCell(o, row, col, s.W0, r0, c0) ? distanceAt(b, stage, r0, c0)
                                                    : b.outsideMin[size_t(stage)];
    d = std::min(d, b.startDist[size_t(stage)]);
    if (d >= Unreachable) return Unreachable;
    int h = 0;
    if (b.turns) {
        // Each turn may shift the cat by a cell against the grid, and turns come at most every 50
        // frames: t >= (d - 2 steps) / (1 + step / 50 frames).
        h = int(int64_t(std::max(0, d - b.slack)) * 50 * Centi / (50 * Centi + b.slack / 2) / Centi);
    } else {
        h = std::max(0, d - b.slack) / Centi;
    }
    h += b.chainRest[size_t(stage)];
    if (!b.turns && (here || c.orient == 0) && stage == int(s.options.waypoints.size()) &&
        b.goals.size() <= 16) {
        const int p = std::min(pixelBound(b, c.x, c.y), pixelBound(b, o.startCol * 32, o.startRow * 32));
        h = std::max(h, p);
    }
    return h;
}

// The bound on the frames still needed from a state (at least 1: the goal is not taken yet). Two
// bounds hold: the one with the top speeds of every ability still to come, and the one with walking
// and jumping speeds less what the charges left can save at most (a dash covers 30 x 25 pixels, which
// takes 107 frames at 7 a frame: it saves at most 78 frames; a high jump rises 12 x 20 pixels, 19
// frames at 13 a frame: at most 7; with turns any direction may be the dash's, at 13 a frame).
int heuristic(const Search& s, const Core& c, const uint64_t* mask) {
    if (!s.options.bound) return 1;
    const int abilities = abilitiesOf(s, c, mask);
    int h = boundOf(s, abilities == 0 ? s.walkingBound : s.bounds[abilities], c, false);
    if (h >= Unreachable) return Unreachable;
    const Orientation& o = s.orients[size_t(c.orient)];
    if (abilities == CanTurn && o.walkReady) {
        // Either no more turns, walking in this arrangement, or a turn, which waits for the ring
        // commands' countdown first.
        const int ringWait = std::max(c.cmd[3], c.cmd[5]) + 1;
        h = std::max(h, std::min(boundOf(s, *o.walk, c, true), ringWait));
    }
    if (abilities & (CanDash | CanHighJump)) {
        const bool turns = (abilities & CanTurn) != 0;
        const int dashes = c.items[DashCharge] + countLeft(s, s.dashCells, mask);
        const int jumps = c.items[JumpCharge] + countLeft(s, s.jumpCells, mask);
        const int dashLeft = std::max(c.cmd[1], c.cmd[2]);
        const int saved = dashes * (turns ? 28 : 78) + (dashLeft * (turns ? 12 : 18) + 6) / (turns ? 13 : 7) +
                          jumps * 7 + (c.cmd[0] > 0 ? 7 : 0);
        const int plain = boundOf(s, s.bounds[abilities & CanTurn], c, false);
        h = std::max(h, plain - saved);
    }
    return std::max(h, 1);
}

void packKey(const Search& s, const Core& c, const uint64_t* mask, uint64_t* key) {
    key[0] = uint64_t(uint32_t(c.x)) | (uint64_t(uint32_t(c.y)) << 32);
    key[1] = uint64_t(uint8_t(int8_t(c.speedX))) | (uint64_t(uint8_t(int8_t(c.speedY))) << 8) |
             (uint64_t(uint8_t(int8_t(c.jumpState))) << 16) |
             (uint64_t(uint8_t(int8_t(c.actionCounter))) << 24) | (uint64_t(uint8_t(c.items[0])) << 32) |
             (uint64_t(uint8_t(c.items[1])) << 40) | (uint64_t(uint8_t(c.items[2])) << 48) |
             (uint64_t(uint8_t(c.items[3])) << 56);
    key[2] = 0;
    for (int i = 0; i < 6; ++i)
        key[2] |= uint64_t(uint8_t(c.cmd[i])) << (8 * i);
    key[2] |= uint64_t(uint8_t(c.orient)) << 48;
    key[2] |= uint64_t(uint8_t(c.waypoint)) << 56;
    for (int i = 0; i < s.maskWords; ++i)
        key[3 + i] = mask[i];
}

Core unpackCore(const uint64_t* key) {
    Core c{};
    c.x = int32_t(uint32_t(key[0]));
    c.y = int32_t(uint32_t(key[0] >> 32));
    c.speedX = int8_t(uint8_t(key[1]));
    c.speedY = int8_t(uint8_t(key[1] >> 8));
    c.jumpState = int8_t(uint8_t(key[1] >> 16));
    c.actionCounter = int8_t(uint8_t(key[1] >> 24));
    for (int i = 0; i < 4; ++i)
        c.items[i] = uint8_t(key[1] >> (32 + 8 * i));
    for (int i = 0; i < 6; ++i)
        c.cmd[i] = uint8_t(key[2] >> (8 * i));
    c.orient = uint8_t(key[2] >> 48);
    c.waypoint = uint8_t(key[2] >> 56);
    return c;
}

uint64_t hashKey(const uint64_t* key, int words) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < words; ++i) {
        h ^= key[i] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

// A table slot: node + 1 in the low half (0 = free), the upper half of the key's hash above it, so
// that a probe reads a stored key only when the hashes agree.
void growTable(Search& s) {
    const size_t size = s.table.empty() ? (1u << 16) : s.table.size() * 2;
    s.table.assign(size, 0);
    s.tableMask = size - 1;
    const int kw = s.keyWords;
    for (size_t n = 0; n < s.meta.size(); ++n) {
        const uint64_t hash = hashKey(&s.keys[n * size_t(kw)], kw);
        uint64_t h = hash & s.tableMask;
        while (s.table[h] != 0)
            h = (h + 1) & s.tableMask;
        s.table[h] = uint64_t(n + 1) | (hash & 0xFFFFFFFF00000000ull);
    }
}

bool sameKey(const uint64_t* a, const uint64_t* b, int words) {
    for (int i = 0; i < words; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Room for `more` nodes at a load of at most one half.
void reserveTable(Search& s, int more) {
    while ((s.meta.size() + size_t(more)) * 2 > s.table.size())
        growTable(s);
}

// The node holding this key, or a new one; isNew tells which. The table has room (reserveTable).
uint32_t findOrAdd(Search& s, const uint64_t* key, uint64_t hash, bool& isNew) {
    const int kw = s.keyWords;
    const uint64_t tag = hash & 0xFFFFFFFF00000000ull;
    uint64_t h = hash & s.tableMask;
    while (s.table[h] != 0) {
        const uint64_t slot = s.table[h];
        if ((slot & 0xFFFFFFFF00000000ull) == tag) {
            const uint32_t n = uint32_t(slot & 0xFFFFFFFFull) - 1;
            if (sameKey(&s.keys[size_t(n) * size_t(kw)], key, kw)) {
                isNew = false;
                return n;
            }
        }
        h = (h + 1) & s.tableMask;
    }
    const uint32_t n = uint32_t(s.meta.size());
    s.keys.insert(s.keys.end(), key, key + kw);
    s.meta.push_back(NodeMeta{-1, 0, 0, 0});
    s.table[h] = uint64_t(n + 1) | tag;
    isNew = true;
    return n;
}

// Sets the map, the cat and the step's counters to a stored state.
void restore(Search& s, uint32_t node) {
    const uint64_t* key = &s.keys[size_t(node) * size_t(s.keyWords)];
    const Core c = unpackCore(key);
    const Orientation& o = s.orients[size_t(c.orient)];
    StageMap& map = s.rig.map;
    Cat& cat = map.cat;
    if (s.restoredNode != int32_t(node)) {
        map.tiles.assign(o.base.begin(), o.base.end());
        const uint64_t* mask = key + 3;
        for (size_t k = 0; k < s.changeId.size(); ++k)
            if (mask[k / 64] & (uint64_t(1) << (k % 64)))
                map.tiles[size_t(o.pos[size_t(s.changeId[k])])] = s.changeTo[k];
        cat.items.clear();
        for (int kind = 0; kind < 4; ++kind)
            for (int i = 0; i < c.items[kind]; ++i)
                cat.items.push_back(kind);
        s.restoredNode = int32_t(node);
    }
    map.columns = map.width = o.columns;
    map.rows = map.height = o.rows;
    map.startRow = o.startRow;
    map.startCol = o.startCol;
    map.angle = 0;
    map.flipped = false;
    map.ended = false;
    map.readyPhase = false;
    map.goPhase = false;
    map.phaseCounter = 0;
    map.elapsedMs = s.meta[node].g * 16;
    map.bumpCols.clear();
    map.bumpRows.clear();
    map.bumpAges.clear();
    map.bumpCoins.clear();
    cat.x = c.x;
    cat.y = c.y;
    cat.speedX = c.speedX;
    cat.speedY = c.speedY;
    cat.jumpState = c.jumpState;
    cat.facing = 1;
    PlayStep& step = s.rig.step;
    step.actionCounter = c.actionCounter;
    step.ringHoldCounter = 0;
    step.pauseLatch = false;
    MotionCommands& m = step.motion;
    m.highJumpCmd = c.cmd[0];
    m.dashRightCmd = c.cmd[1];
    m.dashLeftCmd = c.cmd[2];
    m.turnRightCmd = c.cmd[3];
    m.turnLeftCmd = c.cmd[4];
    m.flipCmd = c.cmd[5];
    m.spareCmd = 0;
}

// Whether the cat's sample cells touch an original cell.
bool touches(const Search& s, const Orientation& o, const Cat& cat, int r0, int c0) {
    const int cols[2] = {(cat.x + 5) / 32, (cat.x + 13) / 32};
    const int rows[2] = {(cat.y + 6) / 32, (cat.y + 18) / 32};
    for (int r : rows)
        for (int c : cols) {
            int a = 0, b = 0;
            if (originalCell(o, r, c, s.W0, a, b) && a == r0 && b == c0) return true;
        }
    return false;
}

// Reads the state the step left into a key; `from` is the state it started from.
// `waypoint` is the waypoint stage the frames of this step reached (held inputs pass several frames).
void capture(Search& s, const Core& from, const uint64_t* fromMask, int waypoint, uint64_t* key,
             bool& tilesChanged) {
    StageMap& map = s.rig.map;
    const Cat& cat = map.cat;
    Core c{};
    c.x = cat.x;
    c.y = cat.y;
    c.speedX = cat.speedX;
    c.speedY = cat.speedY;
    c.jumpState = cat.jumpState;
    // Every negative switch-magic counter acts alike: it stays negative while held, 0 once released.
    c.actionCounter = s.kind == KeyboardPad ? std::max(s.rig.step.actionCounter, -1) : 0;
    for (int32_t item : cat.items)
        if (item >= 0 && item < 4) c.items[item] = std::min(c.items[item] + 1, 255);
    const MotionCommands& m = s.rig.step.motion;
    c.cmd[0] = m.highJumpCmd;
    c.cmd[1] = m.dashRightCmd;
    c.cmd[2] = m.dashLeftCmd;
    // Past its first frame a turn countdown only blocks new ring commands and needs the turn ring, so
    // a running left turn is kept as a right turn of the same value.
    c.cmd[3] = std::max(m.turnRightCmd, m.turnLeftCmd);
    c.cmd[4] = 0;
    c.cmd[5] = m.flipCmd;
    c.orient = from.orient;
    if (map.angle != 0 || map.flipped) {
        const int turn = map.angle == 90 ? 0 : map.angle == 270 ? 1 : 2;
        c.orient = nextOrientation(s, from.orient, turn);
    }
    const Orientation& o = s.orients[size_t(c.orient)];
    uint64_t mask[64];
    std::memcpy(mask, fromMask, size_t(s.maskWords) * 8);
    tilesChanged = c.orient != from.orient;
    for (size_t k = 0; k < s.changeId.size(); ++k) {
        if (mask[k / 64] & (uint64_t(1) << (k % 64))) continue;
        if (map.tiles[size_t(o.pos[size_t(s.changeId[k])])] != s.changeFrom[k]) {
            mask[k / 64] |= uint64_t(1) << (k % 64);
            tilesChanged = true;
        }
    }
    // Items come and go only with changed cells and charge commands.
    for (int i = 0; i < 4; ++i)
        if (c.items[i] != from.items[i]) tilesChanged = true;
    c.waypoint = std::max(from.waypoint, waypoint);
    while (c.waypoint < int(s.options.waypoints.size())) {
        const Waypoint& w = s.options.waypoints[size_t(c.waypoint)];
        if (!touches(s, o, cat, w.row, w.col)) break;
        c.waypoint += 1;
    }
    packKey(s, c, mask, key);
}

// The inputs worth trying from a state.
int candidateInputs(const Search& s, const Core& c, uint16_t* out) {
    static const uint16_t dirs[3] = {0, InRight, InLeft};
    uint16_t extras[16];
    int extraCount = 0;
    extras[extraCount++] = 0;
    if (s.kind == KeyboardPad) {
        if (c.items[FlipRing] > 0) extras[extraCount++] = InAction;
    } else {
        const bool chargeIdle = c.cmd[0] == 0 && c.cmd[1] == 0 && c.cmd[2] == 0;
        const bool ringIdle = c.cmd[3] == 0 && c.cmd[4] == 0 && c.cmd[5] == 0;
        const uint16_t charge = InAction | InModifier;
        if (chargeIdle) {
            const bool jump = c.items[JumpCharge] > 0, dashing = c.items[DashCharge] > 0;
            if (jump) extras[extraCount++] = charge | StartHighJump;
            if (dashing) {
                extras[extraCount++] = charge | StartDashRight;
                extras[extraCount++] = charge | StartDashLeft;
            }
            if (jump && dashing) {
                extras[extraCount++] = charge | StartHighJump | StartDashRight;
                extras[extraCount++] = charge | StartHighJump | StartDashLeft;
            }
        }
        if (ringIdle) {
            if (c.items[TurnRing] > 0) {
                extras[extraCount++] = InAction | StartTurnRight;
                extras[extraCount++] = InAction | StartTurnLeft;
            }
            if (c.items[FlipRing] > 0) extras[extraCount++] = InAction | StartFlip;
        }
    }
    // A spent jump does the same held or not.
    const int jumpChoices = c.jumpState == JumpSpent ? 1 : 2;
    int n = 0;
    for (int e = 0; e < extraCount; ++e)
        for (uint16_t d : dirs)
            for (int j = 0; j < jumpChoices; ++j)
                out[n++] = uint16_t(extras[e] | d | (j ? InJump : 0));
    return n;
}

void makeBound(const Grid& g, Bound& b, int abilities, bool walking) {
    b.turns = (abilities & CanTurn) != 0;
    b.speedX = (abilities & CanDash) ? 25 : 7;
    b.speedUp = (abilities & CanHighJump) ? 20 : 13;
    b.speedDown = 11;
    b.W = g.W;
    b.EW = g.W + 2 * Margin;
    b.EH = g.H + 2 * Margin;
    b.goals = g.goals;
    int costH = 32 * Centi / b.speedX, costUp = 32 * Centi / b.speedUp, costDown = 32 * Centi / b.speedDown;
    if (b.turns) {
        // Turns swap the axes: only the fastest speed bounds every direction.
        const int fastest = std::max({b.speedX, b.speedUp, b.speedDown});
        costH = costUp = costDown = 32 * Centi / fastest;
    }
    // The cat may start anywhere inside its cell: the first crossing of each axis may be nearly free
    // (with turns: one diagonal step, and one more for a turn).
    b.slack = b.turns ? 2 * costH : costH + std::max(costUp, costDown);

    std::vector<uint8_t> reach;
    walking = walking && g.wallsSolid;
    if (walking) reach = jumpReach(g);
    const int stages = int(g.waypoints.size()) + 1;
    b.dist.clear();
    for (int i = 0; i < stages; ++i) {
        const std::vector<int32_t> targets =
            i < stages - 1 ? std::vector<int32_t>{g.waypoints[size_t(i)]} : g.goals;
        b.dist.push_back(distanceMap(g, targets, costH, costUp, costDown, walking ? &reach : nullptr));
    }
    b.outsideMin.assign(size_t(stages), Unreachable);
    b.startDist.assign(size_t(stages), Unreachable);
    b.chainRest.assign(size_t(stages), 0);
    for (int i = 0; i < stages; ++i) {
        const std::vector<int32_t>& d = b.dist[size_t(i)];
        int32_t m = Unreachable;
        for (int r = 0; r < b.EH; ++r)
            for (int c = 0; c < b.EW; ++c)
                if (r == 0 || c == 0 || r == b.EH - 1 || c == b.EW - 1)
                    m = std::min(m, d[size_t(r * b.EW + c)]);
        b.outsideMin[size_t(i)] = m;
        b.startDist[size_t(i)] = distanceAt(b, i, g.startRow, g.startCol);
    }
    // From each waypoint on, the frames the later stretches need at least.
    for (int i = stages - 2; i >= 0; --i) {
        const int32_t w = g.waypoints[size_t(i)];
        const int32_t d = distanceAt(b, i + 1, w / g.W, w % g.W);
        b.chainRest[size_t(i)] =
            b.chainRest[size_t(i + 1)] + (d >= Unreachable ? 0 : std::max(0, d - b.slack) / Centi);
    }
}

// The grid of an arrangement, with the goals and waypoints where they stand in it.
Grid gridOf(const Search& s, const Orientation& o) {
    Grid g{&o.base, o.columns, o.rows, o.startRow, o.startCol, {}, {}, s.options.wallsSolid};
    for (int32_t id : s.goalCells)
        g.goals.push_back(o.pos[size_t(id)]);
    for (const Waypoint& w : s.options.waypoints)
        g.waypoints.push_back(o.pos[size_t(w.row * s.W0 + w.col)]);
    return g;
}

// The walking bound of an arrangement, for stages whose only ability is turning.
void prepareWalk(const Search& s, Orientation& o) {
    if (s.abilities != CanTurn || !s.options.bound) return;
    o.walk = std::make_shared<Bound>();
    makeBound(gridOf(s, o), *o.walk, 0, true);
    o.walkReady = true;
}

void prepareBound(Search& s) {
    const bool remote = s.kind == Remote;
    s.abilities = 0;
    std::fill(std::begin(s.dashCells), std::end(s.dashCells), 0);
    std::fill(std::begin(s.jumpCells), std::end(s.jumpCells), 0);
    std::fill(std::begin(s.ringCells), std::end(s.ringCells), 0);
    for (size_t k = 0; k < s.changeId.size(); ++k) {
        const int32_t code = s.changeFrom[k];
        const uint64_t bit = uint64_t(1) << (k % 64);
        if (code == DashChargeTile) s.dashCells[k / 64] |= bit;
        if (code == JumpChargeTile) s.jumpCells[k / 64] |= bit;
        if (remote && (code == TurnRingTile || code == FlipRingTile)) s.ringCells[k / 64] |= bit;
    }
    for (int i = 0; i < 64; ++i) {
        if (s.dashCells[i]) s.abilities |= CanDash;
        if (s.jumpCells[i]) s.abilities |= CanHighJump;
        if (s.ringCells[i]) s.abilities |= CanTurn;
    }
    // Items the cat took during the ready display (falling through them) count as well.
    for (int32_t item : s.rig.map.cat.items) {
        if (item == DashCharge) s.abilities |= CanDash;
        if (item == JumpCharge) s.abilities |= CanHighJump;
        if (remote && (item == TurnRing || item == FlipRing)) s.abilities |= CanTurn;
    }
    s.EW = s.W0 + 2 * Margin;
    s.EH = s.H0 + 2 * Margin;
    const Grid g = gridOf(s, s.orients[0]);
    for (int a = 0; a < 8; ++a)
        if ((a & ~s.abilities) == 0) makeBound(g, s.bounds[a], a, false);
    makeBound(g, s.walkingBound, 0, true);
    prepareWalk(s, s.orients[0]);
}

std::vector<uint16_t> pathTo(const Search& s, int32_t node, uint16_t lastInput, int lastHold) {
    std::vector<uint16_t> inputs;
    auto push = [&](uint16_t input, int hold) {
        // Reversed: the commands start in the first frame of a held input.
        for (int i = hold - 1; i >= 1; --i)
            inputs.push_back(uint16_t(input & ~(ChargeStarts | RingStarts)));
        inputs.push_back(input);
    };
    push(lastInput, lastHold);
    for (int32_t n = node; n >= 0 && s.meta[size_t(n)].parent >= 0; n = s.meta[size_t(n)].parent)
        push(s.meta[size_t(n)].input, s.meta[size_t(n)].hold);
    std::reverse(inputs.begin(), inputs.end());
    return inputs;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

namespace {

SolveResult searchOnce(const std::vector<uint8_t>& stageBytes, ControllerKind kind, int stageNumber,
                       int borderMs, const SolveOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    SolveResult result{};
    result.weight = options.weight;
    result.hold = options.hold;
    Search* sp = new Search();
    Search& s = *sp;
    s.kind = kind;
    s.options = options;
    s.options.hold = std::max(1, std::min(options.hold, 60));
    setUpRig(s.rig, stageBytes, kind, stageNumber, borderMs);
    StageMap& map = s.rig.map;
    auto finish = [&]() {
        result.states = int64_t(s.meta.size());
        result.steps = s.steps;
        result.seconds = secondsSince(start);
        releaseRig(s.rig);
        delete sp;
        return result;
    };
    if (map.columns == 0 || map.rows == 0) {
        result.error = "the stage has no cells";
        return finish();
    }
    if (map.ended) {
        result.error = "the stage ended during its ready display";
        return finish();
    }
    s.W0 = map.columns;
    s.H0 = map.rows;
    s.original = map.tiles;
    for (size_t i = 0; i < s.original.size(); ++i) {
        const int32_t code = s.original[i];
        if (code == Goal) s.goalCells.push_back(int32_t(i));
        if ((code >= FlipRingTile && code <= DashChargeTile) || code == HiddenBlock) {
            s.changeId.push_back(int32_t(i));
            s.changeFrom.push_back(code);
            s.changeTo.push_back(code == HiddenBlock ? RevealedBlock : Empty);
        }
    }
    if (s.goalCells.empty()) {
        result.error = "the stage has no goal";
        result.exhausted = true;
        return finish();
    }
    if (s.changeId.size() > 64 * 64) {
        result.error = "the stage has more than 4096 items and hidden blocks";
        return finish();
    }
    for (const Waypoint& w : s.options.waypoints)
        if (w.row < 0 || w.col < 0 || w.row >= s.H0 || w.col >= s.W0) {
            result.error = "a waypoint lies outside the stage";
            return finish();
        }
    if (s.options.waypoints.size() > 200) {
        result.error = "more than 200 waypoints";
        return finish();
    }
    s.maskWords = int32_t((s.changeId.size() + 63) / 64);
    if (s.maskWords == 0) s.maskWords = 1;
    s.keyWords = 3 + s.maskWords;
    {
        std::vector<int32_t> ids(s.original.size());
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = int32_t(i);
        s.orients.push_back(makeOrientation(s, ids, s.W0, s.H0, map.startRow, map.startCol));
    }
    prepareBound(s);
    s.restoredNode = -1;

    // The state after the ready display.
    std::vector<uint64_t> key(size_t(s.keyWords)), mask(size_t(s.maskWords), 0);
    {
        Core none{};
        std::vector<uint64_t> zero(size_t(s.maskWords), 0);
        bool changed = false;
        capture(s, none, zero.data(), 0, key.data(), changed);
    }
    bool isNew = false;
    reserveTable(s, 1);
    const uint32_t root = findOrAdd(s, key.data(), hashKey(key.data(), s.keyWords), isNew);
    s.meta[root] = NodeMeta{-1, 0, 0, 0};
    std::priority_queue<QueueEntry, std::vector<QueueEntry>, QueueOrder> queue;
    const int h0 = heuristic(s, unpackCore(key.data()), key.data() + 3);
    if (h0 >= Unreachable) {
        result.error = "no goal can be reached from the start";
        result.exhausted = true;
        return finish();
    }
    queue.push({h0, 0, root});

    int32_t bestFrames = INT32_MAX, bestParent = -1;
    uint16_t bestInput = 0;
    int bestHold = 0;
    bool capped = false;
    uint16_t inputs[64];
    std::vector<uint64_t> childKeys(size_t(64) * size_t(s.keyWords));
    int childPlayed[64];
    uint16_t childInput[64];
    uint64_t childHash[64];
    int64_t nextReport = 1000000;
    while (!queue.empty()) {
        const QueueEntry top = queue.top();
        queue.pop();
        if (top.g != s.meta[top.node].g) continue; // a shorter way to it was found later
        if (top.f >= bestFrames) break;
        if (options.weight > 1.0 && bestFrames != INT32_MAX) break;
        if (top.g >= s.options.frameLimit) continue;
        result.expanded += 1;
        if (options.progress && result.expanded >= nextReport) {
            std::fprintf(stderr, "  %lld expanded, %lld states, frame %d, bound %d, %.1f s\n",
                         (long long)result.expanded, (long long)s.meta.size(), top.g, top.f,
                         secondsSince(start));
            nextReport += 1000000;
        }
        uint64_t nodeKey[3 + 64];
        std::memcpy(nodeKey, &s.keys[size_t(top.node) * size_t(s.keyWords)], size_t(s.keyWords) * 8);
        const Core core = unpackCore(nodeKey);
        const int count = candidateInputs(s, core, inputs);
        const int hold = std::min(s.options.hold, s.options.frameLimit - top.g);
        // First every child is stepped and its key made; then the table is asked for all of them,
        // their slots fetched ahead, since the table lookups are what the search waits for most.
        int children = 0;
        const int kw = s.keyWords;
        for (int i = 0; i < count; ++i) {
            restore(s, top.node);
            int played = 0;
            bool reached = false;
            int waypoint = core.waypoint;
            for (; played < hold; ++played) {
                const uint16_t input =
                    played == 0 ? inputs[i] : uint16_t(inputs[i] & ~(ChargeStarts | RingStarts));
                applyProofFrame(input, kind, s.rig.step.buttons, s.rig.step.motion);
                stepPlaying(s.rig.step);
                s.steps += 1;
                if (map.ended || s.rig.step.runOver) {
                    reached = true;
                    ++played;
                    break;
                }
                // Waypoints touched between the frames of a held input count too (until a turn).
                const bool turned = map.angle != 0 || map.flipped;
                while (hold > 1 && !turned && waypoint < int(s.options.waypoints.size()) &&
                       touches(s, s.orients[size_t(core.orient)], map.cat,
                               s.options.waypoints[size_t(waypoint)].row,
                               s.options.waypoints[size_t(waypoint)].col))
                    waypoint += 1;
            }
            if (reached) {
                s.restoredNode = -1;
                const int32_t g = top.g + played;
                if (g < bestFrames) {
                    bestFrames = g;
                    bestParent = int32_t(top.node);
                    bestInput = inputs[i];
                    bestHold = played;
                }
                continue;
            }
            bool tilesChanged = false;
            uint64_t* key = &childKeys[size_t(children) * size_t(kw)];
            capture(s, core, nodeKey + 3, waypoint, key, tilesChanged);
            if (tilesChanged) s.restoredNode = -1;
            // Inputs that end in the same state (a jump that cannot start, say) count once.
            bool repeated = false;
            for (int j = 0; j < children && !repeated; ++j)
                repeated = childPlayed[j] == played && sameKey(&childKeys[size_t(j) * size_t(kw)], key, kw);
            if (repeated) continue;
            childPlayed[children] = played;
            childInput[children] = inputs[i];
            children += 1;
        }
        if (int64_t(s.meta.size()) + children > s.options.maxStates) {
            capped = true;
            break;
        }
        reserveTable(s, children);
        for (int c = 0; c < children; ++c) {
            childHash[c] = hashKey(&childKeys[size_t(c) * size_t(kw)], kw);
            __builtin_prefetch(&s.table[childHash[c] & s.tableMask]);
        }
        for (int c = 0; c < children; ++c) {
            const uint64_t* key = &childKeys[size_t(c) * size_t(kw)];
            const int32_t g = top.g + childPlayed[c];
            bool fresh = false;
            const uint32_t child = findOrAdd(s, key, childHash[c], fresh);
            if (!fresh && s.meta[child].g <= g) continue;
            s.meta[child] = NodeMeta{int32_t(top.node), g, childInput[c], uint8_t(childPlayed[c])};
            const int h = heuristic(s, unpackCore(key), key + 3);
            // No way from here fits in the frame limit.
            if (h >= Unreachable || g + h > s.options.frameLimit) continue;
            const int f = g + (options.weight > 1.0 ? int(h * options.weight) : h);
            queue.push({f, g, child});
        }
        if (capped) break;
    }

    if (bestFrames != INT32_MAX) {
        result.solved = true;
        result.frames = bestFrames;
        result.inputs = pathTo(s, bestParent, bestInput, bestHold);
    } else if (capped) {
        result.error = "gave up after " + std::to_string(s.meta.size()) + " states";
    } else {
        result.exhausted = true;
        result.error = "no way to a goal within " + std::to_string(s.options.frameLimit) + " frames";
    }
    return finish();
}

} // namespace

SolveResult solveStage(const std::vector<uint8_t>& stageBytes, ControllerKind kind, int stageNumber,
                       int borderMs, const SolveOptions& options) {
    if (!options.escalate) return searchOnce(stageBytes, kind, stageNumber, borderMs, options);
    // First the fastest way with half the states; when that runs out, rounds that hold inputs for
    // several frames and weigh the bound more share the rest. A hold of its own is kept.
    struct Round {
        double weight;
        int32_t hold;
    };
    const Round rounds[] = {{1.0, 1}, {1.0, 4}, {2.0, 2}, {4.0, 4}, {8.0, 8}};
    SolveResult total{};
    for (size_t i = 0; i < std::size(rounds); ++i) {
        SolveOptions attempt = options;
        attempt.weight = std::max(options.weight, rounds[i].weight);
        if (options.hold <= 1) attempt.hold = rounds[i].hold;
        attempt.maxStates = std::max<int64_t>(1000, i == 0 ? options.maxStates / 2 : options.maxStates / 8);
        SolveResult r = searchOnce(stageBytes, kind, stageNumber, borderMs, attempt);
        r.states += total.states;
        r.expanded += total.expanded;
        r.steps += total.steps;
        r.seconds += total.seconds;
        r.weight = attempt.weight;
        r.hold = attempt.hold;
        // Every way tried within the frame limit, frame by frame: there is none.
        const bool none = r.exhausted && attempt.hold == 1;
        if (r.solved || none || (!r.error.empty() && r.states == 0)) return r;
        r.exhausted = false;
        total = r;
    }
    // A held-input round that tried all its ways says nothing about frame-by-frame input.
    total.error =
        "no way found: the frame-by-frame search gave up at its share of the states, and the rounds "
        "holding inputs for 2 to 8 frames found none";
    return total;
}

namespace {

// Follows the turns of a played map on a grid of cell numbers, turned by the game's own turns, to
// give positions in the stage file's layout.
struct TurnTracker {
    StageMap cells;
    int32_t angle;
    bool flipped;
    int32_t W0;
};

void startTracker(TurnTracker& t, const StageMap& map) {
    t.cells = StageMap{};
    t.cells.tiles.resize(size_t(map.columns) * size_t(map.rows));
    for (size_t i = 0; i < t.cells.tiles.size(); ++i)
        t.cells.tiles[i] = int32_t(i);
    t.cells.columns = t.cells.width = map.columns;
    t.cells.rows = t.cells.height = map.rows;
    t.angle = map.angle;
    t.flipped = map.flipped;
    t.W0 = map.columns;
}

void followTurn(TurnTracker& t, const StageMap& map) {
    if (map.angle == t.angle && map.flipped == t.flipped) return;
    if (map.flipped != t.flipped)
        flipOver(t.cells);
    else if ((t.angle + 90) % 360 == map.angle)
        turnClockwise(t.cells);
    else
        turnCounterClockwise(t.cells);
    t.angle = map.angle;
    t.flipped = map.flipped;
}

PathPoint pathPoint(const TurnTracker& t, const StageMap& map) {
    PathPoint p{map.cat.x, map.cat.y, map.columns, map.rows, map.angle, map.flipped, 0.0, 0.0};
    const double u = (map.cat.x + 9) / 32.0, v = (map.cat.y + 12) / 32.0;
    if (t.W0 == 0 || t.cells.columns < 2 || t.cells.rows < 2) {
        p.fileX = map.cat.x + 9;
        p.fileY = map.cat.y + 12;
        return p;
    }
    // Cell centres map onto cell centres; the three cells at a corner give the turn's axes.
    auto at = [&](int r, int c) { return t.cells.tiles[size_t(r) * size_t(t.cells.columns) + size_t(c)]; };
    const int a = at(0, 0), b = at(0, 1), c = at(1, 0);
    const double r00 = a / t.W0, c00 = a % t.W0;
    const double rc = b / t.W0 - r00, cc = b % t.W0 - c00, rr = c / t.W0 - r00, cr = c % t.W0 - c00;
    const double row = r00 + 0.5 + (v - 0.5) * rr + (u - 0.5) * rc;
    const double col = c00 + 0.5 + (v - 0.5) * cr + (u - 0.5) * cc;
    p.fileX = col * 32.0;
    p.fileY = row * 32.0;
    return p;
}

} // namespace

int32_t replayInputs(const std::vector<uint8_t>& stageBytes, ControllerKind kind, int stageNumber,
                     int borderMs, const std::vector<uint16_t>& inputs, std::vector<PathPoint>* path) {
    Rig* rig = new Rig();
    setUpRig(*rig, stageBytes, kind, stageNumber, borderMs);
    int32_t reached = 0;
    StageMap& map = rig->map;
    TurnTracker* tracker = new TurnTracker();
    startTracker(*tracker, map);
    if (path) path->push_back(pathPoint(*tracker, map));
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!applyProofFrame(inputs[i], kind, rig->step.buttons, rig->step.motion)) break;
        stepPlaying(rig->step);
        followTurn(*tracker, map);
        if (path) path->push_back(pathPoint(*tracker, map));
        // A goal taken during the go banner ends the short time-attack end display at once.
        if (map.ended || rig->step.runOver) {
            reached = int32_t(i + 1);
            break;
        }
    }
    delete tracker;
    releaseRig(*rig);
    delete rig;
    return reached;
}

bool parseHints(const std::string& text, ControllerKind kind, SolveOptions& options, std::string& error) {
    options.waypoints.clear();
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        lineNumber += 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        // A line may be for one controller kind only.
        if (w[0] == "keyboard" || w[0] == "remote") {
            const bool mine = (w[0] == "keyboard") == (kind == KeyboardPad);
            w.erase(w.begin());
            if (!mine) continue;
        }
        auto number = [&](size_t i, double& value) {
            if (i >= w.size()) return false;
            char* endp = nullptr;
            value = std::strtod(w[i].c_str(), &endp);
            return endp && *endp == '\0';
        };
        double a = 0, b = 0;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!w.empty() && w[0] == "waypoint" && w.size() == 3 && number(1, a) && number(2, b)) {
            options.waypoints.push_back({int32_t(a), int32_t(b)});
        } else if (!w.empty() && w.size() == 2 && number(1, a) &&
                   (w[0] == "hold" || w[0] == "weight" || w[0] == "max-states" || w[0] == "frames")) {
            if (w[0] == "hold") options.hold = int32_t(a);
            if (w[0] == "weight") options.weight = a;
            if (w[0] == "max-states") options.maxStates = int64_t(a);
            if (w[0] == "frames") options.frameLimit = int32_t(a);
        } else {
            error = where + "expected 'waypoint ROW COL', 'hold K', 'weight W', 'max-states N' or 'frames N'";
            return false;
        }
    }
    return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
