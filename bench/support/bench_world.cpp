// The benchmarks' world: the build's archive with stage fixtures, a filled save, and the headless
// application moved into each state the way the menu and the input would move it.
#include "bench_world.h"

#include <benchmark/benchmark.h>

#include "app/save.h"
#include "input/input_hub.h"
#include "input/input_types.h"
#include "menu/music.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/archive_pack.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/wiimote_sim.h"
#include "scenery/ending_scene.h"
#include "session/play_session.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Empty until benchFolder() has made the folder, and empty again after removeBenchFolder(), so it
// also tells both whether there is one.
std::string folder;
// Null until benchApp() creates the application and again after releaseBenchApp(), which is the
// one place here that frees it.
GameApp* app = nullptr;

// Ends the process with status 1, so the helpers below need no error result and callers can rely
// on the state they asked for.
void fail(const char* what) {
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

// Set 0: a short run along the floor to a goal at the far right, so the run's times add up.
std::string quickGoalStage() {
    std::string text;
    for (int r = 0; r < 15; ++r) {
        std::string row(40, ' ');
        row[0] = row[39] = 'B';
        if (r >= 13) row.assign(40, 'B');
        // Start and goal share the row just above the two solid rows, 35 columns apart. The blocks
        // in row 8 hang clear of that path, so holding Right alone is enough, which
        // toResultCountUp() depends on.
        if (r == 12) row[2] = 's', row[37] = 'G';
        if (r == 8) row.replace(8, 6, "BBrBBB").replace(24, 6, "BnBBKB");
        text += row + "\n";
    }
    return text;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) fail("cannot write a fixture file");
}

std::string stageEntryName(int stage) {
    std::string path = stageFileName(stage);
    // Drops the folder in front of the backslash. Without a backslash, find gives npos, npos + 1
    // wraps to 0 and the whole name is kept.
    return path.substr(path.find('\\') + 1);
}

} // namespace

std::string fixtureStage(int columns, int rows) {
    std::vector<std::string> grid(size_t(rows), std::string(size_t(columns), ' '));
    for (int r = 0; r < rows; ++r)
        grid[size_t(r)][0] = grid[size_t(r)][size_t(columns - 1)] = 'B';
    for (int r = rows - 2; r < rows; ++r)
        grid[size_t(r)].assign(size_t(columns), 'B');
    // Platforms every four rows above the floor, with what stands on and around them.
    const char items[4] = {'r', 'p', 'u', 'y'};
    int band = 0;
    // With 15 rows the platforms lie in rows 9 and 5. Stopping at row 2 keeps r - 2, where the 'K'
    // goes, inside the grid.
    for (int r = rows - 6; r >= 2; r -= 4, ++band) {
        // Each band starts at another column (4, 9, 5, ...), so platforms don't stack up. The
        // limit c + 12 < columns keeps the farthest cell, c + 9, off the right wall: 40 columns
        // give c = 4 and 16 in the lowest band.
        for (int c = 4 + (band * 5) % 9; c + 12 < columns; c += 12) {
            std::string& row = grid[size_t(r)];
            for (int k = 0; k < 6; ++k)
                row[size_t(c + k)] = 'B';
            row[size_t(c + 7)] = row[size_t(c + 8)] = 'J';
            std::string& above = grid[size_t(r - 1)];
            // Neighbouring platforms take turns through the four items: in band 0, c = 4 gives
            // index 0 and c = 16 gives index 1.
            above[size_t(c + 1)] = items[(c / 12 + band) % 4];
            above[size_t(c + 3)] = 'n';
            above[size_t(c + 4)] = 'm';
            grid[size_t(r - 2)][size_t(c + 9)] = 'K';
        }
    }
    // Start and goal are written last so that the pattern can't cover them. The start stands
    // directly on the two floor rows.
    grid[size_t(rows - 3)][2] = 's';
    grid[1][size_t(columns - 3)] = 'G';
    std::string text;
    for (const std::string& row : grid)
        text += row + "\n";
    return text;
}

const std::string& benchFolder() {
    if (!folder.empty()) return folder;
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/korin-bench-XXXXXX";
    if (!mkdtemp(pattern)) fail("cannot make a temporary folder");
    folder = pattern;
    const std::string archive = std::string(KORIN_BUILD_DIR) + "/tpabj.dat";
    const fs::path source = fs::path(folder) / "src";
    std::string error;
    // Unpacking comes first: the stage files written below then replace those of the same name,
    // and the other assets stay as they were.
    if (!extractArchive(archive.c_str(), defaultArchiveKey(), source.c_str(), error)) {
        std::fprintf(stderr, "bench: %s: %s (build the project first)\n", archive.c_str(), error.c_str());
        std::exit(1);
    }
    const std::string widest = fixtureStage(200, 15), largest = fixtureStage(100, 60);
    const std::string typical = fixtureStage(40, 15), tunnel = fixtureStage(60, 20), quick = quickGoalStage();
    for (int stage = 0; stage < StageCount; ++stage) {
        // Sets without a fixture of their own keep the typical 40 x 15 one. The range tests rely
        // on the first stages rising with the set number.
        const std::string* text = &typical;
        if (stage < firstStageOfSet(1))
            text = &quick;
        else if (stage >= firstStageOfSet(5) && stage < firstStageOfSet(6))
            text = &widest;
        else if (stage >= firstStageOfSet(8) && stage < firstStageOfSet(9))
            text = &largest;
        else if (stage >= firstStageOfSet(9))
            text = &tunnel;
        writeFile(source / stageEntryName(stage), *text);
    }
    if (!packArchive(source.c_str(), (fs::path(folder) / "tpabj.dat").c_str(), defaultArchiveKey(), error))
        fail(error.c_str());
    fs::remove_all(source);
    fs::create_directory(fs::path(folder) / "replay");
    // From here on relative paths resolve inside the temporary folder, so this has to happen
    // before the save is stored or the application created.
    if (chdir(folder.c_str()) != 0) fail("cannot enter the bench folder");
    return folder;
}

void removeBenchFolder() {
    if (folder.empty()) return;
    std::error_code ec;
    // Leaves the folder before deleting it, so the process isn't left in a removed directory. The
    // error_code forms keep a failed clean-up from throwing.
    fs::current_path("/", ec);
    fs::remove_all(folder, ec);
    folder.clear();
}

void fillSave(SaveData& save) {
    save = defaultSave();
    for (int i = 0; i < 20; ++i)
        save.setCleared[i] = 1;
    for (int set = 0; set < SetCount; ++set)
        save.setBestPoints[set] = maxPointsOf(set);
    for (int stage = 0; stage < StageCount; ++stage) {
        save.stageCleared[stage] = 1;
        // Gives every stage a different record: 3000 for stage 0, 4370 for stage 10.
        save.stageRecord[stage] = 3000 + 137 * stage;
    }
    save.endingSeen = 1;
}

GameApp& benchApp() {
    if (app) return *app;
    // The order matters: the folder must be current before the save is stored, and the headless
    // mode, the simulated remote and the fixed seed must be set before the application is created.
    benchFolder();
    SaveData save;
    fillSave(save);
    storeSave(save);
    enableHeadless(false);
    wiiUseSimulatedTransport(true);
    wiiSimReset();
    seedRandom(1);
    app = createGameApp();
    if (app->initFailed) fail("the platform did not start");
    return *app;
}

int runBenchmarksInWorld(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the arguments it knows, so anything left is an error. Returning
    // here is fine because no application or folder has been made yet.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The application goes before the folder it works in.
    releaseBenchApp();
    removeBenchFolder();
    return 0;
}

void releaseBenchApp() {
    if (!app) return;
    releaseKeys();
    releaseGameApp(app);
    app = nullptr;
}

void runBenchFrame(GameApp& a) {
    mainLoopStep(a);
    finishDrawing();
}

void repaintNextFrame() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    // Pumping at once handles the event here, in the caller's untimed part, rather than in the
    // frame being measured.
    pumpMessages();
}

void runUpdates(GameApp& a, int frames) {
    for (int i = 0; i < frames && !a.finished; ++i) {
        readInput(a);
        updateApp(a);
        // This loop bypasses mainLoopStep(), so it advances the frame counter itself.
        a.frameCounter += 1;
    }
}

void releaseKeys() {
    headlessReleaseAllKeys();
}

void toTitle(GameApp& a) {
    // Keys still held from an earlier walkCat() must not reach the menu.
    releaseKeys();
    a.resetRequested = 1;
    updateApp(a);
    // Steps one update at a time to stop as soon as the page opens; the cap turns a menu that
    // never gets there into an error instead of a hang.
    for (int i = 0; i < 200 && a.menu->page != MenuPage::Title; ++i)
        runUpdates(a, 1);
    if (a.menu->page != MenuPage::Title) fail("the title page did not open");
    runBenchFrame(a);
}

void toTimeAttackList(GameApp& a, int set, int entry) {
    toTitle(a);
    TitleMenu& menu = *a.menu;
    menu.cursor = 1;
    menuDecide(menu);
    for (int i = 0; i < 50 && menu.page != MenuPage::TimeAttackList; ++i)
        runUpdates(a, 1);
    if (menu.page != MenuPage::TimeAttackList) fail("the time attack list did not open");
    for (int i = 0; i < 20 && menu.group != set; ++i)
        groupRight(menu);
    for (int i = 0; i < entry; ++i)
        cursorDown(menu);
    // The loops above end quietly when they run out of steps, so a set or entry that can't be
    // reached is caught here.
    if (menu.group != set || menu.cursor != entry || !menu.previewMap) fail("no time attack preview");
    runBenchFrame(a);
}

void toPlaying(GameApp& a, int stage, bool timeAttack) {
    toTitle(a);
    // Finds the last set that starts at or before the stage: for 75 it climbs until the next set
    // would start above 75, which leaves set 5.
    const int set = [&] {
        int s = 0;
        while (s + 1 < SetCount && firstStageOfSet(s + 1) <= stage)
            ++s;
        return s;
    }();
    // As the menu's dispatch starts a run.
    a.session =
        createSession(timeAttack ? stage : set, pointsToClear(set), a.input->kind, a.save, timeAttack, false);
    a.state = AppState::Playing;
    playMusicNumber(set, timeAttack ? MenuPage::TimeAttackList : MenuPage::SetSelect);
    for (int i = 0; i < 200 && (a.session->map->readyPhase || a.session->map->goPhase); ++i)
        runBenchFrame(a);
    if (a.state != AppState::Playing || a.session->map->readyPhase) fail("the stage did not start");
}

void walkCat(GameApp& a, long frame) {
    // To and fro along the floor: the camera scrolls and the cat turns at the ends.
    const bool right = (frame / 600) % 2 == 0;
    headlessSetKey(Scan::Right, right);
    headlessSetKey(Scan::Left, !right);
    // A set run must not end while it is measured: the clock is held well inside the border time.
    if (a.state == AppState::Playing && a.session && a.session->map && a.session->mode >= 0) {
        StageMap& map = *a.session->map;
        // With a border time of 100000 ms the clock returns to 0 once more than 94000 ms have
        // passed.
        if (map.borderTimeMs - map.elapsedMs < 6000) map.elapsedMs = 0;
    }
}

void toPaused(GameApp& a, int stage) {
    toPlaying(a, stage, false);
    headlessSetKey(Scan::Escape, true);
    runBenchFrame(a);
    // A second frame with the key up lets the input see the release, so the measured frames don't
    // start with Escape held.
    headlessSetKey(Scan::Escape, false);
    runBenchFrame(a);
    if (a.state != AppState::Paused) fail("the pause did not open");
}

void toResultCountUp(GameApp& a) {
    toTitle(a);
    a.session = createSession(QuickGoalSet, pointsToClear(QuickGoalSet), a.input->kind, a.save, false, false);
    a.state = AppState::Playing;
    headlessSetKey(Scan::Right, true);
    // Updates alone, without drawing, get through the run quickly; drawn frames begin only at the
    // result screen.
    for (int i = 0; i < 20000 && a.state == AppState::Playing; ++i)
        runUpdates(a, 1);
    releaseKeys();
    if (a.state != AppState::Results) fail("the run did not reach its result screen");
    // Stops at the point where the total is counting up; the check below catches a screen that has
    // already moved on.
    for (int i = 0; i < 200 && a.session->resultCounter < 71; ++i)
        runBenchFrame(a);
    if (a.state != AppState::Results) fail("the result screen ended early");
}

void toEndingTunnel(GameApp& a) {
    toTitle(a);
    // One update is expected to turn this request into the ending state.
    a.menu->endingRequested = 1;
    runUpdates(a, 1);
    if (a.state != AppState::Ending) fail("the ending did not start");
    for (int i = 0; i < 10000 && a.ending->scene < 16; ++i)
        runUpdates(a, 1);
    if (a.ending->scene != 16) fail("the ending did not reach its last scene");
    for (int i = 0; i < 30; ++i)
        runBenchFrame(a);
}

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field is the resident size in pages: 25600 pages of 4096 bytes make 100 MB.
        // If the file can't be opened or parsed, the result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, so one division gives megabytes: 204800 becomes 200.
    return double(usage.ru_maxrss) / 1024.0;
}
