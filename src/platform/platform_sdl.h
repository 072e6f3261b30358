// Shared only between the SDL files of the platform layer: the hooks by which the window's
// event pump, the start-up and the shut-down reach audio, devices and text.
#pragma once
#include <SDL.h>

#include <cstdint>

// headless.cpp: the switches the headless platform was started with.
struct HeadlessSettings {
    bool active;
    bool realtimeClock;
    bool closeRequested;
    bool padConnected;
    uint32_t padButtons;
};
HeadlessSettings& headlessSettings();

// devices.cpp
void startDevices();
void stopDevices();
void handleDeviceEvent(const SDL_Event& event);
// Keys held when the window loses focus would otherwise stay down.
void releaseRealKeys();

// audio.cpp
void startAudio();
void stopAudio();
void handleAudioEvent(const SDL_Event& event);
void pauseAudio(bool paused);

// text.cpp
void startText();
void stopText();
// Draws the debug lines into the back buffer (called by the flip).
void drawDebugOverlay();

// graphics.cpp, for text.cpp: the renderer and the draw state applied to a texture drawn with alpha.
SDL_Renderer* platformRenderer();
// Sets blend mode, strength and brightness on the texture; false when the draw would show nothing.
bool applyTextureDrawState(SDL_Texture* texture, bool transparent);
