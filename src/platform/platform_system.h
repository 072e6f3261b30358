// Shared only inside the platform layer: what it asks of the operating system itself. Each system
// has its own file (*_win32.cpp, *_posix.cpp); CMake builds the ones of the target system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// text_*.cpp: the system's Japanese face (its file and the index in a collection); false when the
// system has none.
bool findSystemFace(std::string* path, int* index);
// The file mapped read-only; false where it cannot be, and the caller reads it into memory instead.
bool mapReadOnlyFile(const std::string& path, const uint8_t** data, size_t* size);
void unmapReadOnlyFile(const uint8_t* data, size_t size);

// graphics_*.cpp: whether the program file carries the icon group with this resource id.
bool programHasIconResource(int resourceId);

// clock_*.cpp: the system's millisecond clock since the start, and a sleep on it. In the
// browser nothing may block: there the clock is the game's own time, which a sleep moves on, and the
// main loop starts each frame when the real time has caught up with it.
int64_t systemMs();
void systemSleep(int ms);

// storage_*.cpp: what was written to the working directory is kept where the system needs more than the
// file calls for that (the browser's storage); nothing elsewhere.
void persistFiles();

// graphics_*.cpp: whether the game waits, still and silent, while its window is minimised or not in
// focus. The browser stops a hidden page's frames itself and must never be blocked.
bool waitsInBackground();
