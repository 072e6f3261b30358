// The Japanese face through fontconfig, and font files mapped into memory.
#include "platform/platform_system.h"

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

// Noto Sans CJK JP on Debian, whatever fontconfig prefers for Japanese elsewhere.
bool findSystemFace(std::string* path, int* index) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
    if (!pattern) return false;
    // Both substitutions must come before the match: they add the configuration's rules and
    // defaults to a pattern that so far names only a language.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    // This will point into the match's own storage, so the path is copied out before the match is
    // destroyed.
    FcChar8* file = nullptr;
    bool found = false;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        found = true;
        *path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
        FcLangSet* langs = nullptr;
        // fontconfig gives its nearest font even when none covers Japanese; that one is still
        // used, with a warning, and the result stays true.
        if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) != FcResultMatch || !langs ||
            FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangDifferentLang)
            std::fprintf(stderr, "platform: no Japanese font found, using %s\n", path->c_str());
    }
    FcPatternDestroy(match);
    return found;
}

// The outputs are written only on success, so after false the caller's pointer is still null and
// it reads the file instead.
bool mapReadOnlyFile(const std::string& path, const uint8_t** data, size_t* size) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool mapped = false;
    struct stat st;
    // An empty file counts as a failure, since mmap refuses a length of zero.
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* bytes = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (bytes != MAP_FAILED) {
            *data = static_cast<const uint8_t*>(bytes);
            *size = size_t(st.st_size);
            mapped = true;
        }
    }
    // The mapping outlives the descriptor.
    close(fd);
    return mapped;
}

// Takes the pointer and size exactly as mapReadOnlyFile gave them.
void unmapReadOnlyFile(const uint8_t* data, size_t size) {
    munmap(const_cast<uint8_t*>(data), size);
}
