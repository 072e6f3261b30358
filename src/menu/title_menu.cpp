// Minimal title menu: the title page with its four rows. The other pages come with the menu work.
#include "menu/title_menu.h"

#include "platform/audio.h"
#include "platform/graphics.h"

#include <cstring>

TitleMenu* createMenu(int controllerKind, SaveData& save) {
    TitleMenu* menu = new TitleMenu();
    std::memset(menu, 0, sizeof *menu);
    menu->page = TitleIntro;
    menu->controllerKind = controllerKind;
    menu->save = &save;
    playMusic(TitleMusic);
    recountMenu(*menu);
    loadMenuAssets(*menu);
    return menu;
}

void destroyMenu(TitleMenu* menu) {
    if (!menu) return;
    releaseMenuAssets(*menu);
    delete menu;
}

void loadMenuAssets(TitleMenu& menu) {
    releaseMenuAssets(menu);
    menu.titleImage = loadImage("tpabj\\title.png");
}

void releaseMenuAssets(TitleMenu& menu) {
    deleteImage(menu.titleImage);
    menu.titleImage = 0;
}

void recountMenu(TitleMenu& menu) {
    menu.titleRows = 4;
    menu.optionPages = 3;
    menu.soundTestRows = 12;
    menu.playableSets = menu.timeAttackSets = 1;
}

void setPage(TitleMenu& menu, MenuPage page) {
    if (menu.page == Options) menu.saveRequested = 1;
    menu.frameCounter = 0;
    menu.page = page;
}

void menuTick(TitleMenu& menu) {
    if (menu.page == TitleIntro) {
        if (++menu.frameCounter > 80) setPage(menu, Title);
    } else if (menu.page == Title) {
        if (menu.slideCounter < 5) menu.slideCounter += 1;
        if (++menu.frameCounter >= 1800) setPage(menu, HowToPlayIntro);
    } else if (menu.page % 2 == 0) {
        if (++menu.frameCounter > 10) setPage(menu, MenuPage(menu.page + 1));
    }
    if (menu.frameCounter > 10000) menu.frameCounter = 0;
}

void cursorUp(TitleMenu& menu) {
    if (menu.page != Title) return;
    menu.slideCounter = 0;
    if (--menu.cursor < 0) menu.cursor = menu.titleRows - 1;
}

void cursorDown(TitleMenu& menu) {
    if (menu.page != Title) return;
    menu.slideCounter = 0;
    if (++menu.cursor >= menu.titleRows) menu.cursor = 0;
}

void groupLeft(TitleMenu&) {}
void groupRight(TitleMenu&) {}

void menuDecide(TitleMenu& menu) {
    if (menu.page == HowToPlay) setPage(menu, Title);
    if (menu.page != Title) return;
    if (menu.cursor == 3) menu.quitRequested = 1;
}

void menuCancel(TitleMenu& menu) {
    if (menu.page == Title) menu.cursor = 3;
}

void toggleReplayMode(TitleMenu&, bool) {}
void captureStep(TitleMenu&, int) {}

void returnFromPlay(TitleMenu& menu, bool endingDue) {
    recountMenu(menu);
    if (endingDue) {
        menu.page = TitleIntro;
        menu.endingRequested = 1;
    }
}

void drawMenu(TitleMenu& menu) {
    drawImage(0, 0, menu.titleImage, false);
    static const char* const rows[4] = {"ゲームスタート", "タイムアタック", "オプション", "終了"};
    if (menu.page != Title) return;
    for (int i = 0; i < 4; ++i)
        drawText(40 - (i == menu.cursor ? 2 * menu.slideCounter : 0), 300 + 30 * i, rows[i],
                 i == menu.cursor ? makeColor(255, 255, 0) : makeColor(255, 255, 255));
}

int stageNumberOf(int entry, int set) {
    static const int firstStages[11] = {0, 8, 15, 35, 55, 75, 95, 125, 155, 190, 200};
    if (set == 10) return 200;
    if (set < 0 || set > 10) return 0;
    return firstStages[set] + entry;
}

int maxPointsOf(int set) {
    static const int maxPoints[10] = {10, 9, 12, 12, 12, 12, 12, 17, 22, 12};
    return set >= 0 && set <= 9 ? maxPoints[set] : 0;
}

int requiredPointsOf(const TitleMenu& menu) {
    static const int required[10] = {8, 5, 7, 7, 7, 7, 7, 12, 15, 12};
    return menu.group >= 0 && menu.group <= 9 ? required[menu.group] : 0;
}
