// The runner as others script it: its command line, its commands and its output lines.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The status is the runner's exit code, or -1 when the command did not end by a normal exit. Only
// standard output is kept in out; error messages land in stderr.txt.
struct RunResult {
    int status;
    std::string out;
};

// Writes the script into the current folder and runs the program through a shell, so the caller
// needs a live TempWorkDir. The run's own files land in its "run" folder. The extra text goes into
// the command unquoted, so it may hold several options.
RunResult runHeadless(const std::string& script, const std::string& extra = "") {
    writeTextFile("script.txt", script);
    std::string cmd = buildDir() + "/korin-headless --dir run --script script.txt --archive " + buildDir() +
                      "/tpabj.dat " + extra + " 2>stderr.txt";
    RunResult r{0, {}};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    // Reads to the end of the pipe before pclose: a long dump could otherwise fill the pipe and
    // hold up the runner, or be cut off.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A file that cannot be opened gives an empty string, so a test that compares two files must also
// check that the first is not empty.
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

// Frames count from 0 and the frame of the end command still runs, so "90 end" gives frames=91.
// The values of -1 in the first dump are what the fields show while no stage is running.
TEST(HeadlessRunner, DumpsTheStateAndEndsWithTheFrameCount) {
    TempWorkDir dir;
    RunResult r = runHeadless("0 dump\n85 dump   # the title intro is over\n90 end\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find(
            "frame=0 state=0 page=0 group=0 cursor=0 stage=-1 catX=-1 catY=-1 elapsedMs=-1 points=-1\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("frame=85 state=0 page=1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames=91 exit=0\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists("run")); // created
}

// Commands of one frame run in script order and the dump shows the frame's result: the tap and the
// dump at 100 already give cursor=1. The second tap names the key by its number and holds it for
// three frames, yet the cursor moves only from 1 to 2.
TEST(HeadlessRunner, KeysReachTheGameOnTheirFrame) {
    TempWorkDir dir;
    // Down at 100 moves the cursor on frame 100; a tap of 1 frame moves it once.
    RunResult r =
        runHeadless("99 dump\n100 tap DOWN\n100 dump\n101 dump\n102 tap 208 3\n110 dump\n110 end\n");
    EXPECT_NE(r.out.find("frame=99 state=0 page=1 group=0 cursor=0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame=100 state=0 page=1 group=0 cursor=1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame=110 state=0 page=1 group=0 cursor=2 "), std::string::npos) << r.out;
}

// The folder is removed between the runs, so nothing the first run left there can influence the
// second, and an old picture cannot pass for a new one.
TEST(HeadlessRunner, SameScriptGivesTheSameScreenshotBytes) {
    TempWorkDir dir;
    std::string script = "90 shot a.png\n120 tap DOWN\n130 shot b.png\n131 end\n";
    runHeadless(script);
    std::string a1 = readAll("run/a.png"), b1 = readAll("run/b.png");
    std::filesystem::remove_all("run");
    runHeadless(script);
    EXPECT_FALSE(a1.empty());
    EXPECT_EQ(readAll("run/a.png"), a1);
    EXPECT_EQ(readAll("run/b.png"), b1);
}

// Shot c has to differ from a; without that check, a runner that kept handing out one stale
// picture would pass the other comparisons.
TEST(HeadlessRunner, ShotsOfAStillScreenShowItAsDrawn) {
    TempWorkDir dir;
    // The title stands still from frame 101 on (its repeated frames are left out at the flip); the
    // cursor goes down and back up again.
    runHeadless("110 shot a.png\n400 shot b.png\n410 tap DOWN\n420 shot c.png\n430 tap UP\n"
                "440 shot d.png\n700 shot e.png\n701 end\n");
    const std::string a = readAll("run/a.png");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(readAll("run/b.png"), a);
    EXPECT_NE(readAll("run/c.png"), a);
    EXPECT_EQ(readAll("run/d.png"), a);
    EXPECT_EQ(readAll("run/e.png"), a);
}

// The frame in which the close arrives is not counted: "5 close" gives frames=5, where "5 end"
// would give 6. The dump at 50 is never reached.
TEST(HeadlessRunner, CloseEndsTheGameAtTheNextPump) {
    TempWorkDir dir;
    RunResult r = runHeadless("5 close\n50 dump\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("frames=5 exit=0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("frame=50"), std::string::npos);
}

// The script has no end command, so the count comes from the quit itself: frames 0 to 96 ran, and
// the run stopped just after the decide at 95.
TEST(HeadlessRunner, QuittingFromTheTitleEndsTheRun) {
    TempWorkDir dir;
    // Cancel on the title moves to "終了"; decide quits.
    RunResult r = runHeadless("90 tap X\n95 tap Z\n500 dump\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("frames=97 exit=0"), std::string::npos) << r.out;
}

// The only command waits for frame 1000, so it is the option that ends the run, after frames 0 to
// 19.
TEST(HeadlessRunner, FramesOptionBoundsTheRun) {
    TempWorkDir dir;
    RunResult r = runHeadless("1000 dump\n", "--frames 20");
    EXPECT_NE(r.out.find("frames=20 exit=0"), std::string::npos) << r.out;
}

TEST(HeadlessRunner, BadScriptsAreRefusedWithTheLine) {
    TempWorkDir dir;
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"0 dump\nx tap Z\n", "line 2"},          {"3 tap NOSUCHKEY\n", "unknown key"},
        {"3 pad down Q\n", "unknown pad button"}, {"3 remote accel 1 2\n", "remote accel"},
        {"3 jump\n", "unknown command"},
    };
    for (const Case& c : cases) {
        RunResult r = runHeadless(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        // The shell empties stderr.txt at the start of each run, so a message found here belongs
        // to this case.
        EXPECT_NE(readAll("stderr.txt").find(c.message), std::string::npos)
            << c.script << readAll("stderr.txt");
    }
}

// A refused command would give exit code 2, so status 0 together with the full count of nine
// frames shows that each line was taken.
TEST(HeadlessRunner, PadAndRemoteCommandsAreAccepted) {
    TempWorkDir dir;
    RunResult r = runHeadless("0 pad connect\n0 remote connect\n2 pad tap START 2\n3 remote tap TWO\n"
                              "4 remote accel 0 0.04 -1.2\n6 pad disconnect\n7 remote disconnect\n8 end\n");
    EXPECT_EQ(r.status, 0) << readAll("stderr.txt");
    EXPECT_NE(r.out.find("frames=9 exit=0"), std::string::npos) << r.out;
}

// The remote's tap moves the cursor to 1, and the keyboard's DOWN at 93 leaves it there. F12 still
// works: the dump of its own frame is back at page 0 and cursor 0.
TEST(HeadlessRunner, SimulatedRemoteDrivesTheMenuAndTheKeyboardIsIgnoredButF12Resets) {
    TempWorkDir dir;
    // Held sideways, the D-pad's Left is "down" in the menu.
    RunResult r = runHeadless("0 remote connect\n90 dump\n91 remote tap LEFT\n92 dump\n93 tap DOWN\n95 dump\n"
                              "100 tap F12\n100 dump\n101 dump\n102 remote tap HOME\n102 dump\n103 end\n");
    EXPECT_EQ(r.status, 0) << readAll("stderr.txt");
    EXPECT_NE(r.out.find("frame=90 state=0 page=1 group=0 cursor=0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame=92 state=0 page=1 group=0 cursor=1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame=95 state=0 page=1 group=0 cursor=1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame=100 state=0 page=0 group=0 cursor=0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frame=101 state=0 page=0 "), std::string::npos) << r.out;
}

// Builds its own command because runHeadless always passes an archive. The game must still reach
// the title and answer a key without one.
TEST(HeadlessRunner, RunsWithoutAnyArchive) {
    TempWorkDir dir;
    writeTextFile("script.txt", "0 dump\n100 tap DOWN\n101 dump\n102 end\n");
    std::string cmd = buildDir() + "/korin-headless --dir run --script script.txt > out.txt 2>stderr.txt";
    int st = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_NE(readAll("out.txt").find("frame=101 state=0 page=1 group=0 cursor=1 "), std::string::npos)
        << readAll("out.txt");
}

// An exit status keeps only the low eight bits, so a return of -1 is seen as 255. The dummy audio
// driver keeps sound out of the result. A start that fails must not leave a save file behind.
TEST(GameExecutable, EndsWithMinusOneWhenTheLibraryCannotStart) {
    TempWorkDir dir;
    // No display and a video driver that needs one.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " +
                      buildDir() + "/korin >out.txt 2>&1";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 255);
    EXPECT_FALSE(std::filesystem::exists("KorinSave.dat"));
}
