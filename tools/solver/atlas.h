// The solver's two outputs besides proofs: the stage atlas for designers and reviewers, and the
// export of a proof as a replay file of the game.
#pragma once
#include <string>

// Draws every stage of the set (all sets when set < 0) found in stagesDir, with the path of its
// stored proofs from solutionsDir, into one PNG.
int atlasCommand(const std::string& outPath, int set, const std::string& stagesDir,
                 const std::string& solutionsDir);
// Writes the proof as a replay file; stageArg overrides the proof's stage (a file or a number).
int replayCommand(const std::string& proofPath, const std::string& outPath, const std::string& stageArg);
