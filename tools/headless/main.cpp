// korin-headless: the real game without a window, driven by a script of input changes, with
// screenshots and state dumps.
#include "runner.h"

int main(int argc, char** argv) {
    RunnerOptions o;
    if (!parseRunnerArgs(argc, argv, o)) return 2;
    return runScript(o);
}
