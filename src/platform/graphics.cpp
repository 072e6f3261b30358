// Window, renderer, back buffer, images and drawing over SDL2. Everything is drawn into a
// 640 x 480 render-target texture; the flip scales it into the window with black bars.
#include "platform/graphics.h"

#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/platform_sdl.h"
#include "platform/platform_system.h"

#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The 64-pixel icon PNG, built into the library from packaging/icons by CMake.
extern const unsigned char windowIconPng[];
extern const unsigned int windowIconPngSize;

namespace {

constexpr int HandleIndexBits = 20;
constexpr int GameIconResource = 107;
// Pictures no handle uses any more are kept up to this much texture memory: every stage load and
// every return to the menu releases and loads the same files again.
constexpr size_t KeptTextureBytes = 24u << 20;

struct SharedTexture {
    SDL_Texture* texture; // with the image's alpha
    SDL_Texture* opaque;  // the same pixels fully opaque; null when the image has no transparency
    int width, height;
    int refs;
    bool target; // an off-screen image that screen captures draw into
    // A picture read from a file is found again by its path while its file's bytes are the same,
    // also after its last handle went (then it is kept, within KeptTextureBytes).
    bool fromFile;
    bool kept;
    std::string path;
    uint64_t stamp;                 // the archive's stamp of the file, 0 for a loose file
    std::vector<uint8_t> fileBytes; // kept for loose files, and for archive files while decoding
    DecodeJob* job;                 // still decoding: the textures are made when it is first drawn
    size_t textureBytes;
    uint64_t keptAt;
};

struct ImageSlot {
    bool used;
    uint32_t generation;
    SharedTexture* shared;
    SDL_Rect src;
};

struct GraphicsState {
    std::string title;
    int iconResource;
    bool windowed = true;

    bool started;
    bool unseen;       // the offscreen or dummy driver: the window shows nowhere
    void (*glFlush)(); // the GL renderer's glFlush, for frames that are never presented
    bool closed;
    bool minimized;
    bool focusLost;
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* backBuffer;
    SDL_Texture* sharpBuffer; // the back buffer enlarged sharpFactor times, for a smoothed last step
    int sharpFactor;
    std::string rendererName;

    BlendMode blend = BlendMode::None;
    int strength = 255;
    int bright[3] = {255, 255, 255};
    bool bilinear;

    std::vector<ImageSlot> images;
    std::unordered_map<std::string, SharedTexture*> files; // the latest picture of each path
    size_t keptBytes;
    uint64_t keepClock;
};
GraphicsState g;

// ---- the frame's record ----
//
// Draws are recorded and given to the renderer at the flip. A frame that starts with a clear and
// repeats the last shown frame exactly (the same draws with the same states, of textures none of
// which was made, changed or destroyed since) is left out: the back buffer and the window already
// show it, and the renderer, llvmpipe above all, would spend milliseconds drawing the same picture.
// Anything that reads the back buffer, changes a texture or needs the window repainted first gives
// the recorded draws to the renderer and has the frame drawn.

enum class DrawKind : uint8_t { Clear, Fill, Points, Copy, CopyEx, CopyExF, Geometry };
constexpr uint8_t KeepScaleMode = 255; // the draw leaves the texture's scale mode as it is

struct DrawCommand {
    DrawKind kind;
    uint8_t blend;    // SDL_BlendMode of the shape or the texture
    uint8_t scale;    // SDL_ScaleMode of the texture, or KeepScaleMode
    uint8_t flip;     // SDL_RendererFlip
    uint8_t color[4]; // the draw colour, or the texture's colour and alpha modulation
    SDL_Texture* texture;
    int src[4]; // x, y, w, h of the texture's part; w = 0 for the whole texture
    int dst[4];
    float fdst[4];
    double angle;
    uint32_t first, count; // points or vertices, in the record's arrays
    bool operator==(const DrawCommand&) const = default;
};

constexpr uint32_t RecordCommands = 8192;
constexpr uint32_t RecordPoints = 16384;
constexpr uint32_t RecordVertices = 16384;

// Fixed arrays made once at start: recording allocates nothing.
struct FrameRecord {
    std::unique_ptr<DrawCommand[]> commands;
    std::unique_ptr<SDL_Point[]> points;
    std::unique_ptr<SDL_Vertex[]> vertices;
    uint32_t commandCount, pointCount, vertexCount;
};

struct FrameRecorder {
    FrameRecord frames[2];
    int current;     // the frame being recorded; the other is the last one shown
    uint32_t issued; // commands of the current frame already given to the renderer
    bool direct;     // the record overflowed: the rest of the frame is drawn as it comes
    bool mustDraw;   // this frame is drawn whatever it holds
    bool tainted;    // a texture changed after this frame's first draws: no model for the next
    bool lastValid;  // the other record holds the frame the back buffer shows
    long drawnFrames;
    // The renderer's shape state last set while issuing, so that runs of boxes set it once.
    bool shapeStateKnown;
    uint8_t shapeBlend;
    uint8_t shapeColor[4];
};
FrameRecorder rec;

int clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

std::string localPath(const char* path) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// ---- images and handles ----

ImageSlot* imageOf(int handle) {
    if (handle <= 0 || !g.started) return nullptr;
    uint32_t index = uint32_t(handle) & ((1u << HandleIndexBits) - 1);
    uint32_t generation = uint32_t(handle) >> HandleIndexBits;
    if (index == 0 || index > g.images.size()) return nullptr;
    ImageSlot& s = g.images[index - 1];
    return s.used && s.generation == generation ? &s : nullptr;
}

int newImageHandle(SharedTexture* shared, SDL_Rect src) {
    size_t index = 0;
    while (index < g.images.size() && g.images[index].used)
        ++index;
    if (index == g.images.size()) {
        if (index + 1 >= (1u << HandleIndexBits)) return 0;
        g.images.emplace_back();
    }
    ImageSlot& s = g.images[index];
    s.used = true;
    s.generation = (s.generation + 1) & ((1u << (31 - HandleIndexBits)) - 1);
    if (s.generation == 0) s.generation = 1;
    s.shared = shared;
    s.src = src;
    shared->refs += 1;
    return int((s.generation << HandleIndexBits) | uint32_t(index + 1));
}

void destroyShared(SharedTexture* shared) {
    if (shared->job) cancelDecode(shared->job);
    if (shared->texture || shared->opaque) textureChanging();
    if (shared->texture) SDL_DestroyTexture(shared->texture);
    if (shared->opaque) SDL_DestroyTexture(shared->opaque);
    if (shared->kept) g.keptBytes -= shared->textureBytes;
    if (shared->fromFile) {
        auto found = g.files.find(shared->path);
        if (found != g.files.end() && found->second == shared) g.files.erase(found);
    }
    delete shared;
}

// The pictures kept longest are given up until the kept ones fit the budget.
void trimKept(size_t budget) {
    while (g.keptBytes > budget) {
        SharedTexture* oldest = nullptr;
        for (const auto& entry : g.files)
            if (entry.second->kept && (!oldest || entry.second->keptAt < oldest->keptAt))
                oldest = entry.second;
        if (!oldest) break;
        destroyShared(oldest);
    }
}

void releaseShared(SharedTexture* shared) {
    if (--shared->refs > 0) return;
    auto found = shared->fromFile ? g.files.find(shared->path) : g.files.end();
    if (found == g.files.end() || found->second != shared) {
        destroyShared(shared);
        return;
    }
    shared->kept = true;
    shared->keptAt = ++g.keepClock;
    g.keptBytes += shared->textureBytes;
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

SDL_Texture* textureFor(const ImageSlot& s, bool transparent) {
    if (!ready(s.shared)) return nullptr;
    return transparent || !s.shared->opaque ? s.shared->texture : s.shared->opaque;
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
    auto found = g.files.find(path);
    std::vector<uint8_t> bytes;
    bool same = found != g.files.end() && stamp != 0 && found->second->stamp == stamp;
    if (!same) {
        if (!readAsset(assetPath, bytes) || bytes.empty()) return nullptr;
        same =
            found != g.files.end() && !found->second->fileBytes.empty() && found->second->fileBytes == bytes;
    }
    if (same) {
        SharedTexture* known = found->second;
        known->stamp = stamp;
        if (known->kept) {
            known->kept = false;
            g.keptBytes -= known->textureBytes;
        }
        return known;
    }
    if (found != g.files.end()) {
        // Another file now: the old picture stays with the handles that have it, found no more.
        SharedTexture* known = found->second;
        g.files.erase(found);
        if (known->kept) {
            known->fromFile = false;
            known->kept = false;
            g.keptBytes -= known->textureBytes;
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
    g.files[path] = shared;
    return shared;
}

// ---- draw state ----

void setScaleMode(SDL_Texture* t, SDL_ScaleMode mode) {
    SDL_ScaleMode current;
    if (SDL_GetTextureScaleMode(t, &current) == 0 && current == mode) return;
    // The mode is a texture setting that the renderer reads when it runs its queue: draws already
    // queued with the old mode must run first.
    SDL_RenderFlush(g.renderer);
    SDL_SetTextureScaleMode(t, mode);
}

bool blendShowsNothing() {
    return g.blend != BlendMode::None && g.strength == 0;
}

void setRect(int* out, int x, int y, int w, int h) {
    out[0] = x, out[1] = y, out[2] = w, out[3] = h;
}

// The draw state of a shape in the colour; false when the draw would show nothing.
bool shapeCommand(DrawCommand& c, uint32_t color) {
    if (blendShowsNothing()) return false;
    c.color[0] = Uint8(int((color >> 16) & 255) * g.bright[0] / 255);
    c.color[1] = Uint8(int((color >> 8) & 255) * g.bright[1] / 255);
    c.color[2] = Uint8(int(color & 255) * g.bright[2] / 255);
    c.color[3] = g.blend == BlendMode::None ? 255 : Uint8(g.strength);
    c.blend = g.blend == BlendMode::Alpha ? SDL_BLENDMODE_BLEND
              : g.blend == BlendMode::Add ? SDL_BLENDMODE_ADD
                                          : SDL_BLENDMODE_NONE;
    return true;
}

// The draw state of a texture drawn with or without its alpha; false when it would show nothing.
bool textureCommand(DrawCommand& c, SDL_Texture* texture, bool transparent) {
    if (blendShowsNothing()) return false;
    c.texture = texture;
    c.blend = transparent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    c.color[3] = 255;
    if (g.blend == BlendMode::Alpha) c.blend = SDL_BLENDMODE_BLEND, c.color[3] = Uint8(g.strength);
    if (g.blend == BlendMode::Add) c.blend = SDL_BLENDMODE_ADD, c.color[3] = Uint8(g.strength);
    c.color[0] = Uint8(g.bright[0]);
    c.color[1] = Uint8(g.bright[1]);
    c.color[2] = Uint8(g.bright[2]);
    c.scale = g.bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    return true;
}

void setShapeState(uint8_t blend, const uint8_t* color) {
    if (rec.shapeStateKnown && rec.shapeBlend == blend && std::memcmp(rec.shapeColor, color, 4) == 0) return;
    SDL_SetRenderDrawBlendMode(g.renderer, SDL_BlendMode(blend));
    SDL_SetRenderDrawColor(g.renderer, color[0], color[1], color[2], color[3]);
    rec.shapeStateKnown = true;
    rec.shapeBlend = blend;
    std::memcpy(rec.shapeColor, color, 4);
}

void setTextureState(const DrawCommand& c) {
    SDL_SetTextureBlendMode(c.texture, SDL_BlendMode(c.blend));
    SDL_SetTextureAlphaMod(c.texture, c.color[3]);
    SDL_SetTextureColorMod(c.texture, c.color[0], c.color[1], c.color[2]);
    if (c.scale != KeepScaleMode) setScaleMode(c.texture, SDL_ScaleMode(c.scale));
}

// Gives one draw to the renderer; points or vertices are those of the draw.
void issue(const DrawCommand& c, const SDL_Point* points, const SDL_Vertex* vertices) {
    const SDL_Rect src{c.src[0], c.src[1], c.src[2], c.src[3]};
    const SDL_Rect dst{c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
    const SDL_Rect* part = c.src[2] > 0 ? &src : nullptr;
    switch (c.kind) {
    case DrawKind::Clear:
        setShapeState(c.blend, c.color);
        SDL_RenderClear(g.renderer);
        break;
    case DrawKind::Fill:
        setShapeState(c.blend, c.color);
        SDL_RenderFillRect(g.renderer, &dst);
        break;
    case DrawKind::Points:
        setShapeState(c.blend, c.color);
        SDL_RenderDrawPoints(g.renderer, points, int(c.count));
        break;
    case DrawKind::Copy:
        setTextureState(c);
        SDL_RenderCopy(g.renderer, c.texture, part, &dst);
        break;
    case DrawKind::CopyEx:
        setTextureState(c);
        SDL_RenderCopyEx(g.renderer, c.texture, part, &dst, c.angle, nullptr, SDL_RendererFlip(c.flip));
        break;
    case DrawKind::CopyExF: {
        setTextureState(c);
        const SDL_FRect fdst{c.fdst[0], c.fdst[1], c.fdst[2], c.fdst[3]};
        SDL_RenderCopyExF(g.renderer, c.texture, part, &fdst, c.angle, nullptr, SDL_RendererFlip(c.flip));
        break;
    }
    case DrawKind::Geometry:
        setTextureState(c);
        SDL_RenderGeometry(g.renderer, c.texture, vertices, int(c.count), nullptr, 0);
        break;
    }
}

void resetRecord(FrameRecord& f) {
    f.commandCount = f.pointCount = f.vertexCount = 0;
}

void startRecorder() {
    for (FrameRecord& f : rec.frames) {
        f.commands.reset(new DrawCommand[RecordCommands]);
        f.points.reset(new SDL_Point[RecordPoints]);
        f.vertices.reset(new SDL_Vertex[RecordVertices]);
        resetRecord(f);
    }
    rec.current = 0;
    rec.issued = 0;
    rec.direct = false;
    rec.mustDraw = true;
    rec.tainted = false;
    rec.lastValid = false;
    rec.shapeStateKnown = false;
}

void stopRecorder() {
    for (FrameRecord& f : rec.frames) {
        f.commands.reset();
        f.points.reset();
        f.vertices.reset();
        resetRecord(f);
    }
    rec.issued = 0;
    rec.lastValid = false;
}

// The draws recorded so far go to the renderer; the frame is then drawn at the flip whatever it holds.
void issuePending() {
    FrameRecord& f = rec.frames[rec.current];
    if (rec.issued == f.commandCount) return;
    rec.shapeStateKnown = false; // others set the renderer's colour between frames
    for (; rec.issued < f.commandCount; ++rec.issued) {
        const DrawCommand& c = f.commands[rec.issued];
        issue(c, f.points.get() + c.first, f.vertices.get() + c.first);
    }
    rec.mustDraw = true;
}

void submit(DrawCommand c, const SDL_Point* points = nullptr, const SDL_Vertex* vertices = nullptr) {
    FrameRecord& f = rec.frames[rec.current];
    if (!rec.direct) {
        bool fits = f.commandCount < RecordCommands;
        if (c.kind == DrawKind::Points) fits = fits && c.count <= RecordPoints - f.pointCount;
        if (c.kind == DrawKind::Geometry) fits = fits && c.count <= RecordVertices - f.vertexCount;
        if (fits) {
            if (c.kind == DrawKind::Points) {
                std::memcpy(f.points.get() + f.pointCount, points, c.count * sizeof(SDL_Point));
                c.first = f.pointCount;
                f.pointCount += c.count;
            } else if (c.kind == DrawKind::Geometry) {
                std::memcpy(f.vertices.get() + f.vertexCount, vertices, c.count * sizeof(SDL_Vertex));
                c.first = f.vertexCount;
                f.vertexCount += c.count;
            }
            f.commands[f.commandCount++] = c;
            return;
        }
        // Too much for the record: this frame is drawn as it comes and is no model for the next.
        issuePending();
        rec.direct = true;
        rec.mustDraw = true;
    }
    rec.shapeStateKnown = false;
    issue(c, points, vertices);
}

bool startsWithClear(const FrameRecord& f) {
    return f.commandCount > 0 && f.commands[0].kind == DrawKind::Clear;
}

bool sameFrame(const FrameRecord& a, const FrameRecord& b) {
    if (a.commandCount != b.commandCount || a.pointCount != b.pointCount || a.vertexCount != b.vertexCount)
        return false;
    for (uint32_t i = 0; i < a.commandCount; ++i)
        if (!(a.commands[i] == b.commands[i])) return false;
    return std::memcmp(a.points.get(), b.points.get(), a.pointCount * sizeof(SDL_Point)) == 0 &&
           std::memcmp(a.vertices.get(), b.vertices.get(), a.vertexCount * sizeof(SDL_Vertex)) == 0;
}

// Whether the frame being recorded can be left out: it clears and repeats the last shown frame.
bool frameUnchanged() {
    const FrameRecord& f = rec.frames[rec.current];
    return !rec.mustDraw && !rec.direct && rec.lastValid && startsWithClear(f) &&
           sameFrame(f, rec.frames[1 - rec.current]);
}

// After a drawn flip: the frame becomes the model for the next.
void frameShown() {
    const FrameRecord& f = rec.frames[rec.current];
    rec.lastValid = !rec.direct && !rec.tainted && startsWithClear(f);
    rec.current = 1 - rec.current;
    resetRecord(rec.frames[rec.current]);
    rec.issued = 0;
    rec.direct = false;
    rec.mustDraw = false;
    rec.tainted = false;
    rec.drawnFrames += 1;
}

void fillRect(DrawCommand c, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    c.kind = DrawKind::Fill;
    setRect(c.dst, x, y, w, h);
    submit(c);
}

// ---- the 3D view ----

// The eye sits where the z = 0 plane shows one unit per pixel with a 60 degree vertical view.
constexpr float Focal = 415.692193f; // 240 / tan(30 degrees)
constexpr float EyeZ = -Focal;
constexpr float NearDistance = 8.0f;
constexpr float StripRatio = 1.25f; // depth ratio within which affine texturing looks right
constexpr int MaxStrips = 8;

struct Point3 {
    float x, y, z, r, g, b, a, u, v;
};

Point3 toPoint(const Vertex3D& v) {
    return {v.x, v.y, v.z, float(v.r), float(v.g), float(v.b), float(v.a), v.u, v.v};
}

Point3 lerp(const Point3& p, const Point3& q, float t) {
    return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t,
            p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
            p.a + (q.a - p.a) * t, p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
}

float depthOf(const Point3& p) {
    return p.z - EyeZ;
}

struct GeometryTarget {
    std::vector<SDL_Vertex> vertices;
    float uScale, uOffset, vScale, vOffset; // image u, v to texture coordinates
    float colorScale[3];
    float alphaScale;
};

SDL_Vertex project(const Point3& p, const GeometryTarget& t) {
    float d = depthOf(p);
    SDL_Vertex v;
    v.position.x = 320.0f + (p.x - 320.0f) * Focal / d;
    v.position.y = 240.0f - (p.y - 240.0f) * Focal / d;
    auto channel = [](float c, float scale) {
        float x = c * scale;
        return Uint8(x <= 0 ? 0 : x >= 255 ? 255 : int(x + 0.5f));
    };
    v.color = {channel(p.r, t.colorScale[0]), channel(p.g, t.colorScale[1]), channel(p.b, t.colorScale[2]),
               channel(p.a, t.alphaScale)};
    v.tex_coord.x = t.uOffset + p.u * t.uScale;
    v.tex_coord.y = t.vOffset + p.v * t.vScale;
    return v;
}

// Cuts away what lies behind the near plane, then projects what is left.
void emitClipped(const Point3& a, const Point3& b, const Point3& c, GeometryTarget& t) {
    const Point3* in[3] = {&a, &b, &c};
    Point3 poly[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const Point3& cur = *in[i];
        const Point3& nxt = *in[(i + 1) % 3];
        float dc = depthOf(cur) - NearDistance, dn = depthOf(nxt) - NearDistance;
        if (dc >= 0) poly[n++] = cur;
        if ((dc >= 0) != (dn >= 0)) poly[n++] = lerp(cur, nxt, dc / (dc - dn));
    }
    for (int k = 1; k + 1 < n; ++k) {
        t.vertices.push_back(project(poly[0], t));
        t.vertices.push_back(project(poly[k], t));
        t.vertices.push_back(project(poly[k + 1], t));
    }
}

float nearClamped(float d) {
    return d < NearDistance ? NearDistance : d;
}

// A lone triangle spanning much depth is split into four until each part looks right.
void emitTriangle(const Point3& a, const Point3& b, const Point3& c, GeometryTarget& t, int levels) {
    float da = nearClamped(depthOf(a)), db = nearClamped(depthOf(b)), dc = nearClamped(depthOf(c));
    float lo = std::min({da, db, dc}), hi = std::max({da, db, dc});
    if (levels > 0 && hi > lo * StripRatio) {
        Point3 ab = lerp(a, b, 0.5f), bc = lerp(b, c, 0.5f), ca = lerp(c, a, 0.5f);
        emitTriangle(a, ab, ca, t, levels - 1);
        emitTriangle(ab, b, bc, t, levels - 1);
        emitTriangle(ca, bc, c, t, levels - 1);
        emitTriangle(ab, bc, ca, t, levels - 1);
        return;
    }
    emitClipped(a, b, c, t);
}

bool samePoint(const Point3& p, const Point3& q) {
    return std::fabs(p.x - q.x) < 1e-3f && std::fabs(p.y - q.y) < 1e-3f && std::fabs(p.z - q.z) < 1e-3f &&
           p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a && std::fabs(p.u - q.u) < 1e-5f &&
           std::fabs(p.v - q.v) < 1e-5f;
}

// Two triangles that share an edge and form a parallelogram are drawn as one quad cut into strips
// across its depth, each strip spanning the same depth ratio, so the affine texture mapping of
// SDL_RenderGeometry stays close to perspective-correct.
bool emitQuad(const Point3* first, const Point3* second, GeometryTarget& t) {
    int unsharedFirst = -1, sharedCount = 0, unsharedSecond = -1;
    for (int i = 0; i < 3; ++i) {
        bool shared = false;
        for (int j = 0; j < 3; ++j)
            shared = shared || samePoint(first[i], second[j]);
        if (shared)
            ++sharedCount;
        else
            unsharedFirst = i;
    }
    for (int j = 0; j < 3; ++j) {
        bool shared = false;
        for (int i = 0; i < 3; ++i)
            shared = shared || samePoint(first[i], second[j]);
        if (!shared) unsharedSecond = j;
    }
    if (sharedCount != 2 || unsharedFirst < 0 || unsharedSecond < 0) return false;
    const Point3& p = first[unsharedFirst];
    const Point3& s1 = first[(unsharedFirst + 1) % 3];
    const Point3& s2 = first[(unsharedFirst + 2) % 3];
    const Point3& q = second[unsharedSecond];
    // Opposite corner of the parallelogram: every attribute must follow, or the quad is not flat.
    Point3 expect{s1.x + s2.x - p.x, s1.y + s2.y - p.y, s1.z + s2.z - p.z,
                  s1.r + s2.r - p.r, s1.g + s2.g - p.g, s1.b + s2.b - p.b,
                  s1.a + s2.a - p.a, s1.u + s2.u - p.u, s1.v + s2.v - p.v};
    float extent = std::fabs(s1.x - p.x) + std::fabs(s1.y - p.y) + std::fabs(s1.z - p.z) +
                   std::fabs(s2.x - p.x) + std::fabs(s2.y - p.y) + std::fabs(s2.z - p.z);
    float tol = 1e-3f * (1.0f + extent);
    if (std::fabs(expect.x - q.x) > tol || std::fabs(expect.y - q.y) > tol ||
        std::fabs(expect.z - q.z) > tol || std::fabs(expect.r - q.r) > 0.51f ||
        std::fabs(expect.g - q.g) > 0.51f || std::fabs(expect.b - q.b) > 0.51f ||
        std::fabs(expect.a - q.a) > 0.51f || std::fabs(expect.u - q.u) > 1e-4f ||
        std::fabs(expect.v - q.v) > 1e-4f)
        return false;

    // Corner (i, j) of the quad: i along p -> s1, j along p -> s2. Strips run across the direction
    // in which depth changes most.
    float alongFirst = std::fabs(depthOf(s1) - depthOf(p));
    float alongSecond = std::fabs(depthOf(s2) - depthOf(p));
    bool cutFirst = alongFirst >= alongSecond;
    const Point3& a = p;
    const Point3& b = cutFirst ? s1 : s2; // the cut direction
    const Point3& c = cutFirst ? s2 : s1; // the other direction
    const Point3& d = q;                  // b + c - a

    float other = (depthOf(c) - depthOf(a)) * 0.5f;
    float d0 = depthOf(a) + other, d1 = depthOf(b) + other;
    float lo = nearClamped(std::min(d0, d1)), hi = nearClamped(std::max(d0, d1));
    float cuts[MaxStrips + 3];
    int cutCount = 0;
    cuts[cutCount++] = 0.0f;
    if (hi > lo * StripRatio && std::fabs(d1 - d0) > 1e-3f) {
        int strips = int(std::ceil(std::log(hi / lo) / std::log(StripRatio)));
        strips = std::clamp(strips, 1, MaxStrips);
        for (int k = 0; k <= strips; ++k) {
            float depth = lo * std::pow(hi / lo, float(k) / float(strips));
            float at = (depth - d0) / (d1 - d0);
            if (at > 0.0f && at < 1.0f) cuts[cutCount++] = at;
        }
    }
    cuts[cutCount++] = 1.0f;
    for (int i = 1; i < cutCount; ++i) // a handful of values: insertion sort
        for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j)
            std::swap(cuts[j - 1], cuts[j]);
    for (int k = 0; k + 1 < cutCount; ++k) {
        if (cuts[k + 1] - cuts[k] < 1e-5f) continue;
        Point3 a0 = lerp(a, b, cuts[k]), a1 = lerp(a, b, cuts[k + 1]);
        Point3 c0 = lerp(c, d, cuts[k]), c1 = lerp(c, d, cuts[k + 1]);
        emitClipped(a0, a1, c0, t);
        emitClipped(a1, c1, c0, t);
    }
    return true;
}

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

void drawTextureWithState(SDL_Texture* texture, const SDL_Rect& dst) {
    DrawCommand c{};
    if (!texture || !textureCommand(c, texture, true)) return;
    c.kind = DrawKind::Copy;
    setRect(c.dst, dst.x, dst.y, dst.w, dst.h);
    submit(c);
}

void drawTexturePlain(SDL_Texture* texture, const SDL_Rect& dst) {
    if (!texture) return;
    DrawCommand c{};
    c.kind = DrawKind::Copy;
    c.texture = texture;
    c.blend = SDL_BLENDMODE_BLEND;
    c.scale = KeepScaleMode;
    c.color[0] = c.color[1] = c.color[2] = c.color[3] = 255;
    setRect(c.dst, dst.x, dst.y, dst.w, dst.h);
    submit(c);
}

void textureChanging() {
    if (!g.started) return;
    issuePending();
    if (rec.frames[rec.current].commandCount > 0) rec.tainted = true;
    rec.mustDraw = true;
}

void textureMade() {
    rec.mustDraw = true;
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
    for (ImageSlot& s : g.images)
        if (s.used) releaseShared(s.shared);
    g.images.clear();
    trimKept(0);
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

void clearScreen() {
    if (!g.started) return;
    DrawCommand c{};
    c.kind = DrawKind::Clear;
    c.blend = SDL_BLENDMODE_NONE;
    c.color[3] = 255;
    submit(c);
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

void finishDrawing() {
    if (!g.started) return;
    issuePending();
    // Reading back one pixel makes the renderer (and a deferred driver such as llvmpipe) finish.
    SDL_Rect one{0, 0, 1, 1};
    uint32_t pixel = 0;
    SDL_RenderReadPixels(g.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

void dropAssetCaches() {
    trimKept(0);
    dropTextCache();
    dropSoundCache();
}

// ---- images ----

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
    s->used = false;
    s->shared = nullptr;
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
    submit(c);
}

void drawImageRotated(float cx, float cy, double scale, double angle, int image, bool transparent,
                      bool mirrored) {
    ImageSlot* s = imageOf(image);
    if (!s || scale == 0.0 || !std::isfinite(scale) || !std::isfinite(angle)) return;
    double degrees = angle * 180.0 / M_PI;
    if (scale < 0) { // a negative scale turns the picture over both axes: half a turn
        scale = -scale;
        degrees += 180.0;
    }
    SDL_Texture* t = textureFor(*s, transparent);
    DrawCommand c{};
    if (!t || !textureCommand(c, t, transparent)) return;
    float w = float(s->src.w * scale), h = float(s->src.h * scale);
    c.kind = DrawKind::CopyExF;
    setRect(c.src, s->src.x, s->src.y, s->src.w, s->src.h);
    c.fdst[0] = cx - w * 0.5f, c.fdst[1] = cy - h * 0.5f, c.fdst[2] = w, c.fdst[3] = h;
    c.angle = degrees;
    c.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
    submit(c);
}

void drawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {
    ImageSlot* s = imageOf(image);
    if (!s || x1 == x2 || y1 == y2) return;
    SDL_Texture* t = textureFor(*s, transparent);
    DrawCommand c{};
    if (!t || !textureCommand(c, t, transparent)) return;
    int flip = SDL_FLIP_NONE;
    if (x2 < x1) std::swap(x1, x2), flip |= SDL_FLIP_HORIZONTAL;
    if (y2 < y1) std::swap(y1, y2), flip |= SDL_FLIP_VERTICAL;
    c.kind = DrawKind::CopyEx;
    setRect(c.src, s->src.x, s->src.y, s->src.w, s->src.h);
    setRect(c.dst, x1, y1, x2 - x1, y2 - y1);
    c.flip = uint8_t(flip);
    submit(c);
}

void drawBox(int x1, int y1, int x2, int y2, uint32_t color, bool filled) {
    if (!g.started) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    DrawCommand c{};
    if (x1 == x2 || y1 == y2 || !shapeCommand(c, color)) return;
    int w = x2 - x1, h = y2 - y1;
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
        fillRect(c, x2 > x1 ? x1 : x2 + 1, y1, std::abs(x2 - x1), 1);
        return;
    }
    if (x1 == x2) {
        fillRect(c, x1, y2 > y1 ? y1 : y2 + 1, 1, std::abs(y2 - y1));
        return;
    }
    static std::vector<SDL_Point> points; // reused: lines allocate nothing once it has grown
    points.clear();
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy, x = x1, y = y1;
    while (x != x2 || y != y2) {
        points.push_back(SDL_Point{x, y});
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
    c.kind = DrawKind::Points;
    c.count = uint32_t(points.size());
    submit(c, points.data());
}

void drawPixel(int x, int y, uint32_t color) {
    DrawCommand c{};
    if (!g.started || !shapeCommand(c, color)) return;
    fillRect(c, x, y, 1, 1);
}

void setBlendMode(BlendMode mode, int strength) {
    g.blend = mode;
    g.strength = clamp255(strength);
}

void setDrawBrightness(int r, int gr, int b) {
    g.bright[0] = clamp255(r);
    g.bright[1] = clamp255(gr);
    g.bright[2] = clamp255(b);
}

void setBilinearFiltering(bool bilinear) {
    g.bilinear = bilinear;
}

void drawTriangles3D(const Vertex3D* vertices, int count, int image, bool transparent) {
    ImageSlot* s = imageOf(image);
    if (!s || !vertices || count < 3) return;
    SDL_Texture* texture = textureFor(*s, transparent);
    DrawCommand c{};
    if (!texture || !textureCommand(c, texture, transparent)) return;
    // Brightness and strength go into the vertex colours.
    c.color[0] = c.color[1] = c.color[2] = c.color[3] = 255;

    static GeometryTarget t;
    t.vertices.clear();
    t.uScale = float(s->src.w) / float(s->shared->width);
    t.uOffset = float(s->src.x) / float(s->shared->width);
    t.vScale = float(s->src.h) / float(s->shared->height);
    t.vOffset = float(s->src.y) / float(s->shared->height);
    for (int i = 0; i < 3; ++i)
        t.colorScale[i] = float(g.bright[i]) / 255.0f;
    t.alphaScale = g.blend == BlendMode::None ? 1.0f : float(g.strength) / 255.0f;

    int triangles = count / 3;
    for (int i = 0; i < triangles; ++i) {
        Point3 first[3] = {toPoint(vertices[3 * i]), toPoint(vertices[3 * i + 1]),
                           toPoint(vertices[3 * i + 2])};
        if (i + 1 < triangles) {
            Point3 second[3] = {toPoint(vertices[3 * i + 3]), toPoint(vertices[3 * i + 4]),
                                toPoint(vertices[3 * i + 5])};
            if (emitQuad(first, second, t)) {
                ++i;
                continue;
            }
        }
        emitTriangle(first[0], first[1], first[2], t, 3);
    }
    if (t.vertices.empty()) return;
    c.kind = DrawKind::Geometry;
    c.count = uint32_t(t.vertices.size());
    submit(c, nullptr, t.vertices.data());
}

// ---- reading the back buffer ----

bool readScreen(uint32_t* pixels640x480) {
    if (!g.started || !pixels640x480) return false;
    issuePending();
    if (SDL_RenderReadPixels(g.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels640x480, ScreenWidth * 4) !=
        0)
        return false;
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        pixels640x480[i] |= 0xFF000000u;
    return true;
}

bool saveScreenPng(const char* path) {
    if (!g.started || !path) return false;
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return false;
    bool ok = shot->pitch == ScreenWidth * 4 && readScreen(static_cast<uint32_t*>(shot->pixels)) &&
              IMG_SavePNG(shot, localPath(path).c_str()) == 0;
    SDL_FreeSurface(shot);
    return ok;
}

const char* rendererName() {
    return g.rendererName.c_str();
}
