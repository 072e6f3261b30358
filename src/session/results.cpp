// The result screen of a run: its counter timeline, the border bonus and the set's best points, its
// sounds, and its drawing for set runs and time attacks.
#include <cstdio>

#include "platform/audio.h"
#include "platform/graphics.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

namespace {

const uint32_t White = makeColor(255, 255, 255);
const uint32_t Black = makeColor(0, 0, 0);
const uint32_t Yellow = makeColor(255, 255, 0);
const uint32_t Red = makeColor(255, 0, 0);
const uint32_t Pink = makeColor(255, 128, 128);

// Counter values of the timeline.
constexpr int BandRest = 20;     // the band has slid up
constexpr int CountUpStart = 70; // the total time starts counting
constexpr int FinalPicture = 500;
constexpr int BonusFrame = 501;
constexpr int Waiting = 510; // the counter stops here until confirm
constexpr int Leaving = 700; // the fade to black
constexpr int Done = 800;

void blendOff() {
    setBlendMode(BlendMode::None, 255);
}

bool isSetRun(const PlaySession& s) {
    return s.mode >= 0;
}

int elapsedOf(const PlaySession& s) {
    return s.map ? s.map->elapsedMs : 0;
}

// Set 9 stops at its first stage over the border; that run's screen is white and ends at once.
bool lastSetFailed(const PlaySession& s) {
    return s.mode == 9 && s.map && s.map->failed;
}

// A time attack that met or beat the old record; an equal time counts here but is not stored.
bool recordMet(const PlaySession& s) {
    return s.mode == TimeAttack && s.oldRecord >= elapsedOf(s);
}

// Seconds and hundredths, with the field width of the screen's "%3d'%02d" or "%4d'%02d".
void drawTime(int x, int y, int ms, bool wide, uint32_t color) {
    char text[32];
    std::snprintf(text, sizeof text, wide ? "%4d'%02d" : "%3d'%02d", ms / 1000, (ms % 1000) / 10);
    drawText(x, y, text, color);
}

// The clear points: faint slots for the required ones, then the gained ones, bonus gems beyond the
// required number. From the count-up on the row stops at the sixteenth gem (x = 595) and the number
// is written below it instead.
void drawPointRow(const PlaySession& s, int n) {
    drawText(20, 180, "クリアポイント　：", White);
    setBlendMode(BlendMode::Alpha, 30);
    for (int i = 0; i < s.requiredPoints; ++i)
        drawImage(220 + 25 * i, 170, s.gemImage, true);
    blendOff();
    for (int i = 0; i < s.points; ++i) {
        const int x = 220 + 25 * i;
        drawImage(x, 170, i < s.requiredPoints ? s.gemImage : s.bonusGemImage, true);
        if (n >= CountUpStart && x == 595) {
            char text[32];
            std::snprintf(text, sizeof text, "point %d", s.points);
            drawText(540, 193, text, Pink);
            break;
        }
    }
}

void drawBorderRow(const PlaySession& s) {
    drawText(20, 230, "ボーダータイム　：", White);
    drawTime(220, 230, s.borderTotal, false, White);
}

// The total time counts up by a fixed step per drawn frame and ends the count-up when it arrives.
void countUp(PlaySession& s) {
    if (s.countStep == 0) {
        s.countStep = s.timeTotal / 390;
        if (s.countStep < 245) s.countStep = 245;
    }
    s.shownTotal += s.countStep;
    if (s.shownTotal >= s.timeTotal) {
        s.shownTotal = s.timeTotal;
        s.resultCounter = FinalPicture;
    }
    const uint32_t color = s.shownTotal > s.borderTotal ? Red : White;
    drawText(20, 280, "総合タイム　　　：", color);
    drawTime(220, 280, s.shownTotal, false, color);
}

void drawSetRunFinal(const PlaySession& s, int n) {
    const int picture = s.points >= s.requiredPoints ? s.setClearText : s.setFailedText;
    drawImage(n < Waiting ? 640 + (FinalPicture - n) * 64 : 0, 29, picture, true);
    drawPointRow(s, n);
    drawBorderRow(s);
    const bool bonus = s.timeTotal <= s.borderTotal;
    const uint32_t color = bonus ? Yellow : Red;
    drawText(20, 280, "総合タイム　　　：", color);
    drawTime(220, 280, s.timeTotal, false, color);
    // Slides in over 10 frames, rests at x = 30 and slides out during the fade.
    if (bonus) drawText(640 + (FinalPicture - n) * 610 / 10, 330, "＜ボーダー突破 +2 ポイント！＞", Yellow);
    if (s.soundTestUnlocked) {
        drawText(20, 380, "C o n g r a t u l a t i o n ! !", Pink);
        drawText(40, 430, "『サウンドテスト』が出ました、オプションからどうぞ", Pink);
    }
}

void drawTimeAttackFinal(const PlaySession& s, int n) {
    const bool attack = s.mode == TimeAttack;
    const int elapsed = elapsedOf(s);
    if (recordMet(s))
        drawImage(n < Waiting ? 640 + (FinalPicture - n) * 64 : 0, 29, s.newRecordText, true);
    else
        drawImage(n < Waiting ? 640 + (FinalPicture - n) * 473 / 10 : 167, 49, s.clearText, true);
    if (attack) {
        drawText(20, 180, "レコード　　　：", White);
        if (s.oldRecord == NoRecord)
            drawText(220, 180, "----'--", White);
        else
            drawTime(220, 180, s.oldRecord, true, White);
    }
    drawText(20, 230, "クリアタイム　：", White);
    drawTime(220, 230, elapsed, true, (!attack || recordMet(s)) ? Yellow : White);
    if (attack && elapsed < s.oldRecord)
        drawText(640 + (FinalPicture - n) * 580 / 10, 280, "＜レコード更新！！＞", Yellow);
    drawText(40, 330, "・決定キー：次のマップへ　取消キー：メニューへ戻る", White);
}

} // namespace

void playResultSounds(PlaySession& s) {
    const int n = s.resultCounter;
    if (n == 21) playSound(s.countSound);
    // Restarted every frame: a fast tick while the total counts up.
    if (n >= 71 && n <= 499 && isSetRun(s)) {
        stopSound(s.countSound);
        playSound(s.countSound);
    }
    if (n == BonusFrame) {
        const bool fanfare = isSetRun(s) ? s.points >= s.requiredPoints : s.oldRecord >= elapsedOf(s);
        if (fanfare) playSound(s.fanfareSound);
    }
}

bool stepResults(PlaySession& s, bool confirm) {
    if (lastSetFailed(s)) s.resultCounter = Done;
    if (s.resultCounter < Waiting || s.resultCounter >= Leaving) s.resultCounter += 1;
    // A time attack has no count-up: straight to its picture.
    if (!isSetRun(s) && s.resultCounter == 1) s.resultCounter = FinalPicture;

    // Every press must follow a release, so a button still held from play counts only once let go.
    const int n = s.resultCounter;
    if (n <= BandRest) {
        if (!confirm) s.inputLatch = 0;
    } else if (n < FinalPicture && confirm && !s.inputLatch) {
        s.inputLatch = 1;
        s.resultCounter = FinalPicture;
    } else if (n >= FinalPicture && n < Leaving && confirm && !s.inputLatch) {
        s.inputLatch = 1;
        s.resultCounter = Leaving;
    } else if (!confirm) {
        s.inputLatch = 0;
    }

    if (s.resultCounter == BonusFrame && !s.recordSlot && s.timeTotal <= s.borderTotal) {
        s.points += 2;
        // Only a run that beats the total border can raise the set's best.
        if (s.mode >= 0 && s.mode < 20 && s.points > s.save->setBestPoints[s.mode]) {
            s.save->setBestPoints[s.mode] = s.points;
            if (s.mode == 9) s.soundTestUnlocked = 1;
        }
    }
    return s.resultCounter >= Done;
}

void drawResults(PlaySession& s) {
    const int n = s.resultCounter;
    if (isSetRun(s)) {
        drawBox(0, 0, ScreenWidth, ScreenHeight, White, true);
    } else {
        setDrawBrightness(127, 127, 127);
        drawImage(0, 0, s.pauseShot, false);
        setDrawBrightness(255, 255, 255);
    }

    setBlendMode(BlendMode::Alpha, 128);
    if (n < BandRest)
        drawBox(0, 200 - 8 * n, ScreenWidth, 283 - 8 * n, Black, true);
    else
        drawBox(0, 40, ScreenWidth, 123, Black, true);
    blendOff();
    if (n < BandRest) drawImage(167, 209 - 8 * n, s.clearText, true);

    if (n >= BandRest && n < FinalPicture) {
        drawImage(167, 49, s.clearText, true);
        if (isSetRun(s)) {
            drawPointRow(s, n);
            drawBorderRow(s);
            if (n >= CountUpStart) countUp(s);
        }
    } else if (n >= FinalPicture) {
        if (isSetRun(s))
            drawSetRunFinal(s, n);
        else
            drawTimeAttackFinal(s, n);
    }

    if (n > Leaving) {
        setBlendMode(BlendMode::Alpha, (n - Leaving) * 255 / 100);
        drawBox(0, 0, ScreenWidth, ScreenHeight, Black, true);
        blendOff();
    }
    if (lastSetFailed(s)) drawBox(0, 0, ScreenWidth, ScreenHeight, White, true);
}
