// The browser page's program: the game, or the headless runner when the page passes a script
// (korin.html?script=...), which writes its dump lines to the console as korin-headless prints them.
// The page has put the archive into /game and made the stored /korin the working directory.
#include "../headless/runner.h"
#include "app/game_app.h"
#include "platform/archive.h"

#include <sys/stat.h>

int main(int argc, char** argv) {
    // Emscripten's file system starts with the mask 0777, under which the save and the replays would
    // be written with no permissions at all and could not be read back.
    umask(022);
    if (argc <= 1) {
        setArchivePath("/game/tpabj.dat");
        return runGame();
    }
    RunnerOptions o;
    if (!parseRunnerArgs(argc, argv, o)) return 2;
    return runScript(o);
}
