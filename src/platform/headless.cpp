// The headless switches. The keys live with the keyboard state (devices.cpp) and the virtual clock
// with the clock (clock.cpp); this file keeps the rest.
#include "platform/headless.h"

#include "platform/platform_sdl.h"

static HeadlessSettings settings{};

HeadlessSettings& headlessSettings() {
    return settings;
}

void enableHeadless(bool realtimeClock) {
    settings.active = true;
    settings.realtimeClock = realtimeClock;
}

bool headlessActive() {
    return settings.active;
}

void headlessSetPadConnected(bool connected) {
    settings.padConnected = connected;
}

void headlessSetPadButtons(uint32_t stateWord) {
    settings.padButtons = stateWord;
}

void headlessCloseWindow() {
    settings.closeRequested = true;
}
