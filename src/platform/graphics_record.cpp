// The frame's record: draws are kept until the flip, and a frame that repeats the last one shown is
// never given to the renderer.
#include "platform/graphics_local.h"

#include <cstring>

// Buffers the current frame's draws in one of two records, while the other holds the last frame
// shown for comparison. submitDrawCommand fills the current record, issuePending passes on the
// part the renderer has not had yet, and frameShown swaps the two. The flags in rec decide whether
// frameUnchanged may compare at all: any draw issued early, texture change or overflow forces the
// frame to be drawn. The arrays exist only between startRecorder and stopRecorder, and pending
// draws must be issued before frameShown, which resets the issued count and moves on to the other
// record.
FrameRecorder rec;

namespace {

// Skips both SDL calls when the cached blend and colour already match. The cache is right only
// while nothing else sets the renderer's draw state, so callers clear shapeStateKnown before a run
// of draws.
void setShapeState(uint8_t blend, const uint8_t* color) {
    if (rec.shapeStateKnown && rec.shapeBlend == blend && std::memcmp(rec.shapeColor, color, 4) == 0) return;
    SDL_SetRenderDrawBlendMode(g.renderer, SDL_BlendMode(blend));
    SDL_SetRenderDrawColor(g.renderer, color[0], color[1], color[2], color[3]);
    rec.shapeStateKnown = true;
    rec.shapeBlend = blend;
    std::memcpy(rec.shapeColor, color, 4);
}

// Set for every textured draw without a cache, because these settings belong to the texture and
// one texture may be drawn with different values within a frame.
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

// Without a leading clear the result depends on what the back buffer held before: a
// half-transparent fill repeated over itself gives another picture, though the commands are equal.
bool startsWithClear(const FrameRecord& f) {
    return f.commandCount > 0 && f.commands[0].kind == DrawKind::Clear;
}

// Commands hold only offsets into the point and vertex arrays, so those contents are compared too.
// The counts must match first, as they bound both the loop and the byte comparisons.
bool sameFrame(const FrameRecord& a, const FrameRecord& b) {
    if (a.commandCount != b.commandCount || a.pointCount != b.pointCount || a.vertexCount != b.vertexCount)
        return false;
    for (uint32_t i = 0; i < a.commandCount; ++i)
        if (!(a.commands[i] == b.commands[i])) return false;
    return std::memcmp(a.points.get(), b.points.get(), a.pointCount * sizeof(SDL_Point)) == 0 &&
           std::memcmp(a.vertices.get(), b.vertices.get(), a.vertexCount * sizeof(SDL_Vertex)) == 0;
}

} // namespace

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
    // No earlier frame exists to compare with, so the first one has to be drawn.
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
        // With the counts and rec.issued both 0, a later issuePending returns before touching the
        // freed arrays.
        resetRecord(f);
    }
    rec.issued = 0;
    rec.lastValid = false;
}

void issuePending() {
    FrameRecord& f = rec.frames[rec.current];
    if (rec.issued == f.commandCount) return;
    rec.shapeStateKnown = false; // others set the renderer's colour between frames
    for (; rec.issued < f.commandCount; ++rec.issued) {
        const DrawCommand& c = f.commands[rec.issued];
        issue(c, f.points.get() + c.first, f.vertices.get() + c.first);
    }
    // Reached only if something was issued. The renderer already has part of this frame, so it can
    // no longer be left out; frameUnchanged therefore has to be asked before the pending draws are
    // issued.
    rec.mustDraw = true;
}

void submitDrawCommand(DrawCommand c, const SDL_Point* points, const SDL_Vertex* vertices) {
    FrameRecord& f = rec.frames[rec.current];
    if (!rec.direct) {
        bool fits = f.commandCount < RecordCommands;
        // Subtracting from the capacity avoids overflow in a sum. With 16000 points recorded, 384
        // more fit and 385 do not.
        if (c.kind == DrawKind::Points) fits = fits && c.count <= RecordPoints - f.pointCount;
        if (c.kind == DrawKind::Geometry) fits = fits && c.count <= RecordVertices - f.vertexCount;
        if (fits) {
            if (c.kind == DrawKind::Points) {
                std::memcpy(f.points.get() + f.pointCount, points, c.count * sizeof(SDL_Point));
                // The offset is taken before the count grows: with 10 points recorded, a draw of 5
                // gets first = 10 and leaves pointCount at 15.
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
        // Set after the recorded draws went out, so the draw that did not fit lands on top of
        // them. Later draws skip the record until frameShown clears the flag.
        rec.direct = true;
        rec.mustDraw = true;
    }
    // Other code may have set the draw colour since the last direct draw, so the cached state is
    // not relied on here.
    rec.shapeStateKnown = false;
    issue(c, points, vertices);
}

bool frameUnchanged() {
    const FrameRecord& f = rec.frames[rec.current];
    return !rec.mustDraw && !rec.direct && rec.lastValid && startsWithClear(f) &&
           sameFrame(f, rec.frames[1 - rec.current]);
}

void frameShown() {
    const FrameRecord& f = rec.frames[rec.current];
    // Judged before the swap, while f is still the frame just drawn. A tainted frame is refused
    // because its early draws used pixels that have changed since, so equal commands could now
    // give another picture.
    rec.lastValid = !rec.direct && !rec.tainted && startsWithClear(f);
    rec.current = 1 - rec.current;
    resetRecord(rec.frames[rec.current]);
    rec.issued = 0;
    rec.direct = false;
    rec.mustDraw = false;
    rec.tainted = false;
    rec.drawnFrames += 1;
}

void setScaleMode(SDL_Texture* t, SDL_ScaleMode mode) {
    SDL_ScaleMode current;
    // If the query fails, the mode is set anyway.
    if (SDL_GetTextureScaleMode(t, &current) == 0 && current == mode) return;
    // The mode is a texture setting that the renderer reads when it runs its queue: draws already
    // queued with the old mode must run first.
    SDL_RenderFlush(g.renderer);
    SDL_SetTextureScaleMode(t, mode);
}

void textureChanging() {
    if (!g.started) return;
    // Pending draws must run while the texture still has its old pixels or still exists; callers
    // therefore call this before the change, not after.
    issuePending();
    if (rec.frames[rec.current].commandCount > 0) rec.tainted = true;
    rec.mustDraw = true;
}

void textureMade() {
    // Nothing recorded can use the new texture yet, so nothing is issued or tainted. Drawing is
    // still forced, since a new texture may get the address of a destroyed one and then compare
    // equal to it in the last frame's commands.
    rec.mustDraw = true;
}
