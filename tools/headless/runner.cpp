// The headless runner. Runs are frame-exact and repeatable.
#include "runner.h"
#include "app/game_app.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/loop.h"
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

int usage() {
    std::fprintf(stderr, "usage: korin-headless --dir DIR --script FILE [--archive FILE] [--frames N] "
                         "[--realtime] [--seed N]\n");
    return 2;
}

bool parseArgs(int argc, char** argv, RunnerOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but stands last matches none of the value branches, so it
        // ends in the final else and the arguments are refused.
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
        // The platform takes the whole button word, so the held buttons are kept in padWord
        // between calls. With 0x10 held, pressing 0x20 sends 0x30, and releasing 0x10 then sends
        // 0x20. The remote works the same way with remoteWord.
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

// Splits a frame's commands in two: inputs are applied before the game step, while shots, dumps
// and the end are handled after it.
bool isInput(ScriptOp op) {
    return op != ScriptOp::Shot && op != ScriptOp::Dump && op != ScriptOp::End;
}

void printDump(const GameApp& app, long frame) {
    // The menu fields count only in the menu state. A value whose owner is absent is printed as
    // -1, so the line has the same fields in each state.
    const TitleMenu* menu = app.state == AppState::Menu ? app.menu : nullptr;
    const PlaySession* session = app.session;
    const StageMap* map = session ? session->map : nullptr;
    std::printf(
        "frame=%ld state=%d page=%d group=%d cursor=%d stage=%d catX=%d catY=%d elapsedMs=%d points=%d\n",
        frame, int(app.state), menu ? int(pageIndex(menu->page)) : -1, menu ? menu->group : -1,
        menu ? menu->cursor : -1, map ? map->stageNumber : -1, map ? map->cat.x : -1, map ? map->cat.y : -1,
        map ? map->elapsedMs : -1, session ? session->points : -1);
    std::fflush(stdout);
}

// The run between its frames.
struct Run {
    std::vector<ScriptCommand> commands;
    // Index of the first command not yet finished. The list is sorted by frame, so everything
    // before it is done.
    size_t next;
    long frame;
    // Number of frames to run; frame counts from 0 and stays below it.
    long limit;
    bool stop;
    // Remembered rather than ending the run, so the remaining frames and shots still happen.
    // runFinish turns it into the exit status.
    bool shotFailed;
    uint32_t padWord;
    uint16_t remoteWord;
    GameApp* app;
};

bool runStep(void* user) {
    Run& r = *static_cast<Run*>(user);
    // Checked before the step as well as after it, so a limit of 0 runs no game step at all.
    if (r.stop || r.frame >= r.limit) return false;
    size_t post = r.next;
    // Walks this frame's commands with post and applies the inputs, leaving next where it is so
    // that the second walk can find the outputs. Comparing for equality is enough: frame rises by
    // one from 0, the list is sorted, and parsed frames are not negative.
    while (post < r.commands.size() && r.commands[post].frame == r.frame) {
        if (isInput(r.commands[post].op)) applyInput(r.commands[post], r.padWord, r.remoteWord);
        ++post;
    }
    // What the simulated remote sent is parsed before this frame's input step.
    wiiSimSettle();
    bool ran = mainLoopStep(*r.app);
    // Dumps and shots come after the step, so they show the result of this frame's inputs even
    // when the script lists them before those inputs. An end does not cut the walk short: later
    // commands of the same frame are still carried out.
    for (; r.next < post; ++r.next) {
        const ScriptCommand& c = r.commands[r.next];
        if (c.op == ScriptOp::Dump)
            printDump(*r.app, r.frame);
        else if (c.op == ScriptOp::Shot && !saveScreenPng(c.file.c_str())) {
            std::fprintf(stderr, "korin-headless: line %d: cannot write %s\n", c.line, c.file.c_str());
            r.shotFailed = true;
        } else if (c.op == ScriptOp::End)
            r.stop = true;
    }
    ++r.frame;
    return ran && !r.stop && r.frame < r.limit;
}

int runFinish(void* user) {
    Run* r = static_cast<Run*>(user);
    // Taken before releaseGameApp gives the app up, just as shotFailed is copied before the run is
    // deleted.
    int framesRun = r->app->frameCounter;
    bool shotFailed = r->shotFailed;
    int code = releaseGameApp(r->app);
    delete r;
    std::printf("frames=%d exit=%d\n", framesRun, code);
    std::fflush(stdout);
    // A script whose screenshots are missing did not do its job, whatever the game's own exit.
    if (shotFailed && code == 0) return 1;
    // Keeps the low eight bits for the exit status, so -1 becomes 255. The line printed above
    // shows the full value.
    return code & 0xff;
}

} // namespace

bool parseRunnerArgs(int argc, char** argv, RunnerOptions& o) {
    if (parseArgs(argc, argv, o)) return true;
    usage();
    return false;
}

int runScript(const RunnerOptions& o) {
    std::ifstream scriptFile(o.script, std::ios::binary);
    if (!scriptFile) {
        std::fprintf(stderr, "korin-headless: cannot read script %s\n", o.script.c_str());
        return 2;
    }
    std::stringstream text;
    text << scriptFile.rdbuf();
    // The braces zero the fields that have no initialiser, such as next, frame and the button
    // words. runFinish deletes the run once the loop has it; the early returns below delete it
    // themselves.
    Run* run = new Run{};
    std::vector<ScriptCommand>& commands = run->commands;
    std::string error;
    if (!parseScript(text.str(), commands, error)) {
        std::fprintf(stderr, "korin-headless: %s: %s\n", o.script.c_str(), error.c_str());
        delete run;
        return 2;
    }

    std::error_code ec;
    // Made absolute before the working folder changes, so that a relative archive path still
    // refers to the folder the program was started in. The script was read earlier for the same
    // reason.
    std::string archive = o.archive.empty() ? "" : std::filesystem::absolute(o.archive, ec).string();
    std::filesystem::create_directories(o.dir, ec);
    // Each call overwrites ec, so the test below sees this one's result. A folder that could not
    // be created is reported here too, because it cannot be entered.
    std::filesystem::current_path(o.dir, ec);
    if (ec) {
        std::fprintf(stderr, "korin-headless: cannot use folder %s: %s\n", o.dir.c_str(),
                     ec.message().c_str());
        delete run;
        return 2;
    }

    // Headless mode, the simulated remote, the seed and the archive path are all set before
    // createGameApp, so start-up already runs with them.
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
    // The last command has the highest frame, and one is added so that this frame runs too: a
    // script ending at frame 30 runs 31 frames. An empty script gives 0. A --frames value of 0 or
    // more takes precedence, even if it cuts the script short.
    run->limit = o.frames >= 0 ? o.frames : lastFrame + 1;

    // Frame 0's changes are in place before start-up, so a remote or pad scripted at 0 is there from the
    // start.
    uint32_t& padWord = run->padWord;
    uint16_t& remoteWord = run->remoteWord;
    size_t& next = run->next;
    // Takes only the inputs that lead the list and stops at the first shot, dump or end. Moving
    // next past them keeps runStep from applying them twice, and runStep applies any frame 0
    // inputs that come later.
    while (next < commands.size() && commands[next].frame == 0 && isInput(commands[next].op))
        applyInput(commands[next++], padWord, remoteWord);

    GameApp* app = createGameApp();
    run->app = app;
    if (app->initFailed) {
        std::fprintf(stderr, "korin-headless: the platform did not start\n");
        std::printf("frames=0 exit=-1\n");
        delete run;
        return releaseGameApp(app) & 0xff;
    }
    std::fprintf(stderr, "korin-headless: renderer %s\n", rendererName());

    return runMainLoop(runStep, runFinish, run);
}
