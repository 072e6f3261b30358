// Binary files of the working directory. Saves and replays are replaced atomically: the bytes go
// to a temporary file beside the target, which is then renamed over it.
#include "platform/files.h"
#include "platform/files_local.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

std::string localPath(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool splitPath(const std::string& p, std::string& folder, std::string& name) {
    const size_t slash = p.rfind('/');
    // Built as new strings: g++ 12 warns falsely (-Wrestrict) on assigning parts in place.
    if (slash == std::string::npos) {
        folder = std::string(1, '.');
        name = p;
    } else {
        folder = std::string(p, 0, slash == 0 ? 1 : slash);
        name = std::string(p, slash + 1);
    }
    return !name.empty();
}

namespace {

// Reads the opened file's first `want` bytes (fewer when it is shorter) and closes it.
bool readOpened(FILE* f, int64_t want, std::vector<uint8_t>& out) {
    out.resize(size_t(want > 0 ? want : 0));
    size_t n = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    bool ok = !std::ferror(f);
    std::fclose(f);
    out.resize(ok ? n : 0);
    return ok;
}

} // namespace

bool readFileBytes(const char* path, std::vector<uint8_t>& out, int maxBytes) {
    out.clear();
    FILE* f = nullptr;
    int64_t size = 0;
    if (openRegularFile(localPath(path).c_str(), 0, f, size) != FileOpen::Opened) return false;
    return readOpened(f, size < maxBytes ? size : maxBytes, out);
}

bool readWholeFileWithin(const char* path, std::vector<uint8_t>& out, int64_t maxBytes) {
    out.clear();
    FILE* f = nullptr;
    int64_t size = 0;
    if (openRegularFile(localPath(path).c_str(), maxBytes, f, size) != FileOpen::Opened) return false;
    // A file that grew since it was measured is cut at its measured length, never read beyond.
    return readOpened(f, size, out);
}
