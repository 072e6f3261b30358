// Every stage file of the game has stored proofs that reach its goal within the border time, played
// through the real play frame step of a time-attack session, as the game's playing state does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/play_step.h"
#include "app/save.h"
#include "platform/archive.h"
#include "proof.h"
#include "session/play_session.h"
#include "session/replay_log.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<ControllerKind> kindsOf(StageVariant variant) {
    if (variant == PadOnly) return {KeyboardPad};
    if (variant == RemoteOnly) return {Remote};
    return {KeyboardPad, Remote};
}

std::vector<fs::path> stageFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".stg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Copies the stage files into tpabj/ of the working directory, where the archive reader finds them
// when there is no tpabj.dat, and checks each stage's proofs. One message per failure.
std::vector<std::string> checkStageFolder(const fs::path& stages, const fs::path& solutions) {
    std::vector<std::string> failures;
    fs::create_directories("tpabj");
    const std::vector<fs::path> files = stageFiles(stages);
    for (const fs::path& file : files)
        fs::copy_file(file, fs::path("tpabj") / file.filename(), fs::copy_options::overwrite_existing);
    closeArchive();
    for (const fs::path& file : files) {
        const std::string stem = file.stem().string();
        const int stage = stageOfFileStem(stem);
        if (stage < 0) {
            failures.push_back(file.filename().string() + ": not a file name of the catalogue");
            continue;
        }
        for (ControllerKind kind : kindsOf(variantOf(stage))) {
            const fs::path proofPath = solutions / proofFileName(stage, kind);
            Proof proof{};
            std::string error;
            if (!readProofFile(proofPath.string(), proof, error)) {
                failures.push_back(stem + " " + kindWord(kind) + ": no proof (" + error + ")");
                continue;
            }
            if (proof.kind != kind) {
                failures.push_back(proofPath.filename().string() + ": says kind " + kindWord(proof.kind));
                continue;
            }
            const ProofRun run = playProof(proof, stage, false, false);
            if (!proofPasses(run)) {
                std::string why = run.error;
                if (run.reached && run.elapsedMs > run.borderMs)
                    why = "goal at " + std::to_string(run.elapsedMs) + " ms, over the border of " +
                          std::to_string(run.borderMs) + " ms";
                failures.push_back(stem + " " + kindWord(kind) + ": proof fails: " + why);
            }
        }
    }
    return failures;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines)
        s += "  " + line + "\n";
    return s;
}

} // namespace

TEST(StoredProofs, EveryStageFileHasPassingProofsForItsControllerKinds) {
    TempWorkDir dir;
    const fs::path stages = fs::path(sourceDir()) / "assets" / "stages";
    const fs::path solutions = fs::path(sourceDir()) / "assets" / "solutions";
    const std::vector<std::string> failures = checkStageFolder(stages, solutions);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failing:\n" << joined(failures);
    std::printf("%zu stage files checked\n", stageFiles(stages).size());
}

// The example proofs of the solver's own small stages play on them, installed as stage 0.
TEST(StoredProofs, ExampleProofsReachTheGoalOfTheirStages) {
    TempWorkDir dir;
    const fs::path examples = fs::path(sourceDir()) / "assets" / "solutions" / "examples";
    const fs::path stages = fs::path(sourceDir()) / "tests" / "solver" / "stages";
    int checked = 0;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(examples, ec)) {
        if (e.path().extension() != ".proof") continue;
        Proof proof{};
        std::string error;
        ASSERT_TRUE(readProofFile(e.path().string(), proof, error)) << error;
        const std::string name = e.path().stem().string();
        const fs::path stage = stages / (name.substr(0, name.rfind('-')) + ".stg");
        fs::create_directories("tpabj");
        fs::copy_file(stage, "tpabj/stage0.stg", fs::copy_options::overwrite_existing);
        closeArchive();
        const ProofRun run = playProof(proof, 0, false, false);
        EXPECT_TRUE(proofPasses(run)) << name << ": " << run.error;
        EXPECT_EQ(run.frames, int(proof.frames.size())) << name;
        EXPECT_EQ(run.elapsedMs, proof.timeMs) << name;
        checked += 1;
    }
    EXPECT_GE(checked, 2);
}

// A proof that no longer fits its stage, a stage without a proof and a proof that breaks the input
// rules all fail the check.
TEST(StoredProofs, ChangedStagesMissingProofsAndBrokenRulesFail) {
    TempWorkDir dir;
    fs::create_directories("stages");
    fs::create_directories("solutions");
    // Stage 8 is a Common stage: it needs a keyboard and a remote proof.
    const std::string flat = "                    \n"
                             " s                G \n"
                             "BBBBBBBBBBBBBBBBBBBB\n";
    writeTextFile("stages/stage8.stg", flat);
    // Holding right reaches the goal in frame 79 with either controller.
    writeTextFile("solutions/stage8-keyboard.proof", "kind keyboard\n79 R\n");
    writeTextFile("solutions/stage8-remote.proof", "kind remote\n79 R\n");
    EXPECT_TRUE(checkStageFolder("stages", "solutions").empty())
        << joined(checkStageFolder("stages", "solutions"));

    // One frame short.
    writeTextFile("solutions/stage8-remote.proof", "kind remote\n78 R\n");
    std::vector<std::string> failures = checkStageFolder("stages", "solutions");
    ASSERT_EQ(failures.size(), 1u) << joined(failures);
    EXPECT_NE(failures[0].find("stage8 remote: proof fails"), std::string::npos) << failures[0];

    // The goal moved one cell further: the keyboard proof stops short too.
    writeTextFile("solutions/stage8-remote.proof", "kind remote\n79 R\n");
    writeTextFile("stages/stage8.stg", "                    \n"
                                       " s                 G\n"
                                       "BBBBBBBBBBBBBBBBBBBB\n");
    failures = checkStageFolder("stages", "solutions");
    EXPECT_EQ(failures.size(), 2u) << joined(failures);

    // A modifier is no keyboard button; a proof for a missing kind is a failure as well.
    writeTextFile("stages/stage8.stg", flat);
    writeTextFile("solutions/stage8-keyboard.proof", "kind keyboard\n1 RM\n78 R\n");
    fs::remove("solutions/stage8-remote.proof");
    failures = checkStageFolder("stages", "solutions");
    ASSERT_EQ(failures.size(), 2u) << joined(failures);
    EXPECT_NE(failures[0].find("breaks the input rules"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("no proof"), std::string::npos) << failures[1];
}

// Played to its end, a proof's time attack stores the record's replay file, and a replay session
// that reads it back reaches the goal in the same frame.
TEST(StoredProofs, AProofPlayedToTheEndLeavesAReplayThatReplaysIt) {
    TempWorkDir dir;
    fs::create_directories("tpabj");
    fs::create_directories("replay");
    fs::copy_file(fs::path(sourceDir()) / "tests" / "solver" / "stages" / "turn.stg", "tpabj/stage0.stg");
    closeArchive();
    Proof proof{};
    std::string error;
    ASSERT_TRUE(readProofFile(sourceDir() + "/assets/solutions/examples/turn-remote.proof", proof, error))
        << error;
    const ProofRun run = playProof(proof, 0, false, true);
    ASSERT_TRUE(proofPasses(run)) << run.error;
    ASSERT_TRUE(fs::exists("replay/replay0.dat"));
    EXPECT_EQ(fs::file_size("replay/replay0.dat"), uintmax_t(ReplayFileSize));

    SaveData save = defaultSave();
    PlaySession* session = createSession(0, 0, KeyboardPad, save, true, true);
    ASSERT_NE(session->replay, nullptr);
    EXPECT_EQ(session->replay->controllerKind, Remote);
    EXPECT_EQ(session->replay->frameCount, run.frames);
    PlayStep step{};
    step.kind = Remote; // the replay's kind, as the input step switches it
    step.rumbleFrames = -1;
    int running = 0;
    bool reached = false;
    for (int frame = 0; frame < 1000 && !reached; ++frame) {
        const bool feeds = replayDrivesInput(*session);
        if (feeds)
            playFrame(*session->replay, step.buttons, step.motion);
        else
            step.buttons = LogicalButtons{};
        step.map = session->map;
        step.mode = session->mode;
        step.replay = session->replay;
        stepPlaying(step);
        running += feeds ? 1 : 0;
        reached = session->map->ended || (step.stageFinished && stepRun(*session));
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(running, run.frames);
    EXPECT_EQ(session->map->elapsedMs, run.elapsedMs);
    destroySession(session);
}
