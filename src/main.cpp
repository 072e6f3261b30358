// Program entry: everything else lives in the game library korin_core.
#include "app/game_app.h"

int main() {
    return runGame();
}
