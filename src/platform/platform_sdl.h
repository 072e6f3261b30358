// Shared only between the SDL files of the platform layer: the hooks by which the window's
// event pump, the start-up and the shut-down reach audio, devices and text.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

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
// Frees the decodings kept of deleted sounds (dropAssetCaches).
void dropSoundCache();

// text.cpp
void startText();
void stopText();
// Draws the debug lines into the back buffer (called by the flip).
void drawDebugOverlay();
// Destroys the cached string textures (dropAssetCaches).
void dropTextCache();

// The graphics files, for text.cpp. Draws are recorded and given to the renderer at the flip, which
// leaves out a frame equal to the last one shown; so a texture is announced when it is made, and
// before it is destroyed or its pixels change.
SDL_Renderer* platformRenderer();
// Draws the whole texture over dst with its alpha and the game's blend mode, strength and brightness.
void drawTextureWithState(SDL_Texture* texture, const SDL_Rect& dst);
// Draws it with its alpha alone, whatever the game's draw state (the debug lines).
void drawTexturePlain(SDL_Texture* texture, const SDL_Rect& dst);
void textureMade();
// The draws recorded so far are given to the renderer first, and the frame will be drawn.
void textureChanging();

// image_decode.cpp: pictures decoded on worker threads. The pixels are ARGB8888; opaquePixels is
// the same picture with every alpha at 255, made only when the picture has transparency. Both null
// when the bytes are no picture.
struct DecodedPixels {
    SDL_Surface* pixels;
    SDL_Surface* opaquePixels;
};
struct DecodeJob;
// Only PNG pictures are decoded, and only within these sizes, checked in the header before any pixel
// is made: ours are at most 960 x 576, and a small file must not be able to ask for gigabytes.
constexpr uint32_t MaxImageSide = 4096;
constexpr uint64_t MaxImagePixels = 2048 * 2048;
bool saneImageSize(uint32_t width, uint32_t height);
DecodedPixels decodePixels(const std::vector<uint8_t>& bytes);
// The bytes must stay unchanged until the job is finished or cancelled.
DecodeJob* startDecode(const std::vector<uint8_t>* bytes);
// Waits for the job (or decodes here when no worker has taken it yet) and ends it.
DecodedPixels finishDecode(DecodeJob* job);
void cancelDecode(DecodeJob* job);
// A file of another kind (a sound) decoded on the same workers by decode(data, size); the bytes must
// stay where they are until the job is finished or cancelled.
DecodeJob* startDecodeOther(const uint8_t* data, size_t size, void* (*decode)(const uint8_t*, size_t));
// Waits for the job (or decodes here when no worker has taken it yet), ends it and gives the result.
void* finishDecodeOther(DecodeJob* job);
// Ends the job: null when no worker had started it, else its result, for the caller to free.
void* cancelDecodeOther(DecodeJob* job);
// Ends the workers; every job must have been finished or cancelled.
void stopDecoders();
