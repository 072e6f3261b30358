// The window, its renderer and the 640 x 480 back buffer over SDL2: start and shut-down, the window's
// events, and the flip, which scales the back buffer into the window with black bars.
#include "platform/clock.h"
#include "platform/graphics_local.h"
#include "platform/headless.h"
#include "platform/platform_system.h"

#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The 64-pixel icon PNG, built into the library from packaging/icons by CMake.
extern const unsigned char windowIconPng[];
extern const unsigned int windowIconPngSize;

GraphicsState g;

namespace {

constexpr int GameIconResource = 107;

// ---- the window ----

// The game's icon: on Windows the executable's icon resource, which SDL gives the window class when
// the video system starts; elsewhere the same cat as the desktop icon, built into the program.
void applyIcon() {
    if (!g.window || g.iconResource != GameIconResource) return;
    if (programHasIconResource(g.iconResource)) return; // the window class already has it
    SDL_RWops* rw = SDL_RWFromConstMem(windowIconPng, int(windowIconPngSize));
    if (SDL_Surface* icon = rw ? IMG_Load_RW(rw, 1) : nullptr) {
        SDL_SetWindowIcon(g.window, icon);
        SDL_FreeSurface(icon);
    }
}

// Windowed starts at twice the size, or smaller when the desktop has no room for that.
int windowScale() {
    SDL_Rect usable;
    int display = g.window ? SDL_GetWindowDisplayIndex(g.window) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return 2;
    if (usable.w >= ScreenWidth * 2 && usable.h >= ScreenHeight * 2) return 2;
    return 1;
}

// The whole display, where full screen puts the window. Without a window manager nobody acts on
// the full-screen request and the window keeps its own size and place, while SDL draws for the
// display's: so the window itself is made to cover the display.
SDL_Rect fullScreenBounds(int display) {
    SDL_Rect bounds{0, 0, ScreenWidth, ScreenHeight};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0)
        bounds = SDL_Rect{0, 0, ScreenWidth, ScreenHeight};
    return bounds;
}

void applyWindowMode() {
    if (!g.window || headlessActive()) return;
    if (g.windowed) {
        SDL_SetWindowFullscreen(g.window, 0);
        int scale = windowScale();
        SDL_SetWindowSize(g.window, ScreenWidth * scale, ScreenHeight * scale);
        SDL_SetWindowPosition(g.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_Rect bounds = fullScreenBounds(SDL_GetWindowDisplayIndex(g.window));
        SDL_SetWindowPosition(g.window, bounds.x, bounds.y);
        SDL_SetWindowSize(g.window, bounds.w, bounds.h);
        SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void destroyVideo() {
    if (g.sharpBuffer) SDL_DestroyTexture(g.sharpBuffer);
    g.sharpBuffer = nullptr;
    g.sharpFactor = 0;
    if (g.backBuffer) SDL_DestroyTexture(g.backBuffer);
    if (g.renderer) SDL_DestroyRenderer(g.renderer);
    if (g.window) SDL_DestroyWindow(g.window);
    g.backBuffer = nullptr;
    g.renderer = nullptr;
    g.window = nullptr;
}

int renderDriverIndex(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

// A renderer that can draw into textures, and the back buffer.
bool makeRenderer(int driverIndex, Uint32 flags) {
    g.renderer = SDL_CreateRenderer(g.window, driverIndex, flags);
    if (!g.renderer) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(g.renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE)) {
        g.backBuffer = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                         ScreenWidth, ScreenHeight);
        if (g.backBuffer) {
            g.rendererName = info.name;
            return true;
        }
    }
    SDL_DestroyRenderer(g.renderer);
    g.renderer = nullptr;
    return false;
}

bool makeWindow() {
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int w = ScreenWidth, h = ScreenHeight;
    if (!headlessActive() && g.windowed) {
        int scale = windowScale();
        w *= scale;
        h *= scale;
    } else if (!headlessActive()) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_Rect bounds = fullScreenBounds(0);
        x = bounds.x;
        y = bounds.y;
        w = bounds.w;
        h = bounds.h;
    }
    g.window = SDL_CreateWindow(g.title.c_str(), x, y, w, h, flags);
    return g.window != nullptr;
}

bool startVideoHeadless() {
    // SDL_VIDEODRIVER in the environment takes precedence, which is how the fallback is exercised.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        bool dummy = std::strcmp(SDL_GetCurrentVideoDriver(), "dummy") == 0;
        if (makeWindow()) {
            if (!dummy && makeRenderer(renderDriverIndex("opengl"), 0)) return true;
            if (dummy && makeRenderer(renderDriverIndex("software"), SDL_RENDERER_SOFTWARE)) return true;
        }
        std::fprintf(stderr, "platform: offscreen drawing unavailable (%s), using the software renderer\n",
                     SDL_GetError());
        destroyVideo();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (makeWindow() && makeRenderer(renderDriverIndex("software"), SDL_RENDERER_SOFTWARE)) return true;
    destroyVideo();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

bool startVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL falls back to its drawing-only drivers when there is no display; a game needs a screen.
    if ((!chosen || !*chosen) && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("no display available");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (makeWindow()) {
        if (makeRenderer(-1, 0)) return true;
        if (makeRenderer(renderDriverIndex("software"), SDL_RENDERER_SOFTWARE)) return true;
    }
    destroyVideo();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

void handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        g.closed = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            g.closed = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            g.minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            g.minimized = false;
            rec.mustDraw = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            rec.mustDraw = true; // the window's picture is gone or must be scaled anew
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            g.focusLost = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            g.focusLost = true;
            releaseRealKeys();
            break;
        default:
            break;
        }
        break;
    case SDL_DISPLAYEVENT:
        rec.mustDraw = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The back buffer's pixels are lost.
        rec.mustDraw = true;
        rec.lastValid = false;
        break;
    default:
        break;
    }
    handleDeviceEvent(e);
    handleAudioEvent(e);
}

} // namespace

// ---- shared with text.cpp ----

SDL_Renderer* platformRenderer() {
    return g.started ? g.renderer : nullptr;
}

// ---- window and frame ----

void setWindowTitle(const char* utf8Title) {
    g.title = utf8Title ? utf8Title : "";
    if (g.window) SDL_SetWindowTitle(g.window, g.title.c_str());
}

void setWindowIconResource(int resourceId) {
    g.iconResource = resourceId;
    // Read when the video system starts: the window class takes the icon in both sizes.
    if (resourceId > 0 && programHasIconResource(resourceId)) {
        char id[16];
        std::snprintf(id, sizeof id, "%d", resourceId);
        SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, id);
        SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL, id);
    }
    applyIcon();
}

void chooseWindowMode(bool windowed) {
    g.windowed = windowed;
}

bool startLibrary() {
    if (g.started) return true;
#if defined(__GLIBC__)
    // Pictures and their decodings are large and short-lived; glibc would otherwise raise its
    // threshold past them and keep their memory in the heap after they are freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    bool ok = headlessActive() ? startVideoHeadless() : startVideo();
    if (!ok) {
        std::fprintf(stderr, "platform: cannot open the game window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    g.started = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    g.unseen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    g.glFlush = nullptr;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(g.renderer, &info) == 0 && info.name && std::strncmp(info.name, "opengl", 6) == 0)
        g.glFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    g.closed = false;
    g.minimized = false;
    g.focusLost = false;
    headlessSettings().closeRequested = false;
    g.blend = BlendMode::None;
    g.strength = 255;
    g.bright[0] = g.bright[1] = g.bright[2] = 255;
    g.bilinear = false;
    applyIcon();
    SDL_SetRenderTarget(g.renderer, g.backBuffer);
    startRecorder();
    clearScreen();

    IMG_Init(IMG_INIT_PNG);
    startText();
    startAudio();
    startDevices();
    if (!headlessActive()) seedRandom(uint32_t(SDL_GetPerformanceCounter()));
    return true;
}

void shutdownLibrary() {
    if (!g.started) return;
    stopRecorder(); // nothing recorded is drawn any more
    stopDevices();
    stopAudio();
    stopText();
    releaseImages();
    stopDecoders();
    destroyVideo();
    g.rendererName.clear();
    g.started = false;
    IMG_Quit();
    SDL_Quit();
}

bool libraryStarted() {
    return g.started;
}

long drawnFrames() {
    return rec.drawnFrames;
}

void changeWindowMode(bool windowed) {
    g.windowed = windowed;
    rec.mustDraw = true;
    applyWindowMode();
}

bool pumpMessages() {
    if (!g.started) return !(g.closed || headlessSettings().closeRequested);
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handleEvent(e);
    if (headlessActive()) {
        if (headlessSettings().closeRequested) g.closed = true;
        return !g.closed;
    }
    if (!g.closed && (g.minimized || g.focusLost) && waitsInBackground()) {
        // In the background the game stands still and quiet until it is brought back.
        pauseAudio(true);
        while (!g.closed && (g.minimized || g.focusLost))
            if (SDL_WaitEvent(&e)) handleEvent(e);
        pauseAudio(false);
        rec.mustDraw = true;
    }
    return !g.closed;
}

ScreenFit fitScreen(int outputWidth, int outputHeight) {
    ScreenFit fit{};
    int ow = std::max(outputWidth, 1), oh = std::max(outputHeight, 1);
    // The narrower side of the output sets the size; rounded to the nearest pixel.
    if (int64_t(ow) * ScreenHeight <= int64_t(oh) * ScreenWidth) {
        fit.w = ow;
        fit.h = int((int64_t(ow) * ScreenHeight * 2 + ScreenWidth) / (ScreenWidth * 2));
    } else {
        fit.h = oh;
        fit.w = int((int64_t(oh) * ScreenWidth * 2 + ScreenHeight) / (ScreenHeight * 2));
    }
    fit.x = (ow - fit.w) / 2;
    fit.y = (oh - fit.h) / 2;
    fit.wholeFactor = std::max(1, std::min(ow / ScreenWidth, oh / ScreenHeight));
    fit.smoothRest = fit.w != ScreenWidth * fit.wholeFactor || fit.h != ScreenHeight * fit.wholeFactor;
    return fit;
}

namespace {
// The target for the nearest-filtered enlargement; false when the renderer cannot make one, and
// the flip then smooths the whole way.
bool sharpBufferFor(int factor) {
    if (g.sharpBuffer && g.sharpFactor == factor) return true;
    if (g.sharpBuffer) SDL_DestroyTexture(g.sharpBuffer);
    g.sharpBuffer = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      ScreenWidth * factor, ScreenHeight * factor);
    g.sharpFactor = g.sharpBuffer ? factor : 0;
    if (!g.sharpBuffer) return false;
    SDL_SetTextureBlendMode(g.sharpBuffer, SDL_BLENDMODE_NONE);
    setScaleMode(g.sharpBuffer, SDL_ScaleModeLinear);
    return true;
}
} // namespace

void flipScreen() {
    if (!g.started) return;
    drawDebugOverlay();
    if (frameUnchanged()) {
        resetRecord(rec.frames[rec.current]);
        rec.issued = 0;
        return;
    }
    issuePending();
    frameShown();
    if (g.unseen) {
        // Nobody can see the window: the frame stays in the back buffer, where it is read, and the
        // copy into the window (a full-screen pass, costly in llvmpipe) is left out. The GL driver
        // is still told to draw what it was given: unflushed, llvmpipe keeps every frame's
        // commands, and the textures they name, queued without end.
        SDL_RenderFlush(g.renderer);
        if (g.glFlush) g.glFlush();
        return;
    }
    SDL_SetRenderTarget(g.renderer, nullptr);
    int ow = ScreenWidth, oh = ScreenHeight;
    SDL_GetRendererOutputSize(g.renderer, &ow, &oh); // the window's: no target is set
    ScreenFit fit = fitScreen(ow, oh);
    SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
    bool twoSteps = fit.smoothRest && fit.wholeFactor > 1 && sharpBufferFor(fit.wholeFactor);
    SDL_Texture* picture = g.backBuffer;
    SDL_SetTextureBlendMode(g.backBuffer, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g.backBuffer, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.backBuffer, 255);
    setScaleMode(g.backBuffer, fit.smoothRest && !twoSteps ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (twoSteps) {
        SDL_SetRenderTarget(g.renderer, g.sharpBuffer);
        SDL_RenderCopy(g.renderer, g.backBuffer, nullptr, nullptr);
        picture = g.sharpBuffer;
        SDL_SetRenderTarget(g.renderer, nullptr);
    }
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    SDL_RenderCopy(g.renderer, picture, nullptr, &dst);
    SDL_RenderPresent(g.renderer);
    SDL_SetRenderTarget(g.renderer, g.backBuffer);
}

const char* rendererName() {
    return g.rendererName.c_str();
}
