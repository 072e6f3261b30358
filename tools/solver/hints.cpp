// The solver's hints files and whole-file reads.
#include "proof.h"
#include "search.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

// Turns option text and hints text into SolveOptions and reads whole files into memory. parseHints
// cuts the text into lines and passes option lines to setSolveOption, which looks the name up in
// optionRanges and refuses values outside its limits. Whole numbers go through parseWholeNumber;
// waypoints use it directly. Failure is a false return, and parseHints keeps what earlier lines
// had already set.
bool parseWholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Reading as a double accepts "1e6" as 1000000 and "2.0" as 2. "2.5" fails the floor test
    // below, and "12x" fails because end stops at the x.
    const double v = std::strtod(text.c_str(), &end);
    // NaN fails every comparison; the bounds are far inside the doubles that hold integers exactly.
    if (!end || *end != '\0' || !(v >= double(lo) && v <= double(hi)) || v != std::floor(v)) return false;
    value = int64_t(v);
    return true;
}

namespace {

struct OptionRange {
    const char* name;
    int64_t lo, hi;
};
// The search works within these: a hold of at most 60 frames, a weight whose bound times the
// distance still fits an int, no longer way than a proof can hold.
constexpr OptionRange optionRanges[] = {
    {"hold", 1, 60},
    {"weight", 1, 1000},
    {"max-states", 1, 1000000000000},
    {"frames", 1, MaxProofFrames},
};

} // namespace

bool setSolveOption(const std::string& name, const std::string& text, SolveOptions& options,
                    std::string& error) {
    for (const OptionRange& r : optionRanges) {
        if (name != r.name) continue;
        // The weight may be a fraction such as 1.5, so it bypasses parseWholeNumber. Its message
        // spells the limits out and has to be kept in step with optionRanges.
        if (name == "weight") {
            char* end = nullptr;
            const double w = std::strtod(text.c_str(), &end);
            if (text.empty() || !end || *end != '\0' || !(w >= double(r.lo) && w <= double(r.hi))) {
                error = "'weight' needs a number from 1 to 1000, not '" + text + "'";
                return false;
            }
            options.weight = w;
            return true;
        }
        int64_t v = 0;
        if (!parseWholeNumber(text, r.lo, r.hi, v)) {
            error = "'" + name + "' needs a whole number from " + std::to_string(r.lo) + " to " +
                    std::to_string(r.hi) + ", not '" + text + "'";
            return false;
        }
        if (name == "hold") options.hold = int32_t(v);
        if (name == "max-states") options.maxStates = v;
        if (name == "frames") options.frameLimit = int32_t(v);
        return true;
    }
    error = "no option '" + name + "'";
    return false;
}

bool parseHints(const std::string& text, ControllerKind kind, SolveOptions& options, std::string& error) {
    // Only the waypoints start afresh; an option the text doesn't mention keeps the caller's
    // value.
    options.waypoints.clear();
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline still counts: pos then lands past the end and stops the
        // loop.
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
            // With kind KeyboardPad, "remote hold 3" compares false with true and is skipped; with
            // Remote both sides are false, so the line applies.
            const bool mine = (w[0] == "keyboard") == (kind == KeyboardPad);
            w.erase(w.begin());
            // Skipped before any checking, so a mistake in such a line shows up only when the
            // other kind is solved.
            if (!mine) continue;
        }
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // w can be empty here, when the line held nothing but the controller word; that ends in
        // the error below.
        if (!w.empty() && w[0] == "waypoint" && w.size() == 3) {
            int64_t row = 0, col = 0;
            if (!parseWholeNumber(w[1], 0, INT32_MAX, row) || !parseWholeNumber(w[2], 0, INT32_MAX, col)) {
                error = where + "a waypoint needs a row and a column from 0 to " + std::to_string(INT32_MAX);
                return false;
            }
            options.waypoints.push_back({int32_t(row), int32_t(col)});
        } else if (!w.empty() && w.size() == 2 &&
                   (w[0] == "hold" || w[0] == "weight" || w[0] == "max-states" || w[0] == "frames")) {
            if (!setSolveOption(w[0], w[1], options, error)) {
                error = where + error;
                return false;
            }
        } else {
            error = where + "expected 'waypoint ROW COL', 'hold K', 'weight W', 'max-states N' or 'frames N'";
            return false;
        }
    }
    return true;
}

// An empty file succeeds with no bytes; a file that can't be opened leaves bytes as they were.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
