// The stage atlas: every stage of a set as a small map in the game's colours, with its start, its
// goals and the path of the cat along each stored proof, in one PNG for designers and reviewers.
#include "atlas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "proof.h"
#include "search.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

namespace fs = std::filesystem;

namespace {

// Draws the stage files of a folder as small maps in one picture, with the cat's path from each
// readable proof on top. atlasCommand loads each file into a Panel, lays out its cells and replays
// its proofs into routes. It sorts the panels and gives each a place before it makes the canvas,
// because the picture's size follows from the places. drawPanel then paints cells first and routes
// last, so that the paths stay visible.
constexpr int Cell = 8;   // pixels per stage cell
constexpr int Label = 12; // pixels above each map for its number
constexpr int Gap = 10;
constexpr int PanelsPerRow = 4;

struct Rgb {
    uint8_t r, g, b;
};

// The time-attack preview's colours for walls, goals, spikes and open cells; the rest so that they
// can be told apart.
Rgb colourOfByte(uint8_t byte) {
    switch (byte) {
    case 'B':
        return {127, 6, 56};
    case 'G':
        return {255, 255, 0};
    case 'n':
        return {255, 127, 0};
    case 'm':
        return {190, 110, 60};
    case 'K':
        return {170, 170, 170};
    case 'J':
        return {120, 120, 255};
    case 'r':
        return {255, 0, 255};
    case 'p':
        return {160, 0, 255};
    case 'u':
        return {0, 190, 0};
    case 'y':
        return {0, 110, 220};
    case 's':
        return {255, 255, 255};
    default:
        // Also the colour of the spaces that layOut pads short stages with.
        return {102, 255, 255};
    }
}

// 3 x 5 digits for the stage numbers.
const char* const digitRows[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                   "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                   "111101111101111", "111101111001111"};

// Only borrows the surface: atlasCommand makes it and frees it.
struct Canvas {
    SDL_Surface* surface;
};

// SDL clips the rectangle to the surface, so one that is partly outside does no harm.
void fill(Canvas& c, int x, int y, int w, int h, Rgb colour) {
    SDL_Rect rect{x, y, w, h};
    SDL_FillRect(c.surface, &rect, SDL_MapRGB(c.surface->format, colour.r, colour.g, colour.b));
}

// Checks against the whole picture, not the panel: a path that leaves its map is still drawn in
// the gap or over a neighbour.
void plot(Canvas& c, int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= c.surface->w || y >= c.surface->h) return;
    fill(c, x, y, 1, 1, colour);
}

void line(Canvas& c, double x0, double y0, double x1, double y1, Rgb colour) {
    // One step more than the longer side, so no step skips a pixel and a line of no length does
    // not divide by zero. From (0, 0) to (10, 4) there are 11 steps of about 0.9 pixel across.
    const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
        plot(c, x, y, colour);
        // A second pixel to the right keeps steep lines from looking thin.
        plot(c, x + 1, y, colour);
    }
}

// Each digit is 15 flags read row by row, drawn at double size: 6 x 10 pixels, which fits in the
// Label strip. Flag 7 is column 1 of row 2, the middle of the digit.
void number(Canvas& c, int x, int y, const std::string& text, Rgb colour) {
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            const char* rows = digitRows[ch - '0'];
            for (int i = 0; i < 15; ++i)
                if (rows[i] == '1') fill(c, x + (i % 3) * 2, y + (i / 3) * 2, 2, 2, colour);
        }
        x += 8;
    }
}

struct Panel {
    std::string stem;
    // Negative for a file that is not in the catalogue.
    int stage;
    std::vector<uint8_t> bytes;
    StageMap grid; // cells of the keyboard reading; the bytes give the colours
    // One byte per cell, row by row, columns times rows in all.
    std::vector<uint8_t> cellBytes;
    struct Route {
        ControllerKind kind;
        std::vector<PathPoint> path;
    };
    std::vector<Route> routes;
};

// The stage's cell bytes laid out as the loader lays them out.
void layOut(Panel& p) {
    p.grid = StageMap{};
    p.grid.controllerKind = KeyboardPad;
    parseStageBytes(p.grid, p.bytes.data(), int64_t(p.bytes.size()));
    p.cellBytes.clear();
    // Bytes without a tile code take up no cell; keeping them would shift all the cells after
    // them.
    for (uint8_t b : p.bytes)
        if (tileCodeOfByte(b, KeyboardPad) >= 0) p.cellBytes.push_back(b);
    // Pads a short stage and cuts surplus bytes, so that drawPanel's row and column index stays
    // inside.
    p.cellBytes.resize(size_t(p.grid.columns) * size_t(p.grid.rows), ' ');
}

std::vector<ControllerKind> kindsOf(int stage) {
    // Without a catalogue entry there is no variant to ask, so proofs of both kinds are tried.
    if (stage < 0) return {KeyboardPad, Remote};
    const StageVariant v = variantOf(stage);
    if (v == PadOnly) return {KeyboardPad};
    if (v == RemoteOnly) return {Remote};
    return {KeyboardPad, Remote};
}

void drawPanel(Canvas& c, const Panel& p, int left, int top) {
    number(c, left, top, p.stage >= 0 ? std::to_string(p.stage) : "", {230, 230, 230});
    if (p.stage < 0) {
        // Not a catalogue stage: a bar instead of a number.
        fill(c, left, top + 4, 14, 2, {230, 230, 230});
    }
    const int y0 = top + Label;
    const int W = p.grid.columns, H = p.grid.rows;
    for (int r = 0; r < H; ++r)
        for (int col = 0; col < W; ++col) {
            const uint8_t b = p.cellBytes[size_t(r) * size_t(W) + size_t(col)];
            fill(c, left + col * Cell, y0 + r * Cell, Cell, Cell, colourOfByte(b));
            if (b == 's') {
                fill(c, left + col * Cell + 2, y0 + r * Cell + 2, Cell - 4, Cell - 4, {0, 0, 0});
            }
        }
    // Indexed by controller kind, so the kinds that kindsOf returns must stay within 0 to 2.
    const Rgb routeColours[3] = {{0, 0, 0}, {0, 0, 0}, {220, 0, 0}};
    for (const Panel::Route& route : p.routes) {
        const Rgb colour = routeColours[route.kind];
        // Starts at the second point, as each line needs the one before; an empty path draws
        // nothing.
        for (size_t i = 1; i < route.path.size(); ++i) {
            const PathPoint& a = route.path[i - 1];
            const PathPoint& b = route.path[i];
            // Path points count 32 units to a cell, so 4 units make a pixel: a fileX of 80 lands
            // 20 pixels in, the middle of column 2.
            const double ax = left + a.fileX * Cell / 32.0, ay = y0 + a.fileY * Cell / 32.0;
            const double bx = left + b.fileX * Cell / 32.0, by = y0 + b.fileY * Cell / 32.0;
            // A respawn or a turn jumps: no line across the map.
            if (std::fabs(ax - bx) + std::fabs(ay - by) > 2 * Cell) continue;
            line(c, ax, ay, bx, by, colour);
        }
    }
}

} // namespace

int atlasCommand(const std::string& outPath, int set, const std::string& stagesDir,
                 const std::string& solutionsDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop and sets ec, instead
    // of throwing.
    for (const fs::directory_entry& e : fs::directory_iterator(stagesDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".stg") files.push_back(e.path());
    if (ec) {
        std::fprintf(stderr, "korin-solver: cannot read %s\n", stagesDir.c_str());
        return 2;
    }
    std::vector<Panel*> panels;
    for (const fs::path& file : files) {
        const std::string stem = file.stem().string();
        const int stage = stageOfFileStem(stem);
        // A set runs from its own first stage up to, but not including, the first of the next set.
        if (set >= 0 && (stage < firstStageOfSet(set) || stage >= firstStageOfSet(set + 1))) continue;
        Panel* p = new Panel();
        p->stem = stem;
        p->stage = stage;
        if (!readWholeFile(file.string(), p->bytes)) {
            delete p;
            continue;
        }
        layOut(*p);
        for (ControllerKind kind : kindsOf(stage)) {
            const std::string name =
                stage >= 0 ? proofFileName(stage, kind) : proofFileNameForStem(stem, kind);
            Proof proof{};
            std::string error;
            // A missing or unreadable proof is no error: the stage is drawn without that path.
            if (!readProofFile((fs::path(solutionsDir) / name).string(), proof, error)) continue;
            Panel::Route route{kind, {}};
            const int border = stage >= 0 ? borderTimeOf(stage) : 100000;
            // The proof holds inputs, not positions, so the path comes from playing them again. A
            // file outside the catalogue has no number or border time of its own and is replayed
            // as stage 20 with a border of 100000.
            replayInputs(p->bytes, kind, stage >= 0 ? stage : 20, border, proof.frames, &route.path);
            p->routes.push_back(route);
        }
        panels.push_back(p);
    }
    // Folder order is not fixed, so sorting makes the picture repeatable; files that share a
    // number go by name.
    std::sort(panels.begin(), panels.end(), [](const Panel* a, const Panel* b) {
        return a->stage != b->stage ? a->stage < b->stage : a->stem < b->stem;
    });
    if (panels.empty()) {
        std::fprintf(stderr, "korin-solver: no stage files in %s%s\n", stagesDir.c_str(),
                     set >= 0 ? " for that set" : "");
        return 1;
    }

    // Rows of panels; each row as tall as its tallest map.
    int width = Gap, height = Gap, rowWidth = Gap, rowHeight = 0;
    // Top left corners in the order of the panels, so the sort must come before this.
    std::vector<std::pair<int, int>> places;
    for (size_t i = 0; i < panels.size(); ++i) {
        if (i % PanelsPerRow == 0 && i > 0) {
            height += rowHeight + Gap;
            rowWidth = Gap;
            rowHeight = 0;
        }
        places.push_back({rowWidth, height});
        // At least 40 pixels, so that the number over a very narrow map has room.
        rowWidth += std::max(panels[i]->grid.columns * Cell, 40) + Gap;
        rowHeight = std::max(rowHeight, panels[i]->grid.rows * Cell + Label);
        width = std::max(width, rowWidth);
    }
    // The loop adds a row's height only when the next row starts, so the last one is added here.
    // Five maps of 8 rows: the second row starts at 10 + 76 + 10 = 96, and the picture is 96 + 76
    // + 10 = 182 high.
    height += rowHeight + Gap;

    Canvas canvas{SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)};
    if (!canvas.surface) {
        std::fprintf(stderr, "korin-solver: cannot make a %d x %d picture\n", width, height);
        return 2;
    }
    fill(canvas, 0, 0, width, height, {24, 24, 32});
    for (size_t i = 0; i < panels.size(); ++i)
        drawPanel(canvas, *panels[i], places[i].first, places[i].second);
    IMG_Init(IMG_INIT_PNG);
    // The result is kept until the surface and the panels are released, and only then reported.
    const bool saved = IMG_SavePNG(canvas.surface, outPath.c_str()) == 0;
    SDL_FreeSurface(canvas.surface);
    IMG_Quit();
    int routes = 0;
    for (Panel* p : panels) {
        routes += int(p->routes.size());
        // The grid is unloaded through its own call before the panel that holds it goes.
        unloadStage(p->grid);
        delete p;
    }
    if (!saved) {
        std::fprintf(stderr, "korin-solver: cannot write %s\n", outPath.c_str());
        return 2;
    }
    std::printf("wrote %s: %zu stages, %d proof paths\n", outPath.c_str(), panels.size(), routes);
    return 0;
}
