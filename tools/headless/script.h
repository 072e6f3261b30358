// The headless runner's script: one command a line, "FRAME COMMAND ARGS", '#' starts a comment.
#pragma once
#include <string>
#include <vector>

enum class ScriptOp {
    KeyDown,
    KeyUp,
    PadDown,
    PadUp,
    PadConnect,
    PadDisconnect,
    RemoteConnect,
    RemoteDisconnect,
    RemoteDown,
    RemoteUp,
    RemoteAccel,
    Shot,
    Dump,
    Close,
    End,
};

struct ScriptCommand {
    int frame;
    ScriptOp op;
    int code;         // scan code, joypad bit or remote bit
    float x, y, z;    // remote accel
    std::string file; // shot
    int line;         // for messages
};

// Parses the script; taps become a down and an up. Commands come out sorted by frame, stable.
// On a bad line, fills `error` with its number and what is wrong and returns false.
bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);
