// The Windows build (preset windows-cross, `make windows`) under Wine: the headless runner plays the
// same scripts frame for frame as the Linux one and writes the same save and replay bytes, the packer
// packs and unpacks the same bytes, the zip holds what the game needs and nothing else, and the real
// game opens its window on a virtual X display, answers keys and ends when the window is closed.
// Skipped when the cross build or Wine is missing (`make check` makes both).
#include "release_support.h"
#include "test_support.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The cross build folder, and the Wine that runs its programs with a prefix of its own inside it,
// made once (under a lock: the tests run in parallel). The game on a display has a prefix of its
// own: Wine's desktop process keeps the display of the first program of its prefix, which for the
// headless runs is none.
struct WineSetup {
    std::string dir;
    std::string environment; // WINEPREFIX and the switches Wine runs with here
    std::string wine64;
    std::string env; // the environment and the wine command, ready to take a program
    std::string missing;
};

WineSetup makeWineSetup(const std::string& prefixName) {
    WineSetup w;
    const char* dir = std::getenv("KORIN_WINDOWS_BUILD");
    w.dir = dir && *dir ? dir : sourceDir() + "/build-win";
    for (const char* file : {"korin.exe", "korin-headless.exe", "korin-pack.exe", "SDL2.dll", "tpabj.dat"}) {
        if (!fs::exists(w.dir + "/" + file)) {
            w.missing = "no Windows build in " + w.dir + " (make windows builds it)";
            return w;
        }
    }
    CommandResult wine = runCommand("command -v wine64 || ls /usr/lib/wine/wine64");
    if (wine.status != 0) {
        w.missing = "no wine64 (scripts/install-deps.sh installs it)";
        return w;
    }
    w.wine64 = wine.out.substr(0, wine.out.find('\n'));
    std::string prefix = w.dir + "/" + prefixName;
    // No Mono or Gecko: the game needs neither, and Wine would offer to download them.
    w.environment =
        "WINEPREFIX=" + shellQuoted(prefix) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='";
    w.env = w.environment + " " + shellQuoted(w.wine64) + " ";
    CommandResult boot = runCommand(
        "flock " + shellQuoted(prefix + ".lock") + " sh -c " +
        shellQuoted("test -f " + shellQuoted(prefix + "/system.reg") + " || " + w.env + "wineboot -i"));
    if (boot.status != 0) w.missing = "wineboot failed: " + boot.out;
    return w;
}

const WineSetup& wineSetup() {
    static WineSetup s = makeWineSetup("wineprefix");
    return s;
}

const WineSetup& wineOnDisplay() {
    static WineSetup s = makeWineSetup("wineprefix-display");
    return s;
}

#define REQUIRE_WINE()                                                                                       \
    if (!wineSetup().missing.empty()) GTEST_SKIP() << wineSetup().missing

std::string withoutCarriageReturns(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

// With a screenshot during the stage, to compare the pictures too.
std::string setRun() {
    return firstSetRunScript("330 shot run.png\n");
}

struct ScriptCase {
    const char* name;
    std::string script;
    std::vector<std::string> shots;
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<ScriptCase> scriptCases() {
    return {
        {"Menus",
         "90 shot title.png\n100 tap DOWN\n110 tap DOWN\n120 tap Z\n160 shot options.png\n170 tap DOWN\n"
         "180 tap RIGHT\n190 tap X\n230 tap UP\n240 tap Z\n290 shot timeattack.png\n300 tap X\n340 tap UP\n"
         "350 tap Z\n" +
             dumpsEvery(80, 420, 5) + "421 end\n",
         {"title.png", "options.png", "timeattack.png"}},
        {"SetRun", setRun() + "660 end\n", {"run.png"}},
        // The record run writes replay8.dat; F3 then plays it back from the list.
        {"TimeAttackWithReplay",
         setRun() + "660 tap X\n690 tap DOWN\n700 tap Z\n750 tap Z\n" +
             proofInput("stage8-keyboard.proof", 812) +
             "1100 tap X\n1230 tap F3\n1240 tap Z\n1400 shot replay.png\n" + dumpsEvery(700, 1600, 9) +
             "1601 end\n",
         {"replay.png"}},
        // Held sideways the D-pad's Left is down in the menu; the cat runs on the remote's buttons.
        {"SimulatedRemote",
         "0 remote connect\n90 remote tap LEFT\n100 remote tap TWO\n150 remote tap TWO\n220 remote down "
         "DOWN\n"
         "230 remote accel 0.2 0 -1\n260 remote tap TWO 8\n300 remote accel -0.2 0 -1\n330 shot remote.png\n"
         "340 remote up DOWN\n" +
             dumpsEvery(80, 400, 4) + "401 end\n",
         {"remote.png"}},
    };
}

struct RunOutput {
    std::string out, err;
};

// Runs the headless runner on the script in DIR (made here, with the replay folder the game folder
// has): the Linux build's, or the Windows one's under Wine with the bundled font beside it.
RunOutput runHeadless(const std::string& dir, const std::string& script, bool windows,
                      const std::string& env = "", const std::string& archive = "") {
    fs::create_directories(dir + "/replay");
    writeTextFile(dir + ".txt", script);
    std::string program = windows ? wineSetup().env + shellQuoted(wineSetup().dir + "/korin-headless.exe")
                                  : shellQuoted(buildDir() + "/korin-headless");
    std::string archiveFile =
        archive.empty() ? (windows ? wineSetup().dir : buildDir()) + "/tpabj.dat" : archive;
    fs::copy_file(archiveFile, dir + "/tpabj.dat", fs::copy_options::overwrite_existing);
    runCommand(env + " " + program + " --dir " + dir + " --script " + dir + ".txt --archive " + dir +
               "/tpabj.dat >" + dir + ".out 2>" + dir + ".err");
    return RunOutput{withoutCarriageReturns(readFile(dir + ".out")), readFile(dir + ".err")};
}

struct PixelDifference {
    bool sameSize;
    int largest;  // the largest difference of one channel
    int beyond;   // pixels with a channel more than the tolerance apart
    int distinct; // colours in the first picture, so that two blank pictures do not pass as equal
};

PixelDifference comparePictures(const std::string& a, const std::string& b, int tolerance) {
    PixelDifference d{false, 0, 0, 0};
    SDL_Surface* la = IMG_Load(a.c_str());
    SDL_Surface* lb = IMG_Load(b.c_str());
    SDL_Surface* sa = la ? SDL_ConvertSurfaceFormat(la, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_Surface* sb = lb ? SDL_ConvertSurfaceFormat(lb, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (sa && sb && sa->w == sb->w && sa->h == sb->h) {
        d.sameSize = true;
        std::set<uint32_t> colours;
        for (int y = 0; y < sa->h; ++y) {
            const auto* pa =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(sa->pixels) + y * sa->pitch);
            const auto* pb =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(sb->pixels) + y * sb->pitch);
            for (int x = 0; x < sa->w; ++x) {
                colours.insert(pa[x] & 0xFFFFFF);
                int worst = 0;
                for (int shift : {0, 8, 16}) {
                    int diff = std::abs(int((pa[x] >> shift) & 0xFF) - int((pb[x] >> shift) & 0xFF));
                    worst = diff > worst ? diff : worst;
                }
                d.largest = worst > d.largest ? worst : d.largest;
                if (worst > tolerance) ++d.beyond;
            }
        }
        d.distinct = int(colours.size());
    }
    for (SDL_Surface* s : {la, lb, sa, sb})
        if (s) SDL_FreeSurface(s);
    return d;
}

// Every file the run left in its folder but the pictures, the archive and the font: the save and the
// replays.
std::vector<std::string> storedFiles(const std::string& dir) {
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(e.path(), dir).string();
        if (e.is_regular_file() && e.path().extension() != ".png" && name != "tpabj.dat" &&
            name != "korin-font.otf")
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

class HeadlessUnderWine : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(HeadlessUnderWine, GivesTheLinuxDumpsFilesAndPictures) {
    REQUIRE_WINE();
    TempWorkDir work;
    const ScriptCase& c = GetParam();
    RunOutput onLinux = runHeadless("linux", c.script, false, "SDL_AUDIODRIVER=dummy");
    fs::create_directories("windows");
    fs::copy_file(wineSetup().dir + "/korin-font.otf", "windows/korin-font.otf");
    RunOutput onWine = runHeadless("windows", c.script, true, "SDL_AUDIODRIVER=dummy");

    ASSERT_NE(onLinux.out.find("exit=0"), std::string::npos) << onLinux.out << onLinux.err;
    EXPECT_NE(onLinux.out.find("frame="), std::string::npos) << onLinux.out;
    EXPECT_EQ(onWine.out, onLinux.out) << onWine.err;
    // The bundled face has every character these screens draw.
    EXPECT_EQ(onWine.err.find("the font has no character"), std::string::npos) << onWine.err;
    EXPECT_EQ(onWine.err.find("no font found"), std::string::npos) << onWine.err;

    std::vector<std::string> stored = storedFiles("linux");
    EXPECT_EQ(storedFiles("windows"), stored);
    for (const std::string& name : stored)
        EXPECT_EQ(readFile("windows/" + name), readFile("linux/" + name)) << name;

    // Linux draws through OpenGL, Wine through SDL's software renderer, which sample and blend what
    // is scaled, turned or faded (the sliding menu rows among them) a little differently: a few
    // hundred to a few thousand pixels of a screen differ.
    for (const std::string& shot : c.shots) {
        PixelDifference d = comparePictures("linux/" + shot, "windows/" + shot, 48);
        ASSERT_TRUE(d.sameSize) << shot;
        EXPECT_GT(d.distinct, 16) << shot << " is blank";
        EXPECT_LT(d.beyond, 640 * 480 / 100) << shot << ": largest difference " << d.largest;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, HeadlessUnderWine, ::testing::ValuesIn(scriptCases()),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

TEST(WindowsBuild, RunsWithoutFontSoundDeviceOrReadableArchive) {
    REQUIRE_WINE();
    TempWorkDir work;
    const std::string script =
        "90 shot title.png\n100 tap Z\n150 tap Z\n300 shot play.png\n300 dump\n301 end\n";
    // No font: no system face under Wine and no korin-font.otf in the folder. No audio device: Wine
    // here has no sound driver that opens.
    RunOutput bare = runHeadless("bare", script, true);
    EXPECT_NE(bare.out.find("frame=300 state=1 "), std::string::npos) << bare.out << bare.err;
    EXPECT_NE(bare.out.find("exit=0"), std::string::npos) << bare.out << bare.err;
    EXPECT_NE(bare.err.find("no font found"), std::string::npos) << bare.err;

    // An archive packed with another key reads as missing: empty screens, no crash.
    ASSERT_EQ(runCommand(shellQuoted(buildDir() + "/korin-pack") + " --key Other1234 " +
                         shellQuoted(buildDir() + "/tpabj") + " other.dat")
                  .status,
              0);
    RunOutput locked =
        runHeadless("locked", script, true, "SDL_AUDIODRIVER=dummy", fs::absolute("other.dat").string());
    EXPECT_NE(locked.out.find("exit=0"), std::string::npos) << locked.out << locked.err;
    SDL_Surface* shot = IMG_Load("locked/title.png");
    ASSERT_NE(shot, nullptr) << locked.err;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    std::set<uint32_t> colours;
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            colours.insert(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                             y * argb->pitch)[x]);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(shot);
    EXPECT_LE(colours.size(), 2u) << "the title drew pictures from an archive it cannot read";
}

TEST(WindowsBuild, PackerGivesTheLinuxBytes) {
    REQUIRE_WINE();
    TempWorkDir work;
    const std::string assets = buildDir() + "/tpabj";
    ASSERT_EQ(
        runCommand(shellQuoted(buildDir() + "/korin-pack") + " " + shellQuoted(assets) + " linux.dat").status,
        0);
    CommandResult packed = runCommand(wineSetup().env + shellQuoted(wineSetup().dir + "/korin-pack.exe") +
                                      " " + shellQuoted(assets) + " windows.dat");
    ASSERT_EQ(packed.status, 0) << packed.out;
    ASSERT_GT(fs::file_size("linux.dat"), 1000000u);
    EXPECT_TRUE(readFile("windows.dat") == readFile("linux.dat")) << "the packed archives differ";

    ASSERT_EQ(runCommand(shellQuoted(buildDir() + "/korin-pack") + " --extract linux.dat linux").status, 0);
    CommandResult extracted = runCommand(wineSetup().env + shellQuoted(wineSetup().dir + "/korin-pack.exe") +
                                         " --extract linux.dat windows");
    ASSERT_EQ(extracted.status, 0) << extracted.out;
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator("linux"))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), "linux").string());
    EXPECT_GT(names.size(), 100u);
    for (const std::string& name : names)
        EXPECT_TRUE(readFile("windows/" + name) == readFile(assets + "/" + name)) << name;
    EXPECT_EQ(runCommand("diff -r linux windows").status, 0);
}

// The names a program or DLL imports, as objdump lists them.
std::set<std::string> importsOf(const std::string& file) {
    std::set<std::string> names;
    std::istringstream in(runCommand("x86_64-w64-mingw32-objdump -p " + shellQuoted(file)).out);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("DLL Name: ");
        if (at != std::string::npos) names.insert(line.substr(at + 10));
    }
    return names;
}

TEST(WindowsBuild, ZipHoldsTheGameWhatItLoadsAndItsLicences) {
    REQUIRE_WINE();
    TempWorkDir work;
    std::string zip = wineSetup().dir + "/korin-windows-x64.zip";
    if (!fs::exists(zip)) GTEST_SKIP() << "no " << zip << " (make windows makes it)";
    ASSERT_EQ(runCommand(shellQuoted(cmakeCommand()) + " -E tar xf " + shellQuoted(zip)).status, 0);
    const std::string top = "korin-windows-x64";
    std::set<std::string> entries, dlls;
    for (const fs::directory_entry& e : fs::directory_iterator(top)) {
        std::string name = e.path().filename().string();
        entries.insert(name);
        if (e.path().extension() == ".dll") dlls.insert(name);
    }
    for (const char* piece : {"korin.exe", "tpabj.dat", "korin-font.otf", "README.txt", "replay", "licences"})
        EXPECT_EQ(entries.count(piece), 1u) << piece;
    EXPECT_EQ(entries.size(), 6 + dlls.size()) << "something besides the game, its DLLs and its papers";
    EXPECT_TRUE(fs::is_directory(top + "/replay") && fs::is_empty(top + "/replay"));
    EXPECT_EQ(readFile(top + "/tpabj.dat"), readFile(buildDir() + "/tpabj.dat"));

    // Every DLL is loaded by the game or by another of them, and each one they load that is not
    // part of Windows is there.
    std::set<std::string> needed, queue = {"korin.exe"};
    while (!queue.empty()) {
        std::string file = *queue.begin();
        queue.erase(queue.begin());
        for (const std::string& name : importsOf(top + "/" + file))
            if (dlls.count(name) && needed.insert(name).second) queue.insert(name);
    }
    EXPECT_EQ(needed, dlls);
    for (const char* library : {"SDL2.dll", "SDL2_image.dll", "SDL2_mixer.dll", "SDL2_ttf.dll"})
        EXPECT_EQ(dlls.count(library), 1u) << library;

    std::string readme = readFile(top + "/README.txt");
    EXPECT_NE(readme.find("korin.exe をダブルクリック"), std::string::npos);
    EXPECT_NE(readme.find("double-click"), std::string::npos);
    for (const char* licence :
         {"libsdl2", "libsdl2-image", "libsdl2-mixer", "libsdl2-ttf", "freetype", "zlib", "libzip",
          "libsodium", "hidapi", "mingw-w64-runtime", "gcc-runtime", "fonts-noto-cjk"})
        EXPECT_GT(fs::exists(top + "/licences/" + licence + ".txt")
                      ? fs::file_size(top + "/licences/" + licence + ".txt")
                      : 0u,
                  500u)
            << licence;
}

// The colours of the screen of a running Xvfb, from the XWD file it keeps with -fbdir.
int screenColours(const std::string& xwd) {
    std::string bytes = readFile(xwd);
    auto be32 = [&](size_t at) {
        return uint32_t((unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 |
                        (unsigned char)bytes[at + 2] << 8 | (unsigned char)bytes[at + 3]);
    };
    if (bytes.size() < 100) return 0;
    uint32_t headerSize = be32(0), height = be32(20), bitsPerPixel = be32(44), bytesPerLine = be32(48),
             colours = be32(76);
    size_t start = headerSize + size_t(colours) * 12;
    if (bitsPerPixel != 32 || bytes.size() < start + size_t(bytesPerLine) * height) return 0;
    std::set<uint32_t> seen;
    for (size_t at = start; at + 4 <= start + size_t(bytesPerLine) * height; at += 4 * 7)
        seen.insert(be32(at));
    return int(seen.size());
}

// The real game from the unpacked zip, started in its own folder as a double-click does: once ended
// from its title menu by keys (cancel puts the cursor on 終了, decide ends), once by closing the
// window (Alt+F4, which Wine turns into the close message).
TEST(WindowsBuild, GameOpensItsWindowAnswersKeysAndEndsWhenClosed) {
    if (!wineOnDisplay().missing.empty()) GTEST_SKIP() << wineOnDisplay().missing;
    if (runCommand("command -v Xvfb && command -v xdotool").status != 0)
        GTEST_SKIP() << "no Xvfb or xdotool (scripts/install-deps.sh installs them)";
    TempWorkDir work;
    std::string zip = wineOnDisplay().dir + "/korin-windows-x64.zip";
    if (!fs::exists(zip)) GTEST_SKIP() << "no " << zip << " (make windows makes it)";
    ASSERT_EQ(runCommand(shellQuoted(cmakeCommand()) + " -E tar xf " + shellQuoted(zip)).status, 0);
    fs::create_directories("fb");
    // Each step gives up after a while, so a game that never shows a window or never quits fails the
    // test instead of hanging it; only the processes started here are stopped.
    writeTextFile("window.sh", R"(
Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir fb -nolisten tcp 3>display.txt 2>xvfb.log &
xvfb=$!
for i in $(seq 600); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
# The server answers a little after it names its display on a busy machine.
for i in $(seq 600); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
for way in keys close; do
    (cd korin-windows-x64 && exec "$WINE64" korin.exe) >game-$way.log 2>&1 &
    game=$!
    window=
    for i in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^ころりん$' 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    echo "$way window=$window"
    sleep 6
    cp fb/Xvfb_screen0 $way.xwd
    if [ $way = keys ]; then
        # Without a window manager nothing makes the window active, and the game waits while it is
        # not: a click does, as it would on Windows. Keys then come through the X test extension, as
        # from a real keyboard, each held for a few frames: the game reads the keys' state once a
        # frame. Cancel twice (out of any page it reached, then onto 終了) and decide, until it ends:
        # a slow machine may still be showing the title's intro at first.
        xdotool mousemove --window "$window" 320 240 click 1
        for try in $(seq 20); do
            kill -0 $game 2>/dev/null || break
            for key in x x z; do
                xdotool keydown $key; sleep 0.3; xdotool keyup $key; sleep 0.3
            done
        done
    else
        xdotool key --window "$window" alt+F4
    fi
    for i in $(seq 600); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
    if kill -0 $game 2>/dev/null; then echo "$way still running"; kill -KILL $game; fi
    wait $game
    echo "$way exit=$?"
done
kill $xvfb
wait $xvfb
)");
    CommandResult r = runCommand(wineOnDisplay().environment +
                                 " WINE64=" + shellQuoted(wineOnDisplay().wine64) + " sh window.sh");
    std::string log = r.out + "\ngame-keys.log:\n" + readFile("game-keys.log") + "\ngame-close.log:\n" +
                      readFile("game-close.log");
    for (const char* way : {"keys", "close"}) {
        SCOPED_TRACE(way);
        ASSERT_EQ(r.out.find(std::string(way) + " window=\n"), std::string::npos)
            << log; // no window titled ころりん
        EXPECT_GT(screenColours(std::string(way) + ".xwd"), 16) << "the screen shows no title: " << log;
        EXPECT_EQ(r.out.find(std::string(way) + " still running"), std::string::npos) << log;
        EXPECT_NE(r.out.find(std::string(way) + " exit=0\n"), std::string::npos) << log;
    }
}

} // namespace
