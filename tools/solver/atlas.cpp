// The stage atlas.
#include "atlas.h"

#include <cstdio>

int atlasCommand(const std::string&, int, const std::string&, const std::string&) {
    std::fprintf(stderr, "korin-solver: --atlas is not built yet\n");
    return 2;
}

int replayCommand(const std::string&, const std::string&, const std::string&) {
    std::fprintf(stderr, "korin-solver: --replay is not built yet\n");
    return 2;
}
