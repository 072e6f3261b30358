// RGBA pictures in memory for the asset generator: drawing primitives, pixel grids written as text,
// seeded noise, and PNG output. Every operation is deterministic.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

inline Rgba rgb(int r, int g, int b, int a = 255) {
    auto c = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {c(r), c(g), c(b), c(a)};
}
Rgba mixColor(Rgba from, Rgba to, double t);
Rgba scaleColor(Rgba c, double factor); // brightness, alpha kept

Canvas makeCanvas(int width, int height, Rgba fill = {0, 0, 0, 0});
Rgba pixelAt(const Canvas& canvas, int x, int y); // transparent outside
void putPixel(Canvas& canvas, int x, int y, Rgba c);
// Source-over blend of c at the given coverage (0..1).
void blendPixel(Canvas& canvas, int x, int y, Rgba c, double coverage = 1.0);
// Adds light (0..1 per channel); alpha rises to the brightest channel (for additive effects).
void addLight(Canvas& canvas, int x, int y, double r, double g, double b);

void fillRect(Canvas& canvas, int x, int y, int w, int h, Rgba c);
void strokeRect(Canvas& canvas, int x, int y, int w, int h, Rgba c);
void verticalGradient(Canvas& canvas, int y0, int y1, Rgba top, Rgba bottom);
// Anti-aliased shapes (coverage from 4 x 4 samples per pixel).
void fillEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, Rgba c);
inline void fillCircle(Canvas& canvas, double cx, double cy, double r, Rgba c) {
    fillEllipse(canvas, cx, cy, r, r, c);
}
void fillRoundRect(Canvas& canvas, double x, double y, double w, double h, double radius, Rgba c);
void drawLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width, Rgba c);
void fillPolygon(Canvas& canvas, const std::vector<std::pair<double, double>>& points, Rgba c);
// Crisp pixel lines (no anti-aliasing), for pixel art.
void pixelLine(Canvas& canvas, int x0, int y0, int x1, int y1, Rgba c);

void blit(Canvas& dst, const Canvas& src, int x, int y);
void blitScaled(Canvas& dst, const Canvas& src, int x, int y, int scale); // nearest neighbour
// Makes every pixel fully opaque over a background colour.
void flattenOnto(Canvas& canvas, Rgba background);
// A one-pixel outline around the opaque pixels of a region.
void outlineRegion(Canvas& canvas, int x, int y, int w, int h, Rgba c);

// Pixel art written as text: one string per row, one character per pixel; ' ' and '.' are empty.
struct PaletteEntry {
    char key;
    Rgba color;
};
void drawPixelGrid(Canvas& canvas, int x, int y, const std::vector<std::string>& rows,
                   const std::vector<PaletteEntry>& palette, bool mirrored = false);
// Mirrors rows left to right.
std::vector<std::string> mirrorRows(const std::vector<std::string>& rows);

// Seeded randomness and noise.
uint32_t hash32(uint32_t x);
double hashUnit(int x, int y, uint32_t seed); // 0..1
double valueNoise(double x, double y, uint32_t seed);
double fractalNoise(double x, double y, uint32_t seed, int octaves);
struct Rng {
    uint64_t state;
    uint32_t next();
    double unit();             // 0..1
    int range(int lo, int hi); // lo..hi inclusive
};

bool savePng(const Canvas& canvas, const std::string& path, std::string& error);
