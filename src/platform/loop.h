// The program's main loop. step(user) runs one turn and says whether the program goes on; then
// finish(user) ends it and gives the exit code. On a desktop that is a plain loop (the game paces its
// own frames); in the browser the page owns the loop and calls step once the game's time for its next
// frame has come.
#pragma once

using LoopStep = bool (*)(void* user);
using LoopFinish = int (*)(void* user);

// Natively returns finish's code. In the browser it returns at once and the page's frames go on;
// finish's code goes to the page (korinExit), and the program then ends.
int runMainLoop(LoopStep step, LoopFinish finish, void* user);
