// Temporary: reads assets as loose files from tpabj/ until the archive reader is in the build.
#include "platform/archive.h"

#include <cstdio>
#include <string>

bool readAsset(const char* assetPath, std::vector<uint8_t>& out) {
    out.clear();
    std::string p = assetPath ? assetPath : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}
