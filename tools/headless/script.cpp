/*
 * Turns the text of a script into a list of commands ordered by frame. Each line is cut at '#' and
 * split into words: the first is the frame, the second picks the command, and key or button names
 * are resolved to codes on the spot. A tap is stored as a press and a later release, so the list
 * is sorted once the last line has been read. The first bad line ends the parsing with a message
 * naming it, and the commands read before it stay in the output list.
 */
#include "script.h"

#include "platform/devices.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

struct NamedBit {
    const char* name;
    int bit;
};

// The values are single bits that are combined into one button word, and names must match exactly,
// capitals included. Pad and remote need separate tables because a shared name has different bits:
// A is 0x10 here and 0x800 on the remote.
const NamedBit padButtons[] = {
    {"DOWN", 0x1}, {"LEFT", 0x2}, {"RIGHT", 0x4},    {"UP", 0x8},   {"A", 0x10},
    {"B", 0x20},   {"C", 0x40},   {"X", 0x80},       {"Y", 0x100},  {"Z", 0x200},
    {"L", 0x400},  {"R", 0x800},  {"START", 0x1000}, {"M", 0x2000},
};

const NamedBit remoteButtons[] = {
    {"LEFT", 0x0001}, {"RIGHT", 0x0002}, {"DOWN", 0x0004}, {"UP", 0x0008},
    {"PLUS", 0x0010}, {"TWO", 0x0100},   {"ONE", 0x0200},  {"B", 0x0400},
    {"A", 0x0800},    {"MINUS", 0x1000}, {"HOME", 0x8000},
};

// The table length is deduced from the array, so an added entry is found without further changes.
// The -1 for an unknown name cannot clash with an entry, as the bits are all positive.
template <size_t N> int bitByName(const NamedBit (&table)[N], const std::string& name) {
    for (const NamedBit& entry : table)
        if (name == entry.name) return entry.bit;
    return -1;
}

bool parseInt(const std::string& word, int& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // The whole word must be a number: "12x" stops at the x and is refused. The upper bound also
    // catches values too large for long, which strtol clamps, and keeps frame + hold of a tap
    // within int.
    if (*end != '\0' || v < 0 || v > 100000000) return false;
    value = int(v);
    return true;
}

bool parseFloat(const std::string& word, float& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return *end == '\0';
}

// "down KEY", "up KEY", "tap KEY [N]" on one device; code already resolved.
bool pressCommands(const std::vector<std::string>& w, size_t at, int frame, int code, ScriptOp downOp,
                   ScriptOp upOp, std::vector<ScriptCommand>& out, int line, std::string& why) {
    // at is the index of the verb: 1 for keys, as in "10 down NAME", and 2 for pad and remote,
    // where the device name comes first. The word counts below are therefore relative to it.
    const std::string& verb = w[at];
    ScriptCommand c{frame, downOp, code, 0, 0, 0, {}, line};
    if (verb == "down") {
        // The comma expression stores the message and then returns false.
        if (w.size() != at + 2) return why = "down takes one name", false;
        out.push_back(c);
    } else if (verb == "up") {
        if (w.size() != at + 2) return why = "up takes one name", false;
        c.op = upOp;
        out.push_back(c);
    } else {
        int hold = 1;
        if (w.size() == at + 3) {
            if (!parseInt(w[at + 2], hold) || hold < 1)
                return why = "tap takes a frame count of 1 or more", false;
        } else if (w.size() != at + 2) {
            return why = "tap takes a name and an optional frame count", false;
        }
        out.push_back(c);
        c.op = upOp;
        // The release takes effect before the step of its own frame, so the button is held for
        // exactly hold steps. A tap at frame 10 with a count of 3 is down for frames 10, 11 and 12
        // and up from 13.
        c.frame = frame + hold;
        out.push_back(c);
    }
    return true;
}

} // namespace

bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    int line = 0;
    while (std::getline(lines, raw)) {
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++line;
        size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        std::string why;
        int frame = 0;
        bool ok = true;
        if (w.size() < 2 || !parseInt(w[0], frame)) {
            why = "expected FRAME COMMAND";
            ok = false;
        } else {
            const std::string& cmd = w[1];
            // Dump is only a starting value here; the branches that add c set its op first. Taps
            // and presses build their own command in pressCommands.
            ScriptCommand c{frame, ScriptOp::Dump, 0, 0, 0, 0, {}, line};
            if (cmd == "down" || cmd == "up" || cmd == "tap") {
                // The word count is checked before w[2] is read, so a line that ends after the
                // verb is reported as an unknown key.
                int code = w.size() >= 3 ? scanCodeByName(w[2].c_str()) : -1;
                if (code < 0) {
                    why = "unknown key";
                    ok = false;
                } else {
                    ok = pressCommands(w, 1, frame, code, ScriptOp::KeyDown, ScriptOp::KeyUp, out, line, why);
                }
            } else if (cmd == "pad" || cmd == "remote") {
                bool pad = cmd == "pad";
                const std::string verb = w.size() >= 3 ? w[2] : "";
                if (verb == "connect" || verb == "disconnect") {
                    if (w.size() != 3) {
                        why = "connect and disconnect take nothing more";
                        ok = false;
                    } else {
                        c.op =
                            pad ? (verb == "connect" ? ScriptOp::PadConnect : ScriptOp::PadDisconnect)
                                : (verb == "connect" ? ScriptOp::RemoteConnect : ScriptOp::RemoteDisconnect);
                        out.push_back(c);
                    }
                } else if (!pad && verb == "accel") {
                    // The numbers are parsed straight into c, which joins the list only when all
                    // three are valid. "pad accel" does not get here and is refused as an unknown
                    // pad command.
                    if (w.size() != 6 || !parseFloat(w[3], c.x) || !parseFloat(w[4], c.y) ||
                        !parseFloat(w[5], c.z)) {
                        why = "remote accel takes X Y Z in g";
                        ok = false;
                    } else {
                        c.op = ScriptOp::RemoteAccel;
                        out.push_back(c);
                    }
                } else if (verb == "down" || verb == "up" || verb == "tap") {
                    int code = w.size() >= 4
                                   ? (pad ? bitByName(padButtons, w[3]) : bitByName(remoteButtons, w[3]))
                                   : -1;
                    if (code < 0) {
                        why = pad ? "unknown pad button" : "unknown remote button";
                        ok = false;
                    } else if (pad) {
                        ok = pressCommands(w, 2, frame, code, ScriptOp::PadDown, ScriptOp::PadUp, out, line,
                                           why);
                    } else {
                        ok = pressCommands(w, 2, frame, code, ScriptOp::RemoteDown, ScriptOp::RemoteUp, out,
                                           line, why);
                    }
                } else {
                    // A line with only "pad" or "remote" also ends here, because its verb is the
                    // empty string.
                    why = "unknown " + cmd + " command";
                    ok = false;
                }
            } else if (cmd == "shot") {
                if (w.size() != 3) {
                    why = "shot takes a file name";
                    ok = false;
                } else {
                    c.op = ScriptOp::Shot;
                    // The name is a single word, so it cannot contain spaces, and a '#' in it
                    // would have started a comment.
                    c.file = w[2];
                    out.push_back(c);
                }
            } else if (cmd == "dump" || cmd == "close" || cmd == "end") {
                if (w.size() != 2) {
                    why = cmd + " takes nothing more";
                    ok = false;
                } else {
                    c.op = cmd == "dump" ? ScriptOp::Dump : cmd == "close" ? ScriptOp::Close : ScriptOp::End;
                    out.push_back(c);
                }
            } else {
                why = "unknown command '" + cmd + "'";
                ok = false;
            }
        }
        if (!ok) {
            error = "line " + std::to_string(line) + ": " + why;
            return false;
        }
    }
    // Lines may come in any frame order, and a tap's release can lie behind later lines: a tap at
    // 5 for 3 frames followed by a press at 6 is stored as 5, 8, 6 and becomes 5, 6, 8. The sort
    // must be stable so that commands of one frame keep their script order. The runner depends on
    // the frame order, as it stops at the first command of another frame.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    return true;
}
