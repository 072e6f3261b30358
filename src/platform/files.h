// Binary files in the working directory. A backslash in a path is a folder separator.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class FileOpen { Opened, Missing, NotRegular, TooLarge, Failed };

// The one way the game opens a file for reading: only a regular file, checked without ever waiting
// (a FIFO, device or folder of that name is refused at once), and only one of at most maxBytes
// (0: any size), refused by its size before anything is read. The path is the system's own, taken
// as it stands. On Opened, file is open for binary reading and size holds the file's length.
FileOpen openRegularFile(const char* path, int64_t maxBytes, FILE*& file, int64_t& size);

// Reads the first maxBytes of the file at most (a longer file gives its start). False when it is no
// regular file or cannot be opened.
bool readFileBytes(const char* path, std::vector<uint8_t>& out, int maxBytes);
// Reads the whole file; a file longer than maxBytes is refused like a missing one.
bool readWholeFileWithin(const char* path, std::vector<uint8_t>& out, int64_t maxBytes);
// Replaces the file with the bytes: written to a temporary file in the same folder, then renamed,
// so a crash never leaves a half-written file. A link is written through: the temporary file goes
// beside the link's target and replaces the target. Where no temporary file can be made beside a
// writable file, the file is written in place. Where the file could not be opened for writing
// (read-only, folder missing) nothing is written or replaced, and false is returned.
bool writeFileAtomic(const char* path, const uint8_t* bytes, int size);
bool fileExists(const char* path);
// A file that is there but that writeFileAtomic would leave alone because it is read-only.
bool isReadOnlyFile(const char* path);
// Removes the file; true when it is gone (also when it was never there).
bool removeFile(const char* path);
// Makes the folder (one level) unless it is there; true when a folder of that name exists now.
bool makeFolder(const char* path);

// For tools that replace a file with more bytes than they hold at once: a new temporary file beside
// path, made exclusively under a unique name (never an existing file, never through a link), open for
// writing. nullptr when none can be made there.
FILE* createTempBeside(const char* path, std::string& tempPath);
// Finishes what createTempBeside began: flushes, syncs and closes the temporary file, then renames it
// over path (a link at path is replaced, not followed). When keep is false or any step fails the
// temporary file is removed and path stays as it was. True when path now holds the new bytes.
bool replaceWithTemp(FILE* temp, const std::string& tempPath, const char* path, bool keep);
