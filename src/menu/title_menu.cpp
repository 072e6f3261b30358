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

// Cycles v by step within lo..hi.
int cycle(int v, int step, int lo, int hi) {
    v += step;
    // Leaving the range lands on the opposite end, whatever the size of the step: within 0..3,
    // going up from 0 gives -1 and returns 3, going down from 3 gives 4 and returns 0.
    if (v < lo) return hi;
    if (v > hi) return lo;
    return v;
}

// The menu owns previewMap. Clearing the pointer lets a second call return at once, as when
// destroyMenu runs after menuCancel has already released the map.
void releasePreview(TitleMenu& menu) {
    if (!menu.previewMap) return;
    unloadStage(*menu.previewMap);
    delete menu.previewMap;
    menu.previewMap = nullptr;
}

// The mini-map of the selected time attack entry: the stage's cells only, no images or sounds.
void rebuildPreview(TitleMenu& menu) {
    // The old map goes first, since the next line overwrites the pointer to it. cursor and group
    // must already hold the new selection, as they pick the stage.
    releasePreview(menu);
    menu.previewMap = new StageMap();
    loadStage(*menu.previewMap, NoController, stageNumberOf(menu.cursor, menu.group), 0, nullptr, 0);
}

// Rows 0 to 3 are set selection, time attack, options and quit. Quitting only raises a flag; the
// others go to an intro page, on which the navigation handlers ignore input.
void titleDecide(TitleMenu& menu) {
    switch (menu.cursor) {
    case 0:
        menu.group = 1;
        setPage(menu, MenuPage::SetSelectIntro);
        // Must follow the page change: recountMenu lowers the limit of the keyboard and pad from 9
        // sets to 8 only while the page is set selection or its intro.
        recountMenu(menu);
        break;
    case 1:
        menu.group = 1;
        menu.cursor = 0;
        menu.listTop = 0;
        menu.replayMode = 0;
        rebuildPreview(menu);
        setPage(menu, MenuPage::TimeAttackIntro);
        recountMenu(menu);
        menu.entryCount = entryCountOf(1);
        break;
    case 2:
        menu.cursor = 0;
        // On the options pages group is the number of the option page and starts at 0, while sets
        // start at 1.
        menu.group = 0;
        menu.optionRows = optionRowsOf(menu, 0);
        setPage(menu, MenuPage::OptionsIntro);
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
        // A refused set leaves both flags as they are. Clearing timeAttackRequested tells this
        // start from the one in timeAttackDecide, which sets both.
        menu.startRequested = 1;
        menu.timeAttackRequested = 0;
    }
}

void timeAttackScroll(TitleMenu& menu, bool down) {
    if (down) {
        // The window shows ten rows, listTop to listTop + 9. Cursor 10 with listTop 0 moves it
        // down by one; after a wrap from the last entry to 0 the cursor is above the window, and
        // listTop follows it.
        if (menu.cursor - menu.listTop >= 10)
            menu.listTop += 1;
        else if (menu.cursor < menu.listTop)
            menu.listTop = menu.cursor;
    } else {
        // Going up from entry 0 wraps to the end: with 25 entries the cursor becomes 24, which is
        // 10 or more below listTop 0, so listTop jumps to 15 and the last entry is the bottom row.
        if (menu.cursor < menu.listTop)
            menu.listTop = menu.cursor;
        else if (menu.cursor - menu.listTop >= 10)
            menu.listTop = menu.cursor - 9;
    }
}

void timeAttackCursor(TitleMenu& menu, int step) {
    menu.cursor += step;
    // The wrap comes before the preview and the scroll, as both need a cursor inside the list. The
    // scroll is told the direction of the key, not of the jump a wrap makes.
    if (menu.cursor < 0) menu.cursor = menu.entryCount - 1;
    if (menu.cursor >= menu.entryCount) menu.cursor = 0;
    rebuildPreview(menu);
    timeAttackScroll(menu, step > 0);
}

void timeAttackGroup(TitleMenu& menu, int step) {
    menu.group = cycle(menu.group, step, 1, menu.timeAttackSets);
    menu.entryCount = entryCountOf(menu.group);
    // A shorter set can leave the cursor past its end. It then goes to the last entry and the
    // window to the last ten rows: 12 entries give cursor 11 and listTop 2, while 8 entries would
    // give -2 and are held at 0.
    if (menu.cursor >= menu.entryCount) {
        menu.cursor = menu.entryCount - 1;
        menu.listTop = menu.entryCount - 10 < 0 ? 0 : menu.entryCount - 10;
    }
    rebuildPreview(menu);
}

void timeAttackDecide(TitleMenu& menu) {
    int stage = stageNumberOf(menu.cursor, menu.group);
    bool cleared = stage >= 0 && stage < StageCount && menu.save->stageCleared[stage] != 0;
    // This is 0 in replay mode, so any controller may start a replay; the stage must still be
    // cleared, and its replay file must exist.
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
    // setPage stopped the music when the sound test opened, so the title track starts again here
    // unless a chosen track is to play on. The page returns to Options without an intro, with
    // cursor as the selected row.
    if (!menu.trackChosen) playMusic(TitleMusic);
    setPage(menu, MenuPage::Options);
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
    if (menu.page == MenuPage::SetSelect || menu.page == MenuPage::HowToPlay) return;
    playSound(menu.moveSound);
    // Restarts the slide, which menuTick counts back up to 5 on the pages handled here.
    menu.slideCounter = 0;
    switch (menu.page) {
    case MenuPage::Title:
        wrapCursor(menu, step, menu.titleRows);
        break;
    case MenuPage::SoundTest:
        wrapCursor(menu, step, menu.soundTestRows);
        break;
    case MenuPage::Options:
        optionsCursor(menu, step);
        break;
    case MenuPage::TimeAttackList:
        timeAttackCursor(menu, step);
        break;
    default:
        break;
    }
}

// group is a set number on two pages and an option page on the third, so each page wraps it by its
// own limit. The set limits come from recountMenu, so a newly cleared set opens the next one only
// after a recount.
void moveGroup(TitleMenu& menu, int step) {
    if (isIntroPage(menu.page)) return;
    if (menu.page == MenuPage::Title || menu.page == MenuPage::SoundTest || menu.page == MenuPage::HowToPlay)
        return;
    playSound(menu.moveSound);
    menu.slideCounter = 0;
    switch (menu.page) {
    case MenuPage::SetSelect:
        menu.group = cycle(menu.group, step, 1, menu.playableSets);
        break;
    case MenuPage::TimeAttackList:
        timeAttackGroup(menu, step);
        break;
    case MenuPage::Options:
        optionsGroup(menu, step);
        break;
    default:
        break;
    }
}

} // namespace

TitleMenu* createMenu(int controllerKind, SaveData& save) {
    TitleMenu* menu = new TitleMenu();
    // All handles and flags start at 0. loadMenuAssets relies on this, as it first releases
    // whatever the handles hold.
    std::memset(static_cast<void*>(menu), 0, sizeof *menu);
    menu->page = MenuPage::TitleIntro;
    menu->controllerKind = controllerKind;
    menu->previewMap = nullptr;
    playMusic(TitleMusic);
    // Has to be set before the next two calls: recountMenu reads the cleared sets through it, and
    // loadMenuAssets picks the thumbnails by it. The menu keeps just the pointer, so the save data
    // must outlive the menu.
    menu->save = &save;
    recountMenu(*menu);
    loadMenuAssets(*menu);
    return menu;
}

void destroyMenu(TitleMenu* menu) {
    if (!menu) return;
    releaseMenuAssets(*menu);
    // The preview map needs its own release, as releaseMenuAssets covers images, sounds and the
    // font only.
    releasePreview(*menu);
    delete menu;
}

void loadMenuAssets(TitleMenu& menu) {
    // Releasing first allows a reload on a live menu, as after a change of window mode, without
    // losing the old handles.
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
        // Chosen at load time: a set cleared later keeps the shared picture until the assets are
        // loaded again.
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
        // The handle is set to 0 after the delete, here and in the loops below, so that a second
        // release does not pass on a handle already deleted.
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
    // Sets open one after another, and the count stops at the first one not cleared. With sets 1
    // to 3 cleared and 4 not, both totals are 4, whatever the later sets hold.
    for (int i = 1; i < 20 && save.setCleared[i]; ++i) {
        menu.playableSets += 1;
        menu.timeAttackSets += 1;
    }
    // Set 9 is the highest that can be selected; with sets 1 to 9 cleared the loop has reached 10
    // or more.
    if (menu.playableSets >= 10) menu.playableSets = menu.timeAttackSets = 9;
    // Only playableSets drops to 8. timeAttackSets stays at 9, so the time attack list of the last
    // set can still be opened.
    if ((menu.page == MenuPage::SetSelectIntro || menu.page == MenuPage::SetSelect) &&
        menu.controllerKind == KeyboardPad && menu.playableSets >= 9)
        menu.playableSets = 8;

    // Once earned, the mark is not taken back here. Until then it needs each stage from 8 up
    // cleared and the maximum points in each set from 1 up; the first miss ends both loops.
    if (save.perfectClear) return;
    bool perfect = true;
    for (int stage = 8; stage < StageCount && perfect; ++stage)
        perfect = save.stageCleared[stage] != 0;
    for (int set = 1; set < SetCount && perfect; ++set)
        perfect = save.setBestPoints[set] == maxPointsOf(set);
    save.perfectClear = perfect ? 1 : 0;
}

void setPage(TitleMenu& menu, MenuPage page) {
    // These steps depend on the page being left, so they come before page is overwritten. Leaving
    // Options asks for a save, even on the way to the sound test.
    if (menu.page == MenuPage::Options) {
        menu.saveRequested = 1;
    } else if (menu.page == MenuPage::SoundTestIntro) {
        // The sound test starts in silence.
        stopMusic();
        menu.trackChosen = 0;
    }
    // Starting from 0 gives an intro its full length and the title its full wait. Dropping the
    // replay marks makes the next list look the files up again.
    menu.frameCounter = 0;
    menu.page = page;
    menu.replayMarksValid = 0;
}

void menuTick(TitleMenu& menu) {
    switch (menu.page) {
    case MenuPage::TitleIntro:
        // The counter is raised before the comparison, so the title's intro ends on its 81st tick
        // and the other intros on their 11th.
        if (++menu.frameCounter > 80) setPage(menu, MenuPage::Title);
        break;
    case MenuPage::Title:
        if (menu.slideCounter < 5) menu.slideCounter += 1;
        // Input does not postpone the how-to-play page.
        if (++menu.frameCounter >= 1800) setPage(menu, MenuPage::HowToPlayIntro);
        break;
    case MenuPage::SetSelectIntro:
        if (++menu.frameCounter > 10) {
            // The page starts with its slide already finished; a change of set zeroes slideCounter
            // and plays it.
            menu.slideCounter = 10;
            setPage(menu, MenuPage::SetSelect);
        }
        break;
    case MenuPage::SetSelect:
        if (menu.slideCounter < 10) menu.slideCounter += 1;
        menu.frameCounter += 1;
        break;
    case MenuPage::TimeAttackIntro:
    case MenuPage::SoundTestIntro:
    case MenuPage::HowToPlayIntro:
    case MenuPage::OptionsIntro:
        if (++menu.frameCounter > 10) setPage(menu, pageAfterIntro(menu.page));
        break;
    case MenuPage::HowToPlay:
        menu.frameCounter += 1;
        break;
    case MenuPage::TimeAttackList:
    case MenuPage::SoundTest:
    case MenuPage::Options:
        if (menu.slideCounter < 5) menu.slideCounter += 1;
        break;
    default:
        break;
    }
    // Set selection and how-to-play count on for as long as they are shown, so the counter is
    // brought back to 0 once it passes 10000.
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
    case MenuPage::Title:
        titleDecide(menu);
        break;
    case MenuPage::SetSelect:
        setSelectDecide(menu);
        break;
    case MenuPage::TimeAttackList:
        timeAttackDecide(menu);
        break;
    case MenuPage::HowToPlay:
        setPage(menu, MenuPage::Title);
        break;
    case MenuPage::Options:
        optionsDecide(menu);
        break;
    case MenuPage::SoundTest:
        // Row 0 is the way out; rows 1 to 11 are track numbers of the music table. trackChosen
        // makes soundTestLeave keep the track playing.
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
    case MenuPage::Title:
        // Cancel moves to the quit row without quitting; that takes a decide press there.
        menu.cursor = 3;
        break;
    case MenuPage::SetSelect:
        menu.cursor = 0;
        setPage(menu, MenuPage::Title);
        break;
    case MenuPage::TimeAttackList:
        releasePreview(menu);
        menu.replayMode = 0;
        setPage(menu, MenuPage::Title);
        menu.cursor = 1;
        break;
    case MenuPage::Options:
        optionsCancel(menu);
        break;
    case MenuPage::SoundTest:
        soundTestLeave(menu, 5);
        break;
    default:
        break; // how-to-play: only the sound
    }
}

void toggleReplayMode(TitleMenu& menu, bool pressed) {
    if (menu.page != MenuPage::TimeAttackList || !pressed) return;
    playSound(menu.decideSound);
    menu.replayMode = menu.replayMode ? 0 : 1;
    menu.replayMarksValid = 0;
}

bool replayListed(TitleMenu& menu, int stage) {
    // The marks are built for a whole set at once and reused until the group differs or setPage,
    // toggleReplayMode or returnFromPlay clears replayMarksValid.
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
    // Runs while page still names the page the run was started from, so the keyboard limit applies
    // when that was set selection.
    recountMenu(menu);
    // A record run may have written a replay, or removed one it could not replace.
    menu.replayMarksValid = 0;
    if (endingDue) {
        menu.page = MenuPage::TitleIntro;
        menu.endingRequested = 1;
        return;
    }
    // Assigned directly: no save request, and frameCounter keeps counting, so after a set run the
    // set selection's intro ends at the next tick.
    MenuPage intro = menu.page;
    // A page that started a run slides in again through its intro, with the title music; on other
    // pages both page and music stay as they are.
    if (menu.page == MenuPage::SetSelect)
        intro = MenuPage::SetSelectIntro;
    else if (menu.page == MenuPage::TimeAttackList)
        intro = MenuPage::TimeAttackIntro;
    else if (menu.page == MenuPage::Options)
        intro = MenuPage::OptionsIntro;
    else
        return;
    menu.page = intro;
    playMusic(TitleMusic);
}

int stageNumberOf(int entry, int set) {
    // Set 10 has no entries: it marks where set 9 ends, and entry is ignored.
    if (set == 10) return firstStageOfSet(10);
    if (set < 0 || set > 10) return 0;
    return firstStageOfSet(set) + entry;
}

int entryCountOf(int set) {
    // The distance between two first stages: a set that starts at stage 20, followed by one that
    // starts at 30, has 10 entries. Valid for sets 0 to 9, as stageNumberOf gives 0 beyond 10.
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
