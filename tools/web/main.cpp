// The browser page's program: the game, or the headless runner when the page passes a script
// (korin.html?script=...), which writes its dump lines to the console as korin-headless prints them.
#include "../headless/runner.h"
#include "app/game_app.h"

int main(int argc, char** argv) {
    if (argc <= 1) return runGame();
    RunnerOptions o;
    if (!parseRunnerArgs(argc, argv, o)) return 2;
    return runScript(o);
}
