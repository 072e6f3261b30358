// Procedural stage backgrounds, the tunnel's textures and the set thumbnails.
#include "art.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
// drawThumbnail depends on this size: averaging 4 x 4 pixels for a 160 x 90 picture, it reads x
// from 0 to 639 and y from 60 to 419.
constexpr int W = 640, H = 480;

// The clamp holds the result at 0 and 1 outside the two edges. The edges may be given in falling
// order: titleNight uses smoothstep(125, 95, y), where y = 110 gives -15 / -30 = 0.5 and the
// result drops to 0 at row 125. The two edges must differ, or the division has a zero divisor.
double smoothstep(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Sky from top to horizon colour over the whole picture, in three stops.
void sky(Canvas& c, Rgba top, Rgba middle, Rgba bottom) {
    for (int y = 0; y < c.height; ++y) {
        // Dividing by height - 1 makes t exactly 1 on the last row, so the bottom colour is
        // reached in full. The canvas needs at least two rows for this.
        double t = double(y) / (c.height - 1);
        // Each half of the picture is stretched to its own 0 to 1: t = 0.25 lies halfway between
        // top and middle, t = 0.75 halfway between middle and bottom. Both halves meet at the
        // middle colour, so no step shows there.
        Rgba col = t < 0.5 ? mixColor(top, middle, t * 2) : mixColor(middle, bottom, (t - 0.5) * 2);
        for (int x = 0; x < c.width; ++x)
            putPixel(c, x, y, col);
    }
}

// A filled ridge line: everything below baseY - amplitude * noise(x) takes the colour, darkening
// towards the bottom by `shade`.
void ridge(Canvas& c, uint32_t seed, double baseY, double amplitude, double scale, int octaves, Rgba colour,
           double shade = 0.0, double sharp = 0.0) {
    for (int x = 0; x < c.width; ++x) {
        // The second noise coordinate is fixed, so the height depends on x alone and the seed
        // picks the outline. A larger scale stretches the same outline sideways.
        double n = fractalNoise(x / scale, 0.5, seed, octaves);
        if (sharp > 0) n = std::pow(1 - std::abs(n * 2 - 1), 1.0 + sharp);
        int top = int(std::lround(baseY - amplitude * n));
        // A crest may lie above the picture, so the loop starts at row 0 at the earliest, while
        // the shading below still measures from the real crest.
        for (int y = std::max(top, 0); y < c.height; ++y) {
            double t = c.height > top ? double(y - top) / (c.height - top) : 0;
            putPixel(c, x, y, scaleColor(colour, 1.0 - shade * t));
        }
    }
}

// Position, brightness and tint are drawn from one generator in a fixed order, so a seed gives the
// same sky on each run. An extra draw inside the loop would move every later star. Whatever must
// hide stars, such as hills, has to be painted after this call.
void stars(Canvas& c, int count, uint32_t seed, int maxY, double brightness) {
    Rng rng{seed};
    for (int i = 0; i < count; ++i) {
        int x = rng.range(0, c.width - 1), y = rng.range(0, maxY);
        // With unit() in 0 to 1, a star has between 0.35 and 1 times the given brightness, so none
        // vanishes altogether.
        double b = brightness * (0.35 + 0.65 * rng.unit());
        double tint = rng.unit();
        // Green and blue are cut in opposite directions: tint 1 leaves green full and blue at
        // 0.85, a yellowish star, while tint 0 leaves blue full and green at 0.9.
        Rgba col =
            rgb(int(255 * b), int(255 * b * (0.9 + 0.1 * tint)), int(255 * b * (0.85 + 0.15 * (1 - tint))));
        putPixel(c, x, y, mixColor(pixelAt(c, x, y), col, 0.9));
        // The limit is relative to `brightness`, so a dimmer sky keeps the same share of large
        // stars: 0.35 + 0.65 * u > 0.85 needs u above about 0.77, a little under a quarter of
        // them. The arms of a star at x = 0 reach x = -1, so blendPixel has to cope with points
        // outside the canvas.
        if (b > 0.85 * brightness) {
            Rgba dim = col;
            dim.a = 110;
            blendPixel(c, x - 1, y, dim);
            blendPixel(c, x + 1, y, dim);
            blendPixel(c, x, y - 1, dim);
            blendPixel(c, x, y + 1, dim);
        }
    }
}

// A disc with a soft halo.
void glowDisc(Canvas& c, double cx, double cy, double r, Rgba core, Rgba halo, double haloR) {
    // The box is not cut to the canvas: finalDawn's halo of 280 around row 400 runs to row 680.
    // blendPixel has to accept such points.
    for (int y = int(cy - haloR); y <= int(cy + haloR); ++y)
        for (int x = int(cx - haloR); x <= int(cx + haloR); ++x) {
            // The half pixel measures from the pixel's centre, which keeps the disc symmetrical
            // about (cx, cy).
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // The strength falls with the square of the way to the rim: a quarter is left at half
            // of haloR and nothing at haloR. The test on d also keeps the base of the power above
            // zero.
            if (d < haloR) blendPixel(c, x, y, halo, std::pow(1 - d / haloR, 2.0) * (halo.a / 255.0));
        }
    // The core comes last so that it covers the strongest part of the halo. Callers that want a
    // halo alone pass r = 0 and an all-zero core colour, as nightSky does before its crescent.
    fillCircle(c, cx, cy, r, core);
}

// Paints the part of the disc (cx, cy, r) that lies outside the disc (hx, hy, hr). The hidden part
// is left untouched instead of being painted over, so the sky and the halo drawn before it still
// show there.
void coverCrescent(Canvas& c, double cx, double cy, double r, double hx, double hy, double hr, Rgba colour) {
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            int hits = 0;
            for (int k = 0; k < 16; ++k) {
                // k % 4 and k / 4 walk a 4 x 4 grid of sample points inside the pixel, at offsets
                // 0.125, 0.375, 0.625 and 0.875.
                double px = x + (k % 4 + 0.5) / 4, py = y + (k / 4 + 0.5) / 4;
                bool in = std::hypot(px - cx, py - cy) <= r && std::hypot(px - hx, py - hy) > hr;
                hits += in;
            }
            // The share of samples inside the crescent becomes the blend weight, which smooths the
            // edge: 4 hits of 16 give 0.25.
            if (hits) blendPixel(c, x, y, colour, hits / 16.0);
        }
}

// Soft clouds from thresholded noise.
void clouds(Canvas& c, uint32_t seed, int y0, int y1, Rgba colour, double cover, double scaleX,
            double scaleY) {
    for (int y = y0; y < y1; ++y) {
        // The sine is 0 at y0, 1 halfway and near 0 again at y1, so the clouds thin out towards
        // both borders of the band instead of being cut off. For y0 = 30 and y1 = 230 the full
        // value falls on row 130.
        double fade = std::sin(M_PI * (y - y0) / double(y1 - y0));
        for (int x = 0; x < c.width; ++x) {
            // A scaleX larger than scaleY draws the clouds out sideways; the flat evening clouds
            // of finalSunset use 200 by 30.
            double n = fractalNoise(x / scaleX, y / scaleY, seed, 5) * fade;
            // `cover` lowers the threshold: 0.42 lets clouds begin where the faded noise passes
            // 0.58 and makes them full at 0.76. A larger cover therefore gives more cloud, and the
            // 0.18 sets how soft the edges are.
            double a = smoothstep(1 - cover, 1 - cover + 0.18, n);
            if (a > 0) blendPixel(c, x, y, colour, a * (colour.a / 255.0));
        }
    }
}

// Stacks three triangles from the lowest tier up, each narrower than the one before and
// overlapping it. For a height of 100 the tiers span 10 to 45, 35 to 72 and 60 to 99 above baseY.
// An all-zero snow colour, as forest passes, leaves out the white caps.
void pineTree(Canvas& c, double x, double baseY, double height, Rgba colour, Rgba snow) {
    // The lowest tier ends a tenth of the height above baseY, so the trunk shows beneath it.
    // std::max keeps the trunk two pixels wide on trees under 25 high, where the product would
    // round down to 1 or 0.
    fillRect(c, int(x - height * 0.04), int(baseY - height * 0.15), std::max(2, int(height * 0.08)),
             int(height * 0.16), scaleColor(colour, 0.6));
    for (int tier = 0; tier < 3; ++tier) {
        double top = baseY - height * (0.45 + tier * 0.27);
        double bottom = baseY - height * (0.1 + tier * 0.25);
        double half = height * (0.32 - tier * 0.07);
        fillPolygon(c, {{x, top}, {x + half, bottom}, {x - half, bottom}}, colour);
        // The cap covers the upper 40 percent of the tier but is 45 percent of its half-width, so
        // the snow hangs a little over the green edge.
        if (snow.a)
            fillPolygon(c,
                        {{x, top},
                         {x + half * 0.45, top + (bottom - top) * 0.4},
                         {x - half * 0.45, top + (bottom - top) * 0.4}},
                        snow);
    }
}

void roundTree(Canvas& c, double x, double baseY, double height, Rgba leaves, Rgba trunk) {
    fillRect(c, int(x - height * 0.05), int(baseY - height * 0.5), std::max(2, int(height * 0.1)),
             int(height * 0.5) + 1, trunk);
    // The main crown reaches from 0.38 to 0.98 of the height and so hides the upper end of the
    // trunk, which stops at 0.5. The trunk has to be drawn first.
    fillCircle(c, x, baseY - height * 0.68, height * 0.3, leaves);
    fillCircle(c, x - height * 0.2, baseY - height * 0.55, height * 0.22, leaves);
    fillCircle(c, x + height * 0.2, baseY - height * 0.55, height * 0.22, leaves);
    // This lighter disc lies wholly inside the main crown: its centre is about 0.13 of the height
    // away and its radius is 0.14, together less than 0.3. It brightens the tree without changing
    // its outline.
    fillCircle(c, x - height * 0.08, baseY - height * 0.78, height * 0.14,
               mixColor(leaves, rgb(255, 255, 200), 0.2));
}

Canvas testRoom() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(176, 186, 204), rgb(196, 204, 218), rgb(170, 178, 194));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x % 32 == 0 || y % 32 == 0) putPixel(c, x, y, rgb(150, 160, 182));
            // Each multiple of 128 is a multiple of 32 as well, so the darker line has to be
            // written second to replace the lighter one.
            if (x % 128 == 0 || y % 128 == 0) putPixel(c, x, y, rgb(130, 140, 166));
        }
    return c;
}

// The layers go from back to front and later ones cover earlier ones: the lake overwrites the
// grass ridge from row 376 down, and flowers and trees go on the strip of grass left above it.
Canvas meadowMorning() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(96, 160, 236), rgb(160, 206, 246), rgb(250, 238, 200));
    glowDisc(c, 120, 120, 34, rgb(255, 250, 220), rgb(255, 240, 170, 160), 150);
    clouds(c, 11, 30, 230, rgb(255, 255, 255, 230), 0.42, 160, 60);
    ridge(c, 12, 330, 90, 240, 4, rgb(120, 170, 190), 0.1);
    ridge(c, 13, 356, 36, 200, 4, rgb(100, 180, 90), 0.25);
    // The lowest band is a lake, not grass: a pit between the grassy ground cells shows water.
    for (int y = 376; y < H; ++y) {
        // The water runs from light blue at row 376 to almost the dark blue at the last row, where
        // the weight is 103 / 104.
        Rgba water = mixColor(rgb(90, 170, 225), rgb(24, 60, 140), (y - 376) / double(H - 376));
        for (int x = 0; x < W; ++x) {
            // The sine passes 0.93 for about 8 pixels in every 70, which gives short level glints,
            // and the y term shifts them from row to row. The hash over cells 9 pixels wide then
            // drops about half of them, breaking the regular pattern.
            bool shimmer = std::sin(x * 0.09 + y * 1.7) > 0.93 && hashUnit(x / 9, y, 14) < 0.5;
            putPixel(c, x, y, shimmer ? mixColor(water, rgb(230, 245, 255), 0.6) : water);
        }
    }
    // Flowers and trees share this generator, so a change in the number of petals also moves the
    // trees.
    Rng rng{15};
    for (int i = 0; i < 260; ++i) {
        int x = rng.range(0, W - 1), y = rng.range(352, 374);
        if (pixelAt(c, x, y).g < 120) continue;
        // The second draw happens just when the first one fails, so about half the petals are
        // white, a quarter yellow and a quarter pink.
        Rgba petal = rng.unit() < 0.5   ? rgb(255, 255, 255)
                     : rng.unit() < 0.5 ? rgb(255, 230, 90)
                                        : rgb(255, 150, 190);
        putPixel(c, x, y, petal);
    }
    for (int i = 0; i < 6; ++i)
        roundTree(c, 60 + i * 110 + rng.range(-20, 20), 366 + rng.range(0, 8), 56, rgb(60, 140, 60),
                  rgb(110, 80, 50));
    return c;
}

// The title's night: the menu pages write over nearly all of it, so the sky stays deep and even
// (grey and blue-grey menu texts must read on it) and only the edges the pages leave free carry
// light: bright stars and the moon at the top right, a low dark meadow along the bottom.
Canvas titleNight() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(4, 5, 18), rgb(7, 8, 26), rgb(11, 10, 32));
    Rng rng{161};
    for (int i = 0; i < 260; ++i) {
        int x = rng.range(0, W - 1), y = rng.range(0, 440);
        // The free area is the box right of x = 456 above row 108, where drawTitleScreen centres
        // the name, plus the strip from x = 612 to the right edge. Stars there get a weight of 0.4
        // to 1, the others 0.06 to 0.12.
        bool free = (x >= 456 && y < 108) || x >= 612;
        double b = free ? 0.4 + 0.6 * rng.unit() : 0.06 + 0.06 * rng.unit();
        putPixel(c, x, y, mixColor(pixelAt(c, x, y), rgb(230, 230, 255), b));
    }
    // A faint milky band over the top, dim enough for the set names and kept from under the header.
    for (int y = 0; y < 125; ++y)
        for (int x = 0; x < W; ++x) {
            // The band's middle is where d is 0: row 10 at the right edge, sinking by 0.18 rows
            // per pixel to about row 125 at the left edge. The divisor 34 sets its thickness.
            double d = ((x - 640) * 0.18 + (y - 10)) / 34.0;
            // The bell curve gives the band its body and the noise breaks it up. The first
            // smoothstep fades it out between rows 95 and 125, so the end of the loop leaves no
            // edge. The maximum keeps the rows above 24 dark left of x = 440, but lets the band
            // reach the top from x = 490 on.
            double a = std::exp(-d * d) * fractalNoise(x / 60.0, y / 40.0, 162, 4) * 0.55 *
                       smoothstep(125, 95, y) * std::max(smoothstep(24, 44, y), smoothstep(440, 490, x));
            if (a > 0) blendPixel(c, x, y, rgb(52, 50, 104), a);
        }
    // Halo, moon and hiding disc belong together: moving the moon means moving (474, 22) in both
    // calls and (480, 17) by the same amount.
    glowDisc(c, 474, 22, 0, rgb(0, 0, 0, 0), rgb(190, 200, 255, 60), 40);
    coverCrescent(c, 474, 22, 11, 480, 17, 10, rgb(255, 246, 214));
    // Dark hills with a few trees: the bottom reads as land without adding light under the rows.
    ridge(c, 163, 448, 30, 220, 3, rgb(14, 18, 40), 0.2);
    ridge(c, 164, 466, 12, 120, 3, rgb(12, 26, 34), 0.2);
    for (int i = 0; i < 5; ++i) // clear of the key legend in the bottom left corner
        roundTree(c, 300 + i * 80 + rng.range(-16, 16), 462 + rng.range(0, 8), 40 + rng.range(0, 12),
                  rgb(12, 30, 34), rgb(16, 18, 26));
    // The meadow's edge under every text, the grass lit only at the very bottom.
    for (int x = 0; x < W; ++x)
        for (int y = 473; y < H; ++y)
            putPixel(c, x, y, mixColor(rgb(24, 56, 40), rgb(14, 34, 26), (y - 473) / 7.0));
    return c;
}

Canvas nightSky() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(8, 10, 40), rgb(26, 30, 84), rgb(70, 60, 120));
    // A faint milky band.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The band's middle runs along y = (x - 100) / 2, from the top edge at x = 100 to row
            // 270 at the right edge. d reaches 1 about 67 rows above and below it.
            double d = std::abs((x - 100) * 0.45 - (y - 0) * 0.9) / 60.0;
            double n = fractalNoise(x / 70.0, y / 70.0, 21, 5);
            // Beyond d = 1 the difference turns negative, and the maximum cuts it to zero so that
            // the band ends there.
            double a = std::max(0.0, 1 - d) * n * 0.5;
            if (a > 0) blendPixel(c, x, y, rgb(150, 160, 230), a);
        }
    // The stars follow the band, so its haze does not dull them, and precede the ridges, which
    // hide the ones that fall behind the hills.
    stars(c, 700, 22, 380, 1.0);
    glowDisc(c, 500, 100, 0, rgb(0, 0, 0, 0), rgb(200, 210, 255, 110), 120);
    // The crescent: inside the moon's disc and outside the disc that hides the rest.
    coverCrescent(c, 500, 100, 36, 516, 88, 32, rgb(255, 250, 220));
    ridge(c, 23, 420, 70, 220, 4, rgb(30, 30, 70), 0.4);
    ridge(c, 24, 455, 40, 130, 3, rgb(16, 16, 44), 0.4);
    return c;
}

Canvas forest() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(150, 210, 190), rgb(190, 230, 190), rgb(220, 240, 190));
    // Light rays.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // u stays constant along lines that move one pixel right for every two rows down,
            // which makes the rays slant.
            double u = (x - y * 0.5) / 40.0;
            // The inner sine bends the phase so that the rays are unevenly spaced. The eighth
            // power leaves narrow beams: 0.9 becomes 0.43, but 0.5 just 0.004. Negative values
            // have to be cut first, since an even power would turn them into rays too.
            double ray = std::pow(std::max(0.0, std::sin(u + std::sin(u * 0.37) * 2)), 8);
            if (ray > 0) blendPixel(c, x, y, rgb(255, 255, 210), ray * 0.25 * (1 - y / double(H)));
        }
    Rgba layers[4] = {rgb(120, 180, 140), rgb(80, 150, 100), rgb(50, 115, 70), rgb(28, 80, 45)};
    for (int l = 0; l < 4; ++l) {
        // One seed per layer means that a change to one row of trees leaves the other rows as they
        // are.
        Rng rng{uint64_t(31 + l)};
        double base = 300 + l * 55;
        // Far to near, the trees grow from 120 to 270 in nominal height while their base sinks
        // from row 300 to 465 and their colour darkens. The order matters because each layer
        // covers the one behind.
        double h = 120 + l * 50;
        // Starting at -30 and running to W + 30 lets crowns be cut by both edges, so the wood does
        // not seem to stop at the border.
        for (double x = -30; x < W + 30; x += 40 + l * 12 + rng.range(0, 20)) {
            if (rng.unit() < 0.5)
                pineTree(c, x, base + rng.range(0, 20), h * (0.8 + rng.unit() * 0.4), layers[l],
                         Rgba{0, 0, 0, 0});
            else
                roundTree(c, x, base + rng.range(0, 20), h * (0.7 + rng.unit() * 0.3), layers[l],
                          scaleColor(layers[l], 0.7));
        }
        // The ground has the colour of the layer's leaves and is drawn after its trees, so that it
        // swallows trunk ends reaching below base + 15. For the first layer it starts at row 315.
        fillRect(c, 0, int(base + 15), W, H, layers[l]);
    }
    return c;
}

// Smooth dunes: layered sine ridges with a lit and a shaded flank.
void dunes(Canvas& c, uint32_t seed, double base, double amplitude, double wavelength, Rgba lit, Rgba shade) {
    Rng rng{seed};
    // The two phases are the part of the outline that depends on the seed; they shift the long and
    // the short wave independently.
    double phase = rng.unit() * 10, phase2 = rng.unit() * 10;
    for (int x = 0; x < c.width; ++x) {
        double u = x / wavelength;
        double h = std::sin(u + phase) + 0.4 * std::sin(u * 2.3 + phase2);
        // This is the derivative of h with respect to u, where 0.92 is 0.4 * 2.3. A change to
        // either wave in h must be repeated here, or light and shade no longer fit the shape. A
        // positive slope means ground rising to the right, a flank that faces left.
        double slope = std::cos(u + phase) + 0.92 * std::cos(u * 2.3 + phase2);
        int top = int(std::lround(base - amplitude * h));
        // Lit flanks face the sun on the left; the crest line blends smoothly between them.
        Rgba col = mixColor(shade, lit, smoothstep(-0.35, 0.35, slope));
        for (int y = std::max(top, 0); y < c.height; ++y) {
            // Within 36 rows below the crest both flank colours blend into the same mix of lit and
            // shade, so the body of the dune is even and the two flanks show just near the top.
            double t = smoothstep(0, 36, y - top);
            putPixel(c, x, y, mixColor(col, mixColor(lit, shade, 0.55), t));
        }
        // The crest gets its bright line after the column is filled, since the loop also writes
        // the row `top`. Without the test, a crest above the picture would give a negative row.
        if (top >= 0) putPixel(c, x, top, mixColor(lit, rgb(255, 255, 255), 0.4));
    }
}

Canvas desertDunes() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(70, 150, 235), rgb(140, 200, 245), rgb(245, 230, 190));
    glowDisc(c, 470, 90, 30, rgb(255, 255, 230), rgb(255, 250, 200, 170), 130);
    dunes(c, 41, 330, 25, 90, rgb(240, 200, 130), rgb(205, 150, 90));
    dunes(c, 42, 380, 30, 70, rgb(245, 190, 110), rgb(200, 135, 75));
    dunes(c, 43, 440, 28, 55, rgb(250, 205, 120), rgb(210, 145, 80));
    return c;
}

Canvas duskDesert() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(60, 40, 110), rgb(230, 110, 90), rgb(255, 190, 100));
    stars(c, 120, 51, 120, 0.7);
    // The sun's disc spans rows 270 to 390. The first dunes, with crests between rows 312 and 368,
    // come later and cover its lower part, which makes it look half set.
    glowDisc(c, 320, 330, 60, rgb(255, 200, 120), rgb(255, 150, 80, 170), 230);
    clouds(c, 52, 180, 300, rgb(160, 60, 90, 200), 0.35, 220, 25);
    dunes(c, 53, 340, 20, 120, rgb(190, 100, 80), rgb(120, 55, 60));
    dunes(c, 54, 390, 26, 90, rgb(160, 80, 70), rgb(95, 40, 55));
    dunes(c, 55, 445, 24, 70, rgb(120, 55, 60), rgb(70, 28, 45));
    return c;
}

Canvas cave() {
    Canvas c = makeCanvas(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double n = fractalNoise(x / 90.0, y / 90.0, 61, 6);
            double m = fractalNoise(x / 20.0, y / 20.0, 62, 3);
            // With noise in 0 to 1, v runs from 0.3 to 1.15: the rock never turns fully black, and
            // the largest channel stays at 96 * 1.15 = 110.
            double v = 0.3 + 0.7 * n + 0.15 * m;
            putPixel(c, x, y, rgb(int(70 * v), int(56 * v), int(96 * v)));
        }
    // Stalactites and stalagmites.
    Rng rng{63};
    // Each spike is a dark triangle with a narrower, lighter one on its left side, 0.8 as long, so
    // the cave seems lit from the left. The floor spikes below follow the same scheme, which keeps
    // the light consistent.
    for (int i = 0; i < 26; ++i) {
        double x = rng.range(0, W), len = 40 + rng.range(0, 110), half = 8 + rng.range(0, 14);
        fillPolygon(c, {{x - half, 0.0}, {x + half, 0.0}, {x, len}}, rgb(30, 24, 44));
        fillPolygon(c, {{x - half * 0.6, 0.0}, {x - half * 0.1, 0.0}, {x - 1, len * 0.8}}, rgb(86, 74, 110));
    }
    for (int i = 0; i < 18; ++i) {
        double x = rng.range(0, W), len = 30 + rng.range(0, 90), half = 10 + rng.range(0, 16);
        fillPolygon(c, {{x - half, double(H)}, {x + half, double(H)}, {x, H - len}}, rgb(28, 22, 40));
        fillPolygon(c, {{x - half * 0.7, double(H)}, {x - half * 0.1, double(H)}, {x - 1, H - len * 0.8}},
                    rgb(70, 60, 92));
    }
    // Dim crystals far off in the rock (kept dull so they never read as something to pick up).
    for (int i = 0; i < 9; ++i) {
        double x = rng.range(20, W - 20), y = rng.range(60, H - 40);
        glowDisc(c, x, y, 0, rgb(0, 0, 0, 0), rgb(70, 160, 170, 60), 50);
        for (int k = 0; k < 3; ++k) {
            // y grows downwards, so -pi/2 points up. k = 0, 1, 2 gives a fan with the outer shards
            // leaning half a radian, about 29 degrees, to either side of the longer middle one.
            double a = -M_PI / 2 + (k - 1) * 0.5;
            double len = k == 1 ? 26 : 18;
            double tx = x + std::cos(a) * len, ty = y + std::sin(a) * len;
            fillPolygon(c, {{x - 4, y}, {tx, ty}, {x + 4, y}}, rgb(60, 110, 120));
            // The second triangle shares the tip but starts at x - 1 instead of x - 4, so the left
            // part of the shard stays dark and looks like a second face.
            fillPolygon(c, {{x - 1, y}, {tx, ty}, {x + 4, y}}, rgb(96, 150, 156));
        }
    }
    return c;
}

Canvas snowfield() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(150, 190, 230), rgb(200, 220, 240), rgb(235, 242, 250));
    ridge(c, 71, 300, 60, 260, 4, rgb(190, 205, 225), 0.05);
    ridge(c, 72, 360, 30, 200, 3, rgb(230, 238, 248), 0.08);
    Rng rng{73};
    // Tree bases start at row 360, the lowest row the crest of the ridge just drawn can have, so
    // no tree floats above the snow.
    for (int i = 0; i < 12; ++i)
        pineTree(c, rng.range(0, W), 360 + rng.range(0, 40), 60 + rng.range(0, 40), rgb(50, 100, 90),
                 rgb(245, 250, 255));
    ridge(c, 74, 430, 20, 180, 3, rgb(248, 250, 255), 0.1);
    for (int i = 0; i < 500; ++i) {
        int x = rng.range(0, W - 1), y = rng.range(0, H - 1);
        double r = 0.8 + rng.unit() * 1.4;
        fillCircle(c, x, y, r, rgb(255, 255, 255, 200));
    }
    return c;
}

Canvas snowyPeaks() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(40, 100, 200), rgb(110, 170, 235), rgb(210, 230, 250));
    // Peaks: sharp ridges with snow above a line.
    struct Layer {
        uint32_t seed;
        double base, amp, scale;
        Rgba rock;
        // Rock above this row is painted as snow. It differs per layer because the nearer ranges
        // lie lower in the picture.
        double snowLine;
    };
    Layer layers[3] = {{81, 300, 200, 180, rgb(110, 130, 170), 200},
                       {82, 360, 150, 140, rgb(80, 95, 130), 290},
                       {83, 430, 90, 110, rgb(60, 70, 100), 380}};
    for (const Layer& l : layers) {
        for (int x = 0; x < W; ++x) {
            double n = fractalNoise(x / l.scale, 0.5, l.seed, 5);
            // Folding turns noise of 0.5 into 1 and both 0 and 1 into 0, so a pointed peak stands
            // wherever the noise crosses the middle. The power narrows the peaks: 0.4 folds to 0.8
            // and ends at about 0.70.
            n = std::pow(1 - std::abs(n * 2 - 1), 1.6);
            int top = int(std::lround(l.base - l.amp * n));
            double lean = fractalNoise(x / 30.0, 1.5, l.seed + 5, 2);
            for (int y = std::max(top, 0); y < H; ++y) {
                // `lean` moves the snow line by up to 15 rows either way from column to column, so
                // that it is not a straight cut. The second test gives every crest six rows of
                // snow, even where it lies below the line.
                bool snow = y < l.snowLine + 30 * (lean - 0.5) || y < top + 6;
                Rgba col = snow ? rgb(245, 248, 255) : l.rock;
                // Shade the right-hand flank of each peak.
                double n2 = fractalNoise((x + 2) / l.scale, 0.5, l.seed, 5);
                // n2 is the height two pixels further right, worked out exactly as n is, so the
                // two can be compared. If it is lower, the ground falls to the right and the pixel
                // belongs to the shaded flank. The formula and its exponent have to stay the same
                // in both places.
                n2 = std::pow(1 - std::abs(n2 * 2 - 1), 1.6);
                if (n2 < n) col = scaleColor(col, snow ? 0.85 : 0.8);
                putPixel(c, x, y, col);
            }
        }
    }
    ridge(c, 84, 465, 14, 120, 3, rgb(240, 245, 255), 0.05);
    return c;
}

Canvas finalSunset() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(90, 30, 80), rgb(230, 90, 60), rgb(255, 200, 90));
    glowDisc(c, 420, 320, 70, rgb(255, 220, 140), rgb(255, 130, 60, 190), 260);
    clouds(c, 91, 60, 300, rgb(120, 30, 60, 220), 0.4, 200, 30);
    // A far spire silhouette for the final set.
    Rgba dark = rgb(50, 16, 40);
    ridge(c, 92, 400, 50, 200, 4, rgb(90, 30, 55), 0.2);
    // The three towers all end at row 410, below the far ridge's lowest crest at row 400, so their
    // feet stand in the hill. Each roof is 4 pixels wider than its tower on both sides and
    // overlaps it by two rows, which leaves no gap.
    fillRect(c, 150, 250, 26, 160, dark);
    fillPolygon(c, {{146.0, 252.0}, {163.0, 190.0}, {180.0, 252.0}}, dark);
    fillRect(c, 190, 300, 40, 110, dark);
    fillPolygon(c, {{186.0, 302.0}, {210.0, 260.0}, {234.0, 302.0}}, dark);
    fillRect(c, 120, 320, 24, 90, dark);
    ridge(c, 93, 450, 30, 120, 3, dark, 0.3);
    return c;
}

Canvas finalStorm() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(30, 26, 44), rgb(60, 56, 80), rgb(80, 76, 96));
    clouds(c, 101, 0, 320, rgb(20, 18, 30, 240), 0.55, 150, 50);
    clouds(c, 102, 0, 260, rgb(90, 86, 110, 150), 0.3, 120, 40);
    // Lightning: a jagged bolt with a glow.
    Rng rng{103};
    // Every step moves down by at least 20 rows, so the loop ends after 17 steps at most. The last
    // point lies between rows 330 and 375.
    double x = 380, y = 0;
    while (y < 330) {
        double nx = x + rng.range(-28, 28), ny = y + 20 + rng.range(0, 25);
        drawLine(c, x, y, nx, ny, 9, rgb(180, 170, 255, 60));
        drawLine(c, x, y, nx, ny, 2.5, rgb(250, 250, 255));
        // About one step in four gets a side branch. It does not change x or y, so the main bolt
        // goes on from its own end point.
        if (rng.unit() < 0.25) drawLine(c, nx, ny, nx + rng.range(-50, 50), ny + 40, 1.2, rgb(220, 220, 255));
        x = nx;
        y = ny;
    }
    // The rain is drawn before the ridge, which therefore covers it; each streak falls 14 rows
    // while drifting 4 pixels left.
    for (int i = 0; i < 900; ++i) {
        double rx = rng.range(0, W), ry = rng.range(0, H);
        drawLine(c, rx, ry, rx - 4, ry + 14, 1, rgb(170, 170, 200, 90));
    }
    ridge(c, 104, 430, 50, 170, 4, rgb(26, 22, 36), 0.3);
    return c;
}

Canvas finalDawn() {
    Canvas c = makeCanvas(W, H);
    sky(c, rgb(70, 110, 200), rgb(220, 170, 200), rgb(255, 225, 180));
    glowDisc(c, 320, 400, 55, rgb(255, 245, 210), rgb(255, 220, 170, 200), 280);
    clouds(c, 111, 80, 300, rgb(255, 200, 210, 200), 0.35, 200, 28);
    ridge(c, 112, 410, 40, 200, 4, rgb(150, 120, 170), 0.1);
    // Morning mist.
    for (int y = 380; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double n = fractalNoise(x / 80.0, y / 20.0, 113, 4);
            blendPixel(c, x, y, rgb(255, 240, 240), 0.5 * n * smoothstep(380, 470, y));
        }
    // This ridge follows the mist and stays clear, while the far ridge before it is veiled; the
    // contrast gives the depth.
    ridge(c, 114, 460, 25, 140, 3, rgb(110, 90, 140), 0.2);
    return c;
}

Canvas deepSpace() {
    Canvas c = makeCanvas(W, H, rgb(2, 2, 10));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double n = fractalNoise(x / 160.0, y / 160.0, 121, 6);
            double m = fractalNoise(x / 90.0 + 5, y / 90.0, 122, 5);
            // Two noise fields make separate nebulae: `a` pushes the colour towards violet, `b`
            // towards blue. Below 0.45 and 0.5 they are 0 and leave the dark base colour.
            double a = smoothstep(0.45, 0.8, n), b = smoothstep(0.5, 0.85, m);
            // With both at 1 the channels reach 114, 64 and 244, so the sum stays within a byte.
            // Larger factors need the same check.
            Rgba col = rgb(int(4 + 90 * a + 20 * b), int(4 + 20 * a + 40 * b), int(14 + 120 * a + 110 * b));
            putPixel(c, x, y, col);
        }
    stars(c, 900, 123, H - 1, 1.0);
    return c;
}

// The map is built on the first call and lives until the program ends. Handing out a reference
// lets drawBackground add entries that later calls find.
std::map<std::string, Canvas>& backgroundCache() {
    static std::map<std::string, Canvas> cache;
    return cache;
}
} // namespace

// A scene is painted on its first request and stored under its name. Thumbnails ask for the same
// pictures again, sets 3 and 13 both for "3", so this saves the per-pixel noise of a second run.
Canvas drawBackground(const std::string& which) {
    auto& cache = backgroundCache();
    auto it = cache.find(which);
    if (it != cache.end()) return it->second;
    Canvas c;
    if (which == "0")
        c = testRoom();
    else if (which == "1")
        c = meadowMorning();
    else if (which == "2")
        c = nightSky();
    else if (which == "3")
        c = forest();
    else if (which == "4")
        c = desertDunes();
    else if (which == "5")
        c = duskDesert();
    else if (which == "6")
        c = cave();
    else if (which == "7a")
        c = snowfield();
    else if (which == "7b")
        c = snowyPeaks();
    else if (which == "8a")
        c = finalSunset();
    else if (which == "8b")
        c = finalStorm();
    else if (which == "8c")
        c = finalDawn();
    else if (which == "9")
        c = deepSpace();
    else if (which == "title")
        c = titleNight();
    // An unmatched name leaves the default canvas, which the width test keeps away from
    // flattenOnto. That canvas is stored and returned like the others.
    if (c.width) flattenOnto(c, rgb(0, 0, 0));
    cache[which] = c;
    return c;
}

Canvas drawTunnelTexture(int which) {
    Canvas c = makeCanvas(512, 512, rgb(0, 0, 0));
    if (which == 1) {
        // Side wall: dark hull panels with rows of lights (the left 340 px are used).
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                double n = fractalNoise(x / 40.0, y / 40.0, 131, 3);
                // v lies between 30 and 60, so v - 10 cannot go below zero and the blue channel
                // ends at 85 at most.
                int v = int(30 + 30 * n);
                putPixel(c, x, y, rgb(v - 10, v, v + 25));
            }
        // Four panels of 85 make up the 340 pixels in use, and eight of 64 fill the height.
        // Columns from px = 340 on lie outside that part, and the last one runs over the right
        // border.
        for (int py = 0; py < 512; py += 64)
            for (int px = 0; px < 512; px += 85) {
                strokeRect(c, px + 2, py + 2, 81, 60, rgb(80, 100, 140));
                strokeRect(c, px + 3, py + 3, 79, 58, rgb(10, 14, 24));
                fillRect(c, px + 10, py + 28, 65, 4, rgb(40, 200, 255));
                fillRect(c, px + 10, py + 27, 65, 1, rgb(150, 240, 255));
            }
    } else {
        // Floors, drawn additively: glowing lines on black (the top 340 rows are used).
        Rgba line = which == 2 ? rgb(60, 140, 255) : rgb(200, 80, 255);
        Rgba bright = which == 2 ? rgb(170, 230, 255) : rgb(250, 190, 255);
        // 512 is a multiple of both steps, so the grid lines carry on evenly when the full texture
        // is laid next to itself.
        int step = which == 2 ? 64 : 32;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                // Measures to the nearer line on either side: with a step of 64, x = 70 is 6 from
                // the line at 64 and 58 from the next, so dx is 6.
                int dx = std::min(x % step, step - x % step), dy = std::min(y % step, step - y % step);
                int d = std::min(dx, dy);
                // The line itself is at full strength. The glow next to it starts at about 0.40
                // for d = 1 and has dropped to 0.08 at d = 5.
                double glow = d == 0 ? 1.0 : std::exp(-d / 2.5) * 0.6;
                // The third texture also lights every second square faintly, like a chessboard;
                // the maximum keeps this from dimming the glow near the lines.
                if (which == 3 && ((x / step + y / step) % 2 == 0)) glow = std::max(glow, 0.08);
                Rgba col = mixColor(rgb(0, 0, 0), d == 0 ? bright : line, glow);
                putPixel(c, x, y, col);
            }
    }
    return c;
}

namespace {
// Indexed by the last digit of the set number. Stages 7 and 8 have several backgrounds, and the
// first of each stands for the set.
const char* thumbnailScene[10] = {"0", "1", "2", "3", "4", "5", "6", "7a", "8a", "9"};
} // namespace

// Builds the picture in layers: shrunken background, floor and step, cat, jewel, star mark, frame.
// A negative number gives the locked picture instead. For the others set % 10 picks the look and
// set / 10 the cat's place, so set 13 looks like set 3 with the cat 20 pixels further right.
Canvas drawThumbnail(int set) {
    Canvas c = makeCanvas(160, 90, rgb(0, 0, 0));
    if (set < 0) {
        // The locked set: a dark frame with a big question mark.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x) {
                double n = fractalNoise(x / 18.0, y / 18.0, 141, 3);
                putPixel(c, x, y, rgb(int(30 + 20 * n), int(30 + 20 * n), int(46 + 24 * n)));
            }
        strokeRect(c, 0, 0, 160, 90, rgb(110, 110, 140));
        TextStyle q;
        q.size = 64;
        q.bold = true;
        q.color = rgb(200, 200, 230);
        q.edge = rgb(10, 10, 20);
        q.edgeWidth = 2;
        drawTextInkCentred(c, 80, 45, "？", q);
        return c;
    }
    int look = set % 10;
    Canvas bg = drawBackground(thumbnailScene[look]);
    // A quarter-size view of the background (160 x 120, middle 90 rows), averaged 4 x 4.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    Rgba p = pixelAt(bg, x * 4 + i, (y + 15) * 4 + j);
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
            putPixel(c, x, y, rgb(r / 16, g / 16, b / 16));
        }
    // A floor of the set's wall tiles at half size, a step, the cat and the jewel.
    Canvas wall = drawWallTile(look);
    // Takes every second pixel of the wall tile without averaging, reading up to (30, 30), so the
    // tile must be at least 31 pixels in each direction.
    Canvas half = makeCanvas(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            putPixel(half, x, y, pixelAt(wall, x * 2, y * 2));
    for (int x = 0; x < 160; x += 16)
        blit(c, half, x, 74);
    for (int x = 96; x < 144; x += 16)
        blit(c, half, x, 58);
    Canvas cat = drawCatSheet();
    // The cat is the cell in the second column and second row of the sheet, which starts at (18,
    // 19).
    Canvas frame = makeCanvas(18, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 18; ++x)
            putPixel(frame, x, y, pixelAt(cat, 18 + x, 19 + y));
    // Row 55 plus the frame's 19 rows gives 74, the row where the floor tiles begin, so the cat
    // stands exactly on them.
    blit(c, frame, 30 + (set / 10) * 20, 55);
    blit(c, drawGem(0), 116, 34);
    if (set >= 10) {
        // Sets beyond the tenth: the same look with a star mark.
        TextStyle s;
        s.size = 20;
        s.bold = true;
        s.color = rgb(255, 230, 80);
        s.edge = rgb(40, 20, 0);
        s.edgeWidth = 2;
        drawTextInkCentred(c, 146, 14, "★", s);
    }
    // The frame comes after all the pictures so that nothing overlaps it.
    strokeRect(c, 0, 0, 160, 90, rgb(255, 255, 255));
    strokeRect(c, 1, 1, 158, 88, rgb(40, 40, 60));
    flattenOnto(c, rgb(0, 0, 0));
    return c;
}
