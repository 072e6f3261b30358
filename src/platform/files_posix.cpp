// The file functions on POSIX systems.
#include "platform/files.h"
#include "platform/files_local.h"
#include "platform/platform_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

int seekFile(FILE* f, uint64_t pos) {
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET);
}

namespace {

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

// The path a chain of links finally names, followed link by link so that a link to a file not made
// yet is followed too. A chain that never ends stays a link, which the caller refuses.
std::string finalTarget(std::string p) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size()) return p;
        link.resize(size_t(n));
        size_t slash = p.rfind('/');
        if (link[0] != '/' && slash != std::string::npos) link = p.substr(0, slash + 1) + link;
        p = link;
    }
    return p;
}

bool isLink(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The old bytes are overwritten and the rest cut off; a failure part-way can leave a mix, which is
// why this is only the way out when no temporary file can be made.
bool writeInPlace(const std::string& p, const uint8_t* bytes, int size) {
    int fd = ::open(p.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeAll(fd, bytes, size) &&
              ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

} // namespace

FileOpen openRegularFile(const char* path, int64_t maxBytes, FILE*& file, int64_t& size) {
    file = nullptr;
    size = 0;
    if (!path || !*path) return FileOpen::Missing;
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileOpen::Missing : FileOpen::Failed;
    struct stat st {};
    FileOpen result = FileOpen::Opened;
    if (::fstat(fd, &st) != 0)
        result = FileOpen::Failed;
    else if (!S_ISREG(st.st_mode))
        result = FileOpen::NotRegular;
    else if (maxBytes > 0 && st.st_size > maxBytes)
        result = FileOpen::TooLarge;
    if (result == FileOpen::Opened) {
        // A regular file never waits anyway; reads go on in the ordinary blocking mode.
        int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
            if (FILE* f = ::fdopen(fd, "rb")) {
                file = f;
                size = int64_t(st.st_size);
                return FileOpen::Opened;
            }
        }
        result = FileOpen::Failed;
    }
    ::close(fd);
    return result;
}

bool writeFileAtomic(const char* path, const uint8_t* bytes, int size) {
    std::string p = localPath(path);
    if (p.empty() || size < 0 || (size > 0 && !bytes)) return false;
    // A link is written through: its target is the file that gets replaced.
    p = finalTarget(p);
    if (isLink(p)) return false;
    std::string folder, name;
    if (!splitPath(p, folder, name)) return false;

    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return false;

    // A read-only file stays as it is, also for a user whom the system would let write anyway.
    struct stat target {};
    const bool exists = ::stat(p.c_str(), &target) == 0;
    if (exists) {
        if (!S_ISREG(target.st_mode)) return false;
        if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(p.c_str(), W_OK) != 0)
            return false;
    }

    std::string temp;
    FILE* f = createTempBeside(p.c_str(), temp);
    bool ok = false;
    if (!f) {
        ok = exists && writeInPlace(p, bytes, size);
    } else {
        ok = size == 0 || std::fwrite(bytes, 1, size_t(size), f) == size_t(size);
        // The replacement keeps the file's permissions; a new file has the usual ones.
        if (exists) ok = ok && ::fchmod(::fileno(f), target.st_mode & 07777) == 0;
        ok = replaceWithTemp(f, temp, p.c_str(), ok);
    }
    // Where files live in a store of their own (the browser's), the finished write is handed on.
    if (ok) persistFiles();
    return ok;
}

bool fileExists(const char* path) {
    std::string p = localPath(path);
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isReadOnlyFile(const char* path) {
    std::string p = localPath(path);
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(p.c_str(), W_OK) != 0);
}

bool removeFile(const char* path) {
    std::string p = localPath(path);
    return !p.empty() && (::unlink(p.c_str()) == 0 || errno == ENOENT);
}

bool makeFolder(const char* path) {
    std::string p = localPath(path);
    if (p.empty()) return false;
    ::mkdir(p.c_str(), 0777);
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Temporary files beside the file they replace, for writeFileAtomic and the asset packer.
FILE* createTempBeside(const char* path, std::string& tempPath) {
    tempPath.clear();
    std::string p = localPath(path);
    size_t slash = p.rfind('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    if (nameAt == p.size()) return nullptr;
    std::string temp = p.substr(0, nameAt) + "." + p.substr(nameAt) + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return nullptr;
    // mkstemp makes the file private; the finished file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    FILE* f = ::fchmod(fd, 0666 & ~mask) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        ::close(fd);
        ::unlink(temp.c_str());
        return nullptr;
    }
    tempPath = temp;
    return f;
}

bool replaceWithTemp(FILE* temp, const std::string& tempPath, const char* path, bool keep) {
    bool ok = temp && keep && std::fflush(temp) == 0 && !std::ferror(temp) && ::fsync(::fileno(temp)) == 0;
    if (temp) ok = std::fclose(temp) == 0 && ok;
    if (ok) ok = std::rename(tempPath.c_str(), localPath(path).c_str()) == 0;
    if (!ok && !tempPath.empty()) {
        int why = errno; // the caller's message names the failure, not the clean-up
        ::unlink(tempPath.c_str());
        errno = why;
    }
    return ok;
}
