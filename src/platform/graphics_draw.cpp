// The drawing calls: each becomes a draw of the frame's record, in the game's blend mode, strength,
// brightness and filtering. Also reading the back buffer.
#include "platform/files.h"
#include "platform/graphics_local.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

int clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Strength 0 leaves the target unchanged in both blending modes, since alpha keeps all of the old
// pixel and additive adds zero. With BlendMode::None the strength is ignored, so a draw at
// strength 0 still appears opaque.
bool blendShowsNothing() {
    return g.blend != BlendMode::None && g.strength == 0;
}

void setRect(int* out, int x, int y, int w, int h) {
    out[0] = x, out[1] = y, out[2] = w, out[3] = h;
}

// The draw state of a shape in the colour; false when the draw would show nothing.
bool shapeCommand(DrawCommand& c, uint32_t color) {
    if (blendShowsNothing()) return false;
    // Brightness is multiplied into the colour here, rounding down: a red of 200 at brightness 128
    // gives 200 * 128 / 255 = 100.
    c.color[0] = Uint8(int((color >> 16) & 255) * g.bright[0] / 255);
    c.color[1] = Uint8(int((color >> 8) & 255) * g.bright[1] / 255);
    c.color[2] = Uint8(int(color & 255) * g.bright[2] / 255);
    c.color[3] = g.blend == BlendMode::None ? 255 : Uint8(g.strength);
    c.blend = g.blend == BlendMode::Alpha ? SDL_BLENDMODE_BLEND
              : g.blend == BlendMode::Add ? SDL_BLENDMODE_ADD
                                          : SDL_BLENDMODE_NONE;
    return true;
}

// Takes the command by value, so a caller can prepare the colour and blend once and reuse them for
// several rectangles, as the outline in drawBox does.
void fillRect(DrawCommand c, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    c.kind = DrawKind::Fill;
    setRect(c.dst, x, y, w, h);
    submitDrawCommand(c);
}

} // namespace

// Fills in texture, blend, colour and filter only; the caller still sets the kind and the
// rectangles or vertices. On false the command must not be submitted.
bool textureCommand(DrawCommand& c, SDL_Texture* texture, bool transparent) {
    if (blendShowsNothing()) return false;
    c.texture = texture;
    c.blend = transparent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    c.color[3] = 255;
    // Alpha and Add override the blend chosen from `transparent`, so even an image drawn as opaque
    // is mixed with what lies under it.
    if (g.blend == BlendMode::Alpha) c.blend = SDL_BLENDMODE_BLEND, c.color[3] = Uint8(g.strength);
    if (g.blend == BlendMode::Add) c.blend = SDL_BLENDMODE_ADD, c.color[3] = Uint8(g.strength);
    c.color[0] = Uint8(g.bright[0]);
    c.color[1] = Uint8(g.bright[1]);
    c.color[2] = Uint8(g.bright[2]);
    c.scale = g.bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    return true;
}

// ---- shared with text.cpp ----

void drawTextureWithState(SDL_Texture* texture, const SDL_Rect& dst) {
    DrawCommand c{};
    if (!texture || !textureCommand(c, texture, true)) return;
    c.kind = DrawKind::Copy;
    setRect(c.dst, dst.x, dst.y, dst.w, dst.h);
    submitDrawCommand(c);
}

// Unlike drawTextureWithState, this ignores the game's blend mode, strength, brightness and
// filtering, so the texture shows at full colour whatever the game has set.
void drawTexturePlain(SDL_Texture* texture, const SDL_Rect& dst) {
    if (!texture) return;
    DrawCommand c{};
    c.kind = DrawKind::Copy;
    c.texture = texture;
    c.blend = SDL_BLENDMODE_BLEND;
    c.scale = KeepScaleMode;
    c.color[0] = c.color[1] = c.color[2] = c.color[3] = 255;
    setRect(c.dst, dst.x, dst.y, dst.w, dst.h);
    submitDrawCommand(c);
}

// The zeroed colour with alpha 255 clears to opaque black, unaffected by the current brightness or
// blend mode.
void clearScreen() {
    if (!g.started) return;
    DrawCommand c{};
    c.kind = DrawKind::Clear;
    c.blend = SDL_BLENDMODE_NONE;
    c.color[3] = 255;
    submitDrawCommand(c);
}

void finishDrawing() {
    if (!g.started) return;
    // Draws are recorded first and issued later, so the pending ones must go out before the read,
    // or the wait would not cover them.
    issuePending();
    // Reading back one pixel makes the renderer (and a deferred driver such as llvmpipe) finish.
    SDL_Rect one{0, 0, 1, 1};
    uint32_t pixel = 0;
    SDL_RenderReadPixels(g.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

// ---- drawing ----

void drawImage(int x, int y, int image, bool transparent) {
    ImageSlot* s = imageOf(image);
    if (!s) return;
    SDL_Texture* t = textureFor(*s, transparent);
    DrawCommand c{};
    if (!t || !textureCommand(c, t, transparent)) return;
    c.kind = DrawKind::Copy;
    setRect(c.src, s->src.x, s->src.y, s->src.w, s->src.h);
    setRect(c.dst, x, y, s->src.w, s->src.h);
    submitDrawCommand(c);
}

void drawImageRotated(float cx, float cy, double scale, double angle, int image, bool transparent,
                      bool mirrored) {
    ImageSlot* s = imageOf(image);
    // A NaN or infinite scale or angle would otherwise spread into the destination rectangle and
    // the rotation.
    if (!s || scale == 0.0 || !std::isfinite(scale) || !std::isfinite(angle)) return;
    double degrees = angle * 180.0 / M_PI;
    if (scale < 0) { // a negative scale turns the picture over both axes: half a turn
        scale = -scale;
        degrees += 180.0;
    }
    SDL_Texture* t = textureFor(*s, transparent);
    DrawCommand c{};
    if (!t || !textureCommand(c, t, transparent)) return;
    // The size stays in floats and the corner is found from the centre: a 32 x 16 cell at scale
    // 1.5 around (100, 100) becomes 48 x 24 with its corner at (76, 88).
    float w = float(s->src.w * scale), h = float(s->src.h * scale);
    c.kind = DrawKind::CopyExF;
    setRect(c.src, s->src.x, s->src.y, s->src.w, s->src.h);
    c.fdst[0] = cx - w * 0.5f, c.fdst[1] = cy - h * 0.5f, c.fdst[2] = w, c.fdst[3] = h;
    c.angle = degrees;
    c.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
    submitDrawCommand(c);
}

void drawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {
    ImageSlot* s = imageOf(image);
    if (!s || x1 == x2 || y1 == y2) return;
    SDL_Texture* t = textureFor(*s, transparent);
    DrawCommand c{};
    if (!t || !textureCommand(c, t, transparent)) return;
    int flip = SDL_FLIP_NONE;
    // Reversed corners mirror the picture: x1 = 100, x2 = 60 becomes a left edge at 60, width 40,
    // flipped horizontally. The flip must be noted here, as the order is lost after the swap.
    if (x2 < x1) std::swap(x1, x2), flip |= SDL_FLIP_HORIZONTAL;
    if (y2 < y1) std::swap(y1, y2), flip |= SDL_FLIP_VERTICAL;
    c.kind = DrawKind::CopyEx;
    setRect(c.src, s->src.x, s->src.y, s->src.w, s->src.h);
    setRect(c.dst, x1, y1, x2 - x1, y2 - y1);
    c.flip = uint8_t(flip);
    submitDrawCommand(c);
}

void drawBox(int x1, int y1, int x2, int y2, uint32_t color, bool filled) {
    if (!g.started) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    DrawCommand c{};
    if (x1 == x2 || y1 == y2 || !shapeCommand(c, color)) return;
    int w = x2 - x1, h = y2 - y1;
    // An outline this thin has no interior, so it equals a filled box. Split into edges, a box one
    // pixel high would have its top and bottom rows drawn twice, which shows when blending.
    if (filled || w <= 2 || h <= 2) {
        fillRect(c, x1, y1, w, h);
        return;
    }
    // Four edges that do not overlap, so a blended outline has even corners.
    fillRect(c, x1, y1, w, 1);
    fillRect(c, x1, y2 - 1, w, 1);
    fillRect(c, x1, y1 + 1, 1, h - 2);
    fillRect(c, x2 - 1, y1 + 1, 1, h - 2);
}

void drawLine(int x1, int y1, int x2, int y2, uint32_t color) {
    DrawCommand c{};
    if (!g.started || (x1 == x2 && y1 == y2) || !shapeCommand(c, color)) return;
    // The end point is not drawn, as in the game's line drawing.
    if (y1 == y2) {
        // Going left from x = 10 to 5 must cover 6 to 10, so the fill starts at x2 + 1; going
        // right from 5 to 10 it covers 5 to 9.
        fillRect(c, x2 > x1 ? x1 : x2 + 1, y1, std::abs(x2 - x1), 1);
        return;
    }
    if (x1 == x2) {
        fillRect(c, x1, y2 > y1 ? y1 : y2 + 1, 1, std::abs(y2 - y1));
        return;
    }
    static std::vector<SDL_Point> points; // reused: lines allocate nothing once it has grown
    points.clear();
    // Bresenham's line with dy held negative, so one error term serves both axes and every slope.
    // From (0, 0) to (3, 1) the error starts at 2 and the points are (0, 0), (1, 0) and (2, 1).
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy, x = x1, y = y1;
    while (x != x2 || y != y2) {
        points.push_back(SDL_Point{x, y});
        // Both tests use the error from before either step, which lets x and y advance together on
        // a diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
    c.kind = DrawKind::Points;
    c.count = uint32_t(points.size());
    submitDrawCommand(c, points.data());
}

void drawPixel(int x, int y, uint32_t color) {
    DrawCommand c{};
    if (!g.started || !shapeCommand(c, color)) return;
    fillRect(c, x, y, 1, 1);
}

// The clamp keeps the later Uint8 casts from wrapping: 300 becomes 255, not 44. Each command takes
// its own copy of the strength, so a change affects later draws only.
void setBlendMode(BlendMode mode, int strength) {
    g.blend = mode;
    g.strength = clamp255(strength);
}

// The green parameter is `gr` because `g` is the shared graphics state.
void setDrawBrightness(int r, int gr, int b) {
    g.bright[0] = clamp255(r);
    g.bright[1] = clamp255(gr);
    g.bright[2] = clamp255(b);
}

void setBilinearFiltering(bool bilinear) {
    g.bilinear = bilinear;
}

// ---- reading the back buffer ----

bool readScreen(uint32_t* pixels640x480) {
    if (!g.started || !pixels640x480) return false;
    issuePending();
    if (SDL_RenderReadPixels(g.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels640x480, ScreenWidth * 4) !=
        0)
        return false;
    // Alpha is forced to opaque, so the result does not depend on what blending left in the back
    // buffer's alpha channel.
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        pixels640x480[i] |= 0xFF000000u;
    return true;
}

bool saveScreenPng(const char* path) {
    if (!g.started || !path) return false;
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return false;
    // Encoded in memory first (room for the pixels unpacked twice over, more than any PNG of them
    // takes), then written with every write checked: a full disk gives no cut PNG and no success.
    std::vector<uint8_t> png(size_t(ScreenWidth) * ScreenHeight * 4 * 2 + 65536);
    SDL_RWops* rw = SDL_RWFromMem(png.data(), int(png.size()));
    // The pitch must match because readScreen writes rows of exactly 640 * 4 bytes. The checks run
    // in order, so nothing is encoded unless the read succeeded.
    bool ok = rw && shot->pitch == ScreenWidth * 4 && readScreen(static_cast<uint32_t*>(shot->pixels)) &&
              IMG_SavePNG_RW(shot, rw, 0) == 0;
    // The stream position after encoding is the PNG's length in bytes. The 0 passed to
    // IMG_SavePNG_RW keeps the stream open so that it can be asked here, before closing.
    Sint64 size = rw ? SDL_RWtell(rw) : -1;
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(shot);
    return ok && size > 0 && writeFileAtomic(path, png.data(), int(size));
}
