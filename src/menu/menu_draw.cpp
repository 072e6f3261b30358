// Drawing of every title menu page onto the cleared back buffer.
#include "menu/title_menu.h"

#include "platform/graphics.h"
#include "stage/catalogue.h"
#include "stage/stage_frame.h"
#include "stage/stage_map.h"

#include <cstdio>
#include <cstring>

namespace {

const uint32_t White = makeColor(255, 255, 255);
const uint32_t Yellow = makeColor(255, 255, 0);
const uint32_t Grey = makeColor(100, 100, 100);
const uint32_t Pink = makeColor(255, 128, 128);
const uint32_t Black = makeColor(0, 0, 0);

// The index is the cursor value on the title page; the intro slides in the same four texts.
const char* const TitleRows[4] = {"ゲームスタート", "タイムアタック", "オプション", "終了"};

const char* const SoundTestRows[12] = {
    "＜ オプションへ戻る",
    "01 はじまりのセット",
    "02 夜の旅セット",
    "03 森の中でセット",
    "04 砂漠を駆け抜けるセット",
    "05 もっと砂漠を駆け抜けるセット",
    "06 洞窟を抜けてセット",
    "07 白い世界セット",
    "08 最後のセット",
    "09 ホントに最後のセット",
    "10 タイトル",
    "11 エンディング",
};

// Indexed by menu.group, which numbers the three option pages from 0.
const char* const OptionTitles[3] = {"1/3 ジョイスティックセッティング", "2/3 キーボードセッティング",
                                     "3/3 その他いろいろ"};

// The blend mode stays in force until it is changed, so each use is closed with blendOff;
// otherwise the text and images drawn next would come out translucent.
void blendAlpha(int strength) {
    setBlendMode(BlendMode::Alpha, strength);
}
void blendOff() {
    setBlendMode(BlendMode::None, 0);
}

// Walk cycle frames 0, 1, 2, 1.
int walkFrame(int counter) {
    // Each frame is held for 8 counts and the cycle takes 32. Counts 24 to 31 give f = 3, which
    // shows the middle frame again. The counter must not be negative.
    int f = (counter / 8) % 4;
    return f == 3 ? 1 : f;
}

// An intro page shares its text with the page it leads to. The title pages have no header and get
// an empty string.
const char* headerTextOf(MenuPage page) {
    switch (page) {
    case MenuPage::SetSelectIntro:
    case MenuPage::SetSelect:
        return "ころりん >> ゲームスタート";
    case MenuPage::TimeAttackIntro:
    case MenuPage::TimeAttackList:
        return "ころりん >> タイムアタック";
    case MenuPage::SoundTestIntro:
    case MenuPage::SoundTest:
        return "ころりん >> オプション >> サウンドテスト";
    case MenuPage::HowToPlayIntro:
    case MenuPage::HowToPlay:
        return "ころりん >> あそびかた";
    case MenuPage::OptionsIntro:
    case MenuPage::Options:
        return "ころりん >> オプション";
    default:
        return "";
    }
}

// The header band's 33 lines, fading from white to blue; it slides down on an intro page.
void drawBandLines(int top) {
    for (int k = 0; k < 33; ++k) {
        // The red and green parts fall from 255 at k = 0 to 8 at k = 32 while blue stays full, so
        // the last line is almost pure blue.
        int c = 255 - 255 * k / 33;
        drawLine(0, top + k, 640, top + k, makeColor(c, c, 255));
    }
}

int headerTop(const TitleMenu& menu) {
    // The band starts at -30 and moves 3 pixels a frame, reaching 0 at frame 10, where the page
    // proper holds it.
    return isIntroPage(menu.page) ? 3 * menu.frameCounter - 30 : 0;
}

void drawHeaderBand(const TitleMenu& menu) {
    int top = headerTop(menu);
    blendAlpha(128);
    // Only the lines are blended; the text follows blendOff so that it stays solid.
    drawBandLines(top);
    blendOff();
    drawText(10, top + 5, headerTextOf(menu.page), White);
}

// A list row: the selected one in yellow, shifted left as the selection slides in.
void drawRow(const TitleMenu& menu, int row, int base, int y, const char* text) {
    bool selected = row == menu.cursor;
    // With base 50 and slideCounter 10 the selected row stands at x = 30.
    drawText(selected ? base - 2 * menu.slideCounter : base, y, text, selected ? Yellow : White);
}

void drawPerfectClearTexts() {
    drawText(230, 375, "Perfect  Clear !!", Pink);
    drawText(230, 430, "完 全 ク リ ア !!", Pink);
}

// Runs in two stages: up to frame 60 the picture fades in from black, then the dark panel widens
// while the rows rise. At frame 80 the panel is 160 wide and the rows are at y = 120, 200, 280 and
// 360, which is exactly the layout of drawTitle.
void drawTitleIntro(const TitleMenu& menu) {
    int n = menu.frameCounter;
    drawImage(0, 0, menu.titleImage, false);
    if (menu.save->perfectClear) drawPerfectClearTexts();
    if (n <= 60) {
        // The black cover goes from strength 255 at frame 0 through 128 at frame 30 to 0 at frame
        // 60.
        blendAlpha(255 - 255 * n / 60);
        drawBox(0, 0, 640, 480, Black, true);
        blendOff();
    } else if (n <= 100) {
        blendAlpha(128);
        drawBox(0, 0, 8 * n - 480, 480, Black, true);
        blendOff();
        // The rows slide up into the places where the title page draws them.
        drawText(20, 1560 - 18 * n, TitleRows[0], White);
        drawText(20, 1320 - 14 * n, TitleRows[1], White);
        drawText(20, 1080 - 10 * n, TitleRows[2], White);
        drawText(20, 840 - 6 * n, TitleRows[3], White);
    }
}

void drawTitle(const TitleMenu& menu) {
    drawImage(0, 0, menu.titleImage, false);
    blendAlpha(128);
    drawBox(0, 0, 160, 480, Black, true);
    blendOff();
    for (int i = 0; i < 4; ++i)
        drawRow(menu, i, 20, 120 + 80 * i, TitleRows[i]);
    if (menu.save->perfectClear) {
        for (int h = 1; h <= 11; ++h) {
            // Adding h puts each cat one count further in the walk cycle than its left neighbour.
            // The row moves left one pixel a frame and jumps back every 64 frames, one spacing, so
            // cat h takes over from cat h + 1 and the line seems to keep walking.
            int cell = 9 + walkFrame(menu.frameCounter + h);
            drawImage(64 * h - menu.frameCounter % 64 - 20, 400, menu.catCells[cell], true);
        }
        drawPerfectClearTexts();
    }
}

void drawHowToPlay(const TitleMenu& menu) {
    // The three pictures take turns, 600 frames each, and start over after 1800.
    int phase = menu.frameCounter % 1800;
    int picture = phase < 600 ? 0 : phase < 1200 ? 1 : 2;
    drawImage(0, 0, menu.tutorialImages[picture], false);
    drawHeaderBand(menu);
    // The prompt blinks, 30 frames on and 30 off, and is held back while the intro is still
    // sliding in.
    if (menu.page == MenuPage::HowToPlay && menu.frameCounter % 60 < 30)
        drawTextWithFont(180, 420, "PUSH DECIDE KEY!!", Yellow, menu.bigFont);
}

void drawSetSelect(const TitleMenu& menu) {
    const SaveData& save = *menu.save;
    int set = menu.group;
    drawImage(0, 0, menu.titleImage, false);
    // This white box is drawn before the half-strength black panel covers it, so it shows as grey.
    drawBox(280, 440, 480, 480, White, true);
    blendAlpha(128);
    drawBox(0, 300, 640, 480, Black, true);
    // The header lines share the blend already set for the panel, which is why this page does not
    // call drawHeaderBand.
    drawBandLines(headerTop(menu));
    blendOff();
    drawText(10, headerTop(menu) + 5, headerTextOf(menu.page), White);

    // The name slides in from the right edge, on entering and after every change of set.
    int n = menu.page == MenuPage::SetSelectIntro ? menu.frameCounter : menu.slideCounter;
    // The name moves 42 pixels a step: x is 640 at n = 0 and 220 at n = 10, in line with the
    // second copy of the name below.
    drawText(640 - 420 * n / 10, 170, setName(set), White);
    if (set >= 0 && set < 20) drawImage(40, 320, menu.setThumbnails[set], false);
    drawText(220, 320, setName(set), Yellow);
    drawText(240, 345, setDescription(set), White);

    drawText(20, 420, "セットの最高クリアポイント：", Yellow);
    int best = set >= 0 && set < 20 ? save.setBestPoints[set] : 0;
    int required = requiredPointsOf(menu);
    // Gems up to the required number use the normal image and those above it the bonus image. With
    // best = 20 the 16th gem lands on x = 585, "point 20" is written and the loop ends.
    for (int i = 1; i <= best; ++i) {
        int x = 285 + 20 * (i - 1);
        drawImage(x, 407, i <= required ? menu.gemImage : menu.bonusGemImage, true);
        // The row holds 16 gems; beyond that the number says it.
        if (x >= 585) {
            char text[32];
            std::snprintf(text, sizeof text, "point %d", best);
            drawText(540, 430, text, Yellow);
            break;
        }
    }
    if (best == maxPointsOf(set)) drawText(230, 450, "P e r f e c t !!", Pink);

    drawImage(20, 250, menu.setIcons[1], true);
    // Set k is shown once set k - 1 is cleared. The loop stops at the first gap, so a later
    // cleared set does not appear past an uncleared one.
    for (int k = 2; k <= 9 && save.setCleared[k - 1]; ++k)
        drawImage(20 + 70 * (k - 1), 250, menu.setIcons[k], true);
    // The cat stands over the icon of the chosen set: for set 3 it is at x = 170 and the icon at
    // 160.
    drawImage(70 * set - 40, 232, menu.catCells[3 + walkFrame(menu.frameCounter)], true);
}

// drawTimeAttack learns from these texts alone that a stage is locked, so they must match the
// placeholders that stageDisplayName returns.
bool isPlaceholder(const char* name) {
    return std::strcmp(name, "???") == 0 || std::strcmp(name, "rem???") == 0 ||
           std::strcmp(name, "joy???") == 0;
}

bool stageClearedAt(const SaveData& save, int stage) {
    // The range test comes first so that a stage number outside the table never indexes it.
    return stage >= 0 && stage < StageCount && save.stageCleared[stage];
}

void drawTimeAttack(TitleMenu& menu) {
    const SaveData& save = *menu.save;
    drawImage(0, 0, menu.titleImage, false);
    drawText(370, 430, "F3キー：リプレイモード切替", White);
    drawHeaderBand(menu);
    if (menu.page == MenuPage::TimeAttackList && menu.replayMode)
        drawText(320, 5, "(リプレイモード)", makeColor(100, 100, 255));
    drawText(220, 42, setName(menu.group), Yellow);

    for (int i = 0; i < 10 && menu.listTop + i < menu.entryCount; ++i) {
        int entry = menu.listTop + i;
        int stage = stageNumberOf(entry, menu.group);
        int y = 130 + 30 * i;
        bool selected = entry == menu.cursor;
        int x = selected ? 50 - 2 * menu.slideCounter : 50;
        const char* name = stageDisplayName(menu.group, entry, save.stageCleared);
        bool unlocked = !isPlaceholder(name);
        // In replay mode a row is lit by its replay, not by being unlocked. An unlocked stage
        // without one is therefore dimmed but still shows its name and record.
        bool lit = menu.replayMode ? replayListed(menu, stage) : unlocked;
        uint32_t colour;
        if (lit)
            colour = selected ? Yellow : menu.replayMode ? makeColor(100, 100, 255) : White;
        else
            colour = selected ? makeColor(180, 180, 0) : Grey;
        char text[32];
        std::snprintf(text, sizeof text, "No.%d", stage + 1);
        drawText(x - 15, y, text, colour);
        drawText(x + 70, y, name, colour);
        if (unlocked) {
            // The buffer is reused, so the "No." label has to be drawn before the record
            // overwrites it. A stage outside the table shows the empty record.
            recordText(stage >= 0 && stage < StageCount ? save.stageRecord[stage] : NoRecord, text);
            drawText(340, y, text, colour);
        }
    }
    // The preview depends on the row under the cursor, so a loaded map is not shown while the
    // cursor is on an uncleared stage.
    if (menu.previewMap && stageClearedAt(save, stageNumberOf(menu.cursor, menu.group)))
        drawPreview(*menu.previewMap);
    if (menu.group >= 0 && menu.group < 20) drawImage(50, 40, menu.setThumbnails[menu.group], false);
}

// The band behind a page title: white into the colour and back, 40 lines from y = 110.
void drawTitleBand(bool green) {
    for (int k = 0; k < 20; ++k) {
        // The upper half darkens from 255 to 13 and the lower half climbs from 0 to 242, so the
        // strongest colour is at y = 130, behind the title text.
        int c = 255 - 255 * k / 20;
        drawLine(0, 110 + k, 640, 110 + k, green ? makeColor(c, 255, c) : makeColor(c, c, 255));
    }
    for (int k = 0; k < 20; ++k) {
        int c = 255 * k / 20;
        drawLine(0, 130 + k, 640, 130 + k, green ? makeColor(c, 255, c) : makeColor(c, c, 255));
    }
}

// The value of an option row, or nullptr when the row shows none. grey: the value is "off".
const char* optionValue(const TitleMenu& menu, int row, bool& grey) {
    const SaveData& save = *menu.save;
    grey = false;
    // Rows 0 and 1 are "back" and "defaults", which have no value; hence the row - 2 used as an
    // index here and on the keyboard page.
    if (menu.group == 0 && row >= 2 && row <= 4) {
        if (row == menu.cursor && menu.padCaptureActive) return "※キーを入力してください(F1で終了)";
        const int32_t buttons[3] = {save.padJump, save.padAction, save.padPause};
        return padButtonName(buttons[row - 2]);
    }
    if (menu.group == 1 && row >= 2 && row <= 8) {
        if (row == menu.cursor && menu.keyCaptureActive) return "※キーを入力してください(F1で終了)";
        const int32_t keys[7] = {save.keyUp,   save.keyRight,  save.keyDown, save.keyLeft,
                                 save.keyJump, save.keyAction, save.keyPause};
        int code = keys[row - 2];
        // The range test keeps a damaged code away from keyName; 208 is the highest code that has
        // a name.
        return code >= 1 && code <= 208 ? keyName(code) : "？？？";
    }
    if (menu.group == 2 && row == 1) {
        switch (save.frameSkip) {
        case 0:
            grey = true;
            return "スキップなし";
        case 1:
            return "１フレームスキップ(描画周期1/2)";
        case 2:
            return "２フレームスキップ(描画周期1/3)";
        default:
            return nullptr; // a damaged save: no value
        }
    }
    if (menu.group == 2 && row == 3) {
        switch (save.effectReduction) {
        case 0:
            grey = true;
            return "OFF(動作が重い場合ON推奨)";
        case 1:
            return "ON";
        default:
            return nullptr;
        }
    }
    return nullptr;
}

void drawOptions(const TitleMenu& menu) {
    drawImage(0, 0, menu.titleImage, false);
    drawHeaderBand(menu);
    drawTitleBand(false);
    if (menu.group >= 0 && menu.group < 3) drawText(150, 122, OptionTitles[menu.group], Yellow);
    drawRow(menu, 0, 50, 62, optionLabel(menu.group, 0));
    // While a key or button is being captured the other rows turn grey, leaving the waiting row as
    // the only yellow one.
    bool capturing = menu.padCaptureActive || menu.keyCaptureActive;
    for (int i = 1; i < menu.optionRows; ++i) {
        int y = 142 + 30 * i;
        bool selected = i == menu.cursor;
        uint32_t colour = selected ? Yellow : capturing ? Grey : White;
        drawText(selected ? 50 - 2 * menu.slideCounter : 50, y, optionLabel(menu.group, i), colour);
        bool grey = false;
        const char* value = optionValue(menu, i, grey);
        if (!value) continue;
        int x = menu.group == 2 ? 300 : 200;
        // An "off" value stays grey even on the selected row.
        drawText(x, y, value, grey ? Grey : colour);
    }
}

void drawSoundTest(const TitleMenu& menu) {
    drawImage(0, 0, menu.titleImage, false);
    drawHeaderBand(menu);
    drawTitleBand(true);
    drawText(180, 122, "♪  サウンドテスト  ♪", Yellow);
    drawRow(menu, 0, 50, 62, SoundTestRows[0]);
    for (int i = 1; i < 12; ++i)
        drawRow(menu, i, 50, 142 + 25 * i, SoundTestRows[i]);
}

} // namespace

// Writes seconds and hundredths, without minutes: 83456 gives "  83'45", the last millisecond
// digit being dropped. The empty record has the same width, so the column stays aligned. The
// caller's buffer must hold 16 characters.
void recordText(int32_t recordMs, char out[16]) {
    if (recordMs == NoRecord)
        std::snprintf(out, 16, "  --'--");
    else
        std::snprintf(out, 16, "%4d'%02d", recordMs / 1000, recordMs % 1000 / 10);
}

// An intro page and its main page share one drawing function, which works out the slide from
// menu.page and the frame counter. A page not listed here draws nothing.
void drawMenu(TitleMenu& menu) {
    switch (menu.page) {
    case MenuPage::TitleIntro:
        drawTitleIntro(menu);
        break;
    case MenuPage::Title:
        drawTitle(menu);
        break;
    case MenuPage::SetSelectIntro:
    case MenuPage::SetSelect:
        drawSetSelect(menu);
        break;
    case MenuPage::TimeAttackIntro:
    case MenuPage::TimeAttackList:
        drawTimeAttack(menu);
        break;
    case MenuPage::SoundTestIntro:
    case MenuPage::SoundTest:
        drawSoundTest(menu);
        break;
    case MenuPage::HowToPlayIntro:
    case MenuPage::HowToPlay:
        drawHowToPlay(menu);
        break;
    case MenuPage::OptionsIntro:
    case MenuPage::Options:
        drawOptions(menu);
        break;
    default:
        break;
    }
}
