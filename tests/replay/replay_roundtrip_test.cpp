// A time attack recorded by script through korin-headless and then replayed from its file retraces
// the run frame by frame, reaching the jewel on the same frame with the same time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/save.h"
#include "test_support.h"

namespace {

// A wall in the way: the run needs its jump at the right moment.
constexpr const char* WallBeforeTheJewel = "BBBBBBBBBBBBBBBB\n"
                                           "B              B\n"
                                           "B              B\n"
                                           "Bs     B     G B\n"
                                           "BBBBBBBBBBBBBBBB\n";

// A long corridor with a dash charge, which only the Wii Remote's variant of the stage holds.
constexpr const char* CorridorWithADash = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n"
                                          "B                              B\n"
                                          "Bs  y                        G B\n"
                                          "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\n";

struct Recording {
    const char* name;
    const char* stage;
    const char* record; // from the title page to the run, the run itself, and cancel on the results
    long recordStart;   // the frame whose decide starts the time attack
};

// Both are replayed with the keyboard alone: down to the time attack list, F3, decide.
const Recording recordings[] = {
    {"keyboard: walk, stop, jump the wall", WallBeforeTheJewel,
     "100 tap DOWN\n102 tap Z\n140 tap Z\n150 down RIGHT\n212 up RIGHT\n216 down RIGHT\n240 tap Z 10\n"
     "380 tap X\n",
     140},
    {"Wii Remote: walk, take the charge, dash with One and B held", CorridorWithADash,
     "0 remote connect\n0 remote accel 0 0 1\n100 remote tap LEFT\n102 remote tap TWO\n140 remote tap TWO\n"
     "150 remote down DOWN\n240 remote down ONE\n240 remote down B\n245 remote accel 0 1.2 1\n"
     "247 remote accel 0 0 1\n251 remote up ONE\n251 remote up B\n380 remote tap ONE\n",
     140},
};

struct Dump {
    long frame;
    int state, stage, catX, catY, elapsedMs;
};

int valueOf(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -9 : std::atoi(line.c_str() + at + key.size() + 2);
}

std::vector<Dump> dumpsOf(const std::string& out) {
    std::vector<Dump> dumps;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("frame=", 0) != 0) continue;
        dumps.push_back({std::atol(line.c_str() + 6), valueOf(line, "state"), valueOf(line, "stage"),
                         valueOf(line, "catX"), valueOf(line, "catY"), valueOf(line, "elapsedMs")});
    }
    return dumps;
}

std::string runHeadless(const std::string& script) {
    writeTextFile("script.txt", script);
    std::string cmd = buildDir() + "/korin-headless --dir run --script script.txt 2>stderr.txt";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return out;
}

// The script's commands, then a dump on every frame of the run that starts at startFrame.
std::string script(const std::string& commands, long startFrame) {
    std::string s = commands;
    for (long f = startFrame + 1; f <= startFrame + 260; ++f)
        s += std::to_string(f) + " dump\n";
    return s;
}

// The run from the first playing frame to the goal: the frames whose clock ran, then the goal frame.
struct PlayedRun {
    std::vector<Dump> track; // offsets from the session's first frame
    long goal = -1;          // offset of the frame on which the time stopped
    long results = -1;       // offset of the first result-screen frame
    int timeMs = -1;
};

PlayedRun runOf(const std::vector<Dump>& dumps) {
    PlayedRun run;
    long start = -1;
    for (const Dump& d : dumps) {
        if (d.state == 1 && start < 0) start = d.frame;
        if (start < 0) continue;
        if (d.state == 2) {
            run.results = d.frame - start;
            run.timeMs = d.elapsedMs;
            break;
        }
        Dump moved = d;
        moved.frame = d.frame - start;
        run.track.push_back(moved);
    }
    for (const Dump& d : run.track)
        if (d.elapsedMs == run.timeMs) {
            run.goal = d.frame;
            break;
        }
    return run;
}

} // namespace

TEST(ReplayRoundTrip, ScriptedTimeAttackReplaysToTheSameGoalFrameAndTime) {
    for (const Recording& r : recordings) {
        SCOPED_TRACE(r.name);
        TempWorkDir dir;
        writeTextFile("run/tpabj/stage8.stg", r.stage);
        std::filesystem::create_directories("run/replay");
        SaveData save = defaultSave();
        save.stageCleared[8] = 1;
        std::filesystem::current_path("run");
        storeSave(save);
        std::filesystem::current_path("..");

        const std::string recordOut = runHeadless(script(r.record, r.recordStart) + "500 dump\n500 end\n");
        const PlayedRun recorded = runOf(dumpsOf(recordOut));
        ASSERT_GT(recorded.results, 0) << recordOut;
        ASSERT_GT(recorded.goal, 61) << "the jewel is reached after the ready display";
        EXPECT_NE(recordOut.find("frame=500 state=0 "), std::string::npos) << "back in the menu";

        ASSERT_EQ(std::filesystem::file_size("run/replay/replay8.dat"), 225020u);
        SaveData stored;
        std::filesystem::current_path("run");
        loadSave(stored);
        std::filesystem::current_path("..");
        EXPECT_EQ(stored.stageRecord[8], recorded.timeMs);

        // No key is touched during the replayed run.
        const std::string replayOut =
            runHeadless(script("100 tap DOWN\n102 tap Z\n130 tap F3\n132 tap Z\n", 132) +
                        "372 tap X\n500 dump\n500 end\n");
        const PlayedRun replayed = runOf(dumpsOf(replayOut));
        EXPECT_EQ(replayed.goal, recorded.goal) << replayOut;
        EXPECT_EQ(replayed.results, recorded.results);
        EXPECT_EQ(replayed.timeMs, recorded.timeMs);
        ASSERT_GE(replayed.track.size(), size_t(recorded.goal + 1));
        for (long f = 0; f <= recorded.goal; ++f) {
            const Dump& a = recorded.track[size_t(f)];
            const Dump& b = replayed.track[size_t(f)];
            ASSERT_EQ(a.stage, 8);
            ASSERT_EQ(b.stage, 8);
            EXPECT_EQ(b.catX, a.catX) << "frame " << f;
            EXPECT_EQ(b.catY, a.catY) << "frame " << f;
            EXPECT_EQ(b.elapsedMs, a.elapsedMs) << "frame " << f;
        }
        // Leaving the replay's result screen writes the save, but a replay stores no record of its own.
        EXPECT_NE(replayOut.find("frame=500 state=0 "), std::string::npos);
        EXPECT_EQ(std::filesystem::file_size("run/replay/replay8.dat"), 225020u);
        std::filesystem::current_path("run");
        loadSave(stored);
        std::filesystem::current_path("..");
        EXPECT_EQ(stored.stageRecord[8], recorded.timeMs);
    }
}
