// The Japanese face from the Windows font folder. Font files are read into memory there.
#include "platform/platform_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The Japanese faces every Windows of the last twenty years has, newest first: Yu Gothic (10 on),
// Meiryo (Vista on), MS Gothic. Index 0 of each collection is the face that fits a game's text.
bool findSystemFace(std::string* path, int* index) {
    static const wchar_t* const candidates[] = {L"YuGothM.ttc", L"YuGothR.ttc", L"meiryo.ttc",
                                                L"msgothic.ttc"};
    wchar_t windows[MAX_PATH];
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    for (const wchar_t* name : candidates) {
        std::wstring wide = std::wstring(windows) + L"\\Fonts\\" + name;
        if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        // SDL opens files by UTF-8 names on Windows too.
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 1) continue;
        std::string utf8(size_t(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
        utf8.resize(size_t(bytes - 1));
        *path = utf8;
        *index = 0;
        return true;
    }
    return false;
}

bool mapReadOnlyFile(const std::string&, const uint8_t**, size_t*) {
    return false;
}

void unmapReadOnlyFile(const uint8_t*, size_t) {}
