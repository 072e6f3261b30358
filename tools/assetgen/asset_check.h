// Decoding checks of generated assets with the libraries the game reads them with (SDL_image, SDL_mixer).
// Used by the asset tests and by the generator's own self-check; no SDL types in this interface.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage {
    bool ok = false;
    int width = 0;
    int height = 0;
    bool fullyOpaque = false;   // every pixel has alpha 255
    bool anyVisible = false;    // some pixel has alpha above 0
    std::vector<uint8_t> alpha; // per pixel, row by row
};
// True when some pixel of the rectangle has alpha above 0.
bool regionVisible(const DecodedImage& image, int x, int y, int w, int h);
DecodedImage decodePng(const std::vector<uint8_t>& bytes);

// Opens SDL_mixer on the current audio driver (the tests choose "dummy"). False with a message.
bool startAudioCheck(std::string& error);
void stopAudioCheck();
// Loads a sound effect as the game does; false with SDL_mixer's message.
bool decodeSound(const std::vector<uint8_t>& bytes, std::string& error);
// Loads a music file as the game does; the length in seconds, or a negative value with a message.
double decodeMusic(const std::vector<uint8_t>& bytes, std::string& error);
// Decodes a sound or music file as the mixer plays it: interleaved stereo at 44.1 kHz (-1..1); empty with
// a message on failure. Needs startAudioCheck.
std::vector<float> decodeSamples(const std::vector<uint8_t>& bytes, std::string& error);
