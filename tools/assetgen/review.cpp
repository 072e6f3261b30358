// The review sheet: the key pictures of an asset folder side by side, sprites enlarged, for a look by eye.
#include "canvas.h"
#include "text.h"

#include <SDL.h>
#include <SDL_image.h>

#include <string>

namespace {
// Reads a picture into a canvas of the same size. It returns false if the file cannot be decoded
// or converted, and out is then left as it was. Both SDL surfaces are freed here on each path, so
// the caller owns nothing but the canvas.
bool loadPng(const std::string& path, Canvas& out) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    // RGBA32 puts the bytes in the order red, green, blue, alpha in memory on any byte order,
    // which the copy below relies on. The conversion makes a new surface, so the loaded one can go
    // before the result is tested.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    out = makeCanvas(s->w, s->h);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, in bytes, as SDL may pad a row beyond w * 4.
        const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            out.pixels[size_t(y) * s->w + x] = {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
    }
    SDL_FreeSurface(s);
    return true;
}

// A checkerboard under each picture shows its transparency.
void checker(Canvas& c, int x, int y, int w, int h) {
    // The 8-pixel squares count from the picture's own corner, not the sheet's. At i = 9, j = 0
    // the sum is 1, so the lighter grey is used.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            putPixel(c, x + i, y + j, ((i / 8 + j / 8) % 2) ? rgb(90, 90, 100) : rgb(60, 60, 70));
}
} // namespace

// Four stages as the play screen shows them (background, tiles, items, cat, top band, a banner), at half
// size, to judge the tiles against each set's background.
bool writeStageMockups(const std::string& dir, const std::string& outPath, std::string& error) {
    // 15 rows of 20 characters, one for each 32-pixel tile, which makes a 640 by 480 screen.
    // Characters with no branch in the drawing loop, such as the dots, leave the background
    // showing.
    const char* map[15] = {"11111111111111111111", "1..................1", "1..................1",
                           "1.......2.......J..1", "1......111......111.", "1..................1",
                           "1...3.....7777.....1", "1..111.............1", "1..........8....4...1",
                           "1.........111..111.1", "1.C.........T.......", "1111..1111111111..11",
                           "1111TT1111111111TT11", "11111111111111111111", "11111111111111111111"};
    struct Look {
        const char* wall;
        const char* scene;
    };
    const Look looks[4] = {{"map_kabe1.png", "map_scene1.png"},
                           {"map_kabe2.png", "map_scene2.png"},
                           {"map_kabe6.png", "map_scene6.png"},
                           {"map_kabe8.png", "map_scene8b.png"}};
    Canvas items, goal, cat, spike, block, revealed, gem, ready;
    // Loading stops at the first failure, so the message can name only the folder and not the
    // file.
    bool ok = loadPng(dir + "/itemImage.png", items) && loadPng(dir + "/goal.png", goal) &&
              loadPng(dir + "/neko2.png", cat) && loadPng(dir + "/toge.png", spike) &&
              loadPng(dir + "/block.png", block) && loadPng(dir + "/diziroblock2.png", revealed) &&
              loadPng(dir + "/jewelry2.png", gem) && loadPng(dir + "/text_ready.png", ready);
    if (!ok) {
        error = "cannot read the sprites of " + dir;
        return false;
    }
    // Cuts one w by h frame out of a sprite sheet, with x and y as its top left corner in sheet
    // pixels.
    auto cell = [](const Canvas& sheet, int x, int y, int w, int h) {
        Canvas out = makeCanvas(w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                putPixel(out, i, j, pixelAt(sheet, x + i, y + j));
        return out;
    };
    // Room for two by two half-size screens of 320 by 240. The last one starts at 335, 255 and
    // ends at 655, 495, which leaves a margin of 5 pixels.
    Canvas sheet = makeCanvas(660, 500, rgb(30, 30, 36));
    for (int k = 0; k < 4; ++k) {
        Canvas wall, scene;
        // The number in the message is the index into looks, so 0 means the pair with
        // map_kabe1.png.
        if (!loadPng(dir + "/" + looks[k].wall, wall) || !loadPng(dir + "/" + looks[k].scene, scene)) {
            error = "cannot read the look of set " + std::to_string(k);
            return false;
        }
        // The background is the bottom layer. Tiles, top band, text and banner are drawn over it
        // in that order.
        Canvas screen = scene;
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 20; ++c) {
                // Sprites smaller than a tile are shifted inside it. The cat's 18 by 19 frame goes
                // 7 right and 13 down, so it is centred (7 + 18 + 7 = 32) and its feet meet the
                // tile's lower edge (13 + 19 = 32).
                char t = map[r][c];
                int x = c * 32, y = r * 32;
                if (t == '1')
                    blit(screen, wall, x, y);
                else if (t == 'T')
                    blit(screen, spike, x, y);
                else if (t == '7')
                    blit(screen, block, x, y);
                else if (t == '8')
                    blit(screen, revealed, x, y);
                else if (t >= '2' && t <= '5') {
                    // The digit picks a frame in the top row of the item sheet: '4' gives x = 64,
                    // the third frame. The goal frame follows, so it lies on top.
                    blit(screen, cell(items, (t - '2') * 32, 0, 32, 32), x + 4, y);
                    blit(screen, cell(goal, 0, 0, 24, 32), x + 4, y);
                } else if (t == 'J') {
                    blit(screen, gem, x + 4, y);
                    blit(screen, cell(goal, 0, 96, 24, 32), x + 4, y);
                } else if (t == 'C')
                    blit(screen, cell(cat, 0, 19, 18, 19), x + 7, y + 13);
            }
        // The band is 33 rows high and fades from white (v = 255) at the top to nearly pure blue
        // (v = 8) in row 32. It is blended before the text is drawn, so the text keeps its full
        // colour.
        for (int i = 0; i <= 32; ++i) {
            int v = 255 - (255 * i) / 33;
            for (int x = 0; x < 640; ++x)
                blendPixel(screen, x, i, rgb(v, v, 255), 0.5);
        }
        TextStyle hud;
        hud.size = 16;
        hud.color = rgb(255, 255, 255);
        hud.edge = rgb(0, 0, 0);
        hud.edgeWidth = 1;
        drawText(screen, 10, 5, "残りタイム   12'34", hud);
        // Only the first stage gets the banner; the others keep their middle rows in view.
        if (k == 0) {
            fillRect(screen, 0, 200, 640, 83, rgb(0, 0, 0, 128));
            blit(screen, ready, 167, 209);
        }
        int ox = 10 + (k % 2) * 325, oy = 10 + (k / 2) * 245;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                int r = 0, g = 0, b = 0;
                // Averages a 2 by 2 block into one pixel. q % 2 is the column and q / 2 the row,
                // so q = 2 reads the lower left pixel. Alpha is not part of the average.
                for (int q = 0; q < 4; ++q) {
                    Rgba p = pixelAt(screen, x * 2 + q % 2, y * 2 + q / 2);
                    r += p.r, g += p.g, b += p.b;
                }
                putPixel(sheet, ox + x, oy + y, rgb(r / 4, g / 4, b / 4));
            }
    }
    return savePng(sheet, outPath, error);
}

// Writes three pictures: the sprite sheet to outPath, then two more whose names are built from it.
// outPath must end in a four-character extension such as .png, because its last four characters
// are cut off. The first failure ends the run, and pictures already saved stay on disk.
bool writeReviewSheet(const std::string& assetDir, const std::string& outPath, std::string& error) {
    // Rows shorter than 12 are filled up with zeroed items, and the null name marks the end of a
    // row.
    struct Item {
        const char* name;
        int scale;
    };
    // Sprites and tiles, enlarged, in rows.
    const Item rows[][12] = {
        {{"neko2.png", 8}, {"itemImage.png", 3}, {"goal.png", 3}, {"coin.png", 4}},
        {{"jewelry2.png", 4},
         {"jewelry3.png", 4},
         {"jewelry2_a.png", 4},
         {"block.png", 3},
         {"toge.png", 3},
         {"diziroblock1.png", 3},
         {"diziroblock2.png", 3},
         {"map_kabe_ending.png", 2}},
        {{"map_kabe0.png", 3},
         {"map_kabe1.png", 3},
         {"map_kabe2.png", 3},
         {"map_kabe3.png", 3},
         {"map_kabe4.png", 3},
         {"map_kabe5.png", 3},
         {"map_kabe6.png", 3},
         {"map_kabe7.png", 3},
         {"map_kabe8.png", 3},
         {"map_kabe9.png", 3}},
        {{"text_ready.png", 1},
         {"text_go.png", 1},
         {"text_clear.png", 1},
         {"magicRing.png", 1},
         {"charge_guide1.png", 1},
         {"charge_guide2.png", 1}},
        {{"text_final.png", 1}, {"magicRing_guide1.png", 1}, {"magicRing_guide2.png", 1}},
        {{"text_newrecord.png", 1}, {"text_setfailed.png", 1}},
        {{"staff_title1.png", 1}, {"staff_sozai2.png", 1}, {"staff_Tamiruz.png", 1}},
        {{"endlogo.png", 1},
         {"SamnImage1.png", 1},
         {"SamnImage6.png", 1},
         {"SamnImage9.png", 1},
         {"SamnImageXX.png", 1}},
    };
    // The height is a upper limit that is trimmed after the last row. Rows do not wrap, so the
    // scaled widths of a row plus their gaps have to fit in 1400.
    Canvas sheet = makeCanvas(1400, 1900, rgb(30, 30, 36));
    int y = 10;
    TextStyle label;
    label.size = 12;
    label.color = rgb(220, 220, 230);
    for (const auto& row : rows) {
        int x = 10, rowHeight = 0;
        for (const Item& item : row) {
            if (!item.name) break;
            Canvas img;
            if (!loadPng(assetDir + "/" + item.name, img)) {
                error = std::string("cannot read ") + item.name;
                return false;
            }
            int w = img.width * item.scale, h = img.height * item.scale;
            // The checkerboard must go down before the picture, which is drawn at the same place.
            // The 16 pixels above are for the label.
            checker(sheet, x, y + 16, w, h);
            blitScaled(sheet, img, x, y + 16, item.scale);
            drawText(sheet, x, y, item.name, label);
            x += w + 16;
            // The tallest picture sets the row height. A picture 32 high at scale 3 gives 96 + 20
            // = 116, and the next row starts 122 further down.
            rowHeight = std::max(rowHeight, h + 20);
        }
        y += rowHeight + 6;
    }
    // Cutting the height and then the tail of the pixels is enough, as rows are stored one after
    // another and the width stays the same.
    sheet.height = std::min(sheet.height, y + 10);
    sheet.pixels.resize(size_t(sheet.width) * sheet.height);
    if (!savePng(sheet, outPath, error)) return false;

    // Screens and backgrounds at half size, four across, in a second sheet beside the first.
    const char* screens[] = {
        "title.png",       "tutolial1.png",     "tutolial2.png",      "tutolial3.png",
        "map_scene0.png",  "map_scene1.png",    "map_scene2.png",     "map_scene3.png",
        "map_scene4.png",  "map_scene5.png",    "map_scene6.png",     "map_scene7a.png",
        "map_scene7b.png", "map_scene8a.png",   "map_scene8b.png",    "map_scene8c.png",
        "map_scene9.png",  "map_scene9tex.png", "map_scene9tex2.png", "map_scene9tex3.png"};
    // Each cell is 330 by 276: a half-size 640 by 480 screen, 16 pixels of label above it, and a
    // gap. The five rows of four must match the 20 names in screens.
    Canvas big = makeCanvas(4 * 330 + 10, 5 * 276 + 10, rgb(30, 30, 36));
    for (int i = 0; i < 20; ++i) {
        Canvas img;
        if (!loadPng(assetDir + "/" + screens[i], img)) {
            error = std::string("cannot read ") + screens[i];
            return false;
        }
        // Picture 6 falls in column 2, row 1, so it starts at 670, 286.
        int x0 = 10 + (i % 4) * 330, y0 = 10 + (i / 4) * 276;
        drawText(big, x0, y0, screens[i], label);
        for (int yy = 0; yy < img.height / 2; ++yy)
            for (int xx = 0; xx < img.width / 2; ++xx) {
                // The same 2 by 2 average as in the stage mockups. With an odd width or height the
                // last column or row is dropped, so no read goes past the edge.
                int r = 0, g = 0, b = 0;
                for (int k = 0; k < 4; ++k) {
                    Rgba p = pixelAt(img, xx * 2 + k % 2, yy * 2 + k / 2);
                    r += p.r, g += p.g, b += p.b;
                }
                putPixel(big, x0 + xx, y0 + 16 + yy, rgb(r / 4, g / 4, b / 4));
            }
    }
    // For example, sheet.png gives sheet-screens.png in the same folder.
    std::string second = outPath.substr(0, outPath.size() - 4) + "-screens.png";
    if (!savePng(big, second, error)) return false;
    return writeStageMockups(assetDir, outPath.substr(0, outPath.size() - 4) + "-stages.png", error);
}
