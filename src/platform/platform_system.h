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
