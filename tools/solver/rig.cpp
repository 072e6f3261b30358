// The rig the solver steps: one stage map and the game's own frame step on it, with time-attack
// rules; and the playback of a found way with the cat's path in the stage file's layout.
#include "search_local.h"

#include "player/cat.h"
#include "proof.h"
#include "session/play_session.h"
#include "stage/rotation.h"

namespace solver {

void setUpRig(Rig& rig, const std::vector<uint8_t>& bytes, ControllerKind kind, int stageNumber,
              int borderMs) {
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
    rig.step.map = &map;
    rig.step.mode = TimeAttack;
    rig.step.replay = nullptr;
    rig.step.kind = kind;
    rig.step.rumbleFrames = -1;
    // The ready display, with nothing held, as in the game.
    for (int i = 0; i < 1000 && map.readyPhase; ++i) {
        rig.step.buttons = LogicalButtons{};
        stepPlaying(rig.step);
    }
}

void releaseRig(Rig& rig) {
    unloadStage(rig.map);
}

int turnBetween(int angle, bool flipped, const StageMap& map) {
    if (map.flipped != flipped) return 2;
    return (angle + 90) % 360 == map.angle ? 0 : 1;
}

void applyTurn(StageMap& cells, int turn) {
    if (turn == 0)
        turnClockwise(cells);
    else if (turn == 1)
        turnCounterClockwise(cells);
    else
        flipOver(cells);
}

CellAxes cellAxesOf(const std::vector<int32_t>& ids, int columns, int rows, int W0) {
    CellAxes a{};
    if (columns < 2 || rows < 2) return a;
    // The three cells at a corner give the turn's axes.
    const int first = ids[0], right = ids[1], below = ids[size_t(columns)];
    a.r00 = first / W0;
    a.c00 = first % W0;
    a.rc = right / W0 - a.r00;
    a.cc = right % W0 - a.c00;
    a.rr = below / W0 - a.r00;
    a.cr = below % W0 - a.c00;
    a.valid = true;
    return a;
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
    applyTurn(t.cells, turnBetween(t.angle, t.flipped, map));
    t.angle = map.angle;
    t.flipped = map.flipped;
}

PathPoint pathPoint(const TurnTracker& t, const StageMap& map) {
    PathPoint p{map.cat.x, map.cat.y, map.columns, map.rows, map.angle, map.flipped, 0.0, 0.0};
    const double u = (map.cat.x + 9) / 32.0, v = (map.cat.y + 12) / 32.0;
    const CellAxes a =
        t.W0 == 0 ? CellAxes{} : cellAxesOf(t.cells.tiles, t.cells.columns, t.cells.rows, t.W0);
    if (!a.valid) {
        p.fileX = map.cat.x + 9;
        p.fileY = map.cat.y + 12;
        return p;
    }
    // Cell centres map onto cell centres.
    const double row = a.r00 + 0.5 + (v - 0.5) * a.rr + (u - 0.5) * a.rc;
    const double col = a.c00 + 0.5 + (v - 0.5) * a.cr + (u - 0.5) * a.cc;
    p.fileX = col * 32.0;
    p.fileY = row * 32.0;
    return p;
}

} // namespace

} // namespace solver

using namespace solver;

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
        if (map.ended || rig->step.stageFinished) {
            reached = int32_t(i + 1);
            break;
        }
    }
    delete tracker;
    releaseRig(*rig);
    delete rig;
    return reached;
}
