// The session's share of the playing screen (clear-point gems, stage number, replay notice) and the
// pause: its frozen picture, half music volume and hint.
#include <cstdio>

#include "platform/audio.h"
#include "platform/graphics.h"
#include "session/play_session.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

namespace {

const uint32_t White = makeColor(255, 255, 255);
const uint32_t Yellow = makeColor(255, 255, 0);
const uint32_t Green = makeColor(0, 255, 0);

void blendOff() {
    setBlendMode(BlendMode::None, 255);
}

// Point i of the HUD column: fifteen down the right edge, the rest in a second column beside it.
void gemPlace(int i, int& x, int& y) {
    x = i < 15 ? 610 : 590;
    y = i < 15 ? 25 + 25 * i : 25 + 25 * (i - 15);
}

void drawGem(const PlaySession& s, int i) {
    int x, y;
    gemPlace(i, x, y);
    drawImage(x, y, i < s.requiredPoints ? s.gemImage : s.bonusGemImage, true);
}

void drawPointColumn(const PlaySession& s) {
    setBlendMode(BlendMode::Alpha, 80);
    for (int i = 0; i < s.requiredPoints; ++i)
        drawImage(610, 25 + 25 * i, s.gemImage, true);
    blendOff();
    for (int i = 0; i < s.points; ++i)
        drawGem(s, i);
    // The point of a goal within the border shows during the end display, under a fading flash; it is
    // added when the display is over.
    const StageMap* map = s.map;
    if (map && map->ended && map->elapsedMs <= map->borderTimeMs) {
        drawGem(s, s.points);
        int x, y;
        gemPlace(s.points, x, y);
        setBlendMode(BlendMode::Alpha, 255 - map->phaseCounter * 255 / 100);
        drawImage(x, y, s.gemFlashImage, true);
        blendOff();
    }
}

} // namespace

void pauseSession(PlaySession& s) {
    playSound(s.decideSound);
    setMusicVolume(127);
    captureScreen(0, 0, ScreenWidth, ScreenHeight, s.pauseShot);
}

void resumeSession(PlaySession& s) {
    setMusicVolume(255);
    playSound(s.decideSound);
    if (s.pauseShot != 0) deleteImage(s.pauseShot);
    s.pauseShot = makeScreenImage(ScreenWidth, ScreenHeight);
}

void drawPause(PlaySession& s) {
    setDrawBrightness(127, 127, 127);
    drawImage(0, 0, s.pauseShot, false);
    setDrawBrightness(255, 255, 255);
    setDefaultFontSize(40);
    drawText(250, 160, "PAUSE", Yellow);
    setDefaultFontSize(16);
    drawText(100, 230, "決定 + キャンセル + PAUSE ： タイトル画面へ", White);
}

void drawHud(PlaySession& s) {
    if (s.mode >= 0) drawPointColumn(s);
    drawText(290, 5, "No.", White);
    if (s.map) {
        const int stage = s.map->stageNumber;
        const bool cleared = stage >= 0 && stage < StageCount && s.save->stageCleared[stage] == 1;
        if (cleared) drawImage(260, -10, s.bonusGemImage, true);
        char text[16];
        std::snprintf(text, sizeof text, "%d", stage + 1);
        drawText(320, 5, text, cleared ? Yellow : White);
    }
    if (s.mode == TimeAttackReplay) {
        s.blinkCounter += 1;
        if (s.blinkCounter % 60 < 30) {
            drawText(450, 460, "⇒", Yellow);
            drawText(480, 460, "TAリプレイモード", Green);
        }
    }
}
