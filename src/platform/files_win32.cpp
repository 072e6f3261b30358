// The file functions on Windows: the same rules through the wide-character calls, so a working
// directory with Japanese characters in its path works too; MoveFileExW replaces the old file in one
// step.
#include "platform/files.h"
#include "platform/files_local.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

// Reads, replaces and removes files through wide-character Windows calls; paths arrive as UTF-8
// and pass through widePath before they reach the system. A write checks the folder and target
// attributes, fills a file from createTempBeside and hands it to replaceWithTemp, which closes it
// and moves it over the target. When no temporary file can be made, an existing target is
// overwritten through a raw handle instead. Seeking uses the 64-bit call because long has 32 bits
// on Windows.
int seekFile(FILE* f, uint64_t pos) {
    return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET);
}

namespace {

std::wstring widePath(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The length is passed explicitly, so n counts no terminator; the wstring supplies its own.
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

// INVALID_FILE_ATTRIBUTES has all bits set, so a failed query would pass a bare test for the
// directory or read-only bit; callers testing those bits must rule it out first.
bool isFile(DWORD a) {
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool writeHandle(HANDLE h, const uint8_t* bytes, int size) {
    int done = 0;
    while (done < size) {
        DWORD wrote = 0;
        // A successful call that wrote nothing also ends the loop, which would otherwise never
        // advance.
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
    // The open handle is checked again, since the attributes were read by name before the opening;
    // each refusal from here on closes f, so the caller owns a file only on Opened.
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
    // Null bytes are accepted with size 0, which produces an empty file.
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
        // OPEN_EXISTING keeps the old length and writing starts at offset 0, so the end must be
        // set afterwards: 60 bytes written over a 100-byte file would otherwise leave 40 old ones
        // behind.
        bool ok = writeHandle(h, bytes, size) && SetEndOfFile(h) && FlushFileBuffers(h);
        return CloseHandle(h) && ok;
    }
    bool ok = size == 0 || std::fwrite(bytes, 1, size_t(size), f) == size_t(size);
    // Called even after a short write, because it also closes and deletes the temporary file.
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
    // The result is ignored because the call also fails when the folder exists; the attributes
    // read next decide.
    CreateDirectoryW(p.c_str(), nullptr);
    DWORD a = attributesOf(p);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Temporary files beside the file they replace, for writeFileAtomic and the asset packer.
FILE* createTempBeside(const char* path, std::string& tempPath) {
    tempPath.clear();
    std::string p = localPath(path);
    size_t slash = p.rfind('/');
    // For a bare name rfind gives npos, and npos + 1 wraps to 0, so only an empty path or one
    // ending in a slash is refused.
    if (slash + 1 == p.size()) return nullptr;
    std::string folder = slash == std::string::npos ? "." : p.substr(0, slash + 1);
    wchar_t temp[MAX_PATH + 16];
    // GetTempFileNameW creates the file under a name nobody else holds.
    if (GetTempFileNameW(widePath(folder).c_str(), L"krn", 0, temp) == 0) return nullptr;
    FILE* f = _wfopen(temp, L"wb");
    if (!f) {
        // The file already exists on disk at this point, so a failed opening must delete it.
        DeleteFileW(temp);
        return nullptr;
    }
    // With -1 the count includes the terminator: a 5-letter ASCII path gives n = 6 and a string of
    // length 5, whose own terminator slot takes the sixth byte.
    int n = WideCharToMultiByte(CP_UTF8, 0, temp, -1, nullptr, 0, nullptr, nullptr);
    tempPath.assign(size_t(n > 1 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, temp, -1, tempPath.data(), n, nullptr, nullptr);
    return f;
}

bool replaceWithTemp(FILE* temp, const std::string& tempPath, const char* path, bool keep) {
    bool ok = temp && keep && std::fflush(temp) == 0 && !std::ferror(temp) && _commit(_fileno(temp)) == 0;
    // The close comes first in the expression so that it runs even when ok is already false; the
    // move or deletion below needs the file closed.
    if (temp) ok = std::fclose(temp) == 0 && ok;
    std::wstring wideTemp = widePath(tempPath);
    if (ok)
        ok = MoveFileExW(wideTemp.c_str(), widePath(localPath(path)).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(wideTemp.c_str());
    return ok;
}
