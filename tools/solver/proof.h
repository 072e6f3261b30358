// Stored proofs that a stage can be cleared: a per-frame input list from the first running frame to
// the goal, its text form, the input rules it must keep, and its playback through the real frame step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/input_types.h"

// One frame of a proof: the held buttons and the gesture commands the input layer starts in it.
enum ProofInput : uint16_t {
    InRight = 1 << 0,
    InLeft = 1 << 1,
    InJump = 1 << 2,
    InAction = 1 << 3,
    InModifier = 1 << 4,
    StartHighJump = 1 << 5,
    StartDashRight = 1 << 6,
    StartDashLeft = 1 << 7,
    StartTurnRight = 1 << 8,
    StartTurnLeft = 1 << 9,
    StartFlip = 1 << 10,
};
constexpr uint16_t ChargeStarts = StartHighJump | StartDashRight | StartDashLeft;
constexpr uint16_t RingStarts = StartTurnRight | StartTurnLeft | StartFlip;

// A proof (and so a playback) never holds more than this many frames, whatever its file says.
constexpr int MaxProofFrames = 200000;

struct Proof {
    int32_t stage;       // catalogue stage number, -1 when the stage file is not one of them
    ControllerKind kind; // KeyboardPad or Remote
    int32_t timeMs;      // the stage time at the goal, as the solver saw it
    int32_t borderMs;    // the border time it was solved against
    std::vector<uint16_t> frames;
};

// "keyboard" / "remote", and back; NoController for any other word.
const char* kindWord(ControllerKind kind);
ControllerKind kindOfWord(const std::string& word);

// The text form: a few header lines, then one line per run of equal frames ("12 RJ", "1 AM+hj+dr").
std::string formatProof(const Proof& proof);
bool parseProof(const std::string& text, Proof& proof, std::string& error);
bool readProofFile(const std::string& path, Proof& proof, std::string& error);
bool writeProofFile(const std::string& path, const Proof& proof, std::string& error);
// One frame in the text form, e.g. "RJ", "AM+hj", "-" for nothing held.
std::string formatInput(uint16_t input);

// The proof's file name for a catalogue stage, e.g. "stage68w-remote.proof"; for other stage files
// the stem of that file is used ("flat-keyboard.proof").
std::string proofFileName(int stage, ControllerKind kind);
std::string proofFileNameForStem(const std::string& stem, ControllerKind kind);
// The catalogue stage whose file name is stem + ".stg" ("stage68w"), or -1.
int stageOfFileStem(const std::string& stem);

// The input layer's rules for one frame: fills the buttons and starts the frame's commands in the
// live countdowns. A charge command starts only with action and modifier held, a ring command only
// with action held without modifier, each only while its group's three countdowns are 0; at most
// one dash and one ring command per frame; no modifier or command with the keyboard. False (and
// nothing started) when the frame breaks a rule.
bool applyProofFrame(uint16_t input, ControllerKind kind, LogicalButtons& buttons, MotionCommands& motion);

// The cat's position after one frame of a playback.
struct ProofPoint {
    int32_t x, y;
    int32_t angle;
    bool flipped;
};

struct ProofRun {
    bool valid;        // every frame kept the input rules and the stage loaded
    bool reached;      // the goal ended the stage
    int32_t frames;    // running frames played up to the goal (or all of them)
    int32_t elapsedMs; // stage time at the end
    int32_t borderMs;
    std::string error;
    std::vector<ProofPoint> path; // one point per running frame, when asked for
    // The motion countdowns the input layer produced in each running frame, as a replay records them.
    std::vector<MotionCommands> motions;
};

// Plays the proof on a time-attack session of the catalogue stage, from its ready display on,
// through the game's own frame step (stepPlaying), reading the stage from the asset archive of the
// working directory (or its tpabj/ folder). The proof's kind picks the stage variant. finishRun
// plays on through the end display, so that the session stores the record's replay file (in
// replay/ of the working directory, when that folder exists).
ProofRun playProof(const Proof& proof, int stage, bool keepPath, bool finishRun);
// Passed: valid, reached and within the border time.
bool proofPasses(const ProofRun& run);
