// korin-solver: finds the fastest way it can through a stage with the game's own frame step and
// writes it as a proof; also checks stored proofs, exports them as replay files and draws an atlas.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "atlas.h"
#include "platform/archive.h"
#include "proof.h"
#include "search.h"
#include "stage/catalogue.h"

namespace fs = std::filesystem;

namespace {

// Command line front end of the solver. parseArgs fills one CliOptions, and main picks the mode
// from it: atlas, replay, all stages or a single stage. Both solving modes meet in solveOne, which
// merges the options with the hints, runs the search, replays the result and writes the proof.
// allCommand calls it in forked child processes, whose outcome comes back to the parent only as an
// exit code. Those codes are 0 for solved, 1 for not solved, 2 for bad input or a failed write, 3
// for a way that doesn't replay, and 5, from a child only, for solved but over the border.
struct CliOptions {
    std::string stage;
    std::string kindText;
    std::string out;
    std::string hints;
    std::string archive;
    std::string atlas;
    std::string replayProof, replayOut;
    std::string stagesDir = "assets/stages";
    std::string solutionsDir = "assets/solutions";
    // -1 means not given, here and for border. A border of 0 is a real choice: it overrides the
    // catalogue's border and leaves the stage without one.
    int set = -1;
    int border = -1;
    SolveOptions solve;
    // These flags record that a value was typed, which the value alone can't tell when it equals
    // the default. loadHints needs them to decide whether the command line or the file wins.
    bool framesGiven = false;
    bool weightGiven = false;
    bool holdGiven = false;
    bool maxStatesGiven = false;
    bool all = false;
    // A search may hold a few GB: not more than four at a time unless asked.
    int jobs = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
};

int usage() {
    std::fprintf(
        stderr,
        "usage: korin-solver STAGE_FILE_OR_NUMBER --kind keyboard|remote|both [--out PROOF_OR_DIR]\n"
        "                    [--frames N] [--border MS] [--hints FILE] [--max-states N]\n"
        "                    [--weight W] [--hold K] [--through-walls] [--exhaustive] [--archive FILE]\n"
        "                    [--progress]\n"
        "       korin-solver --all [--set N] [--stages DIR] [--solutions DIR] [--jobs N] [solve options]\n"
        "       korin-solver --atlas OUT.png [--set N] [--stages DIR] [--solutions DIR]\n"
        "       korin-solver --replay PROOF OUT.dat [--stage STAGE_FILE_OR_NUMBER] [--archive FILE]\n");
    return 2;
}

// Options that take values check that enough arguments follow; when they don't, the chain falls
// through to the last branch and is reported as incomplete. Each ++i consumes a value so that the
// loop doesn't read it as an option.
bool parseArgs(int argc, char** argv, CliOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Numbers out of range are refused, never wrapped into some other value.
        auto option = [&](const char* name, const char* text) {
            std::string error;
            if (setSolveOption(name, text, o.solve, error)) return true;
            std::fprintf(stderr, "korin-solver: %s: %s\n", a.c_str(), error.c_str());
            return false;
        };
        // The cast to int is exact only because each caller passes limits that fit an int; out is
        // left alone on failure.
        auto whole = [&](const char* text, int64_t lo, int64_t hi, int& out) {
            int64_t v = 0;
            if (parseWholeNumber(text, lo, hi, v)) {
                out = int(v);
                return true;
            }
            std::fprintf(stderr, "korin-solver: %s needs a whole number from %lld to %lld, not '%s'\n",
                         a.c_str(), (long long)lo, (long long)hi, text);
            return false;
        };
        const bool hasValue = i + 1 < argc;
        if (a == "--kind" && hasValue) {
            o.kindText = argv[++i];
        } else if (a == "--out" && hasValue) {
            o.out = argv[++i];
        } else if (a == "--frames" && hasValue) {
            if (!option("frames", argv[++i])) return false;
            o.framesGiven = true;
        } else if (a == "--border" && hasValue) {
            if (!whole(argv[++i], 0, INT32_MAX, o.border)) return false;
        } else if (a == "--hints" && hasValue) {
            o.hints = argv[++i];
        } else if (a == "--max-states" && hasValue) {
            if (!option("max-states", argv[++i])) return false;
            o.maxStatesGiven = true;
        } else if (a == "--weight" && hasValue) {
            if (!option("weight", argv[++i])) return false;
            o.weightGiven = true;
        } else if (a == "--hold" && hasValue) {
            if (!option("hold", argv[++i])) return false;
            o.holdGiven = true;
        } else if (a == "--archive" && hasValue) {
            o.archive = argv[++i];
        } else if (a == "--through-walls") {
            o.solve.wallsSolid = false;
        } else if (a == "--exhaustive") {
            o.solve.bound = false;
            // Counts as a chosen weight, so a weight in the hints can't replace it and solveOne
            // turns escalation off.
            o.weightGiven = true;
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--jobs" && hasValue) {
            if (!whole(argv[++i], 1, 256, o.jobs)) return false;
        } else if (a == "--progress") {
            o.solve.progress = true;
        } else if (a == "--atlas" && hasValue) {
            o.atlas = argv[++i];
        } else if (a == "--set" && hasValue) {
            if (!whole(argv[++i], 0, SetCount - 1, o.set)) return false;
        } else if (a == "--stages" && hasValue) {
            o.stagesDir = argv[++i];
        } else if (a == "--solutions" && hasValue) {
            o.solutionsDir = argv[++i];
        } else if (a == "--replay" && i + 2 < argc) {
            // Two values are consumed here, which is why this branch tests i + 2 rather than
            // hasValue.
            o.replayProof = argv[++i];
            o.replayOut = argv[++i];
        } else if (a == "--stage" && hasValue) {
            o.stage = argv[++i];
        } else if (!a.empty() && a[0] != '-' && o.stage.empty()) {
            // Reached only while no stage is set, so a second bare word is refused, whereas
            // --stage replaces an earlier one.
            o.stage = a;
        } else {
            std::fprintf(stderr, "korin-solver: unknown or incomplete option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// Decides whether a stage argument is a catalogue number or a path. A file whose name is all
// digits therefore has to be given with a folder, as in "./12".
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string executableDir() {
    char buffer[4096];
    // readlink doesn't end the text with a zero, so one byte is held back for the terminator added
    // below.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    buffer[n] = 0;
    return fs::path(buffer).parent_path().string();
}

// The archive the stage numbers are read from: --archive, ./tpabj.dat, or the one beside the program.
void chooseArchive(const CliOptions& o) {
    // Passing an error code makes these filesystem calls report failure as "not there" instead of
    // throwing.
    std::error_code ec;
    if (!o.archive.empty()) {
        setArchivePath(fs::absolute(o.archive, ec).string().c_str());
    } else if (!fs::exists("tpabj.dat", ec) && !fs::exists("tpabj", ec)) {
        const std::string beside = executableDir() + "/tpabj.dat";
        if (fs::exists(beside, ec)) setArchivePath(beside.c_str());
    }
}

struct StageSource {
    std::vector<uint8_t> bytes;
    int number; // catalogue stage, or -1
    // File name without folder or extension; it names the hints file and the proof, and labels the
    // printed results.
    std::string stem;
};

bool loadStage(const CliOptions& o, const std::string& arg, StageSource& source) {
    if (allDigits(arg)) {
        int64_t number = -1;
        // allDigits sets no limit on length or size, so the range still has to be checked here.
        if (!parseWholeNumber(arg, 0, StageCount - 1, number)) {
            std::fprintf(stderr, "korin-solver: no stage %s (0..%d)\n", arg.c_str(), StageCount - 1);
            return false;
        }
        source.number = int(number);
        // Has to come before readAsset, which reads from the archive chosen here.
        chooseArchive(o);
        const std::string name = stageFileName(source.number);
        // Drops the folder before the backslash. Without a backslash, find gives npos, and adding
        // 1 wraps to 0, which keeps the whole name.
        source.stem = name.substr(name.find('\\') + 1);
        source.stem = source.stem.substr(0, source.stem.rfind('.'));
        if (!readAsset(name.c_str(), source.bytes)) {
            std::fprintf(stderr, "korin-solver: %s is not in the archive\n", name.c_str());
            return false;
        }
        return true;
    }
    if (!readWholeFile(arg, source.bytes)) {
        std::fprintf(stderr, "korin-solver: cannot read %s\n", arg.c_str());
        return false;
    }
    source.stem = fs::path(arg).stem().string();
    // Negative for a file that isn't a catalogue stage; solveOne then has no catalogue border to
    // use.
    source.number = stageOfFileStem(source.stem);
    return true;
}

// Reads waypoints from the named hints file, or from STEM.hints beside the proofs when there is one.
// Reads the hints (waypoints and options) from the named file, or from STEM.hints beside the proofs
// when there is one. Options given on the command line win over the file's.
bool loadHints(const CliOptions& o, const StageSource& source, ControllerKind kind, SolveOptions& options) {
    std::string path = o.hints;
    std::error_code ec;
    if (path.empty()) {
        const std::string candidate = o.solutionsDir + "/" + source.stem + ".hints";
        // A missing default file is normal and leaves the options as they are, while a file named
        // with --hints must be readable.
        if (!fs::exists(candidate, ec)) return true;
        path = candidate;
    }
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        std::fprintf(stderr, "korin-solver: cannot read hints %s\n", path.c_str());
        return false;
    }
    std::string error;
    if (!parseHints(std::string(bytes.begin(), bytes.end()), kind, options, error)) {
        std::fprintf(stderr, "korin-solver: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // parseHints has written over options by now, so typed values are put back from o.solve. With
    // --hold 2 and a line "hold 4", the search uses 2.
    if (o.framesGiven) options.frameLimit = o.solve.frameLimit;
    if (o.weightGiven) options.weight = o.solve.weight;
    if (o.holdGiven) options.hold = o.solve.hold;
    if (o.maxStatesGiven) options.maxStates = o.solve.maxStates;
    std::printf("using %s: %zu waypoints, hold %d, weight %g\n", path.c_str(), options.waypoints.size(),
                options.hold, options.weight);
    return true;
}

// Solves one stage for one controller kind and returns the exit code. overBorder may be null, and
// is written only once a way has been found and replayed, so the caller must initialise it.
int solveOne(const CliOptions& o, const StageSource& source, ControllerKind kind, bool* overBorder) {
    // --border comes first, then the catalogue's time for a known stage, then -1 for no border.
    const int border = o.border >= 0 ? o.border : source.number >= 0 ? borderTimeOf(source.number) : -1;
    SolveOptions options = o.solve;
    // Twice the border in frames of 16 ms, but at least 100: a border of 10000 ms gives 625 * 2 =
    // 1250 frames, while 700 ms gives 43 * 2 = 86, raised to 100. It is set before loadHints so
    // that a "frames" line can still replace it.
    if (!o.framesGiven && border > 0) options.frameLimit = std::max(border / 16 * 2, 100);
    // Kept to notice whether the hints change the weight. A hints line repeating the same weight
    // looks like no line at all and leaves escalation on.
    const double weightBefore = options.weight;
    if (!loadHints(o, source, kind, options)) return 2;
    // A weight of its own (on the command line or in the hints) is kept: no greedier rounds.
    options.escalate = !o.weightGiven && options.weight == weightBefore;
    // A stage outside the catalogue is played as number 20. The search and the replay check must
    // get the same number and the same border, or they could play different stages.
    const int stageNumber = source.number >= 0 ? source.number : 20;
    // Without a border the map gets the whole frame limit in milliseconds, so 1250 frames become
    // 20000.
    const int borderForMap = border > 0 ? border : options.frameLimit * 16;

    const SolveResult r = solveStage(source.bytes, kind, stageNumber, borderForMap, options);
    const char* kindName = kindWord(kind);
    if (!r.solved) {
        std::printf("%s %s: %s %s (%lld states, %.2f s)\n", source.stem.c_str(), kindName,
                    r.exhausted ? "UNSOLVABLE:" : "NOT SOLVED:", r.error.c_str(), (long long)r.states,
                    r.seconds);
        // The bound may cut off ways into walls, so "unsolvable" holds only for the ways it allows.
        if (r.exhausted && options.bound && options.wallsSolid)
            std::printf(
                "%s %s: the bound takes walls as solid; --through-walls or --exhaustive also try ways "
                "into them\n",
                source.stem.c_str(), kindName);
        return 1;
    }
    const int timeMs = r.frames * 16;
    // The proof is played once more from the start, to be sure the way holds as a whole.
    const int32_t check = replayInputs(source.bytes, kind, stageNumber, borderForMap, r.inputs, nullptr);
    // replayInputs must end on exactly the frame count the search claimed; otherwise nothing is
    // written and the code is 3.
    if (check != r.frames) {
        std::printf("%s %s: internal error: the way found does not replay (%d of %d frames)\n",
                    source.stem.c_str(), kindName, check, r.frames);
        return 3;
    }
    // A time equal to the border is still within it, and a stage without a border is never over.
    if (overBorder) *overBorder = border > 0 && timeMs > border;
    std::printf("%s %s: best %d ms (%d frames)", source.stem.c_str(), kindName, timeMs, r.frames);
    if (border > 0)
        std::printf(", border %d ms, ratio %.3f%s", border, double(timeMs) / border,
                    timeMs > border ? " OVER THE BORDER" : "");
    std::printf(", %lld states, %lld expanded, %.2f s%s\n", (long long)r.states, (long long)r.expanded,
                r.seconds,
                r.weight > 1.0 || r.hold > 1 || !options.waypoints.empty() ? " (not proven fastest)" : "");

    // Without --out the result is only printed. allCommand always fills out in, so its children do
    // write proofs.
    if (!o.out.empty()) {
        Proof proof{};
        proof.stage = source.number;
        proof.kind = kind;
        proof.timeMs = timeMs;
        // The proof stores 0 for no border, not the -1 used in this method.
        proof.borderMs = border > 0 ? border : 0;
        proof.frames = r.inputs;
        std::string path = o.out;
        std::error_code ec;
        // A trailing slash counts as a folder even if none exists yet. In a folder the file name
        // is built from stem and kind, which keeps the keyboard and remote proofs of a stage
        // apart.
        if (fs::is_directory(path, ec) || (!path.empty() && path.back() == '/'))
            path = (fs::path(path) / proofFileNameForStem(source.stem, kind)).string();
        std::string error;
        if (!writeProofFile(path, proof, error)) {
            std::fprintf(stderr, "korin-solver: %s\n", error.c_str());
            return 2;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}

int solveCommand(const CliOptions& o) {
    StageSource source{};
    if (!loadStage(o, o.stage, source)) return 2;
    std::vector<ControllerKind> kinds;
    if (o.kindText == "both") {
        kinds = {KeyboardPad, Remote};
    } else {
        const ControllerKind kind = kindOfWord(o.kindText);
        if (kind == NoController) {
            std::fprintf(stderr, "korin-solver: --kind must be keyboard, remote or both\n");
            return 2;
        }
        kinds = {kind};
    }
    int worst = 0;
    // A failure for one kind doesn't stop the other. The highest code is returned: 1 for keyboard
    // and 0 for remote gives 1.
    for (ControllerKind kind : kinds)
        worst = std::max(worst, solveOne(o, source, kind, nullptr));
    return worst;
}

// Re-solves every stage file of the folder (of one set with --set) for each kind it needs, writing
// the proofs into the solutions folder; one process per stage and kind, --jobs at a time.
int allCommand(const CliOptions& o) {
    struct Task {
        std::string file;
        ControllerKind kind;
    };
    std::vector<Task> tasks;
    std::vector<fs::path> files;
    std::error_code ec;
    // If the folder can't be opened, the loop has nothing to visit and the run ends at the "no
    // stage files" message.
    for (const fs::directory_entry& e : fs::directory_iterator(o.stagesDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".stg") files.push_back(e.path());
    // Directory order is unspecified; sorting gives the tasks, and so the list of failures, a
    // stable basis.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const int stage = stageOfFileStem(file.stem().string());
        // A set runs from its first stage up to, but not including, the first stage of the next
        // one. For the last set this asks for firstStageOfSet(SetCount), which therefore has to be
        // a valid call.
        if (o.set >= 0 && (stage < firstStageOfSet(o.set) || stage >= firstStageOfSet(o.set + 1))) continue;
        // Files outside the catalogue count as Common and so get a task for both kinds.
        const StageVariant variant = stage >= 0 ? variantOf(stage) : Common;
        if (variant != RemoteOnly) tasks.push_back({file.string(), KeyboardPad});
        if (variant != PadOnly) tasks.push_back({file.string(), Remote});
    }
    if (tasks.empty()) {
        std::fprintf(stderr, "korin-solver: no stage files in %s\n", o.stagesDir.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    CliOptions each = o;
    each.out = o.out.empty() ? o.solutionsDir : o.out;
    const int jobs = std::max(1, o.jobs);
    int running = 0, failed = 0, over = 0;
    std::vector<std::string> failures;
    // Runs parallel to tasks: pids[i] is the child working on tasks[i]. -1 marks a task not yet
    // started and matches no child.
    std::vector<pid_t> pids(tasks.size(), -1);
    // Blocks until some child ends, frees its job slot and books its result. Children finish in
    // any order, so the task is found by process id.
    auto reap = [&]() {
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid <= 0) return;
        running -= 1;
        // A child ended by a signal has no exit code and is booked as 3, an error, so one crash
        // costs one task and not the run.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
        for (size_t i = 0; i < tasks.size(); ++i)
            if (pids[i] == pid && code != 0) {
                const std::string what =
                    fs::path(tasks[i].file).stem().string() + " " + kindWord(tasks[i].kind);
                // Solved and written, but slower than the border, so it is counted apart from the
                // failures.
                if (code == 5) {
                    over += 1;
                    failures.push_back(what + ": over the border");
                } else {
                    failed += 1;
                    failures.push_back(what + (code == 1 ? ": not solved" : ": error"));
                }
            }
    };
    for (size_t i = 0; i < tasks.size(); ++i) {
        while (running >= jobs)
            reap();
        // Text still in the buffers would be copied into the child by fork and could be printed
        // twice.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) {
            // From here to _exit only the child runs. It loads the stage itself, and its search
            // memory goes back to the system when it ends.
            StageSource source{};
            if (!loadStage(each, tasks[i].file, source)) _exit(2);
            bool overBorder = false;
            const int code = solveOne(each, source, tasks[i].kind, &overBorder);
            // _exit doesn't flush the standard streams, so the result lines would be lost without
            // this.
            std::fflush(stdout);
            // 5 replaces only a 0, so a real failure keeps its own code.
            _exit(code == 0 && overBorder ? 5 : code);
        }
        if (pid < 0) {
            std::fprintf(stderr, "korin-solver: cannot start a worker\n");
            return 2;
        }
        pids[i] = pid;
        running += 1;
    }
    while (running > 0)
        reap();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Solved within the border is what remains: 10 tasks with 1 over and 2 failed leave 7.
    std::printf(
        "%zu proofs in %.1f s with %d jobs: %zu solved within the border, %d over it, %d not solved\n",
        tasks.size(), seconds, jobs, tasks.size() - size_t(over) - size_t(failed), over, failed);
    for (const std::string& f : failures)
        std::printf("  %s\n", f.c_str());
    // Stages over the border are in failures too, so they also make the whole run return 1.
    return failures.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    CliOptions o;
    if (!parseArgs(argc, argv, o)) return usage();
    // The order of these tests sets precedence when several modes are given: atlas, then replay,
    // then --all.
    if (!o.atlas.empty()) return atlasCommand(o.atlas, o.set, o.stagesDir, o.solutionsDir);
    if (!o.replayProof.empty()) {
        chooseArchive(o);
        return replayCommand(o.replayProof, o.replayOut, o.stage);
    }
    if (o.all) return allCommand(o);
    // Checked only now because the modes above need neither a stage nor a kind.
    if (o.stage.empty() || o.kindText.empty()) return usage();
    return solveCommand(o);
}
