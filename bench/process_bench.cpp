// The whole program, as a player starts it: korin-headless (the real game, no window) run as its own
// process on the fixture archive. Start-up to the first drawn frame; CPU time per second while the
// title menu idles at its real pace (--realtime); and the peak resident memory of a run that goes from
// the title into play on the widest stage. Also start-up inside one process, which leaves out loading
// the program and its libraries.
#include "bench_world.h"

#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/wiimote_sim.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ChildRun {
    bool ok;
    double wallSeconds;
    double cpuSeconds;    // user and system time of all the child's threads
    double peakMegabytes; // the child's own peak: VmHWM, read while it runs
};

// The peak resident memory of the running process, in kilobytes (0 once it is gone). The rusage of
// a spawned child is no measure of it: Linux carries the spawning parent's peak over into the
// child's at exec, and the benchmark process is large.
long peakKilobytesOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

std::string writeScript(const char* name, const std::string& text) {
    const std::string path = benchFolder() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

ChildRun runHeadless(const std::string& script, bool realtime) {
    const std::string program = std::string(KORIN_BUILD_DIR) + "/korin-headless";
    std::vector<std::string> args = {program, "--dir", benchFolder(), "--script", script};
    if (realtime) args.push_back("--realtime");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ChildRun run{false, 0, 0, 0};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    long peakKilobytes = 0;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        peakKilobytes = std::max(peakKilobytes, peakKilobytesOf(pid));
        usleep(2000);
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMegabytes = double(peakKilobytes) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Start-up, the first frame (drawn), and the shut-down: the whole process.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    const std::string script = writeScript("first-frame.txt", "0 end\n");
    for (auto _ : state) {
        ChildRun run = runHeadless(script, false);
        if (!run.ok) state.SkipWithError("korin-headless failed");
        state.SetIterationTime(run.wallSeconds);
    }
}

// CPU per second of the title menu left alone: two runs of different length, so that start-up and
// shut-down fall out of the difference.
void BM_IdleTitleCpu(benchmark::State& state) {
    const std::string shortScript = writeScript("idle-short.txt", "120 end\n");
    const std::string longScript = writeScript("idle-long.txt", "420 end\n");
    double share = 0;
    for (auto _ : state) {
        ChildRun shortRun = runHeadless(shortScript, true);
        ChildRun longRun = runHeadless(longScript, true);
        if (!shortRun.ok || !longRun.ok) state.SkipWithError("korin-headless failed");
        share = (longRun.cpuSeconds - shortRun.cpuSeconds) / (longRun.wallSeconds - shortRun.wallSeconds);
        state.SetIterationTime(longRun.wallSeconds - shortRun.wallSeconds);
    }
    state.counters["core_percent"] = share * 100.0;
}

// The title, the set selection, five sets to the right, a run of set 5 with the cat walking.
void BM_PlayRunPeakMemory(benchmark::State& state) {
    const std::string script =
        writeScript("play-run.txt", "100 tap Z\n"
                                    "130 tap RIGHT\n140 tap RIGHT\n150 tap RIGHT\n160 tap RIGHT\n"
                                    "170 tap Z\n"
                                    "300 down RIGHT\n"
                                    "900 dump\n"
                                    "901 end\n");
    double peak = 0;
    for (auto _ : state) {
        ChildRun run = runHeadless(script, false);
        if (!run.ok) state.SkipWithError("korin-headless failed");
        peak = run.peakMegabytes;
        state.SetIterationTime(run.wallSeconds);
    }
    state.counters["peak_MB"] = peak;
}

// Start-up in this process: the library, the save, the input hub and the title menu with its assets,
// then the first frame drawn and finished. The shut-down is not counted.
void BM_StartUpInProcess(benchmark::State& state) {
    benchFolder();
    enableHeadless(false);
    wiiUseSimulatedTransport(true);
    wiiSimReset();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        GameApp* app = createGameApp();
        mainLoopStep(*app);
        finishDrawing();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (app->initFailed) state.SkipWithError("the platform did not start");
        releaseGameApp(app);
    }
}

} // namespace

BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StartUpInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_IdleTitleCpu)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PlayRunPeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
    return runBenchmarksInWorld(argc, argv);
}
