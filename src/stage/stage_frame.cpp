// The stage clock, the phase displays and the drawing of the playing screen.
#include "stage/stage_frame.h"

#include <cstdio>
#include <cstdlib>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "player/items.h"
#include "scenery/scenery_layers.h"

namespace {

// Slightly less than pi / 180: the turned cells and background use exactly this factor.
constexpr double RadiansPerDegree = 0.017452778;

const uint32_t White = makeColor(255, 255, 255);
const uint32_t Black = makeColor(0, 0, 0);

bool isTimeAttack(const StageMap& map) {
    return map.recordSlot != nullptr;
}

void blendOff() {
    setBlendMode(BlendMode::None, 255);
}

// Draws a cell image turned and mirrored with the map, centred in the cell at (left, top).
void drawTurned(const StageMap& map, int left, int top, int image, bool transparent) {
    drawImageRotated(float(left + 16), float(top + 16), 1.0, map.angle * RadiansPerDegree, image, transparent,
                     map.flipped);
}

// The first bump effect running on the cell, or -1.
int bumpEntryAt(const StageMap& map, int row, int col) {
    for (size_t i = 0; i < map.bumpAges.size(); ++i)
        if (map.bumpCols[i] == col && map.bumpRows[i] == row) return int(i);
    return -1;
}

void drawCell(const StageMap& map, int row, int col, int left, int top, int switchWindow) {
    const int bob = (map.frameCounter / 7) % 3 - 1;
    const int sparkle = (map.frameCounter / 10) % 3;
    const int32_t code = tileAt(map, row, col);
    switch (code) {
    case Wall:
        drawTurned(map, left, top, map.wallImage, true);
        break;
    case FlipRingTile:
    case TurnRingTile:
    case JumpChargeTile:
    case DashChargeTile:
        drawImage(left + 4, top + bob, map.itemImages[code - FlipRingTile], true);
        drawImage(left + 4, top, map.goalCells[sparkle], true);
        break;
    case Goal:
        drawImage(left + 4, top + bob, map.goalImage, true);
        drawImage(left + 4, top, map.goalCells[9 + sparkle], true);
        break;
    case SwitchBlock:
        setBlendMode(BlendMode::Alpha, switchWindow * 255 / 30);
        drawTurned(map, left, top, map.switchBlockImage, true);
        blendOff();
        break;
    case RevealedBlock: {
        int entry = bumpEntryAt(map, row, col);
        if (entry < 0) {
            drawTurned(map, left, top, map.revealedBlockImage, false);
            break;
        }
        // The block rises 25 pixels and falls back over 20 frames; its coin jumps 50 above it.
        const int a = map.bumpAges[size_t(entry)];
        const int image = a <= 10 ? map.bumpBlockImage : map.revealedBlockImage;
        drawImageRotated(float(left + 16), float(top - 9 + (a - 10) * (a - 10) / 4), 1.0, 0.0, image, false,
                         false);
        const int coin = map.bumpCoins[size_t(entry)];
        drawImageRotated(float(left + 16), float(top - 62 + (a - 10) * (a - 10) / 2), 1.0, 0.0,
                         coin >= 0 && coin < 6 ? map.coinImages[coin] : 0, true, false);
        break;
    }
    case Spike:
        drawTurned(map, left, top, map.spikeImage, true);
        break;
    case HiddenSpike:
        if (std::abs(col * 32 - map.cat.x) <= 64 && std::abs(row * 32 - map.cat.y) <= 64) {
            setBlendMode(BlendMode::Alpha, 128);
            drawTurned(map, left, top, map.spikeImage, true);
            blendOff();
        }
        break;
    default: // Empty and HiddenBlock draw nothing
        break;
    }
}

void drawCells(const StageMap& map, int switchWindow) {
    // Truncating division: for a negative camera the remainder is negative too, which shifts the
    // whole grid right by exactly the camera's distance from the left edge.
    const int colStart = map.camera.x / 32, offX = map.camera.x % 32;
    const int rowStart = map.camera.y / 32, offY = map.camera.y % 32;
    const int colCount = 20 + (offX != 0 ? 1 : 0);
    const int rowCount = 15 + (offY != 0 ? 1 : 0);
    for (int r = rowStart; r < rowStart + rowCount; ++r) {
        if (r < 0 || r >= map.rows) continue;
        for (int c = colStart; c < colStart + colCount; ++c) {
            if (c < 0 || c >= map.columns) continue;
            drawCell(map, r, c, (c - colStart) * 32 - offX, (r - rowStart) * 32 - offY, switchWindow);
        }
    }
}

void drawTopBand() {
    setBlendMode(BlendMode::Alpha, 128);
    for (int i = 0; i <= 32; ++i) {
        int v = 255 - (255 * i) / 33;
        drawLine(0, i, 640, i, makeColor(v, v, 255));
    }
    blendOff();
}

// The black band behind a banner: opens from the middle over 10 frames.
void drawBannerBand(int n) {
    setBlendMode(BlendMode::Alpha, 128);
    if (n <= 10)
        drawBox(0, 240 - 4 * n, 640, 243 + 4 * n, Black, true);
    else
        drawBox(0, 200, 640, 283, Black, true);
    blendOff();
}

void drawBanners(const StageMap& map) {
    const int n = map.phaseCounter;
    if (map.readyPhase) {
        drawBannerBand(n);
        if (isTimeAttack(map))
            drawImage(n <= 10 ? (10 - n) * 64 : 0, 189, map.timeAttackText, true);
        else if (map.finalStage)
            drawImage(n <= 10 ? 640 - 61 * n : 27, 209, map.finalText, true);
        else
            drawImage(n <= 10 ? 640 - 47 * n : 167, 209, map.readyText, true);
    } else if (map.goPhase) {
        const int dy = randomInt(15);
        const int dx = randomInt(15);
        drawImage(207 + dx, 184 + dy, map.goText, true);
    } else if (map.ended && !isTimeAttack(map)) {
        if (map.finalStage) {
            // The run's last stage fades to white and silence over 100 frames.
            int volume = 255 - n * 255 / 100;
            setMusicVolume(volume < 0 ? 0 : volume);
            setBlendMode(BlendMode::Alpha, n * 255 / 100);
            drawBox(0, 0, 639, 479, White, true);
            blendOff();
        }
        drawBannerBand(n);
        if (map.failed)
            drawImage(n <= 10 ? (10 - n) * 64 : 0, 190, map.failureText, true);
        else
            drawImage(n <= 10 ? 640 - 47 * n : 167, 209, map.clearText, true);
    }
}

void drawTime(const StageMap& map) {
    char text[32];
    if (isTimeAttack(map)) {
        drawText(10, 5, "タイムアタック", White);
        std::snprintf(text, sizeof text, "%3d'%02d", map.elapsedMs / 1000, (map.elapsedMs % 1000) / 10);
        drawText(150, 5, text, map.ended ? makeColor(255, 255, 0) : White);
        return;
    }
    drawText(10, 5, "残りタイム", White);
    const int remaining = map.borderTimeMs - map.elapsedMs;
    if (remaining < 0) {
        std::snprintf(text, sizeof text, " -%2d'%02d", std::abs(remaining / 1000),
                      std::abs((remaining % 1000) / 10));
        drawText(110, 5, text, makeColor(255, 0, 0));
        return;
    }
    std::snprintf(text, sizeof text, "%4d'%02d", remaining / 1000, (remaining % 1000) / 10);
    uint32_t color = White;
    if (remaining < 5000) {
        const int k = remaining / 1000;
        color = makeColor(255, 35 * k + 106, 60 * k);
    }
    // Each of the last five seconds starts large and shrinks back within 200 ms.
    int index = 12;
    const int ms = remaining % 1000;
    if (remaining < 5000 && ms >= 800 && !map.ended) index = 12 + ((800 - ms) * 12) / 200;
    const int font = map.countdownFonts[index];
    if (font != 0)
        drawTextWithFont(110, 5, text, color, font);
    else
        drawText(110, 5, text, color);
}

} // namespace

bool tickStage(StageMap& map) {
    map.frameCounter += 1;
    if (map.frameCounter > 100000) map.frameCounter = 0;

    for (size_t i = 0; i < map.bumpAges.size();) {
        if (map.bumpAges[i] == 0)
            for (int k = 0; k < 4; ++k)
                playSound(map.bumpSound);
        map.bumpAges[i] += 1;
        if (map.bumpAges[i] > 20) {
            map.bumpCols.erase(map.bumpCols.begin() + long(i));
            map.bumpRows.erase(map.bumpRows.begin() + long(i));
            map.bumpAges.erase(map.bumpAges.begin() + long(i));
            map.bumpCoins.erase(map.bumpCoins.begin() + long(i));
        } else {
            ++i;
        }
    }

    // Tested before the time advances: border B fails on the first tick that begins past B + 5000.
    if (!isTimeAttack(map) && map.borderTimeMs - map.elapsedMs < -5000) {
        map.failed = true;
        map.ended = true;
        if (map.stageNumber >= 190 && map.stageNumber <= 199) map.finalStage = true;
    }

    if (map.ended || map.readyPhase) return false;
    map.elapsedMs += 16;
    return true;
}

bool stepPhase(StageMap& map) {
    if (map.readyPhase || map.goPhase || map.ended) map.phaseCounter += 1;
    if (map.ended) {
        // The go branch is not reached while the end display runs, so a goal during go keeps the
        // go banner up to the end.
        if ((isTimeAttack(map) && map.phaseCounter > 5) || map.phaseCounter > 100) {
            map.ended = false;
            map.phaseCounter = 0;
            return true;
        }
        return false;
    }
    if (map.readyPhase && map.phaseCounter > 60) {
        map.readyPhase = false;
        map.phaseCounter = 0;
        map.goPhase = true;
        return false;
    }
    if (map.goPhase && map.phaseCounter > 30) {
        map.goPhase = false;
        map.phaseCounter = 0;
    }
    return false;
}

void drawStage(StageMap& map, int switchWindow) {
    drawBox(0, 0, 640, 480, Black, true);
    // A quarter-turned background is scaled so that it still covers the screen.
    const double scale = (map.angle == 90 || map.angle == 270) ? 1.333 : 1.0;
    drawImageRotated(320.0f, 240.0f, scale, map.angle * RadiansPerDegree, map.backgroundImage, true,
                     map.flipped);
    if (map.scenery) drawSceneryLayers(map.scenery);
    drawCells(map, switchWindow);
    drawTopBand();
    drawCat(map.cat, map.camera.x, map.camera.y);
    drawItemBar(map.cat);
    drawBanners(map);
    drawTime(map);
}

namespace {

uint32_t previewColorOf(int32_t code) {
    switch (code) {
    case Wall:
        return makeColor(127, 6, 56);
    case Goal:
        return makeColor(255, 255, 0);
    case Spike:
        return makeColor(255, 127, 0);
    default:
        return makeColor(102, 255, 255);
    }
}

} // namespace

void drawPreview(const StageMap& map) {
    // Cells past the screen's edge are left out; they would not show anyway.
    const int lastRow = map.rows < 110 ? map.rows : 110;
    const int lastCol = map.columns < 74 ? map.columns : 74;
    for (int r = 0; r < lastRow; ++r) {
        // Neighbouring cells of one colour are one box: the same pixels in far fewer draws.
        for (int c = 0; c < lastCol;) {
            const uint32_t color = previewColorOf(tileAt(map, r, c));
            int end = c + 1;
            while (end < lastCol && previewColorOf(tileAt(map, r, end)) == color)
                ++end;
            drawBox(420 + 3 * c, 150 + 3 * r, 420 + 3 * end, 153 + 3 * r, color, true);
            c = end;
        }
    }
}
