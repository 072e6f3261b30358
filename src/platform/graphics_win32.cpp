// The icon resource of the program file, which SDL gives the window class.
#include "platform/platform_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

bool programHasIconResource(int resourceId) {
    return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(14)) !=
           nullptr; // 14 = RT_GROUP_ICON
}

bool waitsInBackground() {
    return true;
}
