// Drawing primitives, noise and PNG output of the asset generator.
#include "canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

// Draws into a plain array of RGBA pixels and writes the result as PNG. Nearly all drawing ends in
// blendPixel, which clips to the canvas and composites one colour over what is there, so shapes
// may hang over an edge and later calls lie on top of earlier ones. The smooth shapes share
// coverPixels and differ only in the inside-test they pass to it. Colour results go through rgb,
// which clamps each channel to 0..255. The noise and random functions depend on nothing but their
// arguments or the generator's own state, so the same seeds give the same picture.
Rgba mixColor(Rgba from, Rgba to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto m = [t](uint8_t a, uint8_t b) { return int(std::lround(a + (b - a) * t)); };
    return rgb(m(from.r, to.r), m(from.g, to.g), m(from.b, to.b), m(from.a, to.a));
}

// A factor above 1 brightens until rgb stops it: 200 at 1.5 gives 300, stored as 255.
Rgba scaleColor(Rgba c, double factor) {
    return rgb(int(std::lround(c.r * factor)), int(std::lround(c.g * factor)), int(std::lround(c.b * factor)),
               c.a);
}

Canvas makeCanvas(int width, int height, Rgba fill) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(size_t(width) * size_t(height), fill);
    return canvas;
}

static bool inside(const Canvas& canvas, int x, int y) {
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
}

Rgba pixelAt(const Canvas& canvas, int x, int y) {
    if (!inside(canvas, x, y)) return {0, 0, 0, 0};
    return canvas.pixels[size_t(y) * canvas.width + x];
}

void putPixel(Canvas& canvas, int x, int y, Rgba c) {
    if (inside(canvas, x, y)) canvas.pixels[size_t(y) * canvas.width + x] = c;
}

// The colour's own alpha and the coverage multiply, so a half-transparent colour on a half-covered
// pixel counts for a quarter.
void blendPixel(Canvas& canvas, int x, int y, Rgba c, double coverage) {
    if (!inside(canvas, x, y)) return;
    double sa = c.a / 255.0 * std::clamp(coverage, 0.0, 1.0);
    // Beyond saving work, this keeps oa above 0 for the division below.
    if (sa <= 0) return;
    Rgba& d = canvas.pixels[size_t(y) * canvas.width + x];
    double da = d.a / 255.0;
    double oa = sa + da * (1 - sa);
    // Colours are stored unmultiplied, so each side is weighted by its alpha and the sum divided
    // by the resulting alpha. White at coverage 0.5 on an empty pixel stays 255 white with alpha
    // 128, with no dark fringe from the empty pixel's black.
    auto ch = [&](uint8_t s, uint8_t t) { return int(std::lround((s * sa + t * da * (1 - sa)) / oa)); };
    d = rgb(ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), int(std::lround(oa * 255)));
}

void addLight(Canvas& canvas, int x, int y, double r, double g, double b) {
    if (!inside(canvas, x, y)) return;
    Rgba& d = canvas.pixels[size_t(y) * canvas.width + x];
    int nr = std::min(255, d.r + int(std::lround(r * 255)));
    int ng = std::min(255, d.g + int(std::lround(g * 255)));
    int nb = std::min(255, d.b + int(std::lround(b * 255)));
    // Without raising alpha, light added to an empty pixel would stay invisible. Red 0.5 on a
    // transparent pixel gives red 128 and alpha 128.
    d = rgb(nr, ng, nb, std::max({int(d.a), nr, ng, nb}));
}

void fillRect(Canvas& canvas, int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            blendPixel(canvas, i, j, c);
}

void strokeRect(Canvas& canvas, int x, int y, int w, int h, Rgba c) {
    fillRect(canvas, x, y, w, 1, c);
    fillRect(canvas, x, y + h - 1, w, 1, c);
    // The sides start one row down and stop one row short, so a translucent colour is not blended
    // twice at the corners.
    fillRect(canvas, x, y + 1, 1, h - 2, c);
    fillRect(canvas, x + w - 1, y + 1, 1, h - 2, c);
}

void verticalGradient(Canvas& canvas, int y0, int y1, Rgba top, Rgba bottom) {
    for (int y = y0; y < y1; ++y) {
        // y1 is exclusive, and dividing by one less than the height lets the last row reach bottom
        // exactly: for rows 0 to 4, row 4 gives 4 / 4. A single row takes top.
        Rgba c = mixColor(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0.0);
        for (int x = 0; x < canvas.width; ++x)
            blendPixel(canvas, x, y, c);
    }
}

// Coverage of a pixel by an inside-test, from 4 x 4 samples.
template <typename Inside>
static void coverPixels(Canvas& canvas, int x0, int y0, int x1, int y1, Rgba c, Inside insideTest) {
    // The box is inclusive on both ends. Cutting it to the canvas first spares sampling pixels
    // that could not be drawn.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, canvas.width - 1);
    y1 = std::min(y1, canvas.height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (insideTest(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
            // Eight of sixteen samples inside give a coverage of 0.5.
            if (hits) blendPixel(canvas, x, y, c, hits / 16.0);
        }
}

void fillEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, Rgba c) {
    if (rx <= 0 || ry <= 0) return;
    coverPixels(canvas, int(std::floor(cx - rx)), int(std::floor(cy - ry)), int(std::ceil(cx + rx)),
                int(std::ceil(cy + ry)), c, [&](double px, double py) {
                    double dx = (px - cx) / rx, dy = (py - cy) / ry;
                    return dx * dx + dy * dy <= 1.0;
                });
}

void fillRoundRect(Canvas& canvas, double x, double y, double w, double h, double radius, Rgba c) {
    coverPixels(canvas, int(std::floor(x)), int(std::floor(y)), int(std::ceil(x + w)), int(std::ceil(y + h)),
                c, [&](double px, double py) {
                    if (px < x || py < y || px > x + w || py > y + h) return false;
                    // The nearest point of the rectangle shrunk by radius on each side; a sample
                    // is inside when it lies within radius of that point. With x = y = 0, w = h =
                    // 20 and radius 5, the sample (1, 1) is 4 away on both axes, and 32 > 25
                    // leaves it out. The radius may be at most half of w and h, since clamp needs
                    // its limits in order.
                    double cx = std::clamp(px, x + radius, x + w - radius);
                    double cy = std::clamp(py, y + radius, y + h - radius);
                    double dx = px - cx, dy = py - cy;
                    return dx * dx + dy * dy <= radius * radius;
                });
}

void drawLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width, Rgba c) {
    double half = width / 2;
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    coverPixels(canvas, int(std::floor(std::min(x0, x1) - half)), int(std::floor(std::min(y0, y1) - half)),
                int(std::ceil(std::max(x0, x1) + half)), int(std::ceil(std::max(y0, y1) + half)), c,
                [&](double px, double py) {
                    // How far along the segment the sample's nearest point lies, 0 to 1 after
                    // clamping. The clamp gives the line round ends, and a segment of no length
                    // becomes a dot.
                    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
                    t = std::clamp(t, 0.0, 1.0);
                    double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
                    return ex * ex + ey * ey <= half * half;
                });
}

void fillPolygon(Canvas& canvas, const std::vector<std::pair<double, double>>& points, Rgba c) {
    if (points.size() < 3) return;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto& p : points) {
        minX = std::min(minX, p.first);
        maxX = std::max(maxX, p.first);
        minY = std::min(minY, p.second);
        maxY = std::max(maxY, p.second);
    }
    coverPixels(canvas, int(std::floor(minX)), int(std::floor(minY)), int(std::ceil(maxX)),
                int(std::ceil(maxY)), c, [&](double px, double py) {
                    bool in = false;
                    // Counts the edges crossed by a ray going right from the sample; an odd count
                    // means inside. j starts at the last point, so the outline closes itself, and
                    // where an outline overlaps itself the doubled area stays empty.
                    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                        auto [xi, yi] = points[i];
                        auto [xj, yj] = points[j];
                        // The first test passes only for edges with ends on different sides of py,
                        // so yj - yi is never 0 in the division.
                        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
                    }
                    return in;
                });
}

// Bresenham's algorithm with dy kept negative, so one error term serves all directions. From (0,
// 0) to (3, 1) it draws (0, 0), (1, 0), (2, 1) and (3, 1), both ends included.
void pixelLine(Canvas& canvas, int x0, int y0, int x1, int y1, Rgba c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        blendPixel(canvas, x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void blit(Canvas& dst, const Canvas& src, int x, int y) {
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i)
            blendPixel(dst, x + i, y + j, src.pixels[size_t(j) * src.width + i]);
}

void blitScaled(Canvas& dst, const Canvas& src, int x, int y, int scale) {
    // Integer division repeats each source pixel: at scale 3, columns 0 to 2 all read source
    // column 0.
    for (int j = 0; j < src.height * scale; ++j)
        for (int i = 0; i < src.width * scale; ++i)
            blendPixel(dst, x + i, y + j, src.pixels[size_t(j / scale) * src.width + i / scale]);
}

void flattenOnto(Canvas& canvas, Rgba background) {
    for (Rgba& p : canvas.pixels) {
        Rgba under = background;
        under.a = 255;
        double a = p.a / 255.0;
        p = rgb(int(std::lround(p.r * a + under.r * (1 - a))), int(std::lround(p.g * a + under.g * (1 - a))),
                int(std::lround(p.b * a + under.b * (1 - a))), 255);
    }
}

void outlineRegion(Canvas& canvas, int x, int y, int w, int h, Rgba c) {
    // The solid pixels are recorded before any drawing; otherwise each new outline pixel would
    // count as solid and the outline would spread.
    std::vector<uint8_t> solid(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            solid[size_t(j) * w + i] = pixelAt(canvas, x + i, y + j).a >= 128;
    // Places outside the region count as empty, so a neighbouring sprite cell adds no outline
    // here. Nothing is drawn outside either: a shape touching the region's edge has no line on
    // that side.
    auto at = [&](int i, int j) { return i >= 0 && j >= 0 && i < w && j < h && solid[size_t(j) * w + i]; };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (!at(i, j) && (at(i - 1, j) || at(i + 1, j) || at(i, j - 1) || at(i, j + 1)))
                putPixel(canvas, x + i, y + j, c);
}

void drawPixelGrid(Canvas& canvas, int x, int y, const std::vector<std::string>& rows,
                   const std::vector<PaletteEntry>& palette, bool mirrored) {
    for (size_t j = 0; j < rows.size(); ++j) {
        const std::string& row = rows[j];
        for (size_t i = 0; i < row.size(); ++i) {
            // Mirroring reads each row from its own end, so rows of unequal length still start at
            // x.
            char key = row[mirrored ? row.size() - 1 - i : i];
            if (key == ' ' || key == '.') continue;
            for (const PaletteEntry& e : palette)
                if (e.key == key) {
                    putPixel(canvas, x + int(i), y + int(j), e.color);
                    break;
                }
        }
    }
}

std::vector<std::string> mirrorRows(const std::vector<std::string>& rows) {
    std::vector<std::string> out = rows;
    for (std::string& r : out)
        std::reverse(r.begin(), r.end());
    return out;
}

// Shifts and odd multipliers can both be undone, so different inputs never share a result. Zero
// stays zero.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

double hashUnit(int x, int y, uint32_t seed) {
    // y is hashed with the seed before x joins in, so swapping x and y does not give a mirrored
    // pattern.
    uint32_t h = hash32(uint32_t(x) * 0x9E3779B1U ^ hash32(uint32_t(y) + seed * 0x85EBCA77U));
    // Keeps the top 24 bits, so the result is at least 0 and always below 1.
    return (h >> 8) / double(1 << 24);
}

double valueNoise(double x, double y, uint32_t seed) {
    // floor, not a cast, keeps cells even left of zero: -0.25 lies in cell -1 at fraction 0.75.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    double fx = x - ix, fy = y - iy;
    // Eases the blend so its slope is 0 at the cell borders and no creases show; 0.25 becomes
    // 0.15625 and 0.5 stays 0.5.
    double ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    double a = hashUnit(ix, iy, seed), b = hashUnit(ix + 1, iy, seed);
    double c = hashUnit(ix, iy + 1, seed), d = hashUnit(ix + 1, iy + 1, seed);
    return (a + (b - a) * ux) * (1 - uy) + (c + (d - c) * ux) * uy;
}

double fractalNoise(double x, double y, uint32_t seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, seed + uint32_t(o) * 101U);
        norm += amp;
        x *= 2;
        y *= 2;
        amp *= 0.5;
    }
    // Dividing by the summed weights keeps the result within 0..1: three octaves weigh 0.5 + 0.25
    // + 0.125 = 0.875. At least one octave is needed, or this is 0 / 0.
    return sum / norm;
}

uint32_t Rng::next() {
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return uint32_t((z ^ (z >> 31)) >> 32);
}

double Rng::unit() {
    return (next() >> 8) / double(1 << 24);
}

int Rng::range(int lo, int hi) {
    // range(1, 6) adds a remainder of 0 to 5 to 1. hi must not be below lo.
    return lo + int(next() % uint32_t(hi - lo + 1));
}

bool savePng(const Canvas& canvas, const std::string& path, std::string& error) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, canvas.width, canvas.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    for (int y = 0; y < canvas.height; ++y) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch;
        for (int x = 0; x < canvas.width; ++x) {
            const Rgba& p = canvas.pixels[size_t(y) * canvas.width + x];
            // RGBA32 means this byte order on little- and big-endian machines alike.
            row[x * 4 + 0] = p.r;
            row[x * 4 + 1] = p.g;
            row[x * 4 + 2] = p.b;
            row[x * 4 + 3] = p.a;
        }
    }
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) error = path + ": " + IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}
