// The ending: a table of timed scenes, the summaries and staff roll sliding over the sets'
// backgrounds, the tunnel of the last set, and the closing fade that hands back to the title.
#include "scenery/ending_scene.h"

#include "platform/audio.h"
#include "platform/graphics.h"
#include "scenery/scenery_layers.h"
#include "stage/catalogue.h"

#include <cstdio>
#include <cstring>

namespace {

// Plays the ending as a sequence of numbered scenes, starting at -3, with a frame count inside
// each. tickEnding moves both on by time, while endingButton opens the closing message and runs
// the final fade through endCounter. drawEnding paints back to front, and nearly every position
// and opacity is worked out afresh from the scene, its frame and the running scroll. The player's
// results are read through pointers the caller owns, so those arrays must outlive the scene.
const uint32_t Black = makeColor(0, 0, 0);
const uint32_t White = makeColor(255, 255, 255);
const uint32_t Yellow = makeColor(255, 255, 0);
const uint32_t PerfectPink = makeColor(255, 128, 128);

constexpr const char* PerfectText = "P e r f e c t !!";

// Files are numbered from 1 and slots from 0, so out[0] holds file 1. The pattern must contain
// exactly one %d.
void loadNumbered(const char* pattern, int count, int* out) {
    char path[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(path, sizeof path, pattern, i + 1);
        out[i] = loadImage(path);
    }
}

// The wall tiles of set k + 1 (k = 0..7) run left with the scroll.
void drawSetWalls(const EndingScene& e, int k) {
    // Twenty-one tiles are drawn although twenty span the 640 pixels, because the scroll offset
    // would otherwise open a gap at the right: at offset 31 the last tile starts at 609 and ends
    // at 641.
    for (int j = 32; j <= 672; j += 32)
        drawImage(j - (e.scroll % 32) - 32, 330, e.wallImages[k], true);
}

// The ending wall of the tunnel runs right.
void drawEndingWall(const EndingScene& e) {
    // The spare tiles lie beyond the left edge here: at offset 95 the leftmost starts at -33, so
    // the screen stays covered. The wall stands still from scene 13 on, when tickEnding stops the
    // scroll.
    for (int j = 96; j <= 768; j += 96)
        drawImage((e.scroll % 96) - j + 640, 298, e.wallImages[8], true);
}

// Scenes 0 to 7 show one set each. Scenes before 0 and scene 10 draw nothing here and stay on the
// black that drawEnding laid down.
void drawBackground(EndingScene& e) {
    const int f = e.sceneFrame;
    if (e.scene >= 0 && e.scene <= 7) {
        const int k = e.scene;
        if (f <= 60) {
            if (k >= 1) {
                // The old set fades out as the new one fades in: at frame 15 they have opacity 192
                // and 63. Scene 0 has no predecessor and comes up from black.
                setBlendMode(BlendMode::Alpha, 255 - f * 255 / 60);
                drawImage(0, 0, e.sceneImages[k - 1], false);
                drawSetWalls(e, k - 1);
            }
            setBlendMode(BlendMode::Alpha, f * 255 / 60);
            drawImage(0, 0, e.sceneImages[k], false);
            drawSetWalls(e, k);
            setBlendMode(BlendMode::None, 0);
        } else {
            drawImage(0, 0, e.sceneImages[k], false);
            drawSetWalls(e, k);
        }
    } else if (e.scene == 8 || e.scene == 9) {
        drawImage(0, 0, e.sceneImages[7], false);
        drawSetWalls(e, 7);
    } else if (e.scene >= 11) {
        drawImage(0, 0, e.sceneImages[8], false);
        drawSceneryLayers(e.scenery);
        drawEndingWall(e);
    }
}

void drawStaffRoll(const EndingScene& e) {
    drawBox(0, 0, 640, 40, Black, true);
    drawBox(0, 362, 640, 480, Black, true);

    if (e.scene >= 0 && e.scene <= 7) {
        const int k = e.scene;
        // Eight scenes share five titles: 0 to 2 use the first, 3 and 4 the second, and 5, 6 and 7
        // one each. staffTitleX relies on the same grouping to decide when a title stays put.
        const int title = k <= 2 ? e.staffTitles[0] : k <= 4 ? e.staffTitles[1] : e.staffTitles[k - 3];
        const int tx = staffTitleX(k, e.sceneFrame);
        const int ix = staffImageX(e.sceneFrame);
        if (tx != StaffHidden) drawImageRotated(float(tx), 386, 1.0, 0.0, title, true, false);
        if (ix != StaffHidden) drawImageRotated(float(ix), 421, 1.0, 0.0, e.staffImages[k], true, false);
    }
    if (e.scene >= 14) {
        if (e.scene == 14) setBlendMode(BlendMode::Alpha, e.sceneFrame * 255 / 100);
        drawImage(206, 370, e.logoImage, true);
        if (e.scene == 14) setBlendMode(BlendMode::None, 0);
    }
    if (e.scene >= 15) {
        // The credit rises from 480 to 420 during the 100 frames of scene 15, passing 450 at frame
        // 50, and later scenes keep it at 420.
        const int y = e.scene == 15 ? 480 - e.sceneFrame * 60 / 100 : 420;
        drawImage(470, y, e.creditImage, true);
    }
}

void drawSummary(const EndingScene& e) {
    SummaryItem items[MaxSummaryItems];
    const int count = layoutSummary(e, items);
    for (int i = 0; i < count; ++i) {
        if (items[i].gem)
            drawImage(items[i].x, items[i].y, e.gemImage, true);
        else
            drawText(items[i].x, items[i].y, items[i].text, items[i].color);
    }
}

void drawCat(const EndingScene& e) {
    CatPose pose;
    if (catPoseOf(e, pose)) drawImage(pose.x, pose.y, e.catCells[pose.cell], true);
    // A cat left waiting on the last scenes for about 96 seconds meows.
    if (e.scene >= 13 && e.sceneFrame == 6000)
        for (int i = 0; i < 3; ++i)
            playSound(e.meowSound);
}

// The message is drawn before the fades so that the closing fade darkens it too.
void drawMessageAndFades(const EndingScene& e) {
    if (e.scene == 17) {
        setBlendMode(BlendMode::Alpha, 128);
        drawBox(0, 0, 640, 480, Black, true);
        setBlendMode(BlendMode::None, 0);
        drawText(180, 50, "★　ゲームクリアおめでとう　★", Yellow);
        drawText(50, 130, "「ホントに最後のセット」が遊べるようになりました", White);
        drawText(50, 230, "wiiリモコン専用セットです", White);
        drawText(50, 330, "wiiリモコンをつないでみよう！", White);
    }
    const int f = e.sceneFrame;
    // Scene 9 fades to black over its 100 frames, scene 10 holds the black, and scene 11 fades the
    // tunnel in over its 300.
    if (e.scene == 9) {
        setBlendMode(BlendMode::Alpha, f * 255 / 100);
        drawBox(0, 0, 640, 480, Black, true);
    } else if (e.scene == 10) {
        drawBox(0, 0, 640, 480, Black, true);
    } else if (e.scene == 11) {
        setBlendMode(BlendMode::Alpha, 255 - f * 255 / 300);
        drawBox(0, 0, 640, 480, Black, true);
    } else if (e.endCounter > 0) {
        // Picture and music fade by the same fraction over 300 counts: at 150 the black has
        // opacity 127 and the volume is 128.
        setBlendMode(BlendMode::Alpha, e.endCounter * 255 / 300);
        drawBox(0, 0, 640, 480, Black, true);
        setMusicVolume(255 - e.endCounter * 255 / 300);
    }
    setBlendMode(BlendMode::None, 0);
}

} // namespace

// The table starts at scene -3, so scene 0 reads entry 3. The 0 returned for scenes 16 and 17
// means no time limit: tickEnding never leaves them.
int sceneDuration(int scene) {
    static const int durations[19] = {100, 300, 200, 300, 300, 300, 300, 300, 300, 300,
                                      300, 200, 100, 60,  300, 200, 200, 100, 100};
    if (scene >= -3 && scene <= 15) return durations[scene + 3];
    return 0;
}

// Slides in from 780 over frames 30 to 60, rests at 130, and leaves to -210 by frame 270. The
// first test suppresses the exit in scenes 0 and 3, the entry in 2 and 4, and both in scene 1, so
// a shared title enters and leaves once.
int staffTitleX(int k, int f) {
    // A title shared by neighbouring scenes stays in place across them.
    if ((f < 210 && (k == 1 || k == 2 || k == 4)) || (f > 60 && (k == 0 || k == 1 || k == 3))) return 130;
    if (f < 30) return StaffHidden;
    if (f <= 60) return 780 - 650 * (f - 30) / 30;
    if (f <= 240) return 130;
    if (f <= 270) return 130 - 340 * (f - 240) / 30;
    return StaffHidden;
}

// Enters at 960, rests at 320 from frame 90 to 270 and ends at -320. At frame 75 it is halfway in,
// at 640.
int staffImageX(int f) {
    if (f < 60) return StaffHidden;
    if (f <= 90) return 960 - 640 * (f - 60) / 30;
    if (f <= 270) return 320;
    if (f <= 300) return 320 - 640 * (f - 270) / 30;
    return StaffHidden;
}

// The caller's array must hold eight items, the number written when both lines are perfect. A line
// starting at frame 61 stands at 590 then, at 104 on frame 70 and at 50 from 71 on.
int layoutSummary(const EndingScene& e, SummaryItem* items) {
    if (e.scene < 0 || e.scene > 7) return 0;
    // Sets are numbered from 1 while the scenes count from 0, so setBest[0] is not used here.
    const int s = e.scene + 1;
    const int f = e.sceneFrame;
    // Every line slides out to the left together at the end of the scene ...
    const int out = f >= 271 && f <= 300 ? 640 * (f - 271) / 30 : 0;
    // ... after each came in from the right over ten frames.
    auto lineX = [&](int a) { return (f < a + 10 ? 590 - 54 * (f - a) : 50) - out; };

    int n = 0;
    // Text longer than the item's buffer is cut off. A gem passes an empty text and colour 0,
    // which drawSummary ignores for gems.
    auto add = [&](int x, int y, uint32_t color, bool gem, const char* text) {
        SummaryItem& item = items[n++];
        item.x = x;
        item.y = y;
        item.color = color;
        item.gem = gem;
        std::snprintf(item.text, sizeof item.text, "%s", text);
    };
    char numbers[64];

    if (f >= 61) add(lineX(61), 80, Yellow, false, setName(s));
    if (f >= 71) {
        const int x = lineX(71);
        add(x, 130, White, false, "クリアポイント　：");
        if (f >= 81) {
            // The gem and the numbers appear ten frames after their label, when it has reached its
            // resting place. They take their x from it, so they leave together with it.
            add(x + 190, 115, 0, true, "");
            std::snprintf(numbers, sizeof numbers, "%d　／　%d", e.setBest[s], maxPointsOf(s));
            add(x + 240, 130, White, false, numbers);
        }
        if (f >= 91 && e.setBest[s] == maxPointsOf(s)) add(x + 380, 130, PerfectPink, false, PerfectText);
    }
    if (f >= 101) {
        const int x = lineX(101);
        const int first = firstStageOfSet(s);
        const int size = setSize(s);
        int cleared = 0;
        for (int stage = first; stage < first + size; ++stage)
            if (e.stageCleared[stage] != 0) cleared += 1;
        add(x, 180, White, false, "ＴＡ出現数　　　：");
        if (f >= 111) {
            std::snprintf(numbers, sizeof numbers, "%d　／　%d", cleared, size);
            add(x + 240, 180, White, false, numbers);
        }
        if (f >= 121 && cleared == size) add(x + 380, 180, PerfectPink, false, PerfectText);
    }
    return n;
}

// Returns false with pose unchanged in scenes -3, 9, 10 and 11, where no cat is drawn. It walks in
// to x = 320, stays there while the sets scroll past, and walks off to 640 in scene 8.
bool catPoseOf(const EndingScene& e, CatPose& pose) {
    // The walk cycle 0, 1, 2, 1 with a new picture every 8 frames.
    int w = (e.scroll / 8) % 4;
    if (w == 3) w = 1;
    const int f = e.sceneFrame;
    if (e.scene == -2) {
        pose = {3 + w, f * 320 / 300, 312};
    } else if (e.scene >= -1 && e.scene <= 7) {
        pose = {3 + w, 320, 312};
    } else if (e.scene == 8) {
        pose = {3 + w, 320 + f * 320 / 200, 312};
    } else if (e.scene == 12) {
        // At frame 200, the last of this scene, x is 182, the spot where the following scenes keep
        // the cat, so it does not jump.
        pose = {2, f - 18, 280};
    } else if (e.scene >= 13) {
        // The other picture shows for 601 frames, starting with the meow.
        pose = {f >= 6000 && f <= 6600 ? 6 : 2, 182, 280};
    } else {
        return false;
    }
    return true;
}

EndingScene* createEnding(const int32_t* setBest, const int32_t* stageCleared, int32_t endingSeen) {
    EndingScene* e = new EndingScene();
    // Every field is cleared here, so all assignments must follow, and EndingScene has to remain
    // plain data without members that need a constructor. The chime handle stays 0 for a repeat
    // viewer.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->setBest = setBest;
    e->stageCleared = stageCleared;
    e->scene = -3;
    e->sceneFrame = 0;
    e->scroll = 0;
    e->endCounter = 0;
    e->buttonLatch = false;
    e->seenBefore = endingSeen != 0;

    loadNumbered("tpabj\\map_kabe%d.png", 8, e->wallImages);
    e->wallImages[8] = loadImage("tpabj\\map_kabe_ending.png");
    // Only the first six backgrounds follow the numbered pattern; the names of the seventh and
    // eighth carry a letter, so they are loaded separately.
    loadNumbered("tpabj\\map_scene%d.png", 6, e->sceneImages);
    e->sceneImages[6] = loadImage("tpabj\\map_scene7b.png");
    e->sceneImages[7] = loadImage("tpabj\\map_scene8c.png");
    e->sceneImages[8] = loadImage("tpabj\\map_scene9.png");
    e->scenery = createSceneryLayers();
    loadImageCells("tpabj\\neko2.png", 12, 3, 4, 18, 19, e->catCells);
    e->gemImage = loadImage("tpabj\\jewelry2.png");
    e->logoImage = loadImage("tpabj\\endlogo.png");
    loadNumbered("tpabj\\staff_title%d.png", 5, e->staffTitles);
    loadNumbered("tpabj\\staff_sozai%d.png", 8, e->staffImages);
    e->creditImage = loadImage("tpabj\\staff_Tamiruz.png");
    e->meowSound = loadSound("tpabj\\kitty01.wav", 3);
    // Only a first viewing reaches the closing message and its chime.
    if (!e->seenBefore) e->chimeSound = loadSound("tpabj\\tm2_mind000.wav", 3);

    playMusic("tpabj\\05.mp3");
    return e;
}

// The frame is raised after the scene change, so a new scene is first seen at frame 1 and lasts
// through its full duration: scene 14 at frame 100 becomes scene 15 at frame 1.
void tickEnding(EndingScene& e) {
    if (e.scene == 17 && e.sceneFrame == 1) playSound(e.chimeSound);
    const int duration = sceneDuration(e.scene);
    if (duration > 0 && e.sceneFrame >= duration) {
        e.sceneFrame = 0;
        e.scene += 1;
    }
    e.sceneFrame += 1;
    // The scroll also drives the cat's walk cycle, so it runs across scene changes without a
    // reset.
    if (e.scene <= 12) e.scroll += 1;
}

// Must run once per frame, since it counts the fade as well as reading the button. For a first
// viewer, presses before scene 16 have no effect.
void endingButton(EndingScene& e, bool held) {
    // A repeat viewer cuts the ending short with one press; the fade then runs on by itself.
    if (e.seenBefore && (held || e.endCounter > 0)) {
        e.endCounter += 1;
        return;
    }
    // The only way into scene 17. The latch marks this press as used, so holding on does not close
    // the message at once.
    if (e.scene == 16 && held) {
        e.buttonLatch = true;
        e.scene = 17;
        e.sceneFrame = 0;
        return;
    }
    if (e.scene == 17) {
        // The press that opened the message must be released before the next one closes it.
        if (!held && e.endCounter == 0) {
            e.buttonLatch = false;
        } else if (!e.buttonLatch) {
            // A fresh press starts the fade. After that the latch stays clear and the count is no
            // longer 0, so this branch is taken whether or not the button is held.
            e.endCounter += 1;
        } else if (!held) {
            e.buttonLatch = false;
        }
        return;
    }
    if (!held) e.buttonLatch = false;
}

// The order sets what covers what: the staff bars overlay the background, and the fades come last
// to darken everything.
void drawEnding(EndingScene& e) {
    drawBox(0, 9, 640, 480, Black, true);
    drawBackground(e);
    drawStaffRoll(e);
    drawSummary(e);
    drawCat(e);
    drawMessageAndFades(e);
}

// Accepts null. The handles live in the record, so they are released before it is deleted; the two
// result arrays are left to their owner.
void releaseEnding(EndingScene* e) {
    if (!e) return;
    for (int image : e->wallImages)
        deleteImage(image);
    for (int image : e->sceneImages)
        deleteImage(image);
    releaseSceneryLayers(e->scenery);
    for (int image : e->catCells)
        deleteImage(image);
    deleteImage(e->gemImage);
    deleteImage(e->logoImage);
    for (int image : e->staffTitles)
        deleteImage(image);
    for (int image : e->staffImages)
        deleteImage(image);
    deleteImage(e->creditImage);
    deleteSound(e->meowSound);
    deleteSound(e->chimeSound);
    delete e;
}
