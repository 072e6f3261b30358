// What the per-system halves of the file functions share; included only by the files*.cpp files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The path with every backslash made a slash.
std::string localPath(const char* path);
// The folder and the file name of a local path ("." for a bare name); false when there is no name.
bool splitPath(const std::string& p, std::string& folder, std::string& name);
// Moves the file's position to pos (beyond 2 GiB too). 0 on success, as fseek.
int seekFile(FILE* f, uint64_t pos);
