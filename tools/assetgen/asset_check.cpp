// Decoding checks over SDL_image and SDL_mixer.
#include "asset_check.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

// Decodes PNG, sound and music bytes held in memory and reports what came out, so a caller can
// check a picture's size and alpha or a sound's length. Pictures need no set-up: each is converted
// to one pixel layout and reduced to its alpha values, which regionVisible then searches. The
// audio decoders load through the mixer, so they run between startAudioCheck and stopAudioCheck. A
// picture that fails comes back with ok false, while the audio decoders fill the caller's error
// string.
DecodedImage decodePng(const std::vector<uint8_t>& bytes) {
    DecodedImage d;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 hands rw to the loader, which closes it whether the load succeeds or not.
    SDL_Surface* loaded = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
    if (!loaded) return d;
    // One fixed layout makes alpha the fourth byte of a pixel, whatever format the PNG was stored
    // in.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return d;
    d.ok = true;
    d.width = s->w;
    d.height = s->h;
    d.fullyOpaque = true;
    d.alpha.resize(size_t(s->w) * s->h);
    for (int y = 0; y < s->h; ++y) {
        // Rows lie pitch bytes apart, which can be more than width * 4.
        const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            uint8_t a = row[x * 4 + 3];
            d.alpha[size_t(y) * s->w + x] = a;
            if (a != 255) d.fullyOpaque = false;
            if (a != 0) d.anyVisible = true;
        }
    }
    SDL_FreeSurface(s);
    return d;
}

// Clips at the right and bottom edges only, so x and y must not be negative. An empty rectangle
// gives false.
bool regionVisible(const DecodedImage& image, int x, int y, int w, int h) {
    for (int j = y; j < y + h && j < image.height; ++j)
        for (int i = x; i < x + w && i < image.width; ++i)
            if (image.alpha[size_t(j) * image.width + i] != 0) return true;
    return false;
}

bool startAudioCheck(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    // The game's output format; decodeSamples relies on it.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void stopAudioCheck() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool decodeSound(const std::vector<uint8_t>& bytes, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        error = Mix_GetError();
        return false;
    }
    bool ok = chunk->alen > 0;
    if (!ok) error = "no samples";
    Mix_FreeChunk(chunk);
    return ok;
}

double decodeMusic(const std::vector<uint8_t>& bytes, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    Mix_Music* music = rw ? Mix_LoadMUSType_RW(rw, MUS_MP3, 1) : nullptr;
    if (!music) {
        error = Mix_GetError();
        return -1;
    }
    double seconds = Mix_MusicDuration(music);
    if (seconds <= 0) error = "no length";
    Mix_FreeMusic(music);
    return seconds;
}

std::vector<float> decodeSamples(const std::vector<uint8_t>& bytes, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        error = Mix_GetError();
        return {};
    }
    // alen counts bytes and a 16-bit sample takes two: 400 bytes give 200 values, or 100 stereo
    // frames.
    std::vector<float> out(chunk->alen / 2);
    const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(pcm[i] / 32768.0);
    Mix_FreeChunk(chunk);
    if (out.empty()) error = "no samples";
    return out;
}
