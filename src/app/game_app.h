// Placeholder until the application shell lands.
#pragma once
int runGame();
