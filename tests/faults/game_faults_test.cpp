// The whole game under faults of its surroundings: the asset archive missing, packed with another
// key or cut short; no font; no audio device; the joypad pulled out and plugged back during play;
// the Wii Remote vanishing in the middle of its reports; stage files of several megabytes. In every
// case the game keeps running and stays playable.
#include "app/game_app.h"
#include "app/play_step.h"
#include "fault_support.h"
#include "headless_app.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/archive_pack.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/wiimote.h"
#include "platform/wiimote_sim.h"
#include "player/cat.h"
#include "player/items.h"
#include "session/play_session.h"
#include "stage/catalogue.h"
#include "stage/rotation.h"
#include "stage/stage_frame.h"
#include "stage/stage_map.h"
#include "test_support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A floor to walk on, 40 cells wide, the cat at its left end and no goal.
std::string walkingRoom() {
    std::string room;
    for (int r = 0; r < 15; ++r) {
        std::string line(40, ' ');
        line[0] = line[39] = 'B';
        if (r == 12) line[2] = 's';
        if (r >= 13) line.assign(40, 'B');
        room += line + "\n";
    }
    return room;
}

// An archive of stage files alone (every picture and sound missing, which the game allows), with
// set 1's stages as the walking room unless given.
std::string packStages(std::vector<ArchiveEntry> entries, const char* key = nullptr) {
    for (int stage = 8; stage <= 14; ++stage) {
        std::string name = stageFileName(stage);
        name = name.substr(name.find('\\') + 1);
        bool given = false;
        for (const ArchiveEntry& e : entries)
            given = given || e.name == name;
        if (!given) entries.push_back({name, bytesOf(walkingRoom())});
    }
    std::string path = fs::absolute("stages.dat").string();
    std::string error;
    EXPECT_TRUE(packArchiveEntries(entries, path.c_str(), key ? key : defaultArchiveKey(), error)) << error;
    return path;
}

// The real application on the headless platform, reading the given archive.
struct Game {
    GameApp* app = nullptr;

    explicit Game(const std::string& archive, bool remote = false) {
        HeadlessAppOptions options;
        options.archive = archive.c_str();
        options.simulatedRemote = true;
        options.remotePresent = remote;
        app = startHeadlessApp(options);
    }
    ~Game() { stopHeadlessApp(app); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            wiiSimSettle();
            mainLoopStep(*app);
        }
    }
    // A set run started as the set selection starts it, then played past its ready display.
    void startSetRun(int set) {
        app->menu->page = MenuPage::SetSelect;
        app->menu->group = set;
        app->menu->startRequested = 1;
        updateApp(*app);
        ASSERT_EQ(app->state, AppState::Playing);
        for (int i = 0; i < 400 && app->session->map->readyPhase; ++i)
            frames(1);
        ASSERT_FALSE(app->session->map->readyPhase);
    }
    StageMap& map() { return *app->session->map; }
    void tapKey(int scanCode) {
        headlessSetKey(scanCode, true);
        frames(2);
        headlessSetKey(scanCode, false);
        frames(2);
    }
};

} // namespace

// ---- the asset archive ----

TEST(ArchiveFaults, MissingWrongKeyCutShortOrGarbageArchiveLeavesAPlayableGameWithoutAssets) {
    TempWorkDir dir;
    std::vector<uint8_t> whole = readBytes(buildDir() + "/tpabj.dat");
    ASSERT_GT(whole.size(), 1000u);
    std::string wrongKey = packStages({}, "Wrong0Key");
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", fs::absolute("nowhere.dat").string()},
        {"packed with another key", wrongKey},
        {"cut short", fs::absolute("cut.dat").string()},
        {"garbage", fs::absolute("garbage.dat").string()},
    };
    writeBytes("cut.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    std::vector<uint8_t> garbage(whole.begin(), whole.begin() + 4096);
    for (size_t i = 32; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 131 + 7);
    writeBytes("garbage.dat", garbage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game(c.path);
        ASSERT_FALSE(game.app->initFailed);
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(readAsset("tpabj\\block.png", bytes));
        game.frames(150); // the title fades in and takes input
        EXPECT_EQ(game.app->state, AppState::Menu);
        EXPECT_EQ(game.app->menu->page, MenuPage::Title);
        game.startSetRun(1);
        // No stage file either: an empty map, and the cat falls and comes back without end.
        EXPECT_EQ(game.map().width, 0);
        headlessSetKey(Scan::Right, true);
        game.frames(300);
        headlessSetKey(Scan::Right, false);
        EXPECT_EQ(game.app->state, AppState::Playing);
        game.tapKey(Scan::F12);
        EXPECT_EQ(game.app->state, AppState::Menu);
    }
}

// ---- no font, no audio device: separate processes, as each is found once per process ----

TEST(EnvironmentFaults, NoFontAtAllStillRunsTheMenusAndAPlayWithoutText) {
    TempWorkDir dir;
    writeTextFile("empty-fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    std::string script =
        "100 tap RETURN\n140 tap RETURN\n200 shot set.png\n400 tap RETURN\n700 shot play.png\n"
        "900 dump\n901 end\n";
    HeadlessRun run = runHeadless("run", script, buildDir() + "/tpabj.dat",
                                  {"FONTCONFIG_FILE=" + fs::absolute("empty-fonts.conf").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("frames=902 exit=0"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("no font found"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists("run/set.png"));
    EXPECT_TRUE(fs::exists("run/play.png"));
}

TEST(EnvironmentFaults, NoAudioDeviceRunsSilently) {
    TempWorkDir dir;
    std::string script = "100 tap RETURN\n140 tap RETURN\n400 tap RETURN\n700 dump\n701 end\n";
    // A driver that does not exist, and ALSA on a machine without a sound card (or with one: then
    // this case merely plays).
    for (const char* driver : {"nosuchdriver", "alsa"}) {
        SCOPED_TRACE(driver);
        HeadlessRun run = runHeadless(std::string("run-") + driver, script, buildDir() + "/tpabj.dat",
                                      {std::string("SDL_AUDIODRIVER=") + driver});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("frames=702 exit=0"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("state=1"), std::string::npos) << "the run started: " << run.out;
        if (std::string(driver) == "nosuchdriver") {
            EXPECT_NE(run.err.find("running silently"), std::string::npos) << run.err;
        }
    }
}

// ---- devices coming and going during play ----

TEST(DeviceFaults, JoypadPulledOutDuringPlayAndPluggedBackDrivesTheCatAgain) {
    TempWorkDir dir;
    Game game(packStages({}));
    ASSERT_FALSE(game.app->initFailed);
    game.frames(100);
    game.startSetRun(1);

    // SDL's virtual joystick: the hot-plug events go through the platform's own device handling.
    auto plugIn = [] {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Fault Pad";
        return SDL_JoystickAttachVirtualEx(&desc);
    };
    auto holdRight = [](int deviceIndex, bool down) {
        SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
        if (!j) return false;
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, down ? 1 : 0);
        return true;
    };

    int pad = plugIn();
    ASSERT_GE(pad, 0) << SDL_GetError();
    game.frames(2);
    ASSERT_TRUE(holdRight(pad, true));
    int x0 = game.map().cat.x;
    game.frames(30);
    EXPECT_GT(game.map().cat.x, x0 + 50) << "the pad walks the cat";

    // Out while the button is held: the button reads released and the cat comes to rest.
    ASSERT_EQ(SDL_JoystickDetachVirtual(pad), 0);
    game.frames(30);
    EXPECT_EQ(readJoypad(1), 0u);
    EXPECT_EQ(game.map().cat.speedX, 0);
    int x1 = game.map().cat.x;
    game.frames(20);
    EXPECT_EQ(game.map().cat.x, x1);
    EXPECT_EQ(game.app->state, AppState::Playing);

    pad = plugIn();
    ASSERT_GE(pad, 0) << SDL_GetError();
    game.frames(2);
    ASSERT_TRUE(holdRight(pad, true));
    game.frames(30);
    EXPECT_GT(game.map().cat.x, x1 + 50) << "plugged back, the pad walks the cat again";
    SDL_JoystickDetachVirtual(pad);
    game.frames(2);
}

TEST(DeviceFaults, RemoteVanishingInTheMiddleOfItsReportsReleasesEverythingAndAResetFallsBackToTheKeyboard) {
    TempWorkDir dir;
    Game game(packStages({}), true);
    ASSERT_FALSE(game.app->initFailed);
    ASSERT_EQ(game.app->input->kind, Remote);
    game.frames(100);
    game.startSetRun(1);

    // Held sideways, the D-pad's Down walks right.
    wiiSimSetButtons(RemoteBit::Down);
    int x0 = game.map().cat.x;
    game.frames(30);
    EXPECT_GT(game.map().cat.x, x0 + 50);

    // A Nunchuk goes in (the kit starts its set-up exchange), half a report arrives, and the
    // remote is gone before the rest of it.
    wiiSimPlugExtension(WiiAttachment::Nunchuk);
    const uint8_t half[] = {0x21, 0x00};
    wiiSimSendRaw(half, int(sizeof half));
    wiiSimSetPresent(false);
    game.frames(30);
    EXPECT_FALSE(wiiState(game.app->input->remote).connected);
    EXPECT_EQ(remoteButtons(*game.app->input), 0);
    EXPECT_EQ(game.map().cat.speedX, 0) << "nothing is held any more";
    EXPECT_EQ(game.app->input->kind, Remote) << "the kind stays until a reset";
    EXPECT_EQ(game.app->state, AppState::Playing);

    // F12 on the keyboard resets: no remote now, so the keyboard takes over.
    game.tapKey(Scan::F12);
    EXPECT_EQ(game.app->state, AppState::Menu);
    EXPECT_EQ(game.app->input->kind, KeyboardPad);
    game.frames(100);
    game.startSetRun(1);
    headlessSetKey(Scan::Right, true);
    int x1 = game.map().cat.x;
    game.frames(30);
    headlessSetKey(Scan::Right, false);
    EXPECT_GT(game.map().cat.x, x1 + 50);

    // Back in range: the next reset finds it again.
    wiiSimSetPresent(true);
    game.tapKey(Scan::F12);
    EXPECT_EQ(game.app->input->kind, Remote);
}

// ---- stage files of several megabytes ----

namespace {

// A grid of width x height with the start at the bottom left; every cell padded with ignored bytes.
std::string bigGrid(int width, int height, const std::string& padding) {
    std::string text;
    text.reserve(size_t(width) * size_t(height) * (1 + padding.size()) + size_t(height) * 2);
    const char cells[] = "B   rpuyGJKnm";
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            char cell = (r == height - 2 && c == 1) ? 's'
                        : r == height - 1           ? 'B'
                                                    : cells[(r * 7 + c * 3) % 13];
            text += cell;
            text += padding;
        }
        text += "\r\n";
    }
    return text;
}

} // namespace

TEST(StageFaults, StageFilesOfSeveralMegabytesLoadOrAreRefusedAndPlay) {
    TempWorkDir dir;
    std::string huge1024 = bigGrid(1024, 1024, "\t\t\t"); // 1M cells, the most the loader takes: 4 MB
    std::string oneLine(8u << 20, 'B');                   // 8M cells on one row
    oneLine += "\n";
    std::string tooMany = bigGrid(1100, 1100, "");                            // 1.2M cells: over the limit
    std::string mostlyIgnored = std::string(6u << 20, '\r') + "BsGB\nBBBB\n"; // 6 MB, 8 cells
    struct Case {
        int stage;
        const std::string* text;
        int width, height;
    } cases[] = {
        {8, &huge1024, 1024, 1024}, {9, &oneLine, 0, 0}, {10, &tooMany, 0, 0}, {11, &mostlyIgnored, 4, 2}};
    std::vector<ArchiveEntry> entries;
    for (const Case& c : cases) {
        std::string name = stageFileName(c.stage);
        entries.push_back({name.substr(name.find('\\') + 1), bytesOf(*c.text)});
    }
    std::string archive = packStages(entries);

    enableHeadless(false);
    setArchivePath(archive.c_str());
    ASSERT_TRUE(startLibrary());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        for (ControllerKind kind : {KeyboardPad, Remote}) {
            SaveData save = defaultSave();
            PlaySession session{};
            StageMap map{};
            loadStage(map, kind, c.stage, 100000, nullptr, 0);
            EXPECT_EQ(map.width, c.width);
            EXPECT_EQ(map.height, c.height);
            EXPECT_EQ(map.tiles.size(), size_t(c.width) * size_t(c.height));
            map.readyPhase = false;
            map.finalStage = true;
            session.mode = 1;
            session.controllerKind = kind;
            session.save = &save;
            session.map = &map;
            PlayStep step{};
            step.map = &map;
            step.mode = session.mode;
            step.kind = kind;
            step.buttons.right = 1;
            // Play and draw a while; with the remote, turn the whole map and turn it over.
            addItem(map.cat, TurnRing);
            addItem(map.cat, FlipRing);
            for (int frame = 0; frame < 120; ++frame) {
                if (kind == Remote && frame == 20) step.motion.turnRightCmd = RingCommandStart;
                if (kind == Remote && frame == 80) step.motion.flipCmd = RingCommandStart;
                step.buttons.jump = frame % 20 < 10;
                stepPlaying(step);
                if (frame % 10 == 0) {
                    clearScreen();
                    drawStage(map, 0);
                    flipScreen();
                }
            }
            EXPECT_EQ(map.tiles.size(), size_t(map.columns) * size_t(map.rows));
            if (kind == Remote) {
                EXPECT_EQ(map.angle, 270) << "a quarter turn, then upside down";
            }
            unloadStage(map);
        }
    }
    shutdownLibrary();
    setArchivePath(nullptr);
}
