// Helpers of the release tests: running shell commands, reading files and PNG sizes.
#pragma once
#include <string>

struct CommandResult {
    int status;      // the exit code, -1 when the command did not end normally
    std::string out; // standard output and standard error together
};

// Runs `sh -c command` and collects its output.
CommandResult runCommand(const std::string& command);
// The path in single quotes for the shell.
std::string shellQuoted(const std::string& path);
std::string readFile(const std::string& path);
// The CMake that configured the build folder, as its cache names it.
std::string cmakeCommand();
// Width and height from a PNG's header; false when the file is no PNG.
bool pngSize(const std::string& bytes, int* width, int* height);
// The script lines (`FRAME down KEY` / `FRAME up KEY`) that play the keyboard proof
// assets/solutions/PROOF from FRAME, the stage's first running frame, on.
std::string proofInput(const std::string& proof, int frame);
// A `dump` line for every step-th frame from `from` to `to`.
std::string dumpsEvery(int from, int to, int step);
// The first set's first stage cleared by its proof, then the next quit from the pause (decide,
// cancel and pause together), which stores the progress; extraLines (each "FRAME command\n", before
// frame 600) are played along.
std::string firstSetRunScript(const std::string& extraLines);
