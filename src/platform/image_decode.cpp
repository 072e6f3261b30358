// Decoding of picture files into the pixels the textures are made from. Where the decoding runs
// (worker threads, or the main loop in the browser) is the business of decode_jobs_*.cpp.
#include "platform/platform_sdl.h"

#include <SDL_image.h>

#include <cstring>

namespace {

uint32_t bigEndian32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
uint32_t littleEndian32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

enum class PictureKind { Refused, Png, Bmp };

// The picture's kind when its header states a size we take. Pictures are PNG files; BMP, the
// platform's own format, is taken as well. Other kinds cannot be measured before decoding.
PictureKind measuredKind(const std::vector<uint8_t>& bytes) {
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t* b = bytes.data();
    if (bytes.size() >= 24 && std::memcmp(b, pngSignature, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0)
        return saneImageSize(bigEndian32(b + 16), bigEndian32(b + 20)) ? PictureKind::Png
                                                                       : PictureKind::Refused;
    if (bytes.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        uint32_t width, height;
        if (littleEndian32(b + 14) == 12) { // the old OS/2 header: 16-bit sizes
            width = uint32_t(b[18]) | uint32_t(b[19]) << 8;
            height = uint32_t(b[20]) | uint32_t(b[21]) << 8;
        } else {
            const int64_t w = int32_t(littleEndian32(b + 18)), h = int32_t(littleEndian32(b + 22));
            width = uint32_t(w < 0 ? -w : w); // a negative height is a top-down picture
            height = uint32_t(h < 0 ? -h : h);
        }
        return saneImageSize(width, height) ? PictureKind::Bmp : PictureKind::Refused;
    }
    return PictureKind::Refused;
}

} // namespace

bool saneImageSize(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
           uint64_t(width) * height <= MaxImagePixels;
}

DecodedPixels decodePixels(const std::vector<uint8_t>& bytes) {
    DecodedPixels out{nullptr, nullptr};
    const PictureKind kind = measuredKind(bytes);
    if (kind == PictureKind::Refused) return out;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* loaded = !rw ? nullptr : kind == PictureKind::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadBMP_RW(rw);
    if (rw) SDL_RWclose(rw);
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
