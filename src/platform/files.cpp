// Binary files of the working directory. Saves and replays are replaced atomically: the bytes go
// to a temporary file beside the target, which is then renamed over it.
#include "platform/files.h"
#include "platform/platform_system.h"

#include <cerrno>
#include <cstdio>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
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

} // namespace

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

} // namespace

bool readFileBytes(const char* path, std::vector<uint8_t>& out, int maxBytes) {
    out.clear();
    std::wstring p = widePath(localPath(path));
    if (!isFile(attributesOf(p))) return false;
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (maxBytes > 0) {
        out.resize(size_t(maxBytes));
        size_t done = 0;
        DWORD got = 0;
        while (done < out.size() && ReadFile(h, out.data() + done, DWORD(out.size() - done), &got, nullptr) &&
               got > 0)
            done += got;
        out.resize(done);
    }
    CloseHandle(h);
    return true;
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

    wchar_t temp[MAX_PATH + 16];
    if (GetTempFileNameW(wideFolder.c_str(), L"krn", 0, temp) == 0) return false;
    HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = h != INVALID_HANDLE_VALUE;
    int done = 0;
    while (ok && done < size) {
        DWORD wrote = 0;
        ok = WriteFile(h, bytes + done, DWORD(size - done), &wrote, nullptr) && wrote > 0;
        done += int(wrote);
    }
    if (h != INVALID_HANDLE_VALUE) {
        ok = FlushFileBuffers(h) && ok;
        ok = CloseHandle(h) && ok;
    }
    if (ok) ok = MoveFileExW(temp, wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp);
    return ok;
}

bool fileExists(const char* path) {
    return isFile(attributesOf(widePath(localPath(path))));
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
    std::string folder, name;
    if (!splitPath(p, folder, name)) return false;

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
    if (ok) persistFiles();
    return ok;
}

bool fileExists(const char* path) {
    std::string p = localPath(path);
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

#endif
