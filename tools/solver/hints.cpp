// The solver's hints files and whole-file reads.
#include "search.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

bool parseHints(const std::string& text, ControllerKind kind, SolveOptions& options, std::string& error) {
    options.waypoints.clear();
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        lineNumber += 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        // A line may be for one controller kind only.
        if (w[0] == "keyboard" || w[0] == "remote") {
            const bool mine = (w[0] == "keyboard") == (kind == KeyboardPad);
            w.erase(w.begin());
            if (!mine) continue;
        }
        auto number = [&](size_t i, double& value) {
            if (i >= w.size()) return false;
            char* endp = nullptr;
            value = std::strtod(w[i].c_str(), &endp);
            return endp && *endp == '\0';
        };
        double a = 0, b = 0;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!w.empty() && w[0] == "waypoint" && w.size() == 3 && number(1, a) && number(2, b)) {
            options.waypoints.push_back({int32_t(a), int32_t(b)});
        } else if (!w.empty() && w.size() == 2 && number(1, a) &&
                   (w[0] == "hold" || w[0] == "weight" || w[0] == "max-states" || w[0] == "frames")) {
            if (w[0] == "hold") options.hold = int32_t(a);
            if (w[0] == "weight") options.weight = a;
            if (w[0] == "max-states") options.maxStates = int64_t(a);
            if (w[0] == "frames") options.frameLimit = int32_t(a);
        } else {
            error = where + "expected 'waypoint ROW COL', 'hold K', 'weight W', 'max-states N' or 'frames N'";
            return false;
        }
    }
    return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
