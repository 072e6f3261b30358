// Inside the graphics module, shared by its files only: graphics.cpp (the window, its events and the
// flip), graphics_record.cpp (the frame's record of draws), graphics_images.cpp (the image cache and
// image handles), graphics_3d.cpp (the 3D view) and graphics_draw.cpp (the drawing calls).
#pragma once
#include "platform/graphics.h"
#include "platform/platform_sdl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- the window and the game's draw state (graphics.cpp) ----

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
};
extern GraphicsState g;

// ---- the frame's record (graphics_record.cpp) ----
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
extern FrameRecorder rec;

void startRecorder();
void stopRecorder(); // nothing recorded is drawn any more
void resetRecord(FrameRecord& f);
// The draws recorded so far go to the renderer; the frame is then drawn at the flip whatever it holds.
void issuePending();
// Records one draw; points or vertices (c.count of them) are copied.
void submitDrawCommand(DrawCommand c, const SDL_Point* points = nullptr,
                       const SDL_Vertex* vertices = nullptr);
// Whether the frame being recorded can be left out: it clears and repeats the last shown frame.
bool frameUnchanged();
// After a drawn flip: the frame becomes the model for the next.
void frameShown();
void setScaleMode(SDL_Texture* t, SDL_ScaleMode mode);

// ---- images (graphics_images.cpp) ----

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
    SharedTexture* shared;
    SDL_Rect src; // the cell's part of the texture
};

// The image of a live handle, null otherwise or before start.
ImageSlot* imageOf(int handle);
// The texture to draw the image with, made now if its decoding was still under way; null when the
// image has none.
SDL_Texture* textureFor(const ImageSlot& s, bool transparent);
// Deletes every image (shutdown).
void releaseImages();

// ---- drawing (graphics_draw.cpp) ----

// The draw state of a texture drawn with or without its alpha; false when it would show nothing.
bool textureCommand(DrawCommand& c, SDL_Texture* texture, bool transparent);
