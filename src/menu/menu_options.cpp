// The options pages of the title menu: joypad buttons, keyboard keys and the other settings, the
// capture that assigns keys and buttons, and the names shown for them.
#include "input/input_types.h"
#include "menu/title_menu.h"
#include "platform/audio.h"
#include "platform/devices.h"
#include "platform/graphics.h"

namespace {

// captureStep compares against this pointer and not the text, so both name functions must return
// this very constant for a code without a name.
constexpr const char* Unnamed = "？？？";

// The order must match keySlot, because the reset copies entry f into slot f.
const int DefaultKeys[7] = {Scan::Up, Scan::Right, Scan::Down, Scan::Left, Scan::Z, Scan::X, Scan::Escape};

// The seven key assignments in capture order: up, right, down, left, jump, action, pause.
int32_t* keySlot(SaveData& save, int function) {
    // The function number is not checked here; callers must keep it within 0 to 6.
    int32_t* slots[7] = {&save.keyUp,   &save.keyRight,  &save.keyDown, &save.keyLeft,
                         &save.keyJump, &save.keyAction, &save.keyPause};
    return slots[function];
}

int32_t* padSlot(SaveData& save, int function) {
    // Jump, action and pause, in the order of rows 2 to 4 on the joypad page; valid numbers are 0
    // to 2.
    int32_t* slots[3] = {&save.padJump, &save.padAction, &save.padPause};
    return slots[function];
}

// Gives function f the code; a function that already holds it takes f's old one, so no code is
// ever assigned twice.
void assignSwapping(int32_t* (*slot)(SaveData&, int), SaveData& save, int functions, int f, int code) {
    // The swap has to come before the final write, since it needs f's old code. If jump holds 44
    // and action 45, giving 45 to jump first hands 44 to action. If f already holds the code,
    // nothing changes.
    for (int i = 0; i < functions; ++i) {
        if (*slot(save, i) == code) {
            *slot(save, i) = *slot(save, f);
            break;
        }
    }
    *slot(save, f) = code;
}

int toggled(int v) {
    // Any non-zero value becomes 0, so a damaged setting returns to a valid one at the first
    // toggle.
    return v == 0 ? 1 : 0;
}

} // namespace

// Expects exactly one bit; a combination of buttons has no name and so cannot be assigned.
const char* padButtonName(int bit) {
    switch (bit) {
    case 16:
        return "A";
    case 32:
        return "B";
    case 64:
        return "C";
    case 128:
        return "X";
    case 256:
        return "Y";
    case 512:
        return "Z";
    case 1024:
        return "L";
    case 2048:
        return "R";
    case 4096:
        return "START";
    case 8192:
        return "M";
    default:
        return Unnamed;
    }
}

const char* keyName(int scanCode) {
    static const char* const digits[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    static const char* const qwerty[10] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
    static const char* const asdf[9] = {"A", "S", "D", "F", "G", "H", "J", "K", "L"};
    static const char* const zxcv[7] = {"Z", "X", "C", "V", "B", "N", "M"};
    int c = scanCode;
    // Runs of neighbouring codes are looked up by their offset: 11 gives digits[9], "0", and 17
    // gives qwerty[1], "W". Codes outside these runs go through the switch.
    if (c >= 2 && c <= 11) return digits[c - 2];
    if (c >= 16 && c <= 25) return qwerty[c - 16];
    if (c >= 30 && c <= 38) return asdf[c - 30];
    if (c >= 44 && c <= 50) return zxcv[c - 44];
    switch (c) {
    case 1:
        return "ESC";
    case 12:
        return "-";
    case 14:
        return "BACKSPACE";
    case 26:
        return "[";
    case 27:
        return "]";
    case 29:
        return "LCTRL";
    case 39:
        return ";";
    case 42:
        return "L_SHIFT";
    case 43:
        return "＼";
    case 51:
        return ",";
    case 52:
        return ".";
    case 53:
        return "/";
    case 57:
        return "SPACE";
    case 71:
        return "テンキー7";
    case 72:
        return "テンキー8";
    case 73:
        return "テンキー9";
    case 75:
        return "テンキー4";
    case 76:
        return "テンキー5";
    case 77:
        return "テンキー6";
    case 79:
        return "テンキー1";
    case 80:
        return "テンキー2";
    case 81:
        return "テンキー3";
    case 82:
        return "テンキー0";
    case 125:
        return "\\";
    case 144:
        return "^";
    case 145:
        return "@";
    case 146:
        return ":";
    case 157:
        return "RCTRL";
    case 200:
        return "方向キー ↑";
    case 203:
        return "方向キー ←";
    case 205:
        return "方向キー →";
    case 208:
        return "方向キー ↓";
    default:
        return Unnamed;
    }
}

const char* optionLabel(int group, int row) {
    static const char* const pad[5] = {"＜ タイトルへ戻る", "(デフォルトへ戻す)", "ジャンプ", "アクション",
                                       "ポーズ"};
    static const char* const keys[9] = {"＜ タイトルへ戻る", "(デフォルトへ戻す)", "↑",     "→", "↓", "←",
                                        "ジャンプ",          "アクション",         "ポーズ"};
    static const char* const other[7] = {
        "＜ タイトルへ戻る",   "画面の描画周期", "ウインドウ/フルスクリーン切り替え",
        "エフェクト軽減",      "エンディング",   "サウンドテスト",
        "★　ありがとう！！　★"};
    // These bounds are the full row counts; optionRowsOf may show fewer.
    if (group == 0 && row >= 0 && row < 5) return pad[row];
    if (group == 1 && row >= 0 && row < 9) return keys[row];
    if (group == 2 && row >= 0 && row < 7) return other[row];
    return "???";
}

int optionRowsOf(const TitleMenu& menu, int group) {
    const SaveData& save = *menu.save;
    switch (group) {
    case 0:
        // The assignments serve only the keyboard and joypad, so with another controller just the
        // "back" row remains.
        return menu.controllerKind == KeyboardPad ? 5 : 1;
    case 1:
        return menu.controllerKind == KeyboardPad ? 9 : 1;
    case 2:
        // The ending, the sound test and the bonus run appear as they are earned.
        if (save.perfectClear) return 7;
        if (save.setCleared[9]) return 6;
        if (save.setCleared[8]) return 5;
        return 4;
    default:
        return 1;
    }
}

// The options' part of cursorUp / cursorDown (sound and slide already done).
void optionsCursor(TitleMenu& menu, int step) {
    // Wraps at both ends: with 5 rows, down from 4 goes to 0 and up from 0 goes to 4.
    menu.cursor += step;
    if (menu.cursor < 0) menu.cursor = menu.optionRows - 1;
    if (menu.cursor > menu.optionRows - 1) menu.cursor = 0;
}

void optionsGroup(TitleMenu& menu, int step) {
    menu.group += step;
    if (menu.group < 0) menu.group = menu.optionPages - 1;
    if (menu.group > menu.optionPages - 1) menu.group = 0;
    // The new page's row count must be known before the cursor is limited: coming from row 8 of
    // the keyboard page to an other-settings page with 4 rows, the cursor lands on 3.
    menu.optionRows = optionRowsOf(menu, menu.group);
    if (menu.cursor >= menu.optionRows) menu.cursor = menu.optionRows - 1;
}

void switchWindowMode(TitleMenu& menu) {
    SaveData& save = *menu.save;
    save.windowed = toggled(save.windowed);
    // The menu's assets are let go before the mode change and loaded again after it, because
    // graphics handles may not survive the switch.
    releaseMenuAssets(menu);
    changeWindowMode(save.windowed == 1);
    clearScreen();
    loadMenuAssets(menu);
}

void optionsDecide(TitleMenu& menu) {
    SaveData& save = *menu.save;
    int row = menu.cursor;
    if (row == 0) {
        setPage(menu, MenuPage::Title); // leaving the options requests the save
        // Row 2 of the title is the options entry, so the player returns to where they came from.
        menu.cursor = 2;
        return;
    }
    switch (menu.group) {
    case 0:
        if (row == 1) {
            // These are the same three buttons that defaultSave assigns: 0x10, 0x20 and 0x1000.
            save.padJump = 16;
            save.padAction = 32;
            save.padPause = 4096;
        } else if (row >= 2 && row <= 4) {
            menu.padCaptureActive = 1;
            // A jump button still held from this decide is taken only after it is pressed again.
            menu.lastCaptureCode = save.padJump;
        }
        break;
    case 1:
        if (row == 1) {
            for (int f = 0; f < 7; ++f)
                *keySlot(save, f) = DefaultKeys[f];
        } else if (row >= 2 && row <= 8) {
            // The cursor row stays the target of the capture; captureStep derives the function
            // from it.
            menu.keyCaptureActive = 1;
            menu.lastCaptureCode = save.keyJump;
        }
        break;
    case 2:
        switch (row) {
        case 1:
            save.frameSkip += 1;
            // Steps through 0, 1, 2 and back to 0; a stored value above 2 also ends up at 0.
            if (save.frameSkip > 2) save.frameSkip = 0;
            break;
        case 2:
            switchWindowMode(menu);
            break;
        case 3:
            save.effectReduction = toggled(save.effectReduction);
            break;
        case 4:
            // Checked again here because the row can be visible through a later unlock, such as
            // setCleared[9], without this one.
            if (save.setCleared[8]) menu.endingRequested = 1;
            break;
        case 5:
            if (save.setCleared[9]) {
                menu.cursor = 1;
                setPage(menu, MenuPage::SoundTestIntro);
            }
            break;
        case 6:
            // The bonus run: the application starts set 0 for a request from this page.
            menu.startRequested = 1;
            // Cleared so that the start request is not taken for a time attack.
            menu.timeAttackRequested = 0;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void optionsCancel(TitleMenu& menu) {
    // Cancel works in two steps: the first press moves to the "back" row, the second leaves the
    // page.
    if (menu.cursor != 0) {
        menu.cursor = 0;
        return;
    }
    setPage(menu, MenuPage::Title);
    menu.cursor = 2;
}

void captureStep(TitleMenu& menu, int code) {
    // The end key is tested before the code is looked at, so it can always stop the capture and is
    // not assigned itself.
    if (keyDown(CaptureEndKey)) {
        playSound(menu.cancelSound);
        menu.padCaptureActive = 0;
        menu.keyCaptureActive = 0;
        menu.lastCaptureCode = 0;
        return;
    }
    // A held key or button is taken once; releasing it reports 0, which has no name.
    if (code == menu.lastCaptureCode) return;
    // Stored even when the code is then refused. Code 44 is taken once and ignored while held; the
    // release stores 0, and after that 44 counts as a new press.
    menu.lastCaptureCode = code;
    SaveData& save = *menu.save;
    if (menu.group == 0) {
        if (padButtonName(code) == Unnamed) return;
        int f = menu.cursor - 2;
        if (f < 0 || f > 2) return;
        assignSwapping(padSlot, save, 3, f, code);
    } else if (menu.group == 1) {
        // The range is tested before the name, so keyName is asked only about codes from 1 to 208.
        if (code < 1 || code > 208 || keyName(code) == Unnamed) return;
        int f = menu.cursor - 2;
        if (f < 0 || f > 6) return;
        assignSwapping(keySlot, save, 7, f, code);
    } else {
        return;
    }
    // Moves on to the next function so that all can be set in one go. After the last row the
    // cursor wraps to 0 and is put on row 2, the first assignable one, and capture goes on until
    // the end key.
    cursorDown(menu);
    if (menu.cursor <= 0) menu.cursor = 2;
}
