// Binary files in the working directory. A backslash in a path is a folder separator.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads up to maxBytes of the file. False when it cannot be opened.
bool readFileBytes(const char* path, std::vector<uint8_t>& out, int maxBytes);
// Replaces the file with the bytes: written to a temporary file in the same folder, then renamed,
// so a crash never leaves a half-written file. Where the file could not be opened for writing
// (read-only, folder missing) nothing is written or replaced, and false is returned.
bool writeFileAtomic(const char* path, const uint8_t* bytes, int size);
bool fileExists(const char* path);

// For tools that replace a file with more bytes than they hold at once: a new temporary file beside
// path, made exclusively under a unique name (never an existing file, never through a link), open for
// writing. nullptr when none can be made there.
FILE* createTempBeside(const char* path, std::string& tempPath);
// Finishes what createTempBeside began: flushes, syncs and closes the temporary file, then renames it
// over path (a link at path is replaced, not followed). When keep is false or any step fails the
// temporary file is removed and path stays as it was. True when path now holds the new bytes.
bool replaceWithTemp(FILE* temp, const std::string& tempPath, const char* path, bool keep);
