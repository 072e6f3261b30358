// korin-pack: packs a folder into the asset archive, lists or unpacks an archive.
#include "platform/archive.h"
#include "platform/archive_pack.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A thin command line over the archive functions. main sorts the arguments into a key and a list
// of words, then picks list, extract or pack by the number of words and the first of them. Each
// mode is one library call that reports failure through a shared error string, printed to stderr
// with exit status 1. Bad usage gives 2, success and help give 0.
static int usage(FILE* to = stderr) {
    std::fprintf(to, "usage: korin-pack [--key KEY] SRC_DIR OUT.dat\n"
                     "       korin-pack [--key KEY] --list ARCHIVE\n"
                     "       korin-pack [--key KEY] --extract ARCHIVE DIR\n");
    return to == stderr ? 2 : 0;
}

int main(int argc, char** argv) {
    const char* key = defaultArchiveKey();
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--key") == 0) {
            // Steps onto the value itself, so a key that begins with '-' is not read as an option.
            if (++i >= argc) return usage();
            key = argv[i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return usage(stdout);
        } else if (argv[i][0] == '-' && std::strcmp(argv[i], "--list") != 0 &&
                   std::strcmp(argv[i], "--extract") != 0) {
            std::fprintf(stderr, "korin-pack: unknown option %s\n", argv[i]);
            return usage();
        } else {
            // The mode words stay in the list with the paths, because the mode is chosen by
            // args[0].
            args.push_back(argv[i]);
        }
    }
    std::string error;
    if (args.size() == 2 && std::strcmp(args[0], "--list") == 0) {
        std::vector<std::string> names;
        if (!listArchive(args[1], key, names, error)) {
            std::fprintf(stderr, "korin-pack: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& name : names)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (args.size() == 3 && std::strcmp(args[0], "--extract") == 0) {
        if (!extractArchive(args[1], key, args[2], error)) {
            std::fprintf(stderr, "korin-pack: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // The '-' test keeps "--extract ARCHIVE" without its DIR from being packed as a folder.
    if (args.size() == 2 && args[0][0] != '-') {
        if (!packArchive(args[0], args[1], key, error)) {
            std::fprintf(stderr, "korin-pack: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
