// The solver on small hand-made stages with known answers: the frames of a flat run, the optimum of
// an exhaustive search, the items and blocks a way needs, unsolvable stages, waypoints and macro steps;
// and the proof text and the input rules every proof keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "proof.h"
#include "search.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> stageFile(const std::string& name) {
    std::ifstream in(sourceDir() + "/tests/solver/stages/" + name + ".stg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return bytesOf(s.str());
}

// The stage file with every `from` byte replaced.
std::vector<uint8_t> without(std::vector<uint8_t> bytes, char from) {
    for (uint8_t& b : bytes)
        if (b == uint8_t(from)) b = ' ';
    return bytes;
}

SolveResult solve(const std::vector<uint8_t>& bytes, ControllerKind kind, int frames, bool bound = true) {
    SolveOptions options;
    options.frameLimit = frames;
    options.bound = bound;
    options.maxStates = 6000000;
    return solveStage(bytes, kind, 20, 100000, options);
}

int longestRun(const std::vector<uint16_t>& inputs, uint16_t bit) {
    int best = 0, run = 0;
    for (uint16_t input : inputs) {
        run = (input & bit) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

int count(const std::vector<uint16_t>& inputs, uint16_t bits) {
    int n = 0;
    for (uint16_t input : inputs)
        if (input & bits) n += 1;
    return n;
}

// Fresh presses: frames with the bit whose previous frame lacks it.
int presses(const std::vector<uint16_t>& inputs, uint16_t bit) {
    int n = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
        if ((inputs[i] & bit) && (i == 0 || !(inputs[i - 1] & bit))) n += 1;
    return n;
}

int replayed(const std::vector<uint8_t>& bytes, ControllerKind kind, const std::vector<uint16_t>& inputs) {
    return replayInputs(bytes, kind, 20, 100000, inputs, nullptr);
}

} // namespace

// Walking speeds 1, 2, ..., 7 and then 7 a frame: the goal cell is touched once the body's right edge
// (x + 13) reaches its column.
TEST(Solver, FlatRunsTakeTheFramesOfTheWalkingSpeed) {
    for (int goalCol : {3, 7, 18}) {
        std::string row(20, ' ');
        row[1] = 's';
        row[size_t(goalCol)] = 'G';
        const std::string text = std::string(20, ' ') + "\n" + row + "\n" + std::string(20, 'B') + "\n";
        int expected = 0;
        for (int x = 32, speed = 0; x + 13 < goalCol * 32; ++expected) {
            speed = std::min(speed + 1, 7);
            x += speed;
        }
        for (ControllerKind kind : {KeyboardPad, Remote}) {
            const SolveResult r = solve(bytesOf(text), kind, 400);
            ASSERT_TRUE(r.solved) << goalCol << " " << r.error;
            EXPECT_EQ(r.frames, expected) << "goal column " << goalCol;
            EXPECT_EQ(int(r.inputs.size()), r.frames);
            EXPECT_EQ(replayed(bytesOf(text), kind, r.inputs), r.frames);
            // The fastest way: the bound may not say more frames than are left on it.
            const std::vector<int32_t> bounds =
                boundsAlong(bytesOf(text), kind, 20, 100000, SolveOptions{}, r.inputs);
            ASSERT_EQ(int(bounds.size()), r.frames);
            for (int f = 0; f < r.frames; ++f)
                EXPECT_LE(bounds[size_t(f)], r.frames - f) << "goal column " << goalCol << " frame " << f;
        }
    }
}

// Falling down a shaft onto the goal: the bound allows for the fastest fall.
TEST(Solver, TheBoundAllowsForTheFastestFall) {
    // The cat walks off its ledge into the shaft.
    std::string text = "s    \nBB B \n";
    for (int row = 0; row < 14; ++row)
        text += " B B \n";
    text += " BGB \nBBBBB\n";
    for (ControllerKind kind : {KeyboardPad, Remote}) {
        const SolveResult fastest = solve(bytesOf(text), kind, 200, false);
        ASSERT_TRUE(fastest.solved) << fastest.error;
        const std::vector<int32_t> bounds =
            boundsAlong(bytesOf(text), kind, 20, 100000, SolveOptions{}, fastest.inputs);
        ASSERT_EQ(int(bounds.size()), fastest.frames);
        for (int f = 0; f < fastest.frames; ++f)
            EXPECT_LE(bounds[size_t(f)], fastest.frames - f) << "frame " << f;
    }
}

// The bound never cuts off a faster way: a breadth-first search over the same inputs finds the
// same number of frames, and along the way it finds the bound never says more frames than are left
// (a bound that did would make the search miss the fastest way on other stages).
TEST(Solver, OptimaAgreeWithAnExhaustiveSearch) {
    struct Case {
        const char* stage;
        ControllerKind kind;
        int frames;
    };
    const Case cases[] = {
        {"step", KeyboardPad, 29}, // a three-cell step: only a held jump climbs it
        {"gap", KeyboardPad, 38},  // a six-cell pit: only a held jump clears it
        {"turn", Remote, 20},      // a shaft: a quarter turn makes its wall the floor
    };
    SolveResult found[3];
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const std::vector<uint8_t> bytes = stageFile(c.stage);
        const SolveResult best = solve(bytes, c.kind, 200);
        const SolveResult exhaustive = solve(bytes, c.kind, 200, false);
        ASSERT_TRUE(best.solved && exhaustive.solved) << c.stage << ": " << best.error << exhaustive.error;
        EXPECT_EQ(best.frames, c.frames) << c.stage;
        EXPECT_EQ(exhaustive.frames, c.frames) << c.stage;
        EXPECT_LT(best.states, exhaustive.states) << c.stage;
        EXPECT_EQ(replayed(bytes, c.kind, best.inputs), best.frames) << c.stage;
        const std::vector<int32_t> bounds =
            boundsAlong(bytes, c.kind, 20, 100000, SolveOptions{}, exhaustive.inputs);
        ASSERT_EQ(int(bounds.size()), exhaustive.frames) << c.stage; // the last frame takes the goal
        for (int f = 0; f < exhaustive.frames; ++f)
            EXPECT_LE(bounds[size_t(f)], exhaustive.frames - f) << c.stage << " frame " << f;
        EXPECT_GT(bounds[0], 1) << c.stage; // a real bound, not the trivial one
        found[i] = best;
    }
    // The jumps are held: a tapped jump rises 58 pixels, less than the step's 96.
    EXPECT_GE(longestRun(found[0].inputs, InJump), 3);
    EXPECT_GE(longestRun(found[1].inputs, InJump), 2);
    const SolveResult& turn = found[2];
    EXPECT_EQ(count(turn.inputs, StartTurnRight | StartTurnLeft), 1);
    // Each command frame holds the buttons the input layer needs for it.
    for (uint16_t input : turn.inputs) {
        if (input & RingStarts) {
            EXPECT_TRUE((input & InAction) && !(input & InModifier));
        }
    }
}

// Without the hidden block, the switch blocks' flip ring or the turn ring, the same stages have no
// way within the frame limit.
TEST(Solver, StagesThatNeedABumpTheSwitchMagicOrATurn) {
    const SolveResult hidden = solve(stageFile("hidden"), KeyboardPad, 80);
    ASSERT_TRUE(hidden.solved) << hidden.error;
    EXPECT_EQ(hidden.frames, 66);
    const SolveResult noBlock = solve(without(stageFile("hidden"), 'K'), KeyboardPad, 70);
    EXPECT_FALSE(noBlock.solved);
    EXPECT_TRUE(noBlock.exhausted);

    // Nine switch blocks are 288 pixels, too far for a jump: the magic holds the bridge for 30 frames.
    const SolveResult bridge = solve(stageFile("switch"), KeyboardPad, 80);
    ASSERT_TRUE(bridge.solved) << bridge.error;
    EXPECT_GE(presses(bridge.inputs, InAction), 1);
    EXPECT_EQ(replayed(stageFile("switch"), KeyboardPad, bridge.inputs), bridge.frames);
    const SolveResult noRing = solve(without(stageFile("switch"), 'r'), KeyboardPad, 80);
    EXPECT_FALSE(noRing.solved);
    EXPECT_TRUE(noRing.exhausted);

    const SolveResult noTurn = solve(without(stageFile("turn"), 'p'), Remote, 80);
    EXPECT_FALSE(noTurn.solved);
    EXPECT_TRUE(noTurn.exhausted);

    // A ring the cat falls through during the ready display is held from the first frame on: the
    // shaft is too high for jumps, but not for a turn.
    const SolveResult held =
        solve(bytesOf("BBBB\nBG B\nB  B\nB  B\nB  B\nB  B\nB  B\nBs B\nBp B\nBBBB\n"), Remote, 80);
    ASSERT_TRUE(held.solved) << held.error;
    EXPECT_EQ(count(held.inputs, StartTurnRight | StartTurnLeft), 1);
}

TEST(Solver, UnsolvableStagesAreReportedWithinTheFrameLimit) {
    // The goal floats six cells above the floor, out of a held jump's reach.
    const SolveResult high = solve(stageFile("sealed"), KeyboardPad, 40);
    EXPECT_FALSE(high.solved);
    EXPECT_TRUE(high.exhausted);
    EXPECT_NE(high.error.find("40 frames"), std::string::npos) << high.error;
    EXPECT_GT(high.states, 1000);

    // Walled in two cells thick, and no goal at all: known without a search.
    const SolveResult walled = solve(bytesOf("              \n"
                                             "              \n"
                                             " s      BBBBB \n"
                                             "        BBBBB \n"
                                             "        BBGBB \n"
                                             "        BBBBB \n"
                                             "BBBBBBBBBBBBBB\n"),
                                     KeyboardPad, 60);
    EXPECT_FALSE(walled.solved);
    EXPECT_TRUE(walled.exhausted);
    EXPECT_LT(walled.states, 10);
    // Out of states frame by frame, the held-input rounds then try all of theirs: that is no
    // verdict on the stage, and the message must not read as one.
    SolveOptions few;
    few.frameLimit = 40;
    few.maxStates = 2000;
    few.escalate = true;
    const SolveResult gaveUp = solveStage(stageFile("sealed"), KeyboardPad, 20, 100000, few);
    EXPECT_FALSE(gaveUp.solved);
    EXPECT_FALSE(gaveUp.exhausted);
    EXPECT_NE(gaveUp.error.find("gave up"), std::string::npos) << gaveUp.error;
    const SolveResult noGoal = solve(bytesOf(" s   \nBBBBB\n"), KeyboardPad, 60);
    EXPECT_FALSE(noGoal.solved);
    EXPECT_NE(noGoal.error.find("no goal"), std::string::npos);
    const SolveResult empty = solve({}, KeyboardPad, 60);
    EXPECT_FALSE(empty.solved);
    EXPECT_FALSE(empty.error.empty());
}

// A waypoint up in the air forces a detour through it; held inputs still give a per-frame proof.
TEST(Solver, WaypointsAndHeldInputs) {
    const std::string text = "                    \n"
                             "                    \n"
                             " s                G \n"
                             "BBBBBBBBBBBBBBBBBBBB\n";
    SolveOptions options;
    options.frameLimit = 200;
    const SolveResult direct = solveStage(bytesOf(text), KeyboardPad, 20, 100000, options);
    ASSERT_TRUE(direct.solved);

    std::string error;
    ASSERT_TRUE(
        parseHints("# over the middle\nwaypoint 0 9\nremote waypoint 2 2\n", KeyboardPad, options, error))
        << error;
    ASSERT_EQ(options.waypoints.size(), 1u);
    const SolveResult detour = solveStage(bytesOf(text), KeyboardPad, 20, 100000, options);
    ASSERT_TRUE(detour.solved) << detour.error;
    std::vector<PathPoint> path;
    EXPECT_EQ(replayInputs(bytesOf(text), KeyboardPad, 20, 100000, detour.inputs, &path), detour.frames);
    bool passed = false;
    for (const PathPoint& p : path)
        passed = passed || ((p.y + 6) / 32 == 0 && ((p.x + 5) / 32 == 9 || (p.x + 13) / 32 == 9));
    EXPECT_TRUE(passed);
    EXPECT_GE(longestRun(detour.inputs, InJump), 1);

    options.waypoints.clear();
    options.hold = 4;
    const SolveResult held = solveStage(bytesOf(text), KeyboardPad, 20, 100000, options);
    ASSERT_TRUE(held.solved);
    EXPECT_GE(held.frames, direct.frames);
    EXPECT_EQ(int(held.inputs.size()), held.frames);
    EXPECT_EQ(replayed(bytesOf(text), KeyboardPad, held.inputs), held.frames);

    SolveOptions read;
    ASSERT_TRUE(parseHints("keyboard hold 4\nremote hold 2\nweight 1.5\nmax-states 1000\nframes 90\n", Remote,
                           read, error))
        << error;
    EXPECT_EQ(read.hold, 2);
    EXPECT_EQ(read.weight, 1.5);
    EXPECT_EQ(read.maxStates, 1000);
    EXPECT_EQ(read.frameLimit, 90);
    EXPECT_FALSE(parseHints("waypoint 1\n", KeyboardPad, read, error));
    EXPECT_FALSE(parseHints("goal 1 2\n", KeyboardPad, read, error));
    EXPECT_FALSE(parseHints("hold four\n", KeyboardPad, read, error));
}

// Numbers the search cannot hold are refused with the range, never converted out of range.
TEST(Solver, HintNumbersOutOfRangeAreRefused) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case refused[] = {
        {"waypoint 1e20 5", "a waypoint needs a row and a column from 0 to 2147483647"},
        {"waypoint 3 -1", "a waypoint needs a row and a column"},
        {"waypoint 2.5 3", "a waypoint needs a row and a column"},
        {"waypoint nan 3", "a waypoint needs a row and a column"},
        {"frames 1e12", "'frames' needs a whole number from 1 to 200000, not '1e12'"},
        {"frames 0", "'frames' needs a whole number from 1 to 200000"},
        {"hold nan", "'hold' needs a whole number from 1 to 60, not 'nan'"},
        {"hold 61", "'hold' needs a whole number from 1 to 60"},
        {"weight inf", "'weight' needs a number from 1 to 1000, not 'inf'"},
        {"weight nan", "'weight' needs a number from 1 to 1000"},
        {"max-states 1e20", "'max-states' needs a whole number from 1 to 1000000000000"},
        {"max-states -5", "'max-states' needs a whole number"},
    };
    for (const Case& c : refused) {
        SolveOptions read;
        std::string error;
        EXPECT_FALSE(parseHints(std::string("# a comment\n") + c.line + "\n", KeyboardPad, read, error))
            << c.line;
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << ": " << error;
    }
    // The ends of each range, and a float that is a whole number.
    SolveOptions read;
    std::string error;
    ASSERT_TRUE(parseHints("waypoint 0 2147483647\nhold 60\nweight 1000\nmax-states 2e7\nframes 200000\n",
                           KeyboardPad, read, error))
        << error;
    EXPECT_EQ(read.waypoints[0].col, 2147483647);
    EXPECT_EQ(read.hold, 60);
    EXPECT_EQ(read.weight, 1000.0);
    EXPECT_EQ(read.maxStates, 20000000);
    EXPECT_EQ(read.frameLimit, 200000);
}

// The same ranges on the command line, and stage numbers that would wrap into a real stage.
TEST(Solver, CommandLineNumbersOutOfRangeAreRefused) {
    TempWorkDir work;
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"4294967304 --kind keyboard", "korin-solver: no stage 4294967304 (0..199)"},
        {"200 --kind keyboard", "korin-solver: no stage 200 (0..199)"},
        {"8 --kind keyboard --frames 1e12",
         "korin-solver: --frames: 'frames' needs a whole number from 1 to"},
        {"8 --kind keyboard --hold nan", "korin-solver: --hold: 'hold' needs a whole number from 1 to 60"},
        {"8 --kind keyboard --weight inf", "korin-solver: --weight: 'weight' needs a number from 1 to 1000"},
        {"8 --kind keyboard --max-states 1e20",
         "korin-solver: --max-states: 'max-states' needs a whole number"},
        {"8 --kind keyboard --border 4294967304", "korin-solver: --border needs a whole number from 0 to"},
        {"--all --jobs 0", "korin-solver: --jobs needs a whole number from 1 to 256, not '0'"},
        {"--all --set 4294967296", "korin-solver: --set needs a whole number from 0 to 9"},
        {"--replay x.proof out.dat --stage 4294967304", "the proof names no stage of the catalogue"},
    };
    writeTextFile("x.proof", "kind keyboard\n1 R\n");
    for (const Case& c : cases) {
        const std::string command = "'" + buildDir() + "/korin-solver' " + c.args + " --archive '" +
                                    buildDir() + "/tpabj.dat' >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.args;
        std::ifstream in("err.txt");
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << ": " << err;
    }
}

TEST(ProofFormat, RunsOfFramesRoundTrip) {
    Proof proof{};
    proof.stage = 68;
    proof.kind = Remote;
    proof.timeMs = 96;
    proof.borderMs = 8000;
    proof.frames = {InRight,
                    InRight,
                    InRight | InJump,
                    0,
                    InAction | InModifier | StartHighJump | StartDashLeft,
                    InAction | StartFlip,
                    InLeft};
    const std::string text = formatProof(proof);
    EXPECT_NE(text.find("\n2 R\n1 RJ\n1 -\n1 AM+hj+dl\n1 A+fl\n1 L\n"), std::string::npos) << text;
    Proof back{};
    std::string error;
    ASSERT_TRUE(parseProof(text, back, error)) << error;
    EXPECT_EQ(back.frames, proof.frames);
    EXPECT_EQ(back.stage, 68);
    EXPECT_EQ(back.kind, Remote);
    EXPECT_EQ(back.borderMs, 8000);
    EXPECT_EQ(proofFileName(68, Remote), "stage68w-remote.proof");
    EXPECT_EQ(proofFileName(12, KeyboardPad), "stage12-keyboard.proof");
    EXPECT_EQ(stageOfFileStem("stage71j"), 71);
    EXPECT_EQ(stageOfFileStem("flat"), -1);

    const char* broken[] = {
        "kind keyboard\n3\n",             // a count without a frame
        "kind keyboard\n2 RX\n",          // no button X
        "kind keyboard\n1 A+jump\n",      // no such command
        "kind keyboard\nframes 3\n2 R\n", // the runs add up to 2
        "kind arcade\n1 R\n",             // no such controller
        "1 R\n",                          // no controller
        "kind keyboard\n0 R\n",           // an empty run
        "kind keyboard\n1 R J\n",         // three words
        // numbers beyond their range, which would otherwise wrap (4294967304 into stage 8)
        "kind keyboard\nstage 4294967304\n1 R\n",
        "kind keyboard\nstage 200\n1 R\n",
        "kind keyboard\nframes 4294967297\n1 R\n",
        "kind keyboard\ntime 2147483648\n1 R\n",
        "kind keyboard\nborder 99999999999999999999\n1 R\n",
        "kind keyboard\n99999999999999999999 R\n",
    };
    for (const char* text : broken)
        EXPECT_FALSE(parseProof(text, back, error)) << text;
    EXPECT_FALSE(parseProof("kind keyboard\nstage 4294967304\n", back, error));
    EXPECT_EQ(error, "line 2: 'stage' needs a number from -1 to 199");
    ASSERT_TRUE(parseProof("kind keyboard\r\n# a comment\r\n\r\n5 R  # five\r\n", back, error)) << error;
    EXPECT_EQ(back.frames.size(), 5u);
}

// The input layer's rules, frame by frame, over live countdowns.
TEST(ProofFormat, FramesKeepTheInputRules) {
    struct Case {
        ControllerKind kind;
        uint16_t input;
        MotionCommands before;
        bool allowed;
        MotionCommands after;
    };
    const uint16_t AM = InAction | InModifier;
    const MotionCommands idle{};
    const MotionCommands dashing{0, 12, 0, 0, 0, 0, 0};
    const MotionCommands turning{0, 0, 0, 0, 30, 0, 0};
    const Case cases[] = {
        {KeyboardPad, InRight | InJump | InAction, idle, true, idle},
        {KeyboardPad, InModifier, idle, false, idle},
        {KeyboardPad, InAction | StartFlip, idle, false, idle},
        {Remote, AM | StartHighJump | StartDashRight, idle, true, {30, 30, 0, 0, 0, 0, 0}},
        {Remote, InAction | StartHighJump, idle, false, idle},            // a charge needs the modifier
        {Remote, InModifier | StartDashLeft, idle, false, idle},          // and the action button
        {Remote, AM | StartDashLeft | StartDashRight, idle, false, idle}, // one dash at a time
        {Remote, AM | StartHighJump, dashing, false, dashing},            // the charge group is busy
        {Remote, InAction | StartTurnLeft, dashing, true, {0, 12, 0, 0, 50, 0, 0}},
        {Remote, AM | StartFlip, idle, false, idle},                        // a ring without the modifier
        {Remote, InAction | StartTurnRight | StartFlip, idle, false, idle}, // one ring command
        {Remote, InAction | StartFlip, turning, false, turning},            // the ring group is busy
        {Remote, InAction | StartFlip, idle, true, {0, 0, 0, 0, 0, 50, 0}},
        {Remote, AM | InJump | InLeft, dashing, true, dashing}, // buttons alone start nothing
    };
    for (const Case& c : cases) {
        LogicalButtons buttons{};
        MotionCommands motion = c.before;
        EXPECT_EQ(applyProofFrame(c.input, c.kind, buttons, motion), c.allowed) << formatInput(c.input);
        if (!c.allowed) continue;
        EXPECT_EQ(std::memcmp(&motion, &c.after, sizeof motion), 0) << formatInput(c.input);
        EXPECT_EQ(buttons.right != 0, (c.input & InRight) != 0);
        EXPECT_EQ(buttons.left != 0, (c.input & InLeft) != 0);
        EXPECT_EQ(buttons.jump != 0, (c.input & InJump) != 0);
        EXPECT_EQ(buttons.action != 0, (c.input & InAction) != 0);
        EXPECT_EQ(buttons.modifier != 0, (c.input & InModifier) != 0);
        EXPECT_EQ(buttons.pause, 0);
    }
}
