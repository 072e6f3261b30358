// The stage solver: a best-first search over per-frame inputs that steps the game's own play frame
// step (stepPlaying) on a stage, for the fastest way it can find from the start cell to a goal.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/input_types.h"

// A cell the way must pass through, in the stage file's own rows and columns (before any turn).
struct Waypoint {
    int32_t row, col;
};

struct SolveOptions {
    int32_t frameLimit = 3750;    // no way longer than this many running frames is looked for
    int64_t maxStates = 20000000; // the search gives up once it holds this many distinct states
    double weight = 1.0;          // 1 finds the fastest way; above 1 trades that for speed
    int32_t hold = 1;             // frames each input is held for (macro steps); 1 = every frame
    std::vector<Waypoint> waypoints;
    // When the search runs out of states, try again holding inputs for 4, 2, 4 and 8 frames with
    // weights 1, 2, 4 and 8 (the first half of the states for the fastest way, an eighth for each
    // greedier round).
    bool escalate = false;
    // Without the bound every state closer to the start is tried first: a plain breadth-first
    // search, slow but a check that the bound never cuts off a faster way.
    bool bound = true;
    // The bound counts walls as solid. The collision lets the cat into walls in a few moves (a
    // diagonal move into a wall's corner with equal push depths moves nothing), so a way through
    // walls can be faster than the bound says; false gives a bound that allows for that, and is
    // much weaker.
    bool wallsSolid = true;
    bool progress = false; // a line on stderr now and then
};

struct SolveResult {
    bool solved;
    bool exhausted;   // every way within the frame limit was tried: no solution up to it
    int32_t frames;   // running frames to the goal
    int64_t states;   // distinct states stored
    int64_t expanded; // states stepped from
    int64_t steps;    // calls of the frame step
    double seconds;
    double weight;                // the weight of the search that ended
    int32_t hold;                 // and the frames it held each input for
    std::vector<uint16_t> inputs; // ProofInput per frame
    std::string error;
};

// The stage as the loader reads it (the bytes of its file) for the controller kind. stageNumber and
// borderMs are what the loaded map gets (the border only matters for the stage's own failure rules).
SolveResult solveStage(const std::vector<uint8_t>& stageBytes, ControllerKind kind, int stageNumber,
                       int borderMs, const SolveOptions& options);

// The search's bound (the frames still needed at least) in the state before each frame of the inputs,
// played from the ready display on as the search plays them; the first entry is the start's. On a
// fastest way, entry i must not exceed the frames left after i: a check that the bound never cuts
// off a faster way. Empty when the stage cannot be searched.
std::vector<int32_t> boundsAlong(const std::vector<uint8_t>& stageBytes, ControllerKind kind, int stageNumber,
                                 int borderMs, const SolveOptions& options,
                                 const std::vector<uint16_t>& inputs);

// Plays inputs on the stage from its ready display on, with the same rig the search uses; the frame
// on which the goal is reached (1-based), or 0. path gets the cat's position after every frame.
struct PathPoint {
    int32_t x, y, columns, rows, angle;
    bool flipped;
    // The middle of the cat's body in pixels of the stage as its file lays it out (before any turn).
    double fileX, fileY;
};
int32_t replayInputs(const std::vector<uint8_t>& stageBytes, ControllerKind kind, int stageNumber,
                     int borderMs, const std::vector<uint16_t>& inputs, std::vector<PathPoint>* path);

// A hints file: "waypoint ROW COL" lines, and the options "hold K", "weight W", "max-states N" and
// "frames N"; a line that starts with "keyboard" or "remote" counts for that kind only; '#' starts a
// comment. Sets the waypoints (in order) and the options named. False with a message on a bad line.
bool parseHints(const std::string& text, ControllerKind kind, SolveOptions& options, std::string& error);
// Sets one of those options ("hold", "weight", "max-states", "frames") from its text, as the hints
// and the command line give it. False with the allowed range in error when the text is not a number
// of that range (never a value wrapped or cut to fit).
bool setSolveOption(const std::string& name, const std::string& text, SolveOptions& options,
                    std::string& error);
// A whole number from lo to hi (decimal, or as a float such as 2e7). False for anything else.
bool parseWholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t& value);

// The whole file as bytes (stage files, proofs). False when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
