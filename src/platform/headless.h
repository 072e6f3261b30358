// Controls of the headless platform: no window shown, virtual clock, scripted keyboard and joypad.
// Used by korin-headless and the tests; the game itself never calls these.
#pragma once
#include <cstdint>

// Before startLibrary: draw through SDL's offscreen driver (dummy as fallback), silence audio,
// take input from the functions below, and use a virtual clock unless realtimeClock is set.
void enableHeadless(bool realtimeClock);
bool headlessActive();
void headlessSetClock(int32_t ms);
void headlessSetKey(int scanCode, bool down);
void headlessReleaseAllKeys();
void headlessSetPadConnected(bool connected);
void headlessSetPadButtons(uint32_t stateWord);
// The window is closed: the next pumpMessages reports it.
void headlessCloseWindow();
