// The title menu's life: creation and assets, the page state machine, the per-frame tick and the
// six navigation handlers for the title, set selection, time attack, how-to-play and sound test
// pages. The options pages live in menu_options.cpp, the drawing in menu_draw.cpp.
#include "menu/title_menu.h"

#include "input/input_types.h"
#include "menu/music.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "session/replay_log.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

#include <cstdio>
#include <cstring>

// Defined in menu_options.cpp: the options page's part of the handlers.
void optionsCursor(TitleMenu& menu, int step);
void optionsGroup(TitleMenu& menu, int step);
void optionsDecide(TitleMenu& menu);
void optionsCancel(TitleMenu& menu);

namespace {

bool isIntroPage(uint32_t page) {
    return page % 2 == 0;
}

// Cycles v by step within lo..hi.
int cycle(int v, int step, int lo, int hi) {
    v += step;
    if (v < lo) return hi;
    if (v > hi) return lo;
    return v;
}

void releasePreview(TitleMenu& menu) {
    if (!menu.previewMap) return;
    unloadStage(*menu.previewMap);
    delete menu.previewMap;
    menu.previewMap = nullptr;
}

// The mini-map of the selected time attack entry: the stage's cells only, no images or sounds.
void rebuildPreview(TitleMenu& menu) {
    releasePreview(menu);
    menu.previewMap = new StageMap();
    loadStage(*menu.previewMap, NoController, stageNumberOf(menu.cursor, menu.group), 0, nullptr, 0);
}

void titleDecide(TitleMenu& menu) {
    switch (menu.cursor) {
    case 0:
        menu.group = 1;
        setPage(menu, SetSelectIntro);
        recountMenu(menu);
        break;
    case 1:
        menu.group = 1;
        menu.cursor = 0;
        menu.listTop = 0;
        menu.replayMode = 0;
        rebuildPreview(menu);
        setPage(menu, TimeAttackIntro);
        recountMenu(menu);
        menu.entryCount = entryCountOf(1);
        break;
    case 2:
        menu.cursor = 0;
        menu.group = 0;
        menu.optionRows = optionRowsOf(menu, 0);
        setPage(menu, OptionsIntro);
        break;
    case 3:
        menu.quitRequested = 1;
        break;
    default:
        break; // no row selected: nothing to do
    }
}

void setSelectDecide(TitleMenu& menu) {
    // The last set is for the Wii Remote only.
    if (menu.group != 9 || menu.controllerKind == Remote) {
        menu.startRequested = 1;
        menu.timeAttackRequested = 0;
    }
}

void timeAttackScroll(TitleMenu& menu, bool down) {
    if (down) {
        if (menu.cursor - menu.listTop >= 10)
            menu.listTop += 1;
        else if (menu.cursor < menu.listTop)
            menu.listTop = menu.cursor;
    } else {
        if (menu.cursor < menu.listTop)
            menu.listTop = menu.cursor;
        else if (menu.cursor - menu.listTop >= 10)
            menu.listTop = menu.cursor - 9;
    }
}

void timeAttackCursor(TitleMenu& menu, int step) {
    menu.cursor += step;
    if (menu.cursor < 0) menu.cursor = menu.entryCount - 1;
    if (menu.cursor >= menu.entryCount) menu.cursor = 0;
    rebuildPreview(menu);
    timeAttackScroll(menu, step > 0);
}

void timeAttackGroup(TitleMenu& menu, int step) {
    menu.group = cycle(menu.group, step, 1, menu.timeAttackSets);
    menu.entryCount = entryCountOf(menu.group);
    if (menu.cursor >= menu.entryCount) {
        menu.cursor = menu.entryCount - 1;
        menu.listTop = menu.entryCount - 10 < 0 ? 0 : menu.entryCount - 10;
    }
    rebuildPreview(menu);
}

void timeAttackDecide(TitleMenu& menu) {
    int stage = stageNumberOf(menu.cursor, menu.group);
    bool cleared = stage >= 0 && stage < StageCount && menu.save->stageCleared[stage] != 0;
    int needs = entryControllerOf(menu, menu.cursor);
    if (cleared && (needs == 0 || needs == menu.controllerKind)) {
        menu.startRequested = 1;
        menu.timeAttackRequested = 1;
    }
    // The file itself decides, as it stands at the press.
    if (menu.replayMode && !replayExists(stage)) {
        menu.startRequested = 0;
        menu.timeAttackRequested = 0;
    }
}

void soundTestLeave(TitleMenu& menu, int cursor) {
    if (!menu.trackChosen) playMusic(TitleMusic);
    setPage(menu, Options);
    menu.group = 2;
    menu.cursor = cursor;
}

// Rows that wrap: below 0 to the last row, past the last row to 0.
void wrapCursor(TitleMenu& menu, int step, int rows) {
    menu.cursor = cycle(menu.cursor, step, 0, rows - 1);
}

void moveCursor(TitleMenu& menu, int step) {
    if (isIntroPage(menu.page)) return;
    // The set selection has no rows; how-to-play has nothing to move.
    if (menu.page == SetSelect || menu.page == HowToPlay) return;
    playSound(menu.moveSound);
    menu.slideCounter = 0;
    switch (menu.page) {
    case Title:
        wrapCursor(menu, step, menu.titleRows);
        break;
    case SoundTest:
        wrapCursor(menu, step, menu.soundTestRows);
        break;
    case Options:
        optionsCursor(menu, step);
        break;
    case TimeAttackList:
        timeAttackCursor(menu, step);
        break;
    default:
        break;
    }
}

void moveGroup(TitleMenu& menu, int step) {
    if (isIntroPage(menu.page)) return;
    if (menu.page == Title || menu.page == SoundTest || menu.page == HowToPlay) return;
    playSound(menu.moveSound);
    menu.slideCounter = 0;
    switch (menu.page) {
    case SetSelect:
        menu.group = cycle(menu.group, step, 1, menu.playableSets);
        break;
    case TimeAttackList:
        timeAttackGroup(menu, step);
        break;
    case Options:
        optionsGroup(menu, step);
        break;
    default:
        break;
    }
}

} // namespace

TitleMenu* createMenu(int controllerKind, SaveData& save) {
    TitleMenu* menu = new TitleMenu();
    std::memset(static_cast<void*>(menu), 0, sizeof *menu);
    menu->page = TitleIntro;
    menu->controllerKind = controllerKind;
    menu->previewMap = nullptr;
    playMusic(TitleMusic);
    menu->save = &save;
    recountMenu(*menu);
    loadMenuAssets(*menu);
    return menu;
}

void destroyMenu(TitleMenu* menu) {
    if (!menu) return;
    releaseMenuAssets(*menu);
    releasePreview(*menu);
    delete menu;
}

void loadMenuAssets(TitleMenu& menu) {
    releaseMenuAssets(menu);
    menu.moveSound = loadSound("tpabj\\cursor_move.wav", 3);
    menu.decideSound = loadSound("tpabj\\cursor_decide.wav", 3);
    menu.cancelSound = loadSound("tpabj\\cursor_cancel.wav", 3);
    menu.titleImage = loadImage("tpabj\\title.png");
    char path[64];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(path, sizeof path, "tpabj\\tutolial%d.png", i + 1);
        menu.tutorialImages[i] = loadImage(path);
    }
    menu.gemImage = loadImage("tpabj\\jewelry2.png");
    menu.bonusGemImage = loadImage("tpabj\\jewelry3.png");
    loadImageCells("tpabj\\neko2.png", 12, 3, 4, 18, 19, menu.catCells);
    menu.bigFont = createFont(30, 3);
    menu.setIcons[0] = 0;
    for (int i = 1; i < SetCount; ++i) {
        std::snprintf(path, sizeof path, "tpabj\\map_kabe%d.png", i);
        menu.setIcons[i] = loadImage(path);
    }
    setDefaultFontType(3);
    // A set's own picture shows once the set has been cleared.
    for (int i = 0; i < 20; ++i) {
        if (menu.save->setCleared[i])
            std::snprintf(path, sizeof path, "tpabj\\SamnImage%d.png", i);
        else
            std::snprintf(path, sizeof path, "tpabj\\SamnImageXX.png");
        menu.setThumbnails[i] = loadImage(path);
    }
}

void releaseMenuAssets(TitleMenu& menu) {
    int32_t* images[] = {&menu.titleImage, &menu.gemImage, &menu.bonusGemImage};
    for (int32_t* image : images) {
        deleteImage(*image);
        *image = 0;
    }
    for (int32_t& image : menu.tutorialImages) {
        deleteImage(image);
        image = 0;
    }
    for (int32_t& image : menu.setThumbnails) {
        deleteImage(image);
        image = 0;
    }
    for (int32_t& image : menu.catCells) {
        deleteImage(image);
        image = 0;
    }
    for (int32_t& image : menu.setIcons) {
        deleteImage(image);
        image = 0;
    }
    int32_t* sounds[] = {&menu.moveSound, &menu.decideSound, &menu.cancelSound};
    for (int32_t* sound : sounds) {
        deleteSound(*sound);
        *sound = 0;
    }
    deleteFont(menu.bigFont);
    menu.bigFont = 0;
}

void recountMenu(TitleMenu& menu) {
    SaveData& save = *menu.save;
    menu.titleRows = 4;
    menu.optionPages = 3;
    menu.soundTestRows = 12;
    menu.playableSets = menu.timeAttackSets = 1;
    for (int i = 1; i < 20 && save.setCleared[i]; ++i) {
        menu.playableSets += 1;
        menu.timeAttackSets += 1;
    }
    if (menu.playableSets >= 10) menu.playableSets = menu.timeAttackSets = 9;
    if ((menu.page == SetSelectIntro || menu.page == SetSelect) && menu.controllerKind == KeyboardPad &&
        menu.playableSets >= 9)
        menu.playableSets = 8;

    if (save.perfectClear) return;
    bool perfect = true;
    for (int stage = 8; stage < StageCount && perfect; ++stage)
        perfect = save.stageCleared[stage] != 0;
    for (int set = 1; set < SetCount && perfect; ++set)
        perfect = save.setBestPoints[set] == maxPointsOf(set);
    save.perfectClear = perfect ? 1 : 0;
}

void setPage(TitleMenu& menu, MenuPage page) {
    if (menu.page == Options) {
        menu.saveRequested = 1;
    } else if (menu.page == SoundTestIntro) {
        // The sound test starts in silence.
        stopMusic();
        menu.trackChosen = 0;
    }
    menu.frameCounter = 0;
    menu.page = page;
    menu.replayMarksValid = 0;
}

void menuTick(TitleMenu& menu) {
    switch (menu.page) {
    case TitleIntro:
        if (++menu.frameCounter > 80) setPage(menu, Title);
        break;
    case Title:
        if (menu.slideCounter < 5) menu.slideCounter += 1;
        // Input does not postpone the how-to-play page.
        if (++menu.frameCounter >= 1800) setPage(menu, HowToPlayIntro);
        break;
    case SetSelectIntro:
        if (++menu.frameCounter > 10) {
            menu.slideCounter = 10;
            setPage(menu, SetSelect);
        }
        break;
    case SetSelect:
        if (menu.slideCounter < 10) menu.slideCounter += 1;
        menu.frameCounter += 1;
        break;
    case TimeAttackIntro:
    case SoundTestIntro:
    case HowToPlayIntro:
    case OptionsIntro:
        if (++menu.frameCounter > 10) setPage(menu, MenuPage(menu.page + 1));
        break;
    case HowToPlay:
        menu.frameCounter += 1;
        break;
    case TimeAttackList:
    case SoundTest:
    case Options:
        if (menu.slideCounter < 5) menu.slideCounter += 1;
        break;
    default:
        break;
    }
    if (menu.frameCounter > 10000) menu.frameCounter = 0;
}

void cursorUp(TitleMenu& menu) {
    moveCursor(menu, -1);
}
void cursorDown(TitleMenu& menu) {
    moveCursor(menu, +1);
}
void groupLeft(TitleMenu& menu) {
    moveGroup(menu, -1);
}
void groupRight(TitleMenu& menu) {
    moveGroup(menu, +1);
}

void menuDecide(TitleMenu& menu) {
    if (isIntroPage(menu.page)) return;
    // The sound plays even when the page refuses the action.
    playSound(menu.decideSound);
    switch (menu.page) {
    case Title:
        titleDecide(menu);
        break;
    case SetSelect:
        setSelectDecide(menu);
        break;
    case TimeAttackList:
        timeAttackDecide(menu);
        break;
    case HowToPlay:
        setPage(menu, Title);
        break;
    case Options:
        optionsDecide(menu);
        break;
    case SoundTest:
        if (menu.cursor == 0) {
            soundTestLeave(menu, 4);
        } else {
            menu.trackChosen = 1;
            playMusicNumber(menu.cursor, menu.page);
        }
        break;
    default:
        break;
    }
}

void menuCancel(TitleMenu& menu) {
    if (isIntroPage(menu.page)) return;
    playSound(menu.cancelSound);
    switch (menu.page) {
    case Title:
        menu.cursor = 3;
        break;
    case SetSelect:
        menu.cursor = 0;
        setPage(menu, Title);
        break;
    case TimeAttackList:
        releasePreview(menu);
        menu.replayMode = 0;
        setPage(menu, Title);
        menu.cursor = 1;
        break;
    case Options:
        optionsCancel(menu);
        break;
    case SoundTest:
        soundTestLeave(menu, 5);
        break;
    default:
        break; // how-to-play: only the sound
    }
}

void toggleReplayMode(TitleMenu& menu, bool pressed) {
    if (menu.page != TimeAttackList || !pressed) return;
    playSound(menu.decideSound);
    menu.replayMode = menu.replayMode ? 0 : 1;
    menu.replayMarksValid = 0;
}

bool replayListed(TitleMenu& menu, int stage) {
    if (!menu.replayMarksValid || menu.replayMarksGroup != menu.group) {
        std::memset(menu.replayMarks, 0, sizeof menu.replayMarks);
        for (int entry = 0; entry < entryCountOf(menu.group); ++entry) {
            int listed = stageNumberOf(entry, menu.group);
            if (listed >= 0 && listed < 200) menu.replayMarks[listed] = replayExists(listed) ? 1 : 0;
        }
        menu.replayMarksGroup = menu.group;
        menu.replayMarksValid = 1;
    }
    return stage >= 0 && stage < 200 && menu.replayMarks[stage] != 0;
}

void returnFromPlay(TitleMenu& menu, bool endingDue) {
    recountMenu(menu);
    // A record run may have written a replay, or removed one it could not replace.
    menu.replayMarksValid = 0;
    if (endingDue) {
        menu.page = TitleIntro;
        menu.endingRequested = 1;
        return;
    }
    // Assigned directly: no save request, and frameCounter keeps counting, so after a set run the
    // set selection's intro ends at the next tick.
    uint32_t intro = menu.page;
    if (menu.page == SetSelect)
        intro = SetSelectIntro;
    else if (menu.page == TimeAttackList)
        intro = TimeAttackIntro;
    else if (menu.page == Options)
        intro = OptionsIntro;
    else
        return;
    menu.page = intro;
    playMusic(TitleMusic);
}

int stageNumberOf(int entry, int set) {
    if (set == 10) return firstStageOfSet(10);
    if (set < 0 || set > 10) return 0;
    return firstStageOfSet(set) + entry;
}

int entryCountOf(int set) {
    return stageNumberOf(0, set + 1) - stageNumberOf(0, set);
}

int entryControllerOf(const TitleMenu& menu, int entry) {
    if (menu.replayMode) return 0;
    int stage = stageNumberOf(entry, menu.group);
    if (stage < 0 || stage >= StageCount) return 0;
    return int(variantOf(stage));
}

int requiredPointsOf(const TitleMenu& menu) {
    return pointsToClear(menu.group);
}
