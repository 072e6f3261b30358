// The image cache and the image handles. A picture read from a file is kept by its path while its
// bytes stay the same, also for a while after its last handle went, so that reloading the same files
// (every stage load, every return to the menu) costs no decoding.
#include "platform/archive.h"
#include "platform/graphics_local.h"
#include "platform/handle_table.h"

#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Pictures no handle uses any more are kept up to this much texture memory: every stage load and
// every return to the menu releases and loads the same files again.
constexpr size_t KeptTextureBytes = 24u << 20;

struct ImageCache {
    HandleTable<ImageSlot> images;
    std::unordered_map<std::string, SharedTexture*> files; // the latest picture of each path
    size_t keptBytes;
    uint64_t keepClock;
};
ImageCache cache;

int newImageHandle(SharedTexture* shared, SDL_Rect src) {
    ImageSlot* s = nullptr;
    int handle = addHandle(cache.images, &s);
    if (!handle) return 0;
    s->shared = shared;
    s->src = src;
    shared->refs += 1;
    return handle;
}

void destroyShared(SharedTexture* shared) {
    if (shared->job) cancelDecode(shared->job);
    if (shared->texture || shared->opaque) textureChanging();
    if (shared->texture) SDL_DestroyTexture(shared->texture);
    if (shared->opaque) SDL_DestroyTexture(shared->opaque);
    if (shared->kept) cache.keptBytes -= shared->textureBytes;
    if (shared->fromFile) {
        auto found = cache.files.find(shared->path);
        if (found != cache.files.end() && found->second == shared) cache.files.erase(found);
    }
    delete shared;
}

// The pictures kept longest are given up until the kept ones fit the budget.
void trimKept(size_t budget) {
    while (cache.keptBytes > budget) {
        SharedTexture* oldest = nullptr;
        for (const auto& entry : cache.files)
            if (entry.second->kept && (!oldest || entry.second->keptAt < oldest->keptAt))
                oldest = entry.second;
        if (!oldest) break;
        destroyShared(oldest);
    }
}

void releaseShared(SharedTexture* shared) {
    if (--shared->refs > 0) return;
    auto found = shared->fromFile ? cache.files.find(shared->path) : cache.files.end();
    if (found == cache.files.end() || found->second != shared) {
        destroyShared(shared);
        return;
    }
    shared->kept = true;
    shared->keptAt = ++cache.keepClock;
    cache.keptBytes += shared->textureBytes;
    trimKept(KeptTextureBytes);
}

// Makes the textures from decoded pixels; false (and no textures) when that fails.
bool uploadPixels(SharedTexture* shared, DecodedPixels pixels) {
    if (pixels.pixels) {
        shared->texture = SDL_CreateTextureFromSurface(g.renderer, pixels.pixels);
        if (pixels.opaquePixels)
            shared->opaque = SDL_CreateTextureFromSurface(g.renderer, pixels.opaquePixels);
        if (!shared->texture || (pixels.opaquePixels && !shared->opaque)) {
            std::fprintf(stderr, "platform: cannot make texture for %s: %s\n", shared->path.c_str(),
                         SDL_GetError());
            if (shared->texture) SDL_DestroyTexture(shared->texture);
            if (shared->opaque) SDL_DestroyTexture(shared->opaque);
            shared->texture = shared->opaque = nullptr;
        }
        if (shared->opaque) shared->textureBytes *= 2;
        if (shared->texture) textureMade();
    } else {
        std::fprintf(stderr, "platform: cannot read image %s: %s\n", shared->path.c_str(), IMG_GetError());
    }
    if (pixels.pixels) SDL_FreeSurface(pixels.pixels);
    if (pixels.opaquePixels) SDL_FreeSurface(pixels.opaquePixels);
    return shared->texture != nullptr;
}

// A picture whose decoding is under way gets its textures now.
bool ready(SharedTexture* shared) {
    if (shared->job) {
        DecodeJob* job = shared->job;
        shared->job = nullptr;
        uploadPixels(shared, finishDecode(job));
        if (shared->stamp != 0) {
            shared->fileBytes.clear();
            shared->fileBytes.shrink_to_fit();
        }
    }
    return shared->texture != nullptr;
}
// The size a PNG file states in its header, read without decoding it.
bool pngSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 33 || std::memcmp(bytes.data(), signature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               uint32_t(bytes[at + 3]);
    };
    uint32_t w = word(16), h = word(20);
    if (!saneImageSize(w, h)) return false;
    *width = int(w);
    *height = int(h);
    return true;
}

SharedTexture* loadShared(const char* assetPath) {
    if (!g.started || !assetPath) return nullptr;
    const std::string path = assetPath;
    const uint64_t stamp = assetStamp(assetPath);
    auto found = cache.files.find(path);
    std::vector<uint8_t> bytes;
    bool same = found != cache.files.end() && stamp != 0 && found->second->stamp == stamp;
    if (!same) {
        if (!readAsset(assetPath, bytes) || bytes.empty()) return nullptr;
        same = found != cache.files.end() && !found->second->fileBytes.empty() &&
               found->second->fileBytes == bytes;
    }
    if (same) {
        SharedTexture* known = found->second;
        known->stamp = stamp;
        if (known->kept) {
            known->kept = false;
            cache.keptBytes -= known->textureBytes;
        }
        return known;
    }
    if (found != cache.files.end()) {
        // Another file now: the old picture stays with the handles that have it, found no more.
        SharedTexture* known = found->second;
        cache.files.erase(found);
        if (known->kept) {
            known->fromFile = false;
            known->kept = false;
            cache.keptBytes -= known->textureBytes;
            destroyShared(known);
        }
    }

    auto* shared = new SharedTexture{};
    shared->fromFile = true;
    shared->path = path;
    shared->stamp = stamp;
    int width = 0, height = 0;
    if (pngSize(bytes, &width, &height)) {
        shared->fileBytes = std::move(bytes);
        shared->width = width;
        shared->height = height;
        shared->textureBytes = size_t(width) * size_t(height) * 4;
        shared->job = startDecode(&shared->fileBytes);
    } else {
        // Not a PNG of a size we take: decoded now (a BMP) or refused, so that a file that is no
        // picture gives no handle.
        DecodedPixels pixels = decodePixels(bytes);
        shared->fileBytes = std::move(bytes);
        if (pixels.pixels) {
            shared->width = pixels.pixels->w;
            shared->height = pixels.pixels->h;
            shared->textureBytes = size_t(shared->width) * size_t(shared->height) * 4;
        }
        if (!uploadPixels(shared, pixels)) {
            delete shared;
            return nullptr;
        }
    }
    cache.files[path] = shared;
    return shared;
}

} // namespace

ImageSlot* imageOf(int handle) {
    return g.started ? handleItem(cache.images, handle) : nullptr;
}

SDL_Texture* textureFor(const ImageSlot& s, bool transparent) {
    if (!ready(s.shared)) return nullptr;
    return transparent || !s.shared->opaque ? s.shared->texture : s.shared->opaque;
}

void releaseImages() {
    for (auto& slot : cache.images.slots)
        if (slot.used) releaseShared(slot.item.shared);
    cache.images.slots.clear();
    trimKept(0);
}

void dropAssetCaches() {
    trimKept(0);
    dropTextCache();
    dropSoundCache();
}

int loadImage(const char* assetPath) {
    SharedTexture* shared = loadShared(assetPath);
    if (!shared) return 0;
    int handle = newImageHandle(shared, SDL_Rect{0, 0, shared->width, shared->height});
    if (!handle) {
        shared->refs += 1;
        releaseShared(shared);
    }
    return handle;
}

bool loadImageCells(const char* assetPath, int count, int across, int down, int cellW, int cellH, int* out) {
    if (!out || count <= 0) return false;
    for (int i = 0; i < count; ++i)
        out[i] = 0;
    if (across <= 0 || down <= 0 || cellW <= 0 || cellH <= 0) return false;
    SharedTexture* shared = loadShared(assetPath);
    if (!shared) return false;
    shared->refs += 1; // held while the cells are made
    for (int i = 0; i < count; ++i) {
        int col = i % across, row = i / across;
        SDL_Rect src{col * cellW, row * cellH, cellW, cellH};
        if (row >= down || src.x + src.w > shared->width || src.y + src.h > shared->height) continue;
        out[i] = newImageHandle(shared, src);
    }
    releaseShared(shared);
    return true;
}

void deleteImage(int image) {
    ImageSlot* s = imageOf(image);
    if (!s) return;
    releaseShared(s->shared);
    removeHandle(cache.images, image);
}

bool imageSize(int image, int* width, int* height) {
    ImageSlot* s = imageOf(image);
    if (!s) return false;
    if (width) *width = s->src.w;
    if (height) *height = s->src.h;
    return true;
}

int makeScreenImage(int width, int height) {
    if (!g.started || width <= 0 || height <= 0) return 0;
    SDL_Texture* t =
        SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!t) return 0;
    textureMade();
    SDL_SetRenderTarget(g.renderer, t);
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    SDL_SetRenderTarget(g.renderer, g.backBuffer);
    auto* shared = new SharedTexture{};
    shared->texture = t;
    shared->width = width;
    shared->height = height;
    shared->target = true;
    int handle = newImageHandle(shared, SDL_Rect{0, 0, width, height});
    if (!handle) {
        shared->refs = 1;
        releaseShared(shared);
    }
    return handle;
}

void captureScreen(int x1, int y1, int x2, int y2, int image) {
    ImageSlot* s = imageOf(image);
    if (!s || !s->shared->target) return;
    SDL_Rect want{x1, y1, x2 - x1, y2 - y1};
    SDL_Rect screen{0, 0, ScreenWidth, ScreenHeight};
    SDL_Rect src;
    if (!SDL_IntersectRect(&want, &screen, &src)) return;
    SDL_Rect dst{s->src.x + src.x - x1, s->src.y + src.y - y1, src.w, src.h};
    textureChanging(); // the frame so far is drawn, then the image's pixels change
    SDL_SetRenderTarget(g.renderer, s->shared->texture);
    SDL_SetTextureBlendMode(g.backBuffer, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g.backBuffer, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.backBuffer, 255);
    setScaleMode(g.backBuffer, SDL_ScaleModeNearest);
    SDL_RenderCopy(g.renderer, g.backBuffer, &src, &dst);
    SDL_SetRenderTarget(g.renderer, g.backBuffer);
}
