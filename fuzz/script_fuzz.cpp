// Any text as a headless script: the parser accepts it or names the bad line, never more.
#include "script.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    std::string error;
    bool ok = parseScript(text, commands, error);
    if (ok != error.empty()) __builtin_trap();
    if (!ok && error.rfind("line ", 0) != 0) __builtin_trap();
    if (!ok) return 0; // what was read before the bad line is not sorted
    for (size_t i = 1; i < commands.size(); ++i)
        if (commands[i].frame < commands[i - 1].frame) __builtin_trap();
    for (const ScriptCommand& c : commands)
        if (c.frame < 0) __builtin_trap();
    return 0;
}
