// Pixel-art sprites and tiles, written as text grids: the cat, items, gems, coins, blocks and walls.
#include "art.h"

#include <cmath>

namespace {
const Rgba outlineDark = rgb(38, 22, 34);

// The cat's fur: o orange, d stripe, w cream, p pink, e eye, m mouth.
const std::vector<PaletteEntry> catPalette = {
    {'o', rgb(240, 152, 64)},  {'d', rgb(190, 96, 38)}, {'w', rgb(255, 244, 226)},
    {'p', rgb(250, 146, 170)}, {'e', rgb(34, 28, 52)},  {'m', rgb(150, 40, 60)},
};

// Head and body facing right; the legs are added per frame.
const std::vector<std::string> catBodyRight = {
    "..................", //
    "..........o...o...", //
    ".........opo.opo..", //
    ".........ooooooo..", //
    ".d......ooddooooo.", //
    ".o......ooooeooeo.", //
    ".o......ooooeooeo.", //
    ".o......oowwwwpww.", //
    "..o.....owwwwwwww.", //
    "..o.oooooowwwwww..", //
    "...ooddoooooowww..", //
    "...oooddooooowww..", //
    "...oooooddoooww...", //
    "...ooooooooooww...", //
    "....oooooooooo....", //
};

const std::vector<std::vector<std::string>> catLegsRight = {
    {
        // passing: legs straight under the body
        "....oo.oo...oo.oo.", //
        "....oo.oo...oo.oo.", //
        "....ww.ww...ww.ww.", //
    },
    {
        // stride: hind leg back, fore leg forward
        "....oo.oo...oo.oo.", //
        "...oo...oo..oo.oo.", //
        "..ww.....ww.ww.ww.", //
    },
    {
        // gathered: legs drawn in
        ".....oooo..oooo...", //
        ".....oo.oo.oo.oo..", //
        ".....ww.ww.ww.ww..", //
    },
};

const std::vector<std::string> catJumpRight = {
    "..................", //
    "..........o...o...", //
    ".........opo.opo..", //
    ".........ooooooo..", //
    ".d......ooddooooo.", //
    ".o......ooooeooeo.", //
    ".o......ooooeooeo.", //
    ".o......oowwwwpww.", //
    "..o.....owwwwwwww.", //
    "..o.oooooowwwwww..", //
    "...ooddoooooowww..", //
    "...oooddooooowww..", //
    "...oooooddoooww...", //
    "...ooooooooooww...", //
    "..oooooooooooooo..", //
    "..oo........ooo...", //
    ".ww..........ww...", //
    "..................", //
    "..................", //
};

const std::vector<std::string> catFront = {
    "..................", //
    "...o.........o....", //
    "..opo.......opo...", //
    "..oooooddoooooo...", //
    "..oooooooooooooo..", //
    "..ooooooooooooo...", //
    "..ooeeooooooeeo...", //
    "..ooeeooooooeeo...", //
    "..ooowwwppwwwoo...", //
    "...owwwwwwwwwo....", //
    "....oowwwwwoo..oo.", //
    "....ooowwwooo...o.", //
    "...oooowwwoooo..o.", //
    "...oooowwwooooooo.", //
    "...oooowwwooooo...", //
    "...oooooooooooo...", //
    "....oo.oo.oo.oo...", //
    "....ww.ww.ww.ww...", //
    "..................", //
};

const std::vector<std::string> catSittingMeow = {
    "..................", //
    "...o.........o....", //
    "..opo.......opo...", //
    "..oooooddoooooo...", //
    "..oooooooooooooo..", //
    "..ooeoooooooeooo..", //
    "..oeoeooooooeoeo..", //
    "..oooooooooooooo..", //
    "..ooowwwppwwwooo..", //
    "...owwwmmmmwwwo...", //
    "....owwmppmwwo....", //
    "....oowwmmwwoo....", //
    "...oooowwwwoooo...", //
    "..ooooowwwwooooo..", //
    "..ooooowwwwooooo.o", //
    "..ooooowwwwoooooo.", //
    "..ooooooooooooooo.", //
    "...wwoo....ooww...", //
    "..................", //
};

void catCell(Canvas& sheet, int cell, const std::vector<std::string>& rows, bool mirrored) {
    int x = (cell % 3) * 18, y = (cell / 3) * 19;
    drawPixelGrid(sheet, x, y, rows, catPalette, mirrored);
    outlineRegion(sheet, x, y, 18, 19, outlineDark);
}

std::vector<std::string> walkFrame(int frame) {
    std::vector<std::string> rows = catBodyRight;
    for (const std::string& r : catLegsRight[frame])
        rows.push_back(r);
    rows.push_back("..................");
    return rows;
}
} // namespace

Canvas drawCatSheet() {
    Canvas sheet = makeCanvas(54, 76);
    catCell(sheet, 2, catFront, false);
    catCell(sheet, 6, catSittingMeow, false);
    for (int f = 0; f < 3; ++f) {
        catCell(sheet, 3 + f, walkFrame(f), false);
        catCell(sheet, 9 + f, walkFrame(f), true);
    }
    catCell(sheet, 7, catJumpRight, false);
    catCell(sheet, 8, catJumpRight, true);
    return sheet;
}

namespace {
// A soft glow behind an item so it reads as something to pick up.
void itemGlow(Canvas& c, int ox, double cx, double cy, Rgba colour) {
    for (int r = 11; r >= 1; --r) {
        Rgba g = colour;
        g.a = uint8_t(18 + (11 - r) * 3);
        fillCircle(c, ox + cx, cy, r, g);
    }
}

const std::vector<std::string> arrowUpGrid = {
    ".....kk.....", //
    "....kyyk....", //
    "...kyyyyk...", //
    "..kyyyyyyk..", //
    ".kyyyyyyyyk.", //
    "kkkkyyyykkkk", //
    "...kyyyyk...", //
    "...kyyyyk...", //
    "...kyyyyk...", //
    "...kyyyyk...", //
    "...kkkkkk...", //
};

const std::vector<std::string> arrowRightGrid = {
    "......kk....", //
    "......kyk...", //
    "kkkkkkkyyk..", //
    "kyyyyyyyyyk.", //
    "kyyyyyyyyyyk", //
    "kyyyyyyyyyyk", //
    "kyyyyyyyyyk.", //
    "kkkkkkkyyk..", //
    "......kyk...", //
    "......kk....", //
};
} // namespace

Canvas drawItemSheet() {
    Canvas c = makeCanvas(128, 32);
    // 0: flip ring - a violet ring around an up-and-down arrow (the stage turns upside down).
    {
        int ox = 0;
        itemGlow(c, ox, 12, 16, rgb(200, 120, 255));
        fillCircle(c, ox + 12, 16, 10.5, rgb(40, 16, 60));
        fillCircle(c, ox + 12, 16, 9.5, rgb(190, 110, 255));
        fillCircle(c, ox + 12, 16, 7.5, rgb(40, 16, 60));
        fillCircle(c, ox + 12, 16, 6.5, rgb(120, 60, 170, 160));
        fillPolygon(c, {{ox + 12.0, 9.5}, {ox + 16.0, 14.0}, {ox + 8.0, 14.0}}, rgb(255, 240, 255));
        fillPolygon(c, {{ox + 12.0, 22.5}, {ox + 16.0, 18.0}, {ox + 8.0, 18.0}}, rgb(255, 240, 255));
        fillRect(c, ox + 11, 13, 2, 6, rgb(255, 240, 255));
        fillCircle(c, ox + 8, 9, 1.5, rgb(255, 255, 255, 200));
    }
    // 1: turn ring - a green ring that is a clockwise arrow (the stage turns a quarter).
    {
        int ox = 32;
        itemGlow(c, ox, 12, 16, rgb(120, 255, 150));
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i <= 240; ++i) {
                double a = -M_PI / 2 + 0.5 + (i / 240.0) * (2 * M_PI - 0.9);
                double x = ox + 12 + std::cos(a) * 7.5, y = 16 + std::sin(a) * 7.5;
                fillCircle(c, x, y, pass == 0 ? 2.8 : 1.8, pass == 0 ? rgb(20, 60, 30) : rgb(110, 240, 130));
            }
        // The arrow head at the top, pointing clockwise.
        fillPolygon(c, {{ox + 11.0, 3.0}, {ox + 18.5, 8.5}, {ox + 11.0, 14.0}}, rgb(20, 60, 30));
        fillPolygon(c, {{ox + 12.0, 5.0}, {ox + 16.5, 8.5}, {ox + 12.0, 12.0}}, rgb(160, 255, 170));
    }
    // 2: jump charge - an orange orb with an up arrow.
    {
        int ox = 64;
        itemGlow(c, ox, 12, 16, rgb(255, 200, 80));
        fillCircle(c, ox + 12, 16, 10.5, rgb(70, 34, 10));
        fillCircle(c, ox + 12, 16, 9.5, rgb(255, 150, 40));
        fillCircle(c, ox + 11, 14.5, 7, rgb(255, 196, 90));
        drawPixelGrid(c, ox + 6, 10, arrowUpGrid, {{'k', rgb(90, 40, 10)}, {'y', rgb(255, 250, 200)}});
        fillCircle(c, ox + 8, 9, 1.5, rgb(255, 255, 255, 220));
    }
    // 3: dash charge - a blue orb with a right arrow and speed lines.
    {
        int ox = 96;
        itemGlow(c, ox, 12, 16, rgb(100, 200, 255));
        fillCircle(c, ox + 12, 16, 10.5, rgb(10, 30, 70));
        fillCircle(c, ox + 12, 16, 9.5, rgb(50, 140, 255));
        fillCircle(c, ox + 11, 14.5, 7, rgb(110, 190, 255));
        drawPixelGrid(c, ox + 7, 11, arrowRightGrid, {{'k', rgb(10, 30, 80)}, {'y', rgb(230, 250, 255)}});
        fillRect(c, ox + 3, 14, 3, 1, rgb(230, 250, 255));
        fillRect(c, ox + 4, 18, 2, 1, rgb(230, 250, 255));
        fillCircle(c, ox + 8, 9, 1.5, rgb(255, 255, 255, 220));
    }
    return c;
}

namespace {
// A four-pointed star of light.
void sparkle(Canvas& c, double cx, double cy, double size, Rgba colour) {
    fillPolygon(c,
                {{cx, cy - size},
                 {cx + size * 0.22, cy - size * 0.22},
                 {cx + size, cy},
                 {cx + size * 0.22, cy + size * 0.22},
                 {cx, cy + size},
                 {cx - size * 0.22, cy + size * 0.22},
                 {cx - size, cy},
                 {cx - size * 0.22, cy - size * 0.22}},
                colour);
    fillCircle(c, cx, cy, size * 0.18 + 0.4, rgb(255, 255, 255));
}
} // namespace

Canvas drawGoalSheet() {
    Canvas c = makeCanvas(72, 128);
    // Cells 0..2: sparkles drifting over an item (cell 24 x 32 over a 24-wide item).
    const double itemSpots[3][3][3] = {
        {{5, 8, 4.5}, {19, 22, 3}, {16, 6, 2}},
        {{18, 9, 4.5}, {6, 20, 3.5}, {12, 27, 2}},
        {{11, 5, 3}, {20, 17, 4.5}, {4, 25, 3}},
    };
    for (int cell = 0; cell < 3; ++cell)
        for (const auto& s : itemSpots[cell])
            sparkle(c, cell * 24 + s[0], s[1], s[2], rgb(255, 255, 200, 230));
    // Cells 9..11: the jewel's shine (the jewel sits in the top 24 px of the cell).
    const double goalSpots[3][3][3] = {
        {{7, 6, 5.5}, {18, 16, 2.5}, {12, 26, 2}},
        {{17, 5, 3.5}, {8, 14, 2.5}, {19, 24, 4}},
        {{12, 3, 2.5}, {5, 18, 4.5}, {20, 10, 3}},
    };
    // The HUD's point gems are the same jewel, so the goal also stands on a golden pedestal (the
    // cell's bottom rows, below the bobbing jewel), with a glint running along it.
    const std::vector<std::string> pedestal = {
        "...kkkkkkkkkkkkkkkkkk...", //
        "..kyyyyyyyyyyyyyyyyyyk..", //
        "..kooooooooooooooooook..", //
        "...kkkkkkkkkkkkkkkkkk...", //
        ".....kooooooooooook.....", //
        "....kyyyyyyyyyyyyyyk....", //
        "....kkkkkkkkkkkkkkkk....", //
    };
    for (int cell = 0; cell < 3; ++cell) {
        int ox = cell * 24, oy = 3 * 32;
        drawPixelGrid(c, ox, oy + 25, pedestal,
                      {{'k', rgb(70, 40, 10)}, {'y', rgb(255, 220, 90)}, {'o', rgb(200, 130, 30)}});
        for (int y = 0; y < 2; ++y)
            putPixel(c, ox + 5 + cell * 6 + y, oy + 26 + y, rgb(255, 255, 230));
        for (const auto& s : goalSpots[cell])
            sparkle(c, ox + s[0], oy + s[1], s[2], rgb(255, 255, 255, 240));
    }
    return c;
}

namespace {
// A cut jewel: crown facets over a pointed pavilion. k outline, l light, m mid, d dark, h highlight.
const std::vector<std::string> jewelGrid = {
    "........................", //
    "........................", //
    "........................", //
    "......kkkkkkkkkkkk......", //
    ".....khhllllmmmmmdk.....", //
    "....khhlllllmmmmmddk....", //
    "...khllllllmmmmmmmddk...", //
    "..kkkkkkkkkkkkkkkkkkkk..", //
    "..kllllmmmmmmmdddddddk..", //
    "...kllllmmmmmmddddddk...", //
    "....kllllmmmmmdddddk....", //
    ".....kllllmmmmddddk.....", //
    "......klllmmmmdddk......", //
    ".......kllmmmmddk.......", //
    "........kllmmmdk........", //
    ".........klmmdk.........", //
    "..........klmk..........", //
    "...........kk...........", //
    "........................", //
    "........................", //
    "........................", //
    "........................", //
    "........................", //
    "........................", //
};
} // namespace

Canvas drawGem(int kind) {
    Canvas c = makeCanvas(24, 24);
    std::vector<std::string> rows = jewelGrid;
    // Centre the 15-row jewel vertically.
    rows.erase(rows.begin(), rows.begin() + 1);
    rows.push_back(std::string(24, '.'));
    rows.erase(rows.begin() + 20, rows.end());
    std::vector<std::string> shifted(2, std::string(24, '.'));
    for (auto& r : rows)
        shifted.push_back(r);
    shifted.resize(24, std::string(24, '.'));
    if (kind == 0) {
        drawPixelGrid(c, 0, 0, shifted,
                      {{'k', rgb(20, 30, 80)},
                       {'h', rgb(240, 250, 255)},
                       {'l', rgb(120, 210, 255)},
                       {'m', rgb(40, 130, 240)},
                       {'d', rgb(20, 60, 170)}});
    } else if (kind == 1) {
        // A round ruby seen from above, low in its box: the stage number's mark is drawn at y = -10,
        // and the lower 14 rows alone must still show the gem with its table.
        const std::vector<std::string> ruby = {
            "........................", //
            "........................", //
            "........................", //
            "........................", //
            "........................", //
            "........kkkkkkkk........", //
            "......kkllllmmmmkk......", //
            ".....klhllllmmmmmmk.....", //
            "....klhlllllmmmmmmdk....", //
            "...kllllkkkkkkkkmmmdk...", //
            "...kllllkhhllmmkmmddk...", //
            "..kllllkhhllllmmkmmddk..", //
            "..klllkhhllllmmmmkmddk..", //
            "..kllmkhllllmmmmmkdddk..", //
            "..klmmklllmmmmmmdkdddk..", //
            "..kmmmklllmmmmmddkdddk..", //
            "..kmmmkllmmmmmdddkdddk..", //
            "..kmmmmkmmmmmmddkddddk..", //
            "...kmmmmkmmmmddkddddk...", //
            "...kmmmmmkkkkkkdddddk...", //
            "....kmmmmmmdddddddddk...", //
            ".....kmmmmddddddddk.....", //
            "......kkdddddddddk......", //
            "........kkkkkkkk........", //
        };
        drawPixelGrid(c, 0, 0, ruby,
                      {{'k', rgb(80, 10, 24)},
                       {'h', rgb(255, 240, 240)},
                       {'l', rgb(255, 130, 150)},
                       {'m', rgb(230, 40, 70)},
                       {'d', rgb(140, 16, 40)}});
    } else {
        drawPixelGrid(c, 0, 0, shifted,
                      {{'k', rgb(255, 255, 255, 200)},
                       {'h', rgb(255, 255, 255)},
                       {'l', rgb(255, 255, 255)},
                       {'m', rgb(255, 255, 255, 235)},
                       {'d', rgb(255, 255, 255, 210)}});
        for (int r = 11; r >= 9; --r)
            fillCircle(c, 12, 11, r, rgb(255, 255, 255, 30));
    }
    return c;
}

Canvas drawCoinSheet() {
    // A coin spinning through six pictures: full face, narrowing to the edge and back.
    Canvas c = makeCanvas(108, 19);
    const double widths[6] = {7.5, 6.0, 3.5, 1.2, 3.5, 6.0};
    for (int i = 0; i < 6; ++i) {
        double cx = i * 18 + 9, cy = 9.5, w = widths[i];
        fillEllipse(c, cx, cy, w + 1, 8.5, rgb(90, 50, 10));
        fillEllipse(c, cx, cy, w, 7.5, rgb(250, 200, 50));
        if (w > 2) {
            fillEllipse(c, cx - w * 0.15, cy - 0.5, w * 0.65, 5.5, rgb(255, 230, 110));
            fillRect(c, int(std::lround(cx - 0.5)), 6, 1, 7, rgb(200, 140, 30));
        }
        if (w > 5) putPixel(c, int(cx - w * 0.5), 5, rgb(255, 255, 240));
    }
    return c;
}

namespace {
// A bevelled square block.
void bevelBlock(Canvas& c, Rgba face, Rgba light, Rgba shadow, Rgba edge) {
    fillRect(c, 0, 0, 32, 32, edge);
    fillRect(c, 1, 1, 30, 30, shadow);
    fillRect(c, 1, 1, 29, 29, light);
    fillRect(c, 3, 3, 27, 27, shadow);
    fillRect(c, 3, 3, 26, 26, face);
}
} // namespace

Canvas drawSwitchBlock() {
    // A translucent blue crystal block with a switch mark.
    Canvas c = makeCanvas(32, 32);
    bevelBlock(c, rgb(70, 130, 230), rgb(170, 210, 255), rgb(30, 60, 140), rgb(10, 20, 60));
    fillCircle(c, 16, 16, 8, rgb(20, 40, 110));
    fillCircle(c, 16, 16, 6.5, rgb(140, 200, 255));
    fillRect(c, 15, 9, 2, 8, rgb(20, 40, 110));
    fillRect(c, 15, 9, 2, 7, rgb(255, 255, 255));
    return c;
}

Canvas drawSpikes() {
    // Three steel spikes pointing up on a red-edged base, on transparent ground.
    Canvas c = makeCanvas(32, 32);
    fillRect(c, 0, 26, 32, 6, rgb(60, 10, 10));
    fillRect(c, 1, 27, 30, 4, rgb(210, 40, 40));
    fillRect(c, 1, 27, 30, 1, rgb(255, 120, 110));
    for (int i = 0; i < 3; ++i) {
        double x0 = 1 + i * 10, x1 = x0 + 10, xm = (x0 + x1) / 2;
        fillPolygon(c, {{x0 - 0.5, 27.0}, {xm, 3.0}, {x1 + 0.5, 27.0}}, rgb(40, 20, 30));
        fillPolygon(c, {{x0 + 1, 26.0}, {xm, 6.0}, {xm, 26.0}}, rgb(230, 230, 240));
        fillPolygon(c, {{xm, 26.0}, {xm, 6.0}, {x1 - 1, 26.0}}, rgb(140, 140, 160));
        fillPolygon(c, {{xm - 1.5, 10.0}, {xm, 5.0}, {xm + 1.5, 10.0}}, rgb(240, 60, 50));
    }
    return c;
}

Canvas drawBumpedBlock() {
    // The block at the top of its bounce: bright, with a flash.
    Canvas c = makeCanvas(32, 32);
    bevelBlock(c, rgb(255, 210, 90), rgb(255, 250, 210), rgb(190, 120, 30), rgb(80, 40, 10));
    sparkle(c, 16, 16, 9, rgb(255, 255, 255));
    return c;
}

Canvas drawRevealedBlock() {
    // A solid stone-gold block with rivets, opaque.
    Canvas c = makeCanvas(32, 32);
    bevelBlock(c, rgb(205, 150, 60), rgb(250, 210, 130), rgb(120, 80, 30), rgb(60, 36, 12));
    const int rivets[4][2] = {{7, 7}, {24, 7}, {7, 24}, {24, 24}};
    for (auto& r : rivets) {
        fillCircle(c, r[0] + 0.5, r[1] + 0.5, 1.8, rgb(110, 70, 25));
        putPixel(c, r[0] - 1, r[1] - 1, rgb(255, 230, 160));
    }
    fillRect(c, 11, 15, 10, 2, rgb(150, 100, 40));
    fillRect(c, 15, 11, 2, 10, rgb(150, 100, 40));
    return c;
}

namespace {
struct WallLook {
    Rgba base, light, dark, accent;
    int pattern; // 0 plain panel, 1 grass-earth, 2 night stone, 3 wood, 4 sandstone, 5 dusk brick,
                 // 6 cave rock, 7 ice, 8 crystal, 9 tech panel
};

const WallLook wallLooks[10] = {
    {rgb(150, 150, 160), rgb(210, 210, 220), rgb(80, 80, 95), rgb(120, 120, 135), 0},
    {rgb(150, 100, 55), rgb(110, 200, 70), rgb(90, 55, 30), rgb(60, 150, 40), 1},
    {rgb(70, 80, 130), rgb(130, 145, 200), rgb(35, 40, 75), rgb(230, 230, 140), 2},
    {rgb(130, 85, 45), rgb(180, 125, 70), rgb(75, 45, 20), rgb(60, 120, 40), 3},
    {rgb(225, 185, 115), rgb(250, 225, 165), rgb(165, 120, 65), rgb(195, 150, 85), 4},
    {rgb(190, 95, 70), rgb(240, 150, 110), rgb(110, 45, 40), rgb(150, 70, 55), 5},
    {rgb(95, 85, 100), rgb(145, 135, 150), rgb(45, 40, 55), rgb(110, 200, 190), 6},
    {rgb(170, 215, 240), rgb(240, 250, 255), rgb(90, 140, 190), rgb(255, 255, 255), 7},
    {rgb(120, 60, 140), rgb(210, 140, 230), rgb(55, 20, 70), rgb(255, 200, 90), 8},
    // The tunnel behind set 9 is blue and cyan: its blocks are warm amber so they stand apart.
    {rgb(230, 150, 40), rgb(255, 220, 120), rgb(90, 40, 10), rgb(40, 24, 16), 9},
};
} // namespace

Canvas drawWallTile(int look) {
    const WallLook& w = wallLooks[look];
    Canvas c = makeCanvas(32, 32, w.base);
    uint32_t seed = 1000 + uint32_t(look) * 17;
    // A little texture in every look.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double n = hashUnit(x, y, seed);
            if (n < 0.10)
                putPixel(c, x, y, mixColor(w.base, w.dark, 0.35));
            else if (n > 0.93)
                putPixel(c, x, y, mixColor(w.base, w.light, 0.35));
        }
    switch (w.pattern) {
    case 0: // test room: plain panel with a grid line
        fillRect(c, 15, 0, 1, 32, w.accent);
        fillRect(c, 0, 15, 32, 1, w.accent);
        break;
    case 1: // earth with a grass cap
        fillRect(c, 0, 0, 32, 5, w.light);
        for (int x = 0; x < 32; x += 3)
            putPixel(c, x, 5, w.accent);
        fillRect(c, 0, 4, 32, 1, w.accent);
        for (int i = 0; i < 5; ++i)
            fillCircle(c, 5 + (hash32(seed + i) % 22), 12 + (hash32(seed + 9 + i) % 16), 1.5, w.dark);
        break;
    case 2: // night stone bricks
    case 5: // dusk bricks
        for (int row = 0; row < 4; ++row) {
            fillRect(c, 0, row * 8 + 7, 32, 1, w.dark);
            int off = (row % 2) * 8;
            for (int x = off; x < 32; x += 16)
                fillRect(c, x, row * 8, 1, 7, w.dark);
            fillRect(c, 0, row * 8, 32, 1, mixColor(w.base, w.light, 0.5));
        }
        if (w.pattern == 2) putPixel(c, 22, 3, w.accent);
        break;
    case 3: // wood planks with a mossy top
        for (int x = 0; x < 32; x += 8) {
            fillRect(c, x, 0, 1, 32, w.dark);
            fillRect(c, x + 1, 0, 1, 32, w.light);
        }
        for (int y = 0; y < 32; ++y)
            if (hashUnit(0, y, seed) < 0.3) putPixel(c, 4 + int(hashUnit(1, y, seed) * 3) * 8, y, w.dark);
        fillRect(c, 0, 0, 32, 3, w.accent);
        break;
    case 4: // sandstone with wind lines
        for (int y = 4; y < 32; y += 7)
            for (int x = 0; x < 32; ++x)
                if (std::sin(x * 0.4 + y) > -0.2) putPixel(c, x, y, w.accent);
        break;
    case 6: // cave rock with a glowing crystal vein
        for (int i = 0; i < 6; ++i) {
            int cx = int(hash32(seed + i) % 28) + 2, cy = int(hash32(seed + 40 + i) % 28) + 2;
            fillCircle(c, cx, cy, 3, w.dark);
            fillCircle(c, cx - 0.7, cy - 0.7, 2, w.light);
        }
        pixelLine(c, 4, 28, 12, 18, w.accent);
        pixelLine(c, 12, 18, 20, 21, w.accent);
        break;
    case 7: // ice with shine streaks
        pixelLine(c, 3, 12, 12, 3, w.accent);
        pixelLine(c, 5, 14, 14, 5, w.light);
        pixelLine(c, 18, 28, 28, 18, w.light);
        break;
    case 8: // final set: amethyst crystal with a gold inlay
        fillPolygon(c, {{16.0, 3.0}, {29.0, 16.0}, {16.0, 29.0}, {3.0, 16.0}}, w.dark);
        fillPolygon(c, {{16.0, 6.0}, {26.0, 16.0}, {16.0, 26.0}, {6.0, 16.0}}, w.light);
        fillPolygon(c, {{16.0, 9.0}, {23.0, 16.0}, {16.0, 23.0}, {9.0, 16.0}}, w.base);
        fillCircle(c, 16, 16, 2, w.accent);
        break;
    case 9: // tunnel: an amber hazard block with dark diagonal stripes inside a solid frame
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 28; ++x)
                if ((x + y) % 10 < 4) putPixel(c, x, y, w.accent);
        strokeRect(c, 3, 3, 26, 26, w.dark);
        strokeRect(c, 2, 2, 28, 28, w.light);
        for (auto p : {std::pair{1, 1}, {29, 1}, {1, 29}, {29, 29}})
            fillRect(c, p.first, p.second, 2, 2, w.dark);
        break;
    }
    // Bevel: light top-left, dark bottom-right, dark edge.
    fillRect(c, 0, 0, 32, 1, w.light);
    fillRect(c, 0, 0, 1, 32, w.light);
    fillRect(c, 0, 31, 32, 1, w.dark);
    fillRect(c, 31, 0, 1, 32, w.dark);
    return c;
}

Canvas drawEndingWall() {
    // The last strip of the ending: a grassy hill ridge of three tiles, the top row partly open sky.
    Canvas c = makeCanvas(96, 64);
    Rgba earth = rgb(140, 92, 52), earthDark = rgb(92, 58, 30), grass = rgb(112, 200, 80),
         grassDark = rgb(60, 140, 50);
    for (int x = 0; x < 96; ++x) {
        // The ridge repeats every 96 px so the strip tiles seamlessly.
        double h = 14 + 6 * std::sin(x * 2 * M_PI / 96) + 2 * std::sin(x * 6 * M_PI / 96);
        int top = int(std::lround(h));
        for (int y = top; y < 64; ++y) {
            Rgba col = y < top + 5 ? grass : earth;
            if (y == top + 5) col = grassDark;
            if (y > top + 5 && hashUnit(x, y, 77) < 0.1) col = earthDark;
            putPixel(c, x, y, col);
        }
        if (hashUnit(x, 0, 78) < 0.3) putPixel(c, x, top - 1, grassDark);
    }
    // Flowers on the grass.
    const int flowers[3] = {14, 47, 80};
    for (int i = 0; i < 3; ++i) {
        int x = flowers[i];
        double h = 14 + 6 * std::sin(x * 2 * M_PI / 96) + 2 * std::sin(x * 6 * M_PI / 96);
        int top = int(std::lround(h));
        fillRect(c, x, top - 3, 1, 3, grassDark);
        Rgba petal = i == 1 ? rgb(255, 240, 120) : rgb(255, 160, 190);
        putPixel(c, x - 1, top - 4, petal);
        putPixel(c, x + 1, top - 4, petal);
        putPixel(c, x, top - 5, petal);
        putPixel(c, x, top - 3, petal);
        putPixel(c, x, top - 4, rgb(255, 255, 255));
    }
    return c;
}
