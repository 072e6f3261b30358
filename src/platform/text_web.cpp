// The page's face is the bundled subset, which the page puts into the file system beside the archive.
#include "platform/platform_system.h"

#include <sys/stat.h>

bool findSystemFace(std::string* path, int* index) {
    static const char* face = "/game/korin-font.otf";
    struct stat st {};
    if (::stat(face, &st) != 0) return false;
    *path = face;
    *index = 0;
    return true;
}

// Files in the browser's memory are read into memory.
bool mapReadOnlyFile(const std::string&, const uint8_t**, size_t*) {
    return false;
}

void unmapReadOnlyFile(const uint8_t*, size_t) {}
