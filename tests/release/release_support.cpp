/*
 * Gives the release tests their shell, file and script-building helpers. Command strings pass
 * through one shell runner that merges both output streams, and paths are quoted before they go
 * into such a string. Run scripts are plain text with one "FRAME command" per line, built by
 * joining the pieces that turn a recorded proof into key events with dump requests and fixed taps.
 */
#include "release_support.h"

#include "test_support.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>

CommandResult runCommand(const std::string& command) {
    CommandResult r{-1, {}};
    // The inner shell makes 2>&1 cover the whole command, even a list such as "a && b", not just
    // its last part.
    std::string full = "sh -c " + shellQuoted(command) + " 2>&1";
    FILE* p = popen(full.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    // Reads to the end before pclose, so a command with much output is not cut off.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string shellQuoted(const std::string& path) {
    std::string q = "'";
    for (char c : path) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string cmakeCommand() {
    std::istringstream cache(readFile(buildDir() + "/CMakeCache.txt"));
    const std::string key = "CMAKE_COMMAND:INTERNAL=";
    // A missing cache reads as empty text, so the loop finds nothing and the plain name is used.
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return "cmake";
}

bool pngSize(const std::string& bytes, int* width, int* height) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    // The size check comes first: the height's last byte is at index 23.
    if (bytes.size() < 24 || bytes.compare(0, 8, signature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t at) {
        return int((unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 |
                   (unsigned char)bytes[at + 2] << 8 | (unsigned char)bytes[at + 3]);
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

std::string proofInput(const std::string& proof, int frame) {
    static const std::pair<char, const char*> keys[] = {
        {'R', "RIGHT"}, {'L', "LEFT"}, {'J', "Z"}, {'A', "X"}};
    std::istringstream in(readFile(sourceDir() + "/assets/solutions/" + proof));
    std::string out;
    std::set<std::string> held;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int frames = 0;
        std::string what;
        if (!(words >> frames >> what)) continue;
        std::set<std::string> want;
        // Only letters before a '+' count as keys.
        for (const auto& [letter, key] : keys)
            if (what.substr(0, what.find('+')).find(letter) != std::string::npos) want.insert(key);
        // Only changes are written: from frame 212, "10 R" then "5 RJ" gives 212 down RIGHT, 222
        // down Z, and both up at 227.
        for (const std::string& k : held)
            if (!want.count(k)) out += std::to_string(frame) + " up " + k + "\n";
        for (const std::string& k : want)
            if (!held.count(k)) out += std::to_string(frame) + " down " + k + "\n";
        held = want;
        frame += frames;
    }
    for (const std::string& k : held)
        out += std::to_string(frame) + " up " + k + "\n";
    return out;
}

std::string dumpsEvery(int from, int to, int step) {
    std::string out;
    for (int f = from; f <= to; f += step)
        out += std::to_string(f) + " dump\n";
    return out;
}

std::string firstSetRunScript(const std::string& extraLines) {
    // The lines are not in frame order: the dumps start again at 150.
    return "100 tap Z\n150 tap Z\n" + proofInput("stage8-keyboard.proof", 212) + extraLines +
           "600 tap ESC\n620 down Z\n620 down X\n625 tap ESC\n626 up Z\n626 up X\n" + dumpsEvery(150, 640, 7);
}
