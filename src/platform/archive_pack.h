// Packing, listing and unpacking the asset archive (korin-pack, the asset build, the tests); the
// game itself only reads archives, through archive.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Packs every regular file of srcDir (not recursive), sorted by name, with fixed timestamps, so the
// same folder gives the same archive bytes.
bool packArchive(const char* srcDir, const char* outPath, const char* key, std::string& error);
bool listArchive(const char* archivePath, const char* key, std::vector<std::string>& names,
                 std::string& error);
bool extractArchive(const char* archivePath, const char* key, const char* outDir, std::string& error);

// Low-level packing from entries held in memory. packArchive builds on it; tests use it to make
// archives that no folder can produce (entry names with "..", subfolders).
struct ArchiveEntry {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Writes the entries sorted by name, with their names exactly as given (no checks for unsafe names),
// with fixed timestamps, encrypted with the key; the file is replaced atomically. Names must differ.
bool packArchiveEntries(const std::vector<ArchiveEntry>& entries, const char* outPath, const char* key,
                        std::string& error);
