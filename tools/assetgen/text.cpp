// Text rendering of the asset generator: SDL_ttf over the fontconfig match for Japanese.
#include "text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {
struct FaceFile {
    std::string path;
    int index = 0;
};
FaceFile regularFace, boldFace;
// Keyed by pixel size and weight. A font that failed to open is kept as null, so it is not tried
// again, and the pointers stay owned here until stopFonts closes them.
std::map<std::pair<int, bool>, TTF_Font*> openFonts;

bool matchFace(const char* pattern, FaceFile& out) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return false;
    // fontconfig expects both substitutions before FcFontMatch: the first applies the configured
    // rules, the second fills in what the pattern left open.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* file = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        // The string belongs to match, so it is copied before match is destroyed below.
        out.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    }
    // Only a face that covers Japanese will do.
    FcLangSet* langs = nullptr;
    // FcFontMatch gives the nearest face even when it lacks the language asked for, hence this
    // check. A match without a language set passes unchecked. On false, out may already have been
    // overwritten.
    if (ok && FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch)
        ok = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
    FcPatternDestroy(match);
    return ok;
}

TTF_Font* fontFor(int size, bool bold) {
    auto key = std::make_pair(size, bold);
    auto it = openFonts.find(key);
    if (it != openFonts.end()) return it->second;
    const FaceFile& face = bold ? boldFace : regularFace;
    TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), size, face.index);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    openFonts[key] = font;
    return font;
}

// The line rendered as an 8-bit coverage mask.
struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> a;
};

Mask renderMask(const std::string& utf8, int size, bool bold, int outline) {
    Mask m;
    TTF_Font* font = fontFor(size, bold);
    if (!font || utf8.empty()) return m;
    // The font is shared through openFonts and the outline setting stays on it, so it goes back to
    // 0 right after rendering. Otherwise later measuring and plain fills at this size would carry
    // the edge.
    TTF_SetFontOutline(font, outline);
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
    TTF_SetFontOutline(font, 0);
    if (!s) return m;
    // RGBA32 means the byte order R, G, B, A on either endianness, so the coverage is byte 3 of
    // each pixel. Rows are stepped by pitch because they can be longer than 4 * w.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return m;
    m.w = c->w;
    m.h = c->h;
    m.a.resize(size_t(m.w) * m.h);
    for (int y = 0; y < m.h; ++y) {
        auto* row = static_cast<uint8_t*>(c->pixels) + size_t(y) * c->pitch;
        for (int x = 0; x < m.w; ++x)
            m.a[size_t(y) * m.w + x] = row[x * 4 + 3];
    }
    SDL_FreeSurface(c);
    return m;
}

// Finds the smallest box around pixels with coverage above 24 of 255, so faint antialiasing does
// not widen it. Ink in columns 3 to 10 gives inkLeft 3 and width 8. A mask without such pixels, or
// an empty one, gives the all-zero box.
TextBox inkOf(const Mask& m) {
    int x0 = m.w, y0 = m.h, x1 = -1, y1 = -1;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.a[size_t(y) * m.w + x] > 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    TextBox b;
    if (x1 < 0) return b;
    b.width = x1 - x0 + 1;
    b.height = y1 - y0 + 1;
    b.inkLeft = x0;
    b.inkTop = y0;
    return b;
}

void paintMask(Canvas& canvas, int x, int y, const Mask& m, Rgba top, Rgba bottom, int inkTop,
               int inkHeight) {
    bool gradient = bottom.a != 0;
    for (int j = 0; j < m.h; ++j) {
        Rgba c = top;
        // The fade runs over the ink rows, not the whole line box. With inkTop 4 and inkHeight 11,
        // row 4 gives 0, row 9 gives 0.5 and row 14 gives 1. Ink one row high keeps the top
        // colour, which also avoids dividing by zero.
        if (gradient && inkHeight > 1) c = mixColor(top, bottom, double(j - inkTop) / (inkHeight - 1));
        for (int i = 0; i < m.w; ++i) {
            uint8_t a = m.a[size_t(j) * m.w + i];
            if (a) blendPixel(canvas, x + i, y + j, c, a / 255.0);
        }
    }
}
} // namespace

bool startFonts(std::string& error) {
    if (!FcInit()) {
        error = "fontconfig did not start";
        return false;
    }
    if (!matchFace(":lang=ja", regularFace)) {
        error = "no font with Japanese coverage found (install fonts-noto-cjk)";
        return false;
    }
    // A missing bold face is no error: bold text is then set in the regular one. The assignment
    // also replaces whatever the failed match left in boldFace.
    if (!matchFace(":lang=ja:weight=bold", boldFace)) boldFace = regularFace;
    if (TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    return true;
}

void stopFonts() {
    // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [key, font] : openFonts)
        if (font) TTF_CloseFont(font);
    openFonts.clear();
    TTF_Quit();
    FcFini();
}

TextBox measureText(const std::string& utf8, const TextStyle& style) {
    return inkOf(renderMask(utf8, style.size, style.bold, 0));
}

int textAdvance(const std::string& utf8, const TextStyle& style) {
    TTF_Font* font = fontFor(style.size, style.bold);
    int w = 0, h = 0;
    if (font) TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
    return w;
}

void drawText(Canvas& canvas, int x, int y, const std::string& utf8, const TextStyle& style) {
    Mask fill = renderMask(utf8, style.size, style.bold, 0);
    TextBox ink = inkOf(fill);
    if (style.edgeWidth > 0 && style.edge.a) {
        Mask edge = renderMask(utf8, style.size, style.bold, style.edgeWidth);
        // The outlined mask has a margin of edgeWidth on each side, so it starts that much further
        // up and left to line up with the fill: for x = 100 and an edge of 2 it goes to 98. It is
        // painted first so that the fill covers its inner part. The transparent bottom colour
        // turns the gradient off, so the two ink values are not used.
        paintMask(canvas, x - style.edgeWidth, y - style.edgeWidth, edge, style.edge, Rgba{0, 0, 0, 0}, 0, 0);
    }
    paintMask(canvas, x, y, fill, style.color, style.gradientBottom, ink.inkTop, ink.height);
}

void drawTextCentred(Canvas& canvas, int centreX, int y, const std::string& utf8, const TextStyle& style) {
    drawText(canvas, centreX - textAdvance(utf8, style) / 2, y, utf8, style);
}

void drawTextInkCentred(Canvas& canvas, int cx, int cy, const std::string& utf8, const TextStyle& style) {
    TextBox ink = measureText(utf8, style);
    // Subtracting the ink offset turns the wanted ink position into a line box position. With cx
    // 100, ink width 40 and inkLeft 3, x is 77 and the ink starts at 80.
    drawText(canvas, cx - ink.width / 2 - ink.inkLeft, cy - ink.height / 2 - ink.inkTop, utf8, style);
}

int fitTextSize(const std::string& utf8, TextStyle style, int w, int h, int maxSize) {
    // Tries each size downwards with a real rendering, and each size tried leaves its font in
    // openFonts. The edge counts twice, once per side, because measureText leaves it out. Size 6
    // is the floor and is returned without measuring.
    for (int size = maxSize; size > 6; --size) {
        style.size = size;
        TextBox ink = measureText(utf8, style);
        if (ink.width + 2 * style.edgeWidth <= w && ink.height + 2 * style.edgeWidth <= h) return size;
    }
    return 6;
}
