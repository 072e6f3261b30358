// The headless runner: the real game driven by a script of input changes, with screenshots and state
// dumps. Shared by korin-headless and the browser page (which takes a script in its address).
#pragma once
#include <cstdint>
#include <string>

struct RunnerOptions {
    std::string dir;
    std::string script;
    std::string archive;
    long frames = -1;
    bool realtime = false;
    uint32_t seed = 1;
};

// False (after the usage line on stderr) when the arguments are not a runner's.
bool parseRunnerArgs(int argc, char** argv, RunnerOptions& o);
// Runs the script to its end and prints "frames=N exit=C"; gives the exit status of the program (2 for
// a script or folder that cannot be used).
int runScript(const RunnerOptions& o);
