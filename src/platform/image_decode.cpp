// Decoding of picture files into the pixels the textures are made from. Where the decoding runs
// (worker threads, or the main loop in the browser) is the business of decode_jobs_*.cpp.
#include "platform/platform_sdl.h"

#include <SDL_image.h>

DecodedPixels decodePixels(const std::vector<uint8_t>& bytes) {
    DecodedPixels out{nullptr, nullptr};
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!loaded) return out;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return out;

    bool hasTransparency = false;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h && !hasTransparency; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                                size_t(y) * size_t(surface->pitch));
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                hasTransparency = true;
                break;
            }
    }
    SDL_UnlockSurface(surface);
    out.pixels = surface;
    if (!hasTransparency) return out;

    // Drawn without transparency, an image shows its colours and ignores its alpha.
    SDL_Surface* opaque = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!opaque) {
        SDL_FreeSurface(surface);
        out.pixels = nullptr;
        return out;
    }
    SDL_LockSurface(opaque);
    for (int y = 0; y < opaque->h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(opaque->pixels) +
                                                    size_t(y) * size_t(opaque->pitch));
        for (int x = 0; x < opaque->w; ++x)
            row[x] |= 0xFF000000u;
    }
    SDL_UnlockSurface(opaque);
    out.opaquePixels = opaque;
    return out;
}
