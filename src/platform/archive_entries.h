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

// Writes the entries in the given order and with their names exactly as given (no checks),
// with fixed timestamps, encrypted with the key; the file is replaced atomically.
bool packArchiveEntries(const std::vector<ArchiveEntry>& entries, const char* outPath, const char* key,
                        std::string& error);
