// The solver's search. Every frame is played by the game's own stepPlaying on one stage map that is
// set back to a stored state before each step; the search only decides which inputs to try, which
// states are the same, and which to try first (A* with a bound on the frames still needed).
#include "search_local.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <queue>
#include <string>

#include "player/cat.h"
#include "player/items.h"
#include "proof.h"

using namespace solver;

namespace {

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

// Takes the stage the rig stands on into the search: its goals, the cells play can change, the
// first arrangement and the bound. False, with the reason in result, when there is nothing to search.
bool prepareSearch(Search& s, SolveResult& result) {
    const StageMap& map = s.rig.map;
    if (map.columns == 0 || map.rows == 0) {
        result.error = "the stage has no cells";
        return false;
    }
    if (map.ended) {
        result.error = "the stage ended during its ready display";
        return false;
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
        return false;
    }
    if (s.changeId.size() > 64 * 64) {
        result.error = "the stage has more than 4096 items and hidden blocks";
        return false;
    }
    for (const Waypoint& w : s.options.waypoints)
        if (w.row < 0 || w.col < 0 || w.row >= s.H0 || w.col >= s.W0) {
            result.error = "a waypoint lies outside the stage";
            return false;
        }
    if (s.options.waypoints.size() > 200) {
        result.error = "more than 200 waypoints";
        return false;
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
    return true;
}

// The way to the goal found so far: the node it leaves from and the input held to reach it.
struct Best {
    int32_t frames = INT32_MAX, parent = -1;
    uint16_t input = 0;
    int hold = 0;
};

// The children of one node, each stepped from it and packed into a key.
struct Children {
    std::vector<uint64_t> keys;
    int played[64];
    uint16_t input[64];
    uint64_t hash[64];
};

// Steps each of the node's inputs for the held frames and keeps the children that differ; a goal
// reached on the way is noted in best. The number of children kept.
int stepChildren(Search& s, const QueueEntry& top, const uint64_t* nodeKey, int count, const uint16_t* inputs,
                 Children& kids, Best& best) {
    const StageMap& map = s.rig.map;
    const Core core = unpackCore(nodeKey);
    const int hold = std::min(s.options.hold, s.options.frameLimit - top.g);
    const int kw = s.keyWords;
    int children = 0;
    for (int i = 0; i < count; ++i) {
        restore(s, top.node);
        int played = 0;
        bool reached = false;
        int waypoint = core.waypoint;
        for (; played < hold; ++played) {
            const uint16_t input =
                played == 0 ? inputs[i] : uint16_t(inputs[i] & ~(ChargeStarts | RingStarts));
            applyProofFrame(input, s.kind, s.rig.step.buttons, s.rig.step.motion);
            stepPlaying(s.rig.step);
            s.steps += 1;
            if (map.ended || s.rig.step.stageFinished) {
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
            if (g < best.frames) {
                best.frames = g;
                best.parent = int32_t(top.node);
                best.input = inputs[i];
                best.hold = played;
            }
            continue;
        }
        bool tilesChanged = false;
        uint64_t* key = &kids.keys[size_t(children) * size_t(kw)];
        capture(s, core, nodeKey + 3, waypoint, key, tilesChanged);
        if (tilesChanged) s.restoredNode = -1;
        // Inputs that end in the same state (a jump that cannot start, say) count once.
        bool repeated = false;
        for (int j = 0; j < children && !repeated; ++j)
            repeated = kids.played[j] == played && sameKey(&kids.keys[size_t(j) * size_t(kw)], key, kw);
        if (repeated) continue;
        kids.played[children] = played;
        kids.input[children] = inputs[i];
        children += 1;
    }
    return children;
}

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
    auto finish = [&]() {
        result.states = int64_t(s.meta.size());
        result.steps = s.steps;
        result.seconds = secondsSince(start);
        releaseRig(s.rig);
        delete sp;
        return result;
    };
    if (!prepareSearch(s, result)) return finish();

    // The state after the ready display.
    std::vector<uint64_t> key(size_t(s.keyWords));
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

    Best best;
    bool capped = false;
    uint16_t inputs[64];
    Children kids;
    kids.keys.resize(size_t(64) * size_t(s.keyWords));
    int64_t nextReport = 1000000;
    while (!queue.empty()) {
        const QueueEntry top = queue.top();
        queue.pop();
        if (top.g != s.meta[top.node].g) continue; // a shorter way to it was found later
        if (top.f >= best.frames) break;
        if (options.weight > 1.0 && best.frames != INT32_MAX) break;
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
        // First every child is stepped and its key made; then the table is asked for all of them,
        // their slots fetched ahead, since the table lookups are what the search waits for most.
        const int children = stepChildren(s, top, nodeKey, count, inputs, kids, best);
        const int kw = s.keyWords;
        if (int64_t(s.meta.size()) + children > s.options.maxStates) {
            capped = true;
            break;
        }
        reserveTable(s, children);
        for (int c = 0; c < children; ++c) {
            kids.hash[c] = hashKey(&kids.keys[size_t(c) * size_t(kw)], kw);
            __builtin_prefetch(&s.table[kids.hash[c] & s.tableMask]);
        }
        for (int c = 0; c < children; ++c) {
            const uint64_t* key = &kids.keys[size_t(c) * size_t(kw)];
            const int32_t g = top.g + kids.played[c];
            bool fresh = false;
            const uint32_t child = findOrAdd(s, key, kids.hash[c], fresh);
            if (!fresh && s.meta[child].g <= g) continue;
            s.meta[child] = NodeMeta{int32_t(top.node), g, kids.input[c], uint8_t(kids.played[c])};
            const int h = heuristic(s, unpackCore(key), key + 3);
            // No way from here fits in the frame limit.
            if (h >= Unreachable || g + h > s.options.frameLimit) continue;
            const int f = g + (options.weight > 1.0 ? int(h * options.weight) : h);
            queue.push({f, g, child});
        }
        if (capped) break;
    }

    if (best.frames != INT32_MAX) {
        result.solved = true;
        result.frames = best.frames;
        result.inputs = pathTo(s, best.parent, best.input, best.hold);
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

std::vector<int32_t> boundsAlong(const std::vector<uint8_t>& stageBytes, ControllerKind kind, int stageNumber,
                                 int borderMs, const SolveOptions& options,
                                 const std::vector<uint16_t>& inputs) {
    Search* sp = new Search();
    Search& s = *sp;
    s.kind = kind;
    s.options = options;
    s.options.hold = 1;
    setUpRig(s.rig, stageBytes, kind, stageNumber, borderMs);
    std::vector<int32_t> bounds;
    SolveResult unused{};
    if (prepareSearch(s, unused)) {
        const int kw = s.keyWords;
        const size_t words = static_cast<size_t>(kw);
        std::vector<uint64_t> key(words), next(words), zero(static_cast<size_t>(s.maskWords), 0);
        bool changed = false;
        capture(s, Core{}, zero.data(), 0, key.data(), changed);
        // Each frame starts from the stored state, as in the search.
        for (size_t i = 0;; ++i) {
            const Core core = unpackCore(key.data());
            bounds.push_back(heuristic(s, core, key.data() + 3));
            if (i == inputs.size()) break;
            reserveTable(s, 1);
            bool isNew = false;
            const uint32_t node = findOrAdd(s, key.data(), hashKey(key.data(), kw), isNew);
            s.meta[node] = NodeMeta{-1, int32_t(i), 0, 0};
            s.restoredNode = -1;
            restore(s, node);
            applyProofFrame(inputs[i], kind, s.rig.step.buttons, s.rig.step.motion);
            stepPlaying(s.rig.step);
            if (s.rig.map.ended || s.rig.step.stageFinished) break;
            capture(s, core, key.data() + 3, core.waypoint, next.data(), changed);
            key.swap(next);
        }
    }
    releaseRig(s.rig);
    delete sp;
    return bounds;
}
