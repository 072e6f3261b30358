// Natively the game paces itself: each frame waits out its 16 ms.
#include "platform/loop.h"

int runMainLoop(LoopStep step, LoopFinish finish, void* user) {
    while (step(user)) {
    }
    return finish(user);
}
