// korin-headless: the real game without a window, driven by a script of input changes, with
// screenshots and state dumps. Runs are frame-exact and repeatable.
#include "app/game_app.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/wiimote_sim.h"
#include "script.h"
#include "session/play_session.h"
#include "stage/stage_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct RunnerOptions {
    std::string dir;
    std::string script;
    std::string archive;
    long frames = -1;
    bool realtime = false;
    uint32_t seed = 1;
};

int usage() {
    std::fprintf(stderr, "usage: korin-headless --dir DIR --script FILE [--archive FILE] [--frames N] "
                         "[--realtime] [--seed N]\n");
    return 2;
}

bool parseArgs(int argc, char** argv, RunnerOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--dir" && hasValue)
            o.dir = argv[++i];
        else if (a == "--script" && hasValue)
            o.script = argv[++i];
        else if (a == "--archive" && hasValue)
            o.archive = argv[++i];
        else if (a == "--frames" && hasValue)
            o.frames = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--seed" && hasValue)
            o.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--realtime")
            o.realtime = true;
        else
            return false;
    }
    return !o.dir.empty() && !o.script.empty();
}

// Input changes the platform sees from this frame's input step on.
void applyInput(const ScriptCommand& c, uint32_t& padWord, uint16_t& remoteWord) {
    switch (c.op) {
    case ScriptOp::KeyDown:
        headlessSetKey(c.code, true);
        break;
    case ScriptOp::KeyUp:
        headlessSetKey(c.code, false);
        break;
    case ScriptOp::PadDown:
        headlessSetPadButtons(padWord |= uint32_t(c.code));
        break;
    case ScriptOp::PadUp:
        headlessSetPadButtons(padWord &= ~uint32_t(c.code));
        break;
    case ScriptOp::PadConnect:
        headlessSetPadConnected(true);
        break;
    case ScriptOp::PadDisconnect:
        headlessSetPadConnected(false);
        break;
    case ScriptOp::RemoteConnect:
        wiiSimSetPresent(true);
        break;
    case ScriptOp::RemoteDisconnect:
        wiiSimSetPresent(false);
        break;
    case ScriptOp::RemoteDown:
        wiiSimSetButtons(remoteWord |= uint16_t(c.code));
        break;
    case ScriptOp::RemoteUp:
        wiiSimSetButtons(remoteWord &= uint16_t(~c.code));
        break;
    case ScriptOp::RemoteAccel:
        wiiSimSetAcceleration(c.x, c.y, c.z);
        break;
    case ScriptOp::Close:
        headlessCloseWindow();
        break;
    default:
        break;
    }
}

bool isInput(ScriptOp op) {
    return op != ScriptOp::Shot && op != ScriptOp::Dump && op != ScriptOp::End;
}

void printDump(const GameApp& app, long frame) {
    const TitleMenu* menu = app.state == Menu ? app.menu : nullptr;
    const PlaySession* session = app.session;
    const StageMap* map = session ? session->map : nullptr;
    std::printf(
        "frame=%ld state=%d page=%d group=%d cursor=%d stage=%d catX=%d catY=%d elapsedMs=%d points=%d\n",
        frame, int(app.state), menu ? int(menu->page) : -1, menu ? menu->group : -1, menu ? menu->cursor : -1,
        map ? map->stageNumber : -1, map ? map->cat.x : -1, map ? map->cat.y : -1, map ? map->elapsedMs : -1,
        session ? session->points : -1);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    RunnerOptions o;
    if (!parseArgs(argc, argv, o)) return usage();

    std::ifstream scriptFile(o.script, std::ios::binary);
    if (!scriptFile) {
        std::fprintf(stderr, "korin-headless: cannot read script %s\n", o.script.c_str());
        return 2;
    }
    std::stringstream text;
    text << scriptFile.rdbuf();
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!parseScript(text.str(), commands, error)) {
        std::fprintf(stderr, "korin-headless: %s: %s\n", o.script.c_str(), error.c_str());
        return 2;
    }

    std::error_code ec;
    std::string archive = o.archive.empty() ? "" : std::filesystem::absolute(o.archive, ec).string();
    std::filesystem::create_directories(o.dir, ec);
    std::filesystem::current_path(o.dir, ec);
    if (ec) {
        std::fprintf(stderr, "korin-headless: cannot use folder %s: %s\n", o.dir.c_str(),
                     ec.message().c_str());
        return 2;
    }

    enableHeadless(o.realtime);
    // The remote commands drive a simulated remote through the whole kit.
    wiiUseSimulatedTransport(true);
    wiiSimReset();
    seedRandom(o.seed);
    if (!archive.empty()) setArchivePath(archive.c_str());
    // The game itself says nothing about missing assets; someone scripting it wants to know why the
    // screens are empty.
    if (archive.empty() && !std::filesystem::exists("tpabj.dat", ec) && !std::filesystem::exists("tpabj", ec))
        std::fprintf(
            stderr,
            "korin-headless: no tpabj.dat or tpabj/ in %s (use --archive FILE): the game runs without "
            "its assets\n",
            o.dir.c_str());

    long lastFrame = commands.empty() ? -1 : commands.back().frame;
    long limit = o.frames >= 0 ? o.frames : lastFrame + 1;

    // Frame 0's changes are in place before start-up, so a remote or pad scripted at 0 is there from the
    // start.
    uint32_t padWord = 0;
    uint16_t remoteWord = 0;
    size_t next = 0;
    while (next < commands.size() && commands[next].frame == 0 && isInput(commands[next].op))
        applyInput(commands[next++], padWord, remoteWord);

    GameApp* app = createGameApp();
    if (app->initFailed) {
        std::fprintf(stderr, "korin-headless: the platform did not start\n");
        std::printf("frames=0 exit=-1\n");
        return releaseGameApp(app) & 0xff;
    }
    std::fprintf(stderr, "korin-headless: renderer %s\n", rendererName());

    long frame = 0;
    bool stop = false;
    bool shotFailed = false;
    while (!stop && frame < limit) {
        size_t post = next;
        while (post < commands.size() && commands[post].frame == frame) {
            if (isInput(commands[post].op)) applyInput(commands[post], padWord, remoteWord);
            ++post;
        }
        // What the simulated remote sent is parsed before this frame's input step.
        wiiSimSettle();
        bool ran = mainLoopStep(*app);
        for (; next < post; ++next) {
            const ScriptCommand& c = commands[next];
            if (c.op == ScriptOp::Dump)
                printDump(*app, frame);
            else if (c.op == ScriptOp::Shot && !saveScreenPng(c.file.c_str())) {
                std::fprintf(stderr, "korin-headless: line %d: cannot write %s\n", c.line, c.file.c_str());
                shotFailed = true;
            } else if (c.op == ScriptOp::End)
                stop = true;
        }
        ++frame;
        if (!ran) break;
    }
    int framesRun = app->frameCounter;
    int code = releaseGameApp(app);
    std::printf("frames=%d exit=%d\n", framesRun, code);
    // A script whose screenshots are missing did not do its job, whatever the game's own exit.
    if (shotFailed && code == 0) return 1;
    return code & 0xff;
}
