// Binary files of the working directory. Saves and replays are replaced atomically: the bytes go
// to a temporary file beside the target, which is then renamed over it.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string localPath(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool writeAll(int fd, const uint8_t* bytes, int size) {
    int done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += int(n);
    }
    return true;
}

} // namespace

bool readFileBytes(const char* path, std::vector<uint8_t>& out, int maxBytes) {
    out.clear();
    std::string p = localPath(path);
    if (p.empty()) return false;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    if (maxBytes > 0) {
        out.resize(size_t(maxBytes));
        size_t n = std::fread(out.data(), 1, out.size(), f);
        out.resize(n);
    }
    std::fclose(f);
    return true;
}

bool writeFileAtomic(const char* path, const uint8_t* bytes, int size) {
    std::string p = localPath(path);
    if (p.empty() || size < 0 || (size > 0 && !bytes)) return false;
    std::string folder = ".";
    std::string name = p;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
        folder = slash == 0 ? "/" : p.substr(0, slash);
        name = p.substr(slash + 1);
    }
    if (name.empty()) return false;

    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return false;

    // A read-only file stays as it is, also for a user whom the system would let write anyway.
    mode_t mode = 0644;
    struct stat target {};
    if (::stat(p.c_str(), &target) == 0) {
        if (!S_ISREG(target.st_mode)) return false;
        if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(p.c_str(), W_OK) != 0)
            return false;
        mode = target.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes, size) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), p.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool fileExists(const char* path) {
    std::string p = localPath(path);
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
