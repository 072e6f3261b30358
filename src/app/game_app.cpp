#include "app/game_app.h"
int runGame() { return 0; }
