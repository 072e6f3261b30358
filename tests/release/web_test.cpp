// The browser build (preset web, `make web`) in Debian's chromium, headless, driven by puppeteer-core
// (tests/web/run-page.mjs): the page plays the headless runner's scripts frame for frame as the Linux
// runner does, keeps its save and replays in the browser's storage across a reload, shows the title,
// and survives a missing or damaged archive. Skipped when the page's folder, Node.js or chromium is
// missing (`make check` makes the page; scripts/install-deps.sh installs the rest).
#include "release_support.h"
#include "test_support.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The page's folder, and the driver with its npm packages installed once from the lock file into the
// build folder (under a lock: the tests run in parallel).
struct WebSetup {
    std::string site;
    std::string driver;
    std::string missing;
};

WebSetup makeWebSetup() {
    WebSetup w;
    const char* site = std::getenv("KORIN_WEB_SITE");
    w.site = site && *site ? site : sourceDir() + "/build-web/korin-web";
    for (const char* file : {"korin.html", "korin.js", "korin.wasm", "tpabj.dat", "korin-font.otf"}) {
        if (!fs::exists(w.site + "/" + file)) {
            w.missing = "no page in " + w.site + " (make web builds it)";
            return w;
        }
    }
    if (runCommand("command -v node && command -v npm").status != 0) {
        w.missing = "no node or npm (scripts/install-deps.sh installs them)";
        return w;
    }
    if (!std::getenv("KORIN_CHROMIUM") &&
        runCommand("command -v chromium || command -v chromium-browser").status != 0) {
        w.missing = "no chromium (scripts/install-deps.sh installs it)";
        return w;
    }
    std::string dir = buildDir() + "/web-driver";
    std::string from = sourceDir() + "/tests/web";
    CommandResult setup = runCommand(
        "mkdir -p " + shellQuoted(dir) + " && flock " + shellQuoted(dir + ".lock") + " sh -c " +
        shellQuoted("cd " + shellQuoted(dir) + " && cp " + shellQuoted(from + "/run-page.mjs") + " . && " +
                    "if ! cmp -s " + shellQuoted(from + "/package-lock.json") +
                    " package-lock.json || [ ! -d node_modules/puppeteer-core ]; then cp " +
                    shellQuoted(from + "/package.json") + " " + shellQuoted(from + "/package-lock.json") +
                    " . && npm ci --ignore-scripts --no-audit --no-fund; fi"));
    if (setup.status != 0) w.missing = "npm ci failed: " + setup.out;
    w.driver = dir + "/run-page.mjs";
    return w;
}

const WebSetup& webSetup() {
    static WebSetup s = makeWebSetup();
    return s;
}

#define REQUIRE_WEB()                                                                                        \
    if (!webSetup().missing.empty()) GTEST_SKIP() << webSetup().missing

// The page's console, line by line, over the steps (each a fresh page in the profile PROFILE).
std::string runPage(const std::string& profile, const std::string& steps,
                    const std::string& archive = "served") {
    CommandResult r =
        runCommand("node " + shellQuoted(webSetup().driver) + " --site " + shellQuoted(webSetup().site) +
                   " --profile " + shellQuoted(profile) + " --archive " + archive + " " + steps + " 2>&1");
    return r.out + (r.status != 0 ? "run-page exit " + std::to_string(r.status) + "\n" : "");
}

// Writes the script to NAME.txt and gives the step that plays it.
std::string scriptStep(const std::string& name, const std::string& script) {
    writeTextFile(name + ".txt", script);
    return "--script " + shellQuoted(fs::absolute(name + ".txt").string());
}

// The Linux runner on the script in DIR (kept between calls, as the page's storage is).
std::string runNative(const std::string& dir, const std::string& script, const std::string& archive) {
    fs::create_directories(dir + "/replay");
    writeTextFile(dir + "-script.txt", script);
    CommandResult r =
        runCommand("SDL_AUDIODRIVER=dummy " + shellQuoted(buildDir() + "/korin-headless") + " --dir " +
                   shellQuoted(dir) + " --script " + shellQuoted(dir + "-script.txt") + " --archive " +
                   shellQuoted(archive) + " 2>/dev/null");
    return r.out;
}

// The dump lines and the closing "frames=N exit=C" line of a run's output.
std::string dumpLines(const std::string& out) {
    std::istringstream in(out);
    std::string lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame=", 0) == 0 || line.rfind("frames=", 0) == 0) lines += line + "\n";
    return lines;
}

std::string setRun() {
    return firstSetRunScript("");
}

// After the set run: the first stage's record run in time attack, which writes replay8.dat.
std::string recordRun() {
    return setRun() + "660 tap X\n690 tap DOWN\n700 tap Z\n750 tap Z\n" +
           proofInput("stage8-keyboard.proof", 812) + "1100 tap X\n" + dumpsEvery(700, 1150, 9);
}

struct ScriptCase {
    const char* name;
    std::string script;
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<ScriptCase> scriptCases() {
    return {
        {"Menus",
         "100 tap DOWN\n110 tap DOWN\n120 tap Z\n170 tap DOWN\n180 tap RIGHT\n190 tap X\n230 tap UP\n"
         "240 tap Z\n300 tap X\n340 tap UP\n350 tap Z\n" +
             dumpsEvery(80, 420, 5) + "421 end\n"},
        {"SetRun", setRun() + "660 end\n"},
        {"TimeAttackWithReplay",
         recordRun() + "1230 tap F3\n1240 tap Z\n" + dumpsEvery(1150, 1600, 9) + "1601 end\n"},
    };
}

class PageScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(PageScripts, GiveTheLinuxRunnersDumps) {
    REQUIRE_WEB();
    TempWorkDir work;
    const ScriptCase& c = GetParam();
    std::string native = dumpLines(runNative("linux", c.script, buildDir() + "/tpabj.dat"));
    std::string page = runPage("profile", scriptStep("script", c.script));
    ASSERT_NE(native.find("exit=0"), std::string::npos) << native;
    EXPECT_GT(std::count(native.begin(), native.end(), '\n'), 10);
    EXPECT_EQ(dumpLines(page), native) << page;
}

INSTANTIATE_TEST_SUITE_P(Scripts, PageScripts, ::testing::ValuesIn(scriptCases()),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// The files of the page's working directory from its "file PATH BASE64" lines.
std::map<std::string, std::string> storedFiles(const std::string& out) {
    std::map<std::string, std::string> files;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("file ", 0) != 0) continue;
        size_t space = line.find(' ', 5);
        std::string name = line.substr(5, space - 5);
        writeTextFile("b64.txt", line.substr(space + 1));
        files[name] = runCommand("base64 -d b64.txt").out;
    }
    return files;
}

TEST(Page, OptionsAndReplaysSurviveAReload) {
    REQUIRE_WEB();
    TempWorkDir work;
    // Into the options, one setting changed, out again (which stores it); then, after a reload, into
    // the options again. The same two runs natively in one folder give the same dumps.
    const std::string change =
        "100 tap DOWN\n110 tap DOWN\n120 tap Z\n170 tap DOWN\n180 tap RIGHT\n190 tap X\n" +
        dumpsEvery(100, 240, 10) + "241 end\n";
    const std::string look =
        "100 tap DOWN\n110 tap DOWN\n120 tap Z\n170 tap DOWN\n" + dumpsEvery(100, 200, 10) + "201 end\n";
    // A record run, then after a reload its replay from the time-attack list.
    const std::string replay =
        "100 tap DOWN\n110 tap Z\n160 tap F3\n170 tap Z\n" + dumpsEvery(150, 700, 9) + "701 end\n";
    const std::string archive = buildDir() + "/tpabj.dat";
    std::string native = runNative("linux", change, archive) + runNative("linux", look, archive) +
                         runNative("linux", recordRun() + "1151 end\n", archive);
    std::string replayed = runNative("linux", replay, archive);
    // Untouched, the cat reaches the goal only as the replay steers it.
    ASSERT_NE(replayed.find("state=2"), std::string::npos) << replayed;
    // The last step only reads the files back, in a run of one frame.
    native += replayed + "frames=1 exit=0\n";
    std::string page = runPage("profile", scriptStep("change", change) + " " + scriptStep("look", look) +
                                              " " + scriptStep("record", recordRun() + "1151 end\n") + " " +
                                              scriptStep("replay", replay) + " --files");
    EXPECT_EQ(dumpLines(page), dumpLines(native)) << page;

    // What the browser kept is byte for byte what the Linux runs wrote.
    std::map<std::string, std::string> kept = storedFiles(page);
    ASSERT_TRUE(kept.count("KorinSave.dat")) << page;
    EXPECT_TRUE(kept["KorinSave.dat"] == readFile("linux/KorinSave.dat"));
    ASSERT_TRUE(kept.count("replay/replay8.dat")) << page;
    EXPECT_TRUE(kept["replay/replay8.dat"] == readFile("linux/replay/replay8.dat"));
}

// The colours of a PNG file; 0 when it cannot be read.
int colourCount(const std::string& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return 0;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    std::set<uint32_t> colours;
    for (int y = 0; argb && y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            colours.insert(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                             y * argb->pitch)[x]);
    if (argb) SDL_FreeSurface(argb);
    SDL_FreeSurface(loaded);
    return int(colours.size());
}

TEST(Page, ShowsTheTitle) {
    REQUIRE_WEB();
    TempWorkDir work;
    std::string out =
        runPage("profile", "--frames 150 --shot " + shellQuoted(fs::absolute("title.png").string()));
    ASSERT_NE(out.find("start-ms="), std::string::npos) << out;
    // For the report: how soon the first frame came and what the frames cost.
    std::printf("%s", out.c_str());
    int width = 0, height = 0;
    ASSERT_TRUE(pngSize(readFile("title.png"), &width, &height)) << out;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The title picture, its menu text and the cat: many colours; a blank or failed page has one or two.
    EXPECT_GT(colourCount("title.png"), 64) << out;
    EXPECT_EQ(out.find("pageerror"), std::string::npos) << out;
}

TEST(Page, RunsWithoutItsArchiveOrWithADamagedOne) {
    REQUIRE_WEB();
    TempWorkDir work;
    const std::string script = "100 tap Z\n150 tap Z\n200 dump\n300 dump\n301 end\n";
    // The Linux runner with no archive, and with the same damage the driver does to the served one.
    std::string bytes = readFile(buildDir() + "/tpabj.dat");
    for (size_t at = 64; at < bytes.size(); at += 997)
        bytes[at] = char(bytes[at] ^ 0x5a);
    writeTextFile("damaged.dat", bytes);
    for (const char* way : {"missing", "damaged"}) {
        std::string archive = std::string(way) == "missing" ? fs::absolute("none.dat").string()
                                                            : fs::absolute("damaged.dat").string();
        std::string native = dumpLines(runNative(std::string("linux-") + way, script, archive));
        std::string page = runPage(std::string("profile-") + way, scriptStep(way, script), way);
        ASSERT_NE(native.find("exit=0"), std::string::npos) << way << ": " << native;
        EXPECT_EQ(dumpLines(page), native) << way << ": " << page;
        EXPECT_EQ(page.find("pageerror"), std::string::npos) << way << ": " << page;
    }
}

} // namespace
