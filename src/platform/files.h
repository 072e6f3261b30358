// Binary files in the working directory. A backslash in a path is a folder separator.
#pragma once
#include <cstdint>
#include <vector>

// Reads up to maxBytes of the file. False when it cannot be opened.
bool readFileBytes(const char* path, std::vector<uint8_t>& out, int maxBytes);
// Replaces the file with the bytes: written to a temporary file in the same folder, then renamed,
// so a crash never leaves a half-written file. Where the file could not be opened for writing
// (read-only, folder missing) nothing is written or replaced, and false is returned.
bool writeFileAtomic(const char* path, const uint8_t* bytes, int size);
bool fileExists(const char* path);
