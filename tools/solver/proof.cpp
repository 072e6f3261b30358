// Proofs: the text form, the input rules of one frame, and the playback on a real session.
#include "proof.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/play_step.h"
#include "app/save.h"
#include "platform/files.h"
#include "session/play_session.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"

namespace {

// Converts proofs between memory and text, checks and starts the input of each frame, and plays a
// whole proof on a time-attack session. Formatting and parsing share the same word tables, so a
// letter or command means the same in both directions. A stored proof passes through readProofFile
// and parseProof to playProof, which hands one entry per running frame to applyProofFrame and then
// lets the game step. The motion countdowns stay alive in that loop from frame to frame, because
// the input rules depend on them. The outcome is a ProofRun, which proofPasses judges.
struct CommandWord {
    uint16_t bit;
    const char* word;
};

const CommandWord commandWords[] = {
    {StartHighJump, "hj"},  {StartDashRight, "dr"}, {StartDashLeft, "dl"},
    {StartTurnRight, "tr"}, {StartTurnLeft, "tl"},  {StartFlip, "fl"},
};

struct ButtonLetter {
    uint16_t bit;
    char letter;
};

// The table order is the letter order of written proofs: InJump with InRight gives "RJ". Reading
// accepts the letters in any order.
const ButtonLetter buttonLetters[] = {
    {InRight, 'R'}, {InLeft, 'L'}, {InJump, 'J'}, {InAction, 'A'}, {InModifier, 'M'},
};

// Letters up to the first '+' are buttons; each '+' then opens a command name. In "AM+hj+dr" the
// first loop stops at index 2, and the second takes "hj" and then "dr". Repeats change nothing,
// since bits are joined with OR. On false, input may hold the bits read so far.
bool parseFrameWord(const std::string& word, uint16_t& input) {
    input = 0;
    size_t i = 0;
    if (word == "-") return true;
    for (; i < word.size() && word[i] != '+'; ++i) {
        bool known = false;
        for (const ButtonLetter& b : buttonLetters)
            if (word[i] == b.letter) {
                input |= b.bit;
                known = true;
            }
        // A '-' among the letters must pass, because formatInput writes a command without buttons
        // as "-+fl".
        if (!known && word[i] != '-') return false;
    }
    while (i < word.size()) {
        // word[i] is '+'
        size_t end = word.find('+', i + 1);
        if (end == std::string::npos) end = word.size();
        // A trailing '+' or a "++" gives an empty name here, which matches no command and refuses
        // the word.
        const std::string name = word.substr(i + 1, end - i - 1);
        bool known = false;
        for (const CommandWord& c : commandWords)
            if (name == c.word) {
                input |= c.bit;
                known = true;
            }
        if (!known) return false;
        i = end;
    }
    return true;
}

// A decimal number within [lo, hi]; digits beyond the range are refused, never wrapped.
bool parseInt(const std::string& s, long& value, long lo = LONG_MIN, long hi = LONG_MAX) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a leftover ERANGE would refuse a good
    // number.
    errno = 0;
    value = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0' && errno != ERANGE && value >= lo && value <= hi;
}

struct HeaderRange {
    const char* word;
    long lo, hi;
};
// parseProof searches this table without an end check, so each numeric key it accepts must have a
// row here. The limits also make its casts to int32_t lossless.
constexpr HeaderRange headerRanges[] = {
    {"stage", -1, StageCount - 1},
    {"frames", 0, MaxProofFrames},
    {"time", INT32_MIN, INT32_MAX},
    {"border", INT32_MIN, INT32_MAX},
};

} // namespace

const char* kindWord(ControllerKind kind) {
    return kind == Remote ? "remote" : kind == KeyboardPad ? "keyboard" : "none";
}

// Reads more words than kindWord writes: "pad" loads as KeyboardPad and is saved again as
// "keyboard". The word "none" gives NoController, which parseProof refuses.
ControllerKind kindOfWord(const std::string& word) {
    if (word == "keyboard" || word == "pad" || word == "joypad") return KeyboardPad;
    if (word == "remote" || word == "wii") return Remote;
    return NoController;
}

std::string formatInput(uint16_t input) {
    std::string s;
    for (const ButtonLetter& b : buttonLetters)
        if (input & b.bit) s += b.letter;
    if (s.empty()) s = "-";
    for (const CommandWord& c : commandWords)
        if (input & c.bit) {
            s += '+';
            s += c.word;
        }
    return s;
}

std::string formatProof(const Proof& proof) {
    std::string text = "# korin proof: runs of equal frames from the first running frame to the goal.\n"
                       "# R right, L left, J jump, A action, M modifier (B); +hj high jump, +dr/+dl dash,\n"
                       "# +tr/+tl turn, +fl flip: commands the input layer starts in that frame.\n";
    // The header block needs at most 87 characters, with "keyboard" and four numbers of 11
    // characters each. A longer key or a new line has to be counted against this size.
    char line[96];
    std::snprintf(line, sizeof line, "stage %d\nkind %s\nframes %d\ntime %d\nborder %d\n", proof.stage,
                  kindWord(proof.kind), int(proof.frames.size()), proof.timeMs, proof.borderMs);
    text += line;
    // Each pass writes one run and jumps to its end: the frames R, R, nothing become "2 R" and "1
    // -".
    for (size_t i = 0; i < proof.frames.size();) {
        size_t j = i + 1;
        while (j < proof.frames.size() && proof.frames[j] == proof.frames[i])
            ++j;
        std::snprintf(line, sizeof line, "%d %s\n", int(j - i), formatInput(proof.frames[i]).c_str());
        text += line;
        i = j;
    }
    return text;
}

// Header lines and runs may come in any order, and a repeated key overwrites the earlier value.
// Only the kind is required: without their lines, stage stays -1 and time and border stay 0. On
// failure the proof is left partly filled, so callers must not use it.
bool parseProof(const std::string& text, Proof& proof, std::string& error) {
    proof = Proof{};
    proof.stage = -1;
    proof.kind = NoController;
    long declaredFrames = -1;
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        lineNumber += 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comments go before the line is split, so a remark after a run does not count as a third
        // word.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Two words: a key or count, and a value.
        size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos) continue;
        size_t b = line.find_first_of(" \t", a);
        const std::string first = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
        std::string second;
        if (b != std::string::npos) {
            size_t c = line.find_first_not_of(" \t", b);
            if (c != std::string::npos) {
                size_t d = line.find_first_of(" \t", c);
                second = line.substr(c, d == std::string::npos ? std::string::npos : d - c);
                if (d != std::string::npos && line.find_first_not_of(" \t", d) != std::string::npos) {
                    error = "line " + std::to_string(lineNumber) + ": more than two words";
                    return false;
                }
            }
        }
        long value = 0;
        if (first == "kind") {
            proof.kind = kindOfWord(second);
            if (proof.kind == NoController) {
                error = "line " + std::to_string(lineNumber) + ": unknown controller kind '" + second + "'";
                return false;
            }
        } else if (first == "stage" || first == "frames" || first == "time" || first == "border") {
            const HeaderRange* range = headerRanges;
            while (first != range->word)
                ++range;
            if (!parseInt(second, value, range->lo, range->hi)) {
                error = "line " + std::to_string(lineNumber) + ": '" + first + "' needs a number from " +
                        std::to_string(range->lo) + " to " + std::to_string(range->hi);
                return false;
            }
            if (first == "stage") proof.stage = int32_t(value);
            if (first == "frames") declaredFrames = value;
            if (first == "time") proof.timeMs = int32_t(value);
            if (first == "border") proof.borderMs = int32_t(value);
        } else if (parseInt(first, value)) {
            uint16_t input = 0;
            // The test for an empty second word is needed because parseFrameWord accepts an empty
            // word as nothing held; a bare "12" would otherwise add 12 idle frames.
            if (value < 1 || value > MaxProofFrames || second.empty() || !parseFrameWord(second, input)) {
                error = "line " + std::to_string(lineNumber) + ": bad frame run '" + line + "'";
                return false;
            }
            // Checked before the insert, so the list never grows past the limit: with 199999
            // frames stored, a run of 2 is refused.
            if (proof.frames.size() + size_t(value) > size_t(MaxProofFrames)) {
                error = "line " + std::to_string(lineNumber) + ": too many frames";
                return false;
            }
            proof.frames.insert(proof.frames.end(), size_t(value), input);
        } else {
            error = "line " + std::to_string(lineNumber) + ": unknown line '" + line + "'";
            return false;
        }
    }
    if (proof.kind == NoController) {
        error = "no controller kind";
        return false;
    }
    // The frames line is optional, with -1 marking its absence. When present, it exposes a file
    // that lost or gained runs.
    if (declaredFrames >= 0 && size_t(declaredFrames) != proof.frames.size()) {
        error = "the frame runs add up to " + std::to_string(proof.frames.size()) + ", not " +
                std::to_string(declaredFrames);
        return false;
    }
    return true;
}

bool readProofFile(const std::string& path, Proof& proof, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path.c_str(), bytes, 16 * 1024 * 1024)) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseProof(std::string(bytes.begin(), bytes.end()), proof, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool writeProofFile(const std::string& path, const Proof& proof, std::string& error) {
    const std::string text = formatProof(proof);
    if (!writeFileAtomic(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), int(text.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// The stem is put back into the catalogue's form, folder and backslash included, and compared
// exactly, so case matters.
int stageOfFileStem(const std::string& stem) {
    const std::string name = "tpabj\\" + stem + ".stg";
    for (int s = 0; s < StageCount; ++s)
        if (name == stageFileName(s)) return s;
    return -1;
}

std::string proofFileNameForStem(const std::string& stem, ControllerKind kind) {
    return stem + "-" + kindWord(kind) + ".proof";
}

std::string proofFileName(int stage, ControllerKind kind) {
    // Cuts "tpabj\stage68w.stg" down to "stage68w". A name without a backslash stays whole, since
    // npos + 1 wraps to 0.
    std::string name = stageFileName(stage);
    name = name.substr(name.find('\\') + 1);
    name = name.substr(0, name.rfind('.'));
    return proofFileNameForStem(name, kind);
}

// All checks come before the first write to motion, so a refused frame leaves the countdowns as
// they were. The buttons are overwritten even then.
bool applyProofFrame(uint16_t input, ControllerKind kind, LogicalButtons& buttons, MotionCommands& motion) {
    buttons = LogicalButtons{};
    const bool remote = kind == Remote;
    // Action alone is still allowed without a remote; only the modifier and the command bits are
    // refused.
    if (!remote && (input & (InModifier | ChargeStarts | RingStarts))) return false;
    buttons.right = (input & InRight) ? 1 : 0;
    buttons.left = (input & InLeft) ? 1 : 0;
    buttons.jump = (input & InJump) ? 1 : 0;
    buttons.action = (input & InAction) ? 1 : 0;
    buttons.modifier = (input & InModifier) ? 1 : 0;

    const uint16_t charge = input & ChargeStarts;
    const uint16_t ring = input & RingStarts;
    if (charge) {
        // These are the live countdowns left by earlier frames. A start bit therefore belongs in a
        // single frame; repeating it while the command still counts down breaks the proof.
        const bool idle = motion.highJumpCmd == 0 && motion.dashRightCmd == 0 && motion.dashLeftCmd == 0;
        const bool bothDashes = (charge & StartDashRight) && (charge & StartDashLeft);
        if (!idle || !buttons.action || !buttons.modifier || bothDashes) return false;
    }
    if (ring) {
        const bool idle = motion.turnRightCmd == 0 && motion.turnLeftCmd == 0 && motion.flipCmd == 0;
        // Equality with a single bit rules out pairs: StartTurnRight with StartFlip is 256 + 1024
        // = 1280, which equals none of the three.
        const bool one = ring == StartTurnRight || ring == StartTurnLeft || ring == StartFlip;
        // Charge commands need the modifier and ring commands forbid it, so a frame asking for
        // both kinds fails one of the two checks.
        if (!idle || !buttons.action || buttons.modifier || !one) return false;
    }
    if (charge & StartHighJump) motion.highJumpCmd = ChargeCommandStart;
    if (charge & StartDashRight) motion.dashRightCmd = ChargeCommandStart;
    if (charge & StartDashLeft) motion.dashLeftCmd = ChargeCommandStart;
    if (ring == StartTurnRight) motion.turnRightCmd = RingCommandStart;
    if (ring == StartTurnLeft) motion.turnLeftCmd = RingCommandStart;
    if (ring == StartFlip) motion.flipCmd = RingCommandStart;
    return true;
}

// The stage argument decides what is played; proof.stage is not consulted. The session is created
// and destroyed here, so each return after createSession must destroy it first.
ProofRun playProof(const Proof& proof, int stage, bool keepPath, bool finishRun) {
    ProofRun run{};
    if (stage < 0 || stage >= StageCount) {
        run.error = "not a stage of the catalogue";
        return run;
    }
    if (proof.kind != KeyboardPad && proof.kind != Remote) {
        run.error = "no controller kind";
        return run;
    }
    SaveData save = defaultSave();
    PlaySession* session = createSession(stage, 0, proof.kind, save, true, false);
    if (!session->map || session->map->rows == 0 || session->map->columns == 0) {
        run.error = std::string("the stage file ") + stageFileName(stage) + " is missing or empty";
        destroySession(session);
        return run;
    }
    run.borderMs = session->map->borderTimeMs;
    // Set once the stage has loaded; from here on only a frame that breaks the input rules clears
    // it.
    run.valid = true;

    PlayStep step{};
    step.kind = proof.kind;
    step.rumbleFrames = -1;
    bool runOver = false;
    // The frame as the game plays it: the step, then the session's end of a finished stage.
    auto gameFrame = [&]() {
        // Fetched from the session before each step, so a change that stepRun makes there reaches
        // the next frame.
        step.map = session->map;
        step.mode = session->mode;
        step.replay = session->replay;
        stepPlaying(step);
        // stepRun is called only for a finished stage, and runOver describes the latest frame
        // alone.
        runOver = step.stageFinished && stepRun(*session);
    };
    size_t next = 0;
    // Leaves 1000 frames beyond the longest proof for the ready display, and ends the loop even if
    // the stage never starts running.
    for (int guard = 0; guard < MaxProofFrames + 1000; ++guard) {
        StageMap& map = *session->map;
        // Taken before the step, because the state at the start of a frame decides whether it uses
        // up a proof entry.
        const bool running = !map.readyPhase && !map.ended;
        if (running) {
            // As a replay does: the recorded frames drive the input only while the stage runs.
            if (next >= proof.frames.size()) break;
            // step.motion is carried over between frames and must not be reset here, or the idle
            // checks would pass wrongly.
            if (!applyProofFrame(proof.frames[next], proof.kind, step.buttons, step.motion)) {
                run.valid = false;
                run.error = "frame " + std::to_string(next + 1) + " (" + formatInput(proof.frames[next]) +
                            ") breaks the input rules";
                break;
            }
            // Stored after the commands start but before the step, so a fresh command is recorded
            // at its starting value.
            run.motions.push_back(step.motion);
            next += 1;
        } else {
            step.buttons = LogicalButtons{};
        }
        gameFrame();
        // Looked up again because gameFrame may have run stepRun on the session since the first
        // reference was taken.
        StageMap& after = *session->map;
        if (running) {
            run.frames += 1;
            if (keepPath) run.path.push_back({after.cat.x, after.cat.y, after.angle, after.flipped});
        }
        run.elapsedMs = after.elapsedMs;
        // The time attack's end display is short: a goal taken while the go banner still shows ends
        // the stage within the same frame, and the map is no longer marked ended then.
        if (after.ended || (running && runOver)) {
            run.reached = true;
            break;
        }
        if (runOver) break;
    }
    // The end display runs out with nothing held; a new record then stores its replay file.
    for (int i = 0; finishRun && run.reached && !runOver && i < 1000; ++i) {
        step.buttons = LogicalButtons{};
        gameFrame();
    }
    if (run.valid && !run.reached && run.error.empty())
        run.error = "the goal is not reached in " + std::to_string(run.frames) + " frames";
    destroySession(session);
    return run;
}

// The border itself still passes: 60000 ms against 60000 is enough, 60001 is not. The border comes
// from the loaded stage, not from the proof's own header.
bool proofPasses(const ProofRun& run) {
    return run.valid && run.reached && run.elapsedMs <= run.borderMs;
}
