// The bound of the search: distance maps from every cell to the goal (and the waypoints) by the
// cat's top speeds for each set of abilities still to come, and the bound of a state read off them.
#include "search_local.h"

#include <algorithm>
#include <queue>

#include "player/cat.h"
#include "player/items.h"

namespace solver {

namespace {

int floorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q -= 1;
    return q;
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
        h = int(int64_t(std::max(0, d - b.slack)) * RingCommandStart * Centi /
                (RingCommandStart * Centi + b.slack / 2) / Centi);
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

} // namespace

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

} // namespace solver
