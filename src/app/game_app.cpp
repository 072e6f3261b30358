/*
 * Builds the single application record, runs it frame by frame and tears it down again. Each turn
 * of runFrame may draw, then reads input into the input hub's records, then updates; update hands
 * control to the dispatcher of the current top-level state. Dispatchers exchange work through
 * request flags in the menu and the play step, clearing or resetting them so that each request
 * acts once. The play session lives from a menu start until its results are confirmed, the run is
 * abandoned or a reset drops it, and the states that draw or step it rely on it being there.
 */
#include "app/game_app.h"

#include "app/play_step.h"
#include "input/input_hub.h"
#include "menu/music.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/loop.h"
#include "platform/wiimote.h"
#include "scenery/ending_scene.h"
#include "session/play_session.h"
#include "session/replay_log.h"

#include <cstring>

bool repeatFires(int count) {
    // The count is how many frames the direction was already held: 0 fires, 10 is a multiple of 5
    // but fails the second test, and 15 is the first repeat.
    return count == 0 || (count > 14 && count % 5 == 0);
}

// Only a hand-edited save has a frameSkip outside 0..2; it must not divide by zero.
bool frameIsDrawn(int frameSkip, int frameCounter) {
    // A frameSkip of -1 would make the divisor below 0. With 2 the divisor is 3, so counters 0, 3
    // and 6 are drawn.
    if (frameSkip <= 0 || frameSkip > 2) return true;
    return frameCounter % (frameSkip + 1) == 0;
}

GameApp* createGameApp() {
    setWindowTitle("ころりん");
    setWindowIconResource(107);
    // Assets come from the archive; the game keeps no log file.
    setArchiveKey(defaultArchiveKey());

    GameApp* app = new GameApp();
    // Zero bytes mean the Menu state, clear counters and latches, and null session, ending, menu
    // and input pointers until they are filled in.
    std::memset(static_cast<void*>(app), 0, sizeof *app);
    // The save comes first because the window mode is taken from it before the library starts.
    loadSave(app->save);
    chooseWindowMode(app->save.windowed != 0);
    if (!startLibrary()) {
        // Input and menu are still null on this path, so a caller must test initFailed before
        // running a frame.
        app->initFailed = 1;
        return app;
    }
    app->state = AppState::Menu;
    setDefaultFontType(3);
    setDefaultFontSize(16);
    app->input = createInputHub(app->save);
    // These two point into the hub, so the hub must outlive every read of them.
    app->buttons = &app->input->buttons;
    app->motion = &app->input->motion;
    app->menu = createMenu(app->input->kind, app->save);
    return app;
}

int releaseGameApp(GameApp* app) {
    // The library did not start and neither hub nor menu was made, so the record itself is all
    // there is to free.
    if (app->initFailed) {
        delete app;
        return -1;
    }
    // The screen objects give their images back while the library still runs.
    destroySession(app->session);
    destroyMenu(app->menu);
    if (app->ending) releaseEnding(app->ending);
    shutdownLibrary();
    destroyInputHub(app->input);
    delete app;
    return 0;
}

bool mainLoopStep(GameApp& app) {
    if (!pumpMessages()) return false;
    return runFrame(app);
}

int runGame() {
    GameApp* app = createGameApp();
    // A failed start never enters the loop; releaseGameApp frees the record and its -1 becomes the
    // exit code.
    if (app->initFailed) return releaseGameApp(app);
    return runMainLoop([](void* a) { return mainLoopStep(*static_cast<GameApp*>(a)); },
                       [](void* a) { return releaseGameApp(static_cast<GameApp*>(a)); }, app);
}

bool runFrame(GameApp& app) {
    int32_t t0 = clockMs();
    // Drawing comes before input and update, so the screen shows the state the previous frame
    // left.
    if (frameIsDrawn(app.save.frameSkip, app.frameCounter)) drawApp(app);
    readInput(app);
    updateApp(app);
    // Pads the frame to at least 16 ms: one that took 5 ms waits about 11 more. A slower frame
    // goes on at once, and the lost time is not made up.
    while (clockDiff(clockMs(), t0) < 16)
        sleepMs(1);
    app.frameCounter += 1;
    return !app.finished;
}

// The play step record over the application's fields.
static PlayStep playStepOf(GameApp& app) {
    // This is a copy, so what a step changes is lost unless playingDispatch writes it back;
    // drawing simply drops it. The session must exist.
    PlayStep step{};
    step.map = app.session->map;
    step.mode = app.session->mode;
    step.replay = app.session->replay;
    step.actionCounter = app.actionCounter;
    step.ringHoldCounter = app.ringHoldCounter;
    step.pauseLatch = app.pauseLatch != 0;
    step.buttons = *app.buttons;
    step.motion = *app.motion;
    step.kind = app.input->kind;
    step.rumbleFrames = -1;
    return step;
}

void drawApp(GameApp& app) {
    clearScreen();
    switch (app.state) {
    case AppState::Menu:
        drawMenu(*app.menu);
        break;
    case AppState::Playing:
        if (app.session->map) {
            drawPlaying(playStepOf(app));
            drawHud(*app.session);
        }
        break;
    case AppState::Results:
        drawResults(*app.session);
        break;
    case AppState::Paused:
        drawPause(*app.session);
        break;
    case AppState::Quitting:
        break;
    case AppState::Ending:
        drawEnding(*app.ending);
        break;
    }
    // The flip runs in every state, so Quitting shows a cleared screen.
    flipScreen();
}

// One edge per press: the latch follows the button and the edge fires only when it was clear.
static int pressEdge(bool pressed, bool& latch) {
    if (!latch) {
        latch = pressed;
        return pressed ? 1 : 0;
    }
    // The frame of release only clears the latch. A button held for three frames gives 1, 0, 0,
    // and the next press gives 1 again.
    if (!pressed) latch = false;
    return 0;
}

void readInput(GameApp& app) {
    InputHub& hub = *app.input;
    uint16_t remote = remoteButtons(hub); // the state of the previous refresh
    if (app.state == AppState::Menu) {
        app.capturedInput = 0;
        if (app.menu->keyCaptureActive) app.capturedInput = firstPressedKey();
        // Read after the key, so the pad's answer wins should both captures be active.
        if (app.menu->padCaptureActive) app.capturedInput = lowestPadButton(readJoypad(1));
        bool toggle = keyDown(Scan::F3) || (remote & RemoteBit::Minus);
        app.replayToggleEdge = pressEdge(toggle, hub.replayToggleLatch);
    }
    bool reset = keyDown(Scan::F12) || (remote & RemoteBit::Home);
    // Overwritten in every frame, so a request raised inside updateApp, as the ending does, has to
    // be served in that same call.
    app.resetRequested = pressEdge(reset, hub.resetLatch);
    app.windowToggleEdge = pressEdge(keyDown(Scan::F11) != 0, hub.windowToggleLatch);

    if (app.state == AppState::Playing && replayDrivesInput(*app.session)) {
        ReplayLog* log = app.session->replay;
        // Taken only while nothing is stashed. Later frames would otherwise store the recorded
        // controller kind as the live one.
        if (hub.stashedKind == NoController) hub.stashedKind = hub.kind;
        if (log) hub.kind = ControllerKind(replayControllerKind(*log, hub.stashedKind));
        // This path returns before readButtons, so a live remote is refreshed here. The stash is
        // tested because hub.kind may already name the recorded controller.
        if (hub.stashedKind == Remote) refreshRemote(hub);
        // A replay file that did not open plays no input at all.
        if (log)
            playFrame(*log, hub.buttons, hub.motion);
        else
            hub.buttons = LogicalButtons{};
        // The live controller can pause a replay; the recorded pause is never used.
        hub.buttons.pause = readPauseButton(hub);
        // Leaving here keeps the gesture code below from overwriting the recorded motion commands.
        return;
    }
    readButtons(hub);
    if (hub.kind >= Remote) {
        // Action with the modifier feeds the charge gestures, action alone the ring gestures, so
        // the two are never active together.
        chargeGestures(hub, hub.buttons.modifier && hub.buttons.action);
        ringGestures(hub, hub.buttons.action && !hub.buttons.modifier);
    }
}

static bool navigationOff(const TitleMenu& menu) {
    // A key being captured for an assignment must not also move the cursor.
    if (menu.padCaptureActive || menu.keyCaptureActive) return true;
    switch (menu.page) {
    case MenuPage::TitleIntro:
    case MenuPage::SetSelectIntro:
    case MenuPage::TimeAttackIntro:
    case MenuPage::SoundTestIntro:
    case MenuPage::OptionsIntro:
        return true;
    default:
        return false;
    }
}

static void navigate(GameApp& app) {
    TitleMenu& menu = *app.menu;
    const LogicalButtons& b = *app.buttons;
    // Up wins over down, and both share one counter. Going from up to down without a neutral frame
    // carries the count on: after 3 frames of up, down first acts at count 15.
    if (b.up) {
        if (repeatFires(app.navVertical)) cursorUp(menu);
        app.navVertical += 1;
    } else if (b.down) {
        if (repeatFires(app.navVertical)) cursorDown(menu);
        app.navVertical += 1;
    } else {
        app.navVertical = 0;
    }
    if (b.right) {
        if (repeatFires(app.navHorizontal)) groupRight(menu);
        app.navHorizontal += 1;
    } else if (b.left) {
        if (repeatFires(app.navHorizontal)) groupLeft(menu);
        app.navHorizontal += 1;
    } else {
        app.navHorizontal = 0;
    }
    if (b.action) {
        // Cancel and decide share navButtons, so pressing jump while action is still held does
        // nothing. Navigation is skipped on intro pages, which leaves the counter standing, so a
        // button held through one does not fire again afterwards.
        if (app.navButtons == 0) menuCancel(menu);
        app.navButtons += 1;
    } else if (b.jump || b.pause) {
        if (app.navButtons == 0) menuDecide(menu);
        app.navButtons += 1;
    } else {
        app.navButtons = 0;
    }
}

static void startEnding(GameApp& app) {
    app.ending = createEnding(app.save.setBestPoints, app.save.stageCleared, app.save.endingSeen);
    app.save.endingSeen = 1; // the scene has read the old value
    app.state = AppState::Ending;
}

static void menuDispatch(GameApp& app) {
    TitleMenu& menu = *app.menu;
    if (menu.padCaptureActive || menu.keyCaptureActive)
        captureStep(menu, app.capturedInput);
    else
        applyAssignment(*app.input, app.save);
    toggleReplayMode(menu, app.replayToggleEdge != 0);
    if (!navigationOff(menu)) navigate(app);
    menuTick(menu);
    if (menu.saveRequested) {
        menu.saveRequested = 0;
        storeSave(app.save);
    }
    if (menu.quitRequested) {
        menu.quitRequested = 0;
        // Quitting lasts until the next update, which sets finished and ends the loop.
        app.state = AppState::Quitting;
    }
    if (menu.startRequested) {
        menu.startRequested = 0;
        app.state = AppState::Playing;
        // Read before the flag is cleared, since createSession needs it further down.
        bool timeAttack = menu.timeAttackRequested != 0;
        menu.timeAttackRequested = 0;
        // The set page passes its group and the time attack pages a stage number; any other page
        // starts from 0.
        int startNumber = 0;
        if (menu.page == MenuPage::SetSelect)
            startNumber = menu.group;
        else if (menu.page == MenuPage::TimeAttackIntro || menu.page == MenuPage::TimeAttackList)
            startNumber = stageNumberOf(menu.cursor, menu.group);
        app.session = createSession(startNumber, requiredPointsOf(menu), app.input->kind, app.save,
                                    timeAttack, menu.replayMode != 0);
        playMusicNumber(menu.group, menu.page);
    }
    if (menu.endingRequested) {
        menu.endingRequested = 0;
        startEnding(app);
    }
}

static void resultsDispatch(GameApp& app) {
    InputHub& hub = *app.input;
    PlaySession& session = *app.session;
    stopRumble(hub);
    // After a replay the live controller gets its place back, and the empty stash lets the next
    // replay store it afresh.
    if (hub.stashedKind != NoController) {
        hub.kind = hub.stashedKind;
        hub.stashedKind = NoController;
    }
    playResultSounds(session);
    // With a negative mode action confirms, because jump is what restartTimeAttack receives below.
    bool confirm = session.mode >= 0 ? app.buttons->jump != 0 : app.buttons->action != 0;
    if (restartTimeAttack(session, app.buttons->jump != 0)) {
        storeSave(app.save);
        app.state = AppState::Playing;
        // The next stage starts its own result screen from 0, with the confirm latch set by its load.
        return;
    }
    if (stepResults(session, confirm)) {
        // The mode is an index into setCleared, so the sign test must come first. Points equal to
        // the requirement are enough.
        if (session.mode >= 0 && session.points >= session.requiredPoints) {
            app.save.setCleared[session.mode] = 1;
            if (session.mode == 8) session.endingUnlocked = 1;
        }
        // Copied out because the session is destroyed before the value is used.
        bool endingUnlocked = session.endingUnlocked != 0;
        session.endingUnlocked = 0;
        destroySession(app.session);
        app.session = nullptr;
        returnFromPlay(*app.menu, endingUnlocked);
        if (app.menu->endingRequested) {
            app.menu->endingRequested = 0;
            startEnding(app);
        } else {
            // Needed only when the menu is shown now; after an ending the reset in updateApp
            // builds a new menu.
            loadMenuAssets(*app.menu);
            app.state = AppState::Menu;
        }
        // Saved last, so that the endingSeen mark set by startEnding is written too.
        storeSave(app.save);
    }
}

static void pauseDispatch(GameApp& app) {
    InputHub& hub = *app.input;
    const LogicalButtons& b = *app.buttons;
    if (!b.pause) {
        // The press that opened the pause screen leaves the latch set, so it must be released
        // before a new one can resume or abandon.
        app.pauseLatch = 0;
    } else if (b.action && b.jump && !app.pauseLatch) {
        // Decide + cancel + pause abandons the run; what the run already stored stays.
        destroySession(app.session);
        app.session = nullptr;
        returnFromPlay(*app.menu, false);
        // Pausing a replay already put the live kind into hub.kind, so emptying the stash is
        // enough.
        hub.stashedKind = NoController;
        storeSave(app.save);
        app.state = AppState::Menu;
    } else if (!app.pauseLatch) {
        resumeSession(*app.session);
        // Set so that the press still held does not pause again in the next play frame.
        app.pauseLatch = 1;
        if (hub.stashedKind != NoController) {
            ControllerKind live = hub.stashedKind;
            // Undoes the swap made on pausing: the recorded kind drives play again and the live
            // one returns to the stash.
            hub.stashedKind = hub.kind;
            hub.kind = live;
        }
        app.state = AppState::Playing;
    }
}

static void playingDispatch(GameApp& app) {
    PlayStep step = playStepOf(app);
    stepPlaying(step);
    // The counters, latch and commands go back to the application, or each frame would start from
    // the old values.
    app.actionCounter = step.actionCounter;
    app.ringHoldCounter = step.ringHoldCounter;
    app.pauseLatch = step.pauseLatch ? 1 : 0;
    *app.motion = step.motion;
    InputHub& hub = *app.input;
    // The session acts after the step, pause first: stepRun may load the next stage.
    if (step.pauseRequested) pauseSession(*app.session);
    // stepRun is called only when the stage has finished, as it may move the run on.
    const bool runOver = step.stageFinished && stepRun(*app.session);
    if (step.pauseRequested) {
        // During a replay the live controller drives the pause screen.
        if (hub.stashedKind != NoController) {
            ControllerKind live = hub.stashedKind;
            hub.stashedKind = hub.kind;
            hub.kind = live;
        }
        app.state = AppState::Paused;
    }
    // 0 is a request of its own and is passed on; only -1 leaves the rumble alone.
    if (step.rumbleFrames >= 0) rumble(hub, step.rumbleFrames);
    if (runOver) app.state = AppState::Results;
}

void updateApp(GameApp& app) {
    if (!app.finished) {
        switch (app.state) {
        case AppState::Menu:
            menuDispatch(app);
            break;
        case AppState::Playing:
            playingDispatch(app);
            break;
        case AppState::Results:
            resultsDispatch(app);
            break;
        case AppState::Paused:
            pauseDispatch(app);
            break;
        case AppState::Quitting:
            app.finished = 1;
            break;
        case AppState::Ending:
            tickEnding(*app.ending);
            endingButton(*app.ending, app.buttons->jump != 0);
            if (app.ending->endCounter >= 300) {
                releaseEnding(app.ending);
                app.ending = nullptr;
                // Served by the reset block below in this same call, which returns to a new menu.
                app.resetRequested = 1;
            }
            break;
        }
    }
    if (app.windowToggleEdge) {
        // Stored at once: the choice holds even if the game is closed before the options are left.
        app.windowToggleEdge = 0;
        switchWindowMode(*app.menu);
        storeSave(app.save);
    }
    if (app.resetRequested) {
        // A reset drops whatever runs, shows no result and writes nothing.
        connectRemote(*app.input);
        app.resetRequested = 0;
        destroySession(app.session);
        app.session = nullptr;
        // Reached when F12 interrupts the ending; one that ran out has already been released and
        // nulled.
        if (app.ending) {
            releaseEnding(app.ending);
            app.ending = nullptr;
        }
        destroyMenu(app.menu);
        // Built after connectRemote, because the menu is given the hub's controller kind.
        app.menu = createMenu(app.input->kind, app.save);
        app.state = AppState::Menu;
    }
}
