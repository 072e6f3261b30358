// Text in the system's Japanese face (through fontconfig, or from the Windows font folder), or else in
// the subset of Noto Sans CJK JP shipped beside the game, drawn with SDL_ttf. Rendering a Japanese
// string is slow, so every string drawn is kept as a texture in a bounded cache, least recently used
// out first. The cache's entries and table are made once: a string drawn for the first time (the
// stage timer, every frame) allocates nothing here, only what SDL_ttf and the renderer allocate for
// its texture. Also the on-screen debug lines.
#include "platform/graphics.h"
#include "platform/handle_table.h"
#include "platform/platform_sdl.h"
#include "platform/platform_system.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int CacheEntries = 512;
constexpr size_t CacheSlots = 1024; // open addressing, at most half full
constexpr size_t KeyReserve = 160;  // key room made at start; a longer key grows its entry once
constexpr size_t CacheBytes = 32u << 20;
constexpr size_t MaxDebugLines = 24;
constexpr int MinFontSize = 4, MaxFontSize = 200;
constexpr int MaxMissingReported = 64;

// A size and type of the face that fonts have asked for. Sizes share two opened fonts, one plain
// and one with the 1-pixel outline, which are set to the size (and hinting) of each string drawn:
// a CJK face costs milliseconds and megabytes to open, and a stage asks for thirteen sizes.
struct Face {
    int size;
    int type;
    bool edge; // drawn with the outline, for types with bit 0 (when the outlined font opened)
};

// One opened font and the size and hinting it is set to now; changing either empties SDL_ttf's
// glyph cache, so it is changed only when a string of another face is rendered.
struct OpenFont {
    TTF_Font* font;
    int size;
    int hinting;
};

struct FontSlot {
    int face;
};

struct CachedText {
    std::string key;
    size_t hash;
    SDL_Texture* texture; // null: the entry is free
    int width, height;
    int offset;       // the edge reaches one pixel beyond the glyphs
    int newer, older; // the chain from the most recently drawn to the least, -1 at its ends
};

struct TextState {
    bool started;
    bool searched;
    std::string facePath;
    int faceIndex;
    // The face file mapped into memory: FreeType reads glyphs from it without a system call each.
    const uint8_t* fileData;
    size_t fileSize;
    bool fileMapped;
    std::vector<uint8_t> fileBytes; // where the file cannot be mapped
    OpenFont fill;
    OpenFont edge;
    bool edgeFailed;
    int defaultSize = 16;
    int defaultType = 3;
    std::vector<Face> faces;
    HandleTable<FontSlot> fonts;
    std::vector<CachedText> entries; // CacheEntries, made at start
    std::vector<int> slots;          // CacheSlots entry indices, -1 empty
    std::vector<int> freeEntries;
    int newest = -1, oldest = -1;
    int cachedCount;
    std::string lookup; // the key being looked up, kept so that a lookup allocates nothing
    size_t cacheBytes;
    std::deque<std::string> debugLines;
    uint32_t missing[MaxMissingReported]; // characters the face lacks, already reported
    int missingCount;
};
TextState text;

// The face shipped with the game where the system has none (Wine, a trimmed Windows): Noto Sans CJK JP
// cut down to the characters the game draws.
constexpr const char* BundledFacePath = "korin-font.otf";

void findFace() {
    text.searched = true;
    std::string path;
    int index = 0;
    if (findSystemFace(&path, &index)) {
        text.facePath = path;
        text.faceIndex = index;
        return;
    }
    if (SDL_RWops* rw = SDL_RWFromFile(BundledFacePath, "rb")) {
        SDL_RWclose(rw);
        text.facePath = BundledFacePath;
        text.faceIndex = 0;
        return;
    }
    std::fprintf(stderr, "platform: no font found, text will not be shown\n");
}

void mapFaceFile() {
    if (mapReadOnlyFile(text.facePath, &text.fileData, &text.fileSize)) {
        text.fileMapped = true;
        return;
    }
    if (SDL_RWops* rw = SDL_RWFromFile(text.facePath.c_str(), "rb")) {
        Sint64 size = SDL_RWsize(rw);
        if (size > 0) {
            text.fileBytes.resize(size_t(size));
            if (SDL_RWread(rw, text.fileBytes.data(), 1, size_t(size)) == size_t(size)) {
                text.fileData = text.fileBytes.data();
                text.fileSize = text.fileBytes.size();
            } else {
                text.fileBytes.clear();
            }
        }
        SDL_RWclose(rw);
    }
}

void unmapFaceFile() {
    if (text.fileMapped) unmapReadOnlyFile(text.fileData, text.fileSize);
    text.fileMapped = false;
    text.fileData = nullptr;
    text.fileSize = 0;
    text.fileBytes.clear();
    text.fileBytes.shrink_to_fit();
}

TTF_Font* openFaceFont(int size) {
    if (!text.fileData) mapFaceFile();
    if (!text.fileData) return TTF_OpenFontIndex(text.facePath.c_str(), size, text.faceIndex);
    SDL_RWops* rw = SDL_RWFromConstMem(text.fileData, int(text.fileSize));
    return rw ? TTF_OpenFontIndexRW(rw, 1, size, text.faceIndex) : nullptr;
}

int faceFor(int size, int type) {
    if (!text.started) return -1;
    if (!text.searched) findFace();
    if (text.facePath.empty()) return -1;
    size = size < MinFontSize ? MinFontSize : size > MaxFontSize ? MaxFontSize : size;
    type &= 3;
    for (size_t i = 0; i < text.faces.size(); ++i)
        if (text.faces[i].size == size && text.faces[i].type == type) return int(i);
    if (!text.fill.font) {
        text.fill = OpenFont{openFaceFont(size), size, TTF_HINTING_NORMAL};
        if (!text.fill.font) {
            std::fprintf(stderr, "platform: cannot open font %s: %s\n", text.facePath.c_str(),
                         TTF_GetError());
            text.facePath.clear(); // the same would happen for every size
            return -1;
        }
    }
    if ((type & 1) && !text.edge.font && !text.edgeFailed) {
        text.edge = OpenFont{openFaceFont(size), size, TTF_HINTING_NORMAL};
        if (text.edge.font)
            TTF_SetFontOutline(text.edge.font, 1);
        else
            text.edgeFailed = true;
    }
    text.faces.push_back(Face{size, type, (type & 1) != 0 && text.edge.font != nullptr});
    return int(text.faces.size() - 1);
}

// The opened font set up for the face: its size, and mono hinting for types without anti-aliasing.
TTF_Font* prepared(OpenFont& open, const Face& f) {
    if (open.size != f.size && TTF_SetFontSize(open.font, f.size) == 0) open.size = f.size;
    const int hinting = (f.type & 2) ? TTF_HINTING_NORMAL : TTF_HINTING_MONO;
    if (open.hinting != hinting) {
        TTF_SetFontHinting(open.font, hinting);
        open.hinting = hinting;
    }
    return open.font;
}

SDL_Surface* renderLine(TTF_Font* font, const char* utf8, bool antiAliased, uint32_t color) {
    SDL_Color c{Uint8(color >> 16), Uint8(color >> 8), Uint8(color), 255};
    SDL_Surface* s =
        antiAliased ? TTF_RenderUTF8_Blended(font, utf8, c) : TTF_RenderUTF8_Solid(font, utf8, c);
    if (!s) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (argb) SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_BLEND);
    return argb;
}

// A face without some character the game draws (a trimmed font, or a new text that the shipped
// subset lacks) shows a blank box there: say which character, once each.
void warnMissingGlyphs(TTF_Font* font, const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3Fu >> more;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
            c = (c << 6) | (*p++ & 0x3F);
        if (c < 0x20 || TTF_GlyphIsProvided32(font, c)) continue;
        bool said = false;
        for (int i = 0; i < text.missingCount && !said; ++i)
            said = text.missing[i] == c;
        if (said || text.missingCount == MaxMissingReported) continue;
        text.missing[text.missingCount++] = c;
        std::fprintf(stderr, "platform: the font has no character U+%04X\n", unsigned(c));
    }
}

size_t slotMask() {
    return CacheSlots - 1;
}

int findEntry(std::string_view key, size_t hash) {
    for (size_t i = hash & slotMask();; i = (i + 1) & slotMask()) {
        const int e = text.slots[i];
        if (e < 0) return -1;
        if (text.entries[size_t(e)].hash == hash && text.entries[size_t(e)].key == key) return e;
    }
}

void unlinkEntry(int e) {
    CachedText& c = text.entries[size_t(e)];
    if (c.newer >= 0)
        text.entries[size_t(c.newer)].older = c.older;
    else
        text.newest = c.older;
    if (c.older >= 0)
        text.entries[size_t(c.older)].newer = c.newer;
    else
        text.oldest = c.newer;
    c.newer = c.older = -1;
}

void linkNewest(int e) {
    CachedText& c = text.entries[size_t(e)];
    c.newer = -1;
    c.older = text.newest;
    if (text.newest >= 0) text.entries[size_t(text.newest)].newer = e;
    text.newest = e;
    if (text.oldest < 0) text.oldest = e;
}

// Empties the entry's slot, moving later entries of its probe run back so that lookups still find them.
void eraseSlot(int e) {
    size_t i = text.entries[size_t(e)].hash & slotMask();
    while (text.slots[i] != e)
        i = (i + 1) & slotMask();
    for (size_t j = (i + 1) & slotMask(); text.slots[j] >= 0; j = (j + 1) & slotMask()) {
        const size_t home = text.entries[size_t(text.slots[j])].hash & slotMask();
        // The entry at j stays when its home lies cyclically in (i, j].
        const bool stays = i < j ? (home > i && home <= j) : (home > i || home <= j);
        if (stays) continue;
        text.slots[i] = text.slots[j];
        i = j;
    }
    text.slots[i] = -1;
}

void dropEntry(int e) {
    CachedText& c = text.entries[size_t(e)];
    text.cacheBytes -= size_t(c.width) * size_t(c.height) * 4;
    textureChanging();
    SDL_DestroyTexture(c.texture);
    c.texture = nullptr;
    eraseSlot(e);
    unlinkEntry(e);
    text.freeEntries.push_back(e); // within its reserved room
    text.cachedCount -= 1;
}

void evict() {
    // The newest entry stays, however large: it is about to be drawn.
    while (text.cachedCount > 1 && text.cacheBytes > CacheBytes)
        dropEntry(text.oldest);
}

void makeCache() {
    if (!text.entries.empty()) return;
    text.entries.resize(CacheEntries);
    text.freeEntries.reserve(CacheEntries);
    for (int e = CacheEntries - 1; e >= 0; --e) {
        text.entries[size_t(e)].key.reserve(KeyReserve);
        text.freeEntries.push_back(e);
    }
    text.slots.assign(CacheSlots, -1);
    text.lookup.reserve(KeyReserve);
}

const CachedText* cachedText(int face, const char* utf8, uint32_t color, uint32_t edgeColor) {
    const Face& f = text.faces[size_t(face)];
    color &= 0xFFFFFF;
    edgeColor = f.edge ? edgeColor & 0xFFFFFF : 0;
    char head[48];
    std::snprintf(head, sizeof head, "%d:%06x:%06x:", face, unsigned(color), unsigned(edgeColor));
    std::string& key = text.lookup;
    key.assign(head);
    key += utf8;
    makeCache();
    const size_t hash = std::hash<std::string_view>{}(key);
    const int found = findEntry(key, hash);
    if (found >= 0) {
        unlinkEntry(found);
        linkNewest(found);
        return &text.entries[size_t(found)];
    }

    bool antiAliased = (f.type & 2) != 0;
    warnMissingGlyphs(text.fill.font, utf8);
    SDL_Surface* surface = renderLine(prepared(text.fill, f), utf8, antiAliased, color);
    if (!surface) return nullptr;
    int offset = 0;
    if (f.edge) {
        if (SDL_Surface* edge = renderLine(prepared(text.edge, f), utf8, antiAliased, edgeColor)) {
            SDL_Rect at{1, 1, surface->w, surface->h};
            SDL_BlitSurface(surface, nullptr, edge, &at);
            SDL_FreeSurface(surface);
            surface = edge;
            offset = 1;
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(platformRenderer(), surface);
    const int width = surface->w, height = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    textureMade();
    if (text.freeEntries.empty()) dropEntry(text.oldest);
    const int e = text.freeEntries.back();
    text.freeEntries.pop_back();
    CachedText& c = text.entries[size_t(e)];
    c.key.assign(key);
    c.hash = hash;
    c.texture = texture;
    c.width = width;
    c.height = height;
    c.offset = offset;
    size_t i = hash & slotMask();
    while (text.slots[i] >= 0)
        i = (i + 1) & slotMask();
    text.slots[i] = e;
    linkNewest(e);
    text.cachedCount += 1;
    text.cacheBytes += size_t(width) * size_t(height) * 4;
    evict();
    return &c;
}

void drawWithFace(int x, int y, const char* utf8, uint32_t color, int face, uint32_t edgeColor) {
    if (face < 0 || !utf8 || !*utf8 || !platformRenderer()) return;
    const CachedText* t = cachedText(face, utf8, color, edgeColor);
    if (t) drawTextureWithState(t->texture, SDL_Rect{x - t->offset, y - t->offset, t->width, t->height});
}

} // namespace

void startText() {
    if (text.started) return;
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "platform: no text drawing: %s\n", TTF_GetError());
        return;
    }
    text.started = true;
}

void dropTextCache() {
    while (text.oldest >= 0)
        dropEntry(text.oldest);
}

void stopText() {
    dropTextCache();
    if (text.fill.font) TTF_CloseFont(text.fill.font);
    if (text.edge.font) TTF_CloseFont(text.edge.font);
    text.fill = OpenFont{};
    text.edge = OpenFont{};
    text.edgeFailed = false;
    unmapFaceFile();
    text.faces.clear();
    text.fonts.slots.clear();
    text.debugLines.clear();
    if (text.started) TTF_Quit();
    text.started = false;
}

void setDefaultFontSize(int size) {
    text.defaultSize = size;
}

void setDefaultFontType(int type) {
    text.defaultType = type;
}

int defaultFontSize() {
    return text.defaultSize;
}

void drawText(int x, int y, const char* utf8, uint32_t color, uint32_t edgeColor) {
    if (!platformRenderer()) return;
    drawWithFace(x, y, utf8, color, faceFor(text.defaultSize, text.defaultType), edgeColor);
}

int createFont(int size, int type) {
    int face = faceFor(size, type);
    if (face < 0) return 0;
    FontSlot* f = nullptr;
    int handle = addHandle(text.fonts, &f);
    if (handle) f->face = face;
    return handle;
}

void deleteFont(int font) {
    removeHandle(text.fonts, font);
}

void drawTextWithFont(int x, int y, const char* utf8, uint32_t color, int font, uint32_t edgeColor) {
    FontSlot* f = handleItem(text.fonts, font);
    if (f) drawWithFace(x, y, utf8, color, f->face, edgeColor);
}

void debugLine(const char* utf8) {
    std::string line = utf8 ? utf8 : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty()) return;
    // A line repeated every frame is shown and printed once.
    for (const std::string& l : text.debugLines)
        if (l == line) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    text.debugLines.push_back(line);
    if (text.debugLines.size() > MaxDebugLines) text.debugLines.pop_front();
}

void drawDebugOverlay() {
    if (text.debugLines.empty() || !platformRenderer()) return;
    int face = faceFor(16, 3);
    if (face < 0) return;
    int y = 2;
    for (const std::string& line : text.debugLines) {
        const CachedText* t = cachedText(face, line.c_str(), 0xFFFFFF, 0x000000);
        // Shown whatever blend mode or brightness the game left set.
        if (t) drawTexturePlain(t->texture, SDL_Rect{2 - t->offset, y - t->offset, t->width, t->height});
        y += 20;
    }
}
