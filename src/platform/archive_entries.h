// Low-level packing of the asset archive from entries held in memory. packArchive builds on it;
// tests use it to make archives that no folder can produce (entry names with "..", subfolders).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ArchiveEntry {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Writes the entries sorted by name, with their names exactly as given (no checks for unsafe names),
// with fixed timestamps, encrypted with the key; the file is replaced atomically. Names must differ.
bool packArchiveEntries(const std::vector<ArchiveEntry>& entries, const char* outPath, const char* key,
                        std::string& error);
