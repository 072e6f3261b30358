// The installed game: `cmake --install` into a temporary prefix, then the launcher started as a
// player would, with the headless runner in place of the game (KORIN_HEADLESS_SCRIPT), so that the
// save file lands where the launcher put the game's working directory.
#include "release_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Into the options and straight back out to the title: leaving the options writes the save file.
const char* const kSavingScript = "100 tap DOWN\n"
                                  "102 tap DOWN\n"
                                  "104 tap Z\n"
                                  "114 dump\n"
                                  "120 tap X\n"
                                  "122 dump\n"
                                  "130 shot title.png\n"
                                  "131 end\n";

class InstalledGame : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix = work.path + "/prefix";
        home = work.path + "/home";
        fs::create_directories(home);
        writeTextFile("save.txt", kSavingScript);
        CommandResult r = runCommand(shellQuoted(cmakeCommand()) + " --install " + shellQuoted(buildDir()) +
                                     " --prefix " + shellQuoted(prefix) + " --component korin");
        ASSERT_EQ(r.status, 0) << r.out;
    }

    // Starts the installed launcher from the folder `from` with HOME set to `home` and the given
    // extra environment ("VAR=value ..."; XDG_DATA_HOME is unset unless given). In a sanitizer
    // build, the leaks that the system's GL and font libraries leave at exit would fail the run:
    // these tests are about where things go, so leak checking is off for the game they start.
    CommandResult launch(const std::string& environment, const std::string& launcher = "",
                         const std::string& from = "") {
        std::string cwd = from.empty() ? work.path : from;
        std::string program = launcher.empty() ? prefix + "/bin/korin" : launcher;
        return runCommand("cd " + shellQuoted(cwd) + " && env -u XDG_DATA_HOME HOME=" + shellQuoted(home) +
                          " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 KORIN_HEADLESS_SCRIPT=" +
                          shellQuoted(work.path + "/save.txt") + " " + environment + " " +
                          shellQuoted(program));
    }

    std::string defaultFolder() const { return home + "/.local/share/korin"; }

    TempWorkDir work;
    std::string prefix;
    std::string home;
};

// What a player's first start leaves in the folder: the save, replay/, the archive link, and the
// screenshot of a title that was drawn from the archive.
void expectPlayedIn(const std::string& folder, const std::string& prefix) {
    EXPECT_EQ(fs::file_size(folder + "/KorinSave.dat"), 2000u);
    EXPECT_TRUE(fs::is_directory(folder + "/replay"));
    ASSERT_TRUE(fs::is_symlink(folder + "/tpabj.dat"));
    EXPECT_TRUE(fs::equivalent(folder + "/tpabj.dat", prefix + "/share/korin/tpabj.dat"));
    // A title without its pictures is a black screen of a few kilobytes as PNG.
    EXPECT_GT(fs::file_size(folder + "/title.png"), 20000u);
}

TEST_F(InstalledGame, PutsEachPieceWhereTheDesktopLooksForIt) {
    EXPECT_TRUE(fs::exists(prefix + "/libexec/korin/korin"));
    EXPECT_TRUE(fs::exists(prefix + "/libexec/korin/korin-headless"));
    EXPECT_EQ(fs::file_size(prefix + "/share/korin/tpabj.dat"), fs::file_size(buildDir() + "/tpabj.dat"));
    fs::perms launcher = fs::status(prefix + "/bin/korin").permissions();
    EXPECT_NE(launcher & fs::perms::owner_exec, fs::perms::none);

    // Each icon is a PNG of the size its folder names.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        std::string name = std::to_string(size);
        std::string path = prefix + "/share/icons/hicolor/" + name + "x" + name + "/apps/korin.png";
        int w = 0, h = 0;
        ASSERT_TRUE(pngSize(readFile(path), &w, &h)) << path;
        EXPECT_EQ(w, size) << path;
        EXPECT_EQ(h, size) << path;
    }

    // The desktop entry starts the installed launcher by name and shows the installed icon.
    std::string desktop = prefix + "/share/applications/korin.desktop";
    std::string entry = readFile(desktop);
    EXPECT_NE(entry.find("\nExec=korin\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=korin\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nName=ころりん\n"), std::string::npos) << entry;
    if (runCommand("command -v desktop-file-validate").status == 0) {
        CommandResult v = runCommand("desktop-file-validate " + shellQuoted(desktop));
        EXPECT_EQ(v.status, 0) << v.out;
        EXPECT_EQ(v.out, "");
    }
}

TEST_F(InstalledGame, LauncherRunsTheGameInThePlayersFolder) {
    CommandResult r = launch("");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("frame=114 state=0 page=11 "), std::string::npos) << r.out; // the options
    EXPECT_NE(r.out.find("frame=122 state=0 page=1 "), std::string::npos) << r.out;  // back at the title
    expectPlayedIn(defaultFolder(), prefix);
    // Nothing lands in the folder the launcher was started from.
    EXPECT_FALSE(fs::exists(work.path + "/KorinSave.dat"));
    EXPECT_FALSE(fs::exists(work.path + "/replay"));
}

TEST_F(InstalledGame, FolderFollowsXdgDataHome) {
    struct Case {
        const char* xdg; // relative to the test folder when not absolute; null = unset
        bool absolute;
        std::string expected; // the game folder, relative to the test folder
    };
    const std::vector<Case> cases = {
        {"data", true, "data/korin"},
        {"", false, "home/.local/share/korin"},         // empty: the default
        {"relative", false, "home/.local/share/korin"}, // a relative path is ignored
    };
    for (const Case& c : cases) {
        fs::remove_all(home);
        fs::create_directories(home);
        std::string xdg = c.absolute ? work.path + "/" + c.xdg : c.xdg;
        CommandResult r = launch("XDG_DATA_HOME=" + shellQuoted(xdg));
        ASSERT_EQ(r.status, 0) << c.xdg << ": " << r.out;
        expectPlayedIn(work.path + "/" + c.expected, prefix);
    }
    EXPECT_FALSE(fs::exists(work.path + "/relative"));
}

TEST_F(InstalledGame, LaterStartsKeepThePlayersFiles) {
    ASSERT_EQ(launch("").status, 0);
    std::string folder = defaultFolder();
    // The player's replay stays, and the link to another installation's archive (one that is still
    // there) is pointed at the archive of the installation being started.
    writeTextFile(folder + "/replay/replay12.dat", "recorded");
    writeTextFile("other/share/korin/tpabj.dat", "another installation's archive");
    fs::remove(folder + "/tpabj.dat");
    fs::create_symlink(work.path + "/other/share/korin/tpabj.dat", folder + "/tpabj.dat");
    std::string save = readFile(folder + "/KorinSave.dat");
    // A start that does not write the save leaves it as it was.
    writeTextFile("idle.txt", "10 end\n");
    CommandResult r = launch("KORIN_HEADLESS_SCRIPT=" + shellQuoted(work.path + "/idle.txt"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(folder + "/KorinSave.dat"), save);
    EXPECT_EQ(readFile(folder + "/replay/replay12.dat"), "recorded");
    EXPECT_TRUE(fs::equivalent(folder + "/tpabj.dat", prefix + "/share/korin/tpabj.dat"));

    // An archive of the player's own (a real file, not our link) is the one the game keeps reading.
    fs::remove(folder + "/tpabj.dat");
    writeTextFile(folder + "/tpabj.dat", "the player's own archive");
    ASSERT_EQ(launch("KORIN_HEADLESS_SCRIPT=" + shellQuoted(work.path + "/idle.txt")).status, 0);
    EXPECT_FALSE(fs::is_symlink(folder + "/tpabj.dat"));
    EXPECT_EQ(readFile(folder + "/tpabj.dat"), "the player's own archive");
}

TEST_F(InstalledGame, MovedInstallationStartsThroughALink) {
    // The launcher finds the game and the archive from its own place, also when started through a
    // link from elsewhere (a ~/bin entry) after the whole tree was moved.
    std::string moved = work.path + "/moved";
    fs::rename(prefix, moved);
    fs::create_directories(work.path + "/bin");
    fs::create_symlink(moved + "/bin/korin", work.path + "/bin/korin");
    CommandResult r = launch("", work.path + "/bin/korin", home);
    ASSERT_EQ(r.status, 0) << r.out;
    expectPlayedIn(defaultFolder(), moved);
}

TEST_F(InstalledGame, LauncherExplainsWhatStopsIt) {
    // The data folder cannot be made: a file stands where it should go.
    writeTextFile("blocked", "");
    CommandResult r = launch("XDG_DATA_HOME=" + shellQuoted(work.path + "/blocked"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("korin: cannot create or write the game folder " + work.path + "/blocked/korin"),
              std::string::npos)
        << r.out;

    // Neither HOME nor XDG_DATA_HOME: no folder to play in.
    r = runCommand("env -u HOME -u XDG_DATA_HOME " + shellQuoted(prefix + "/bin/korin"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("korin: neither XDG_DATA_HOME nor HOME is set"), std::string::npos) << r.out;

    // The archive went missing from the installation.
    fs::remove(prefix + "/share/korin/tpabj.dat");
    r = launch("");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("korin: the asset archive"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("is missing; install the game again"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(defaultFolder() + "/KorinSave.dat"));
}

// The real game on a virtual X display, started by the launcher as the desktop entry does: its
// window carries the title and the built-in icon, and closing it ends the game with exit code 0.
// Xvfb, xdotool and xprop come from scripts/install-deps.sh.
TEST_F(InstalledGame, RealGameShowsItsWindowAndEndsWhenClosed) {
    if (runCommand("command -v Xvfb && command -v xdotool && command -v xprop").status != 0)
        GTEST_SKIP() << "no Xvfb, xdotool or xprop (scripts/install-deps.sh installs them)";
    // Each step gives up after a while, so a game that never shows a window or never quits fails
    // the test instead of hanging it; only the processes started here are stopped.
    writeTextFile("window.sh", R"(
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt 2>xvfb.log &
xvfb=$!
for i in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
env -u XDG_DATA_HOME -u KORIN_HEADLESS_SCRIPT SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$LAUNCHER" >game.log 2>&1 &
game=$!
# SDL makes and drops a hidden window of the same class while it sets up OpenGL: the game's own
# window is the one that gets the title and the icon.
window=
for i in $(seq 300); do
    for w in $(xdotool search --class '^korin$' 2>/dev/null); do
        xprop -id "$w" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON >icon.txt 2>/dev/null || continue
        grep -q '^_NET_WM_ICON=' icon.txt || continue
        xprop -id "$w" -notype _NET_WM_NAME >name.txt 2>/dev/null || continue
        window=$w
        break 2
    done
    sleep 0.1
done
echo "window=$window"
cat name.txt
# Closing the window: SDL turns the end signal into the same quit event, which the game takes at its
# next message pump and ends normally.
kill -TERM $game
for i in $(seq 100); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
if kill -0 $game 2>/dev/null; then echo "still running"; kill -KILL $game; fi
wait $game
echo "exit=$?"
kill $xvfb
wait $xvfb
)");
    CommandResult r = runCommand("HOME=" + shellQuoted(home) +
                                 " LAUNCHER=" + shellQuoted(prefix + "/bin/korin") + " sh window.sh");
    std::string log = r.out + "\ngame.log:\n" + readFile("game.log");
    ASSERT_EQ(r.out.find("window=\n"), std::string::npos) << log; // no window appeared
    EXPECT_NE(r.out.find("_NET_WM_NAME = \"ころりん\""), std::string::npos) << log;
    EXPECT_EQ(r.out.find("still running"), std::string::npos) << log;
    EXPECT_NE(r.out.find("exit=0\n"), std::string::npos) << log;

    // _NET_WM_ICON is width, height, then one ARGB value a pixel: the 64-pixel cat, with its
    // transparent corners and a body of opaque pixels.
    std::string icon = readFile("icon.txt");
    ASSERT_EQ(icon.rfind("_NET_WM_ICON=", 0), 0u) << icon;
    std::vector<unsigned long> values;
    std::istringstream in(icon.substr(13));
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(std::strtoul(item.c_str(), nullptr, 0));
    ASSERT_EQ(values.size(), 2u + 64u * 64u) << icon.substr(0, 200);
    EXPECT_EQ(values[0], 64u);
    EXPECT_EQ(values[1], 64u);
    int opaque = 0;
    for (size_t i = 2; i < values.size(); ++i)
        if ((values[i] >> 24) == 0xff) ++opaque;
    EXPECT_EQ(values[2] >> 24, 0u); // the top-left corner
    EXPECT_GT(opaque, 64 * 64 / 3);
    // The launcher made the player's folder for this start too.
    EXPECT_TRUE(fs::is_directory(defaultFolder() + "/replay"));
}

} // namespace
