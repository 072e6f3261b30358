// A proof as a replay file: the proof is played as a time attack in a scratch folder, where the
// session records it and, as a new record, writes the replay file itself; that file is copied out.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "atlas.h"
#include "platform/archive.h"
#include "proof.h"
#include "search.h"
#include "session/replay_log.h"
#include "stage/catalogue.h"

namespace fs = std::filesystem;

namespace {

// Carries out the solver's replay command: it loads a proof, settles which stage bytes and stage
// number to use, and lets playProof make the replay in a temporary working directory. Paths are
// resolved before the directory changes, the result is copied out while it is still current, and
// the old directory is restored before the temporary one is deleted.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string archiveName(int stage) {
    const std::string name = stageFileName(stage);
    return name.substr(name.find('\\') + 1);
}

} // namespace

// Returns 0 when the replay was written, 1 when the proof is too long or misses the goal, and 2
// for trouble with files, the stage choice or the scratch folder.
int replayCommand(const std::string& proofPath, const std::string& outPath, const std::string& stageArg) {
    Proof proof{};
    std::string error;
    if (!readProofFile(proofPath, proof, error)) {
        std::fprintf(stderr, "korin-solver: %s\n", error.c_str());
        return 2;
    }
    if (proof.frames.size() > size_t(ReplayFrameCount)) {
        std::fprintf(stderr, "korin-solver: the proof has %zu frames; a replay holds at most %d\n",
                     proof.frames.size(), ReplayFrameCount);
        return 1;
    }
    // The stage: a stage file, a number of the archive, or the proof's own stage from the archive.
    int stage = proof.stage;
    std::vector<uint8_t> bytes;
    // An argument of digits alone is a stage number; a file named "12" has to be given as "./12".
    if (!stageArg.empty() && !allDigits(stageArg)) {
        std::ifstream in(stageArg, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "korin-solver: cannot read %s\n", stageArg.c_str());
            return 2;
        }
        const std::string text = s.str();
        bytes.assign(text.begin(), text.end());
        // A file with a catalogue name overrides the proof's stage number; otherwise that number
        // stays in force.
        const int named = stageOfFileStem(fs::path(stageArg).stem().string());
        if (named >= 0) stage = named;
    } else {
        int64_t number = -1;
        if (!stageArg.empty())
            stage = parseWholeNumber(stageArg, 0, StageCount - 1, number) ? int(number) : -1;
        if (stage < 0 || stage >= StageCount) {
            std::fprintf(stderr, "korin-solver: the proof names no stage of the catalogue; give --stage\n");
            return 2;
        }
        if (!readAsset(stageFileName(stage), bytes)) {
            std::fprintf(stderr, "korin-solver: %s is not in the archive\n", stageFileName(stage));
            return 2;
        }
    }
    if (stage < 0 || stage >= StageCount) {
        // A stage file outside the catalogue plays as stage 0, the first debug stage.
        std::printf("%s is no catalogue stage: recorded as stage 0\n", stageArg.c_str());
        stage = 0;
    }

    std::error_code ec;
    // Made absolute now, since a relative path would point into the scratch folder after the
    // directory change.
    const fs::path out = fs::absolute(outPath, ec);
    const fs::path previous = fs::current_path(ec);
    char scratchName[] = "/tmp/korin-replay-XXXXXX";
    if (!mkdtemp(scratchName)) {
        std::fprintf(stderr, "korin-solver: cannot make a scratch folder\n");
        return 2;
    }
    const fs::path scratch = scratchName;
    fs::create_directories(scratch / "tpabj", ec);
    fs::create_directories(scratch / "replay", ec);
    {
        // The enclosing block closes the stream, so the stage is flushed to disk before playProof
        // loads it.
        std::ofstream stageFile(scratch / "tpabj" / archiveName(stage), std::ios::binary);
        stageFile.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::current_path(scratch, ec);
    setArchivePath(nullptr);
    closeArchive();
    // finishRun must be true here: the replay file is stored only once the end display has run
    // out.
    const ProofRun run = playProof(proof, stage, false, true);
    char name[32];
    replayFileName(stage, name);
    std::string stored = name;
    for (char& c : stored)
        if (c == '\\') c = '/';
    // The stored name is relative, so this test and the copy must come before the working
    // directory is restored.
    const bool written = run.reached && fs::exists(stored, ec);
    if (written) fs::copy_file(stored, out, fs::copy_options::overwrite_existing, ec);
    fs::current_path(previous, ec);
    fs::remove_all(scratch, ec);
    // Reported only after the cleanup, so a failed playback also gets its scratch folder removed.
    if (!run.reached) {
        std::fprintf(stderr, "korin-solver: the proof does not reach the goal: %s\n", run.error.c_str());
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "korin-solver: the session wrote no replay\n");
        return 2;
    }
    std::printf("wrote %s: stage %d, %s, %d frames, %d ms (border %d ms)\n", out.string().c_str(), stage,
                kindWord(proof.kind), run.frames, run.elapsedMs, run.borderMs);
    return 0;
}
