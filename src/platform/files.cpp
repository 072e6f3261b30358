// Binary files of the working directory. Saves and replays are replaced atomically: the bytes go
// to a temporary file beside the target, which is then renamed over it.
#include "platform/files.h"
#include "platform/platform_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string localPath(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// The folder and the file name of a local path ("." for a bare name); false when there is no name.
bool splitPath(const std::string& p, std::string& folder, std::string& name) {
    folder = ".";
    name = p;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
        folder = slash == 0 ? "/" : p.substr(0, slash);
        name = p.substr(slash + 1);
    }
    return !name.empty();
}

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

#ifdef _WIN32

// Windows: the same rules through the wide-character calls, so a working directory with Japanese
// characters in its path works too; MoveFileExW replaces the old file in one step.
namespace {

std::wstring widePath(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

DWORD attributesOf(const std::wstring& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

bool isFile(DWORD a) {
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool writeHandle(HANDLE h, const uint8_t* bytes, int size) {
    int done = 0;
    while (done < size) {
        DWORD wrote = 0;
        if (!WriteFile(h, bytes + done, DWORD(size - done), &wrote, nullptr) || wrote == 0) return false;
        done += int(wrote);
    }
    return true;
}

} // namespace

FileOpen openRegularFile(const char* path, int64_t maxBytes, FILE*& file, int64_t& size) {
    file = nullptr;
    size = 0;
    std::wstring p = widePath(path ? path : "");
    DWORD a = attributesOf(p);
    if (a == INVALID_FILE_ATTRIBUTES) return FileOpen::Missing;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return FileOpen::NotRegular;
    FILE* f = _wfopen(p.c_str(), L"rb");
    if (!f) return FileOpen::Failed;
    struct _stat64 st {};
    if (_fstat64(_fileno(f), &st) != 0 || !(st.st_mode & _S_IFREG)) {
        std::fclose(f);
        return FileOpen::NotRegular;
    }
    if (maxBytes > 0 && st.st_size > maxBytes) {
        std::fclose(f);
        return FileOpen::TooLarge;
    }
    file = f;
    size = st.st_size;
    return FileOpen::Opened;
}

bool writeFileAtomic(const char* path, const uint8_t* bytes, int size) {
    std::string p = localPath(path);
    if (p.empty() || size < 0 || (size > 0 && !bytes)) return false;
    std::string folder, name;
    if (!splitPath(p, folder, name)) return false;
    std::wstring wideFolder = widePath(folder), wideTarget = widePath(p);
    DWORD folderAttributes = attributesOf(wideFolder);
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // A read-only file stays as it is.
    DWORD target = attributesOf(wideTarget);
    if (target != INVALID_FILE_ATTRIBUTES && (!isFile(target) || (target & FILE_ATTRIBUTE_READONLY)))
        return false;

    std::string temp;
    FILE* f = createTempBeside(p.c_str(), temp);
    if (!f) {
        // No temporary file beside it: a writable file is written in place.
        if (target == INVALID_FILE_ATTRIBUTES) return false;
        HANDLE h = CreateFileW(wideTarget.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        bool ok = writeHandle(h, bytes, size) && SetEndOfFile(h) && FlushFileBuffers(h);
        return CloseHandle(h) && ok;
    }
    bool ok = size == 0 || std::fwrite(bytes, 1, size_t(size), f) == size_t(size);
    return replaceWithTemp(f, temp, p.c_str(), ok);
}

bool fileExists(const char* path) {
    return isFile(attributesOf(widePath(localPath(path))));
}

bool isReadOnlyFile(const char* path) {
    DWORD a = attributesOf(widePath(localPath(path)));
    return isFile(a) && (a & FILE_ATTRIBUTE_READONLY);
}

bool removeFile(const char* path) {
    std::wstring p = widePath(localPath(path));
    return !p.empty() && (DeleteFileW(p.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
}

bool makeFolder(const char* path) {
    std::wstring p = widePath(localPath(path));
    if (p.empty()) return false;
    CreateDirectoryW(p.c_str(), nullptr);
    DWORD a = attributesOf(p);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

#else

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

#endif

// Temporary files beside the file they replace, for writeFileAtomic and the asset packer.
#ifdef _WIN32

FILE* createTempBeside(const char* path, std::string& tempPath) {
    tempPath.clear();
    std::string p = localPath(path);
    size_t slash = p.rfind('/');
    if (slash + 1 == p.size()) return nullptr;
    std::string folder = slash == std::string::npos ? "." : p.substr(0, slash + 1);
    wchar_t temp[MAX_PATH + 16];
    // GetTempFileNameW creates the file under a name nobody else holds.
    if (GetTempFileNameW(widePath(folder).c_str(), L"krn", 0, temp) == 0) return nullptr;
    FILE* f = _wfopen(temp, L"wb");
    if (!f) {
        DeleteFileW(temp);
        return nullptr;
    }
    int n = WideCharToMultiByte(CP_UTF8, 0, temp, -1, nullptr, 0, nullptr, nullptr);
    tempPath.assign(size_t(n > 1 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, temp, -1, tempPath.data(), n, nullptr, nullptr);
    return f;
}

bool replaceWithTemp(FILE* temp, const std::string& tempPath, const char* path, bool keep) {
    bool ok = temp && keep && std::fflush(temp) == 0 && !std::ferror(temp) && _commit(_fileno(temp)) == 0;
    if (temp) ok = std::fclose(temp) == 0 && ok;
    std::wstring wideTemp = widePath(tempPath);
    if (ok)
        ok = MoveFileExW(wideTemp.c_str(), widePath(localPath(path)).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(wideTemp.c_str());
    return ok;
}

#else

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

#endif
