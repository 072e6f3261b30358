// What the archive's reader (archive.cpp) and its packer (archive_pack.cpp) share: the file format,
// the key and the cipher stream, and opening and reading entries, which the packer's list and unpack
// use too. Defined in archive.cpp, the part the game links.
#pragma once
#include <sodium.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr uint8_t kMagic[8] = {'K', 'O', 'R', 'I', 'N', 'P', 'K', '1'};
constexpr size_t kMagicSize = sizeof(kMagic);
constexpr size_t kNonceSize = crypto_stream_xchacha20_NONCEBYTES;
constexpr size_t kKeySize = crypto_stream_xchacha20_KEYBYTES;
constexpr size_t kHeaderSize = kMagicSize + kNonceSize;
static_assert(kNonceSize == 24 && kKeySize == 32, "the file format fixes these sizes");
// The smallest ZIP is its 22-byte end record alone: anything shorter was cut.
constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kBlockSize = 64;
// Entries are read and written in pieces of this size at most.
constexpr size_t kReadChunk = 1 << 20;
// No asset comes near this (the largest, a music track, has under 2 MB): a bigger entry or file is
// refused before it is read, so a damaged or hostile archive cannot make anyone allocate gigabytes.
constexpr uint64_t kMaxEntryBytes = uint64_t(64) << 20;

inline std::string errnoText() {
    return std::strerror(errno);
}

// The stream key of an archive key; false when the cipher library cannot start.
bool deriveKey(const char* key, uint8_t out[kKeySize]);
// XORs the keystream of stream position `offset` onwards into data (encrypts and decrypts alike).
void xorStream(uint8_t* data, size_t size, uint64_t offset, const uint8_t* nonce, const uint8_t* key);

enum class OpenResult { Opened, Absent, Failed };
// Opens an archive file for reading. Absent only when there is no file at the path at all.
OpenResult openArchiveFile(const char* path, const char* key, zip_t*& zip, std::string& error);

// An open entry being read. Its size is the directory's, checked before a byte is read; the data
// counts only when the whole entry was read, with that length and a matching CRC.
struct EntryReader {
    zip_file_t* file = nullptr;
    uint64_t expected = 0;
    uint64_t total = 0;
};
bool openEntry(zip_t* zip, zip_uint64_t index, EntryReader& r, std::string& error);
// Reads up to len bytes; 0 at the end of the entry, -1 on damage (the CRC is checked at the end).
zip_int64_t readEntrySome(EntryReader& r, uint8_t* data, size_t len, std::string& error);
// Closes the entry; true when ok was and the whole entry was read undamaged.
bool closeEntry(EntryReader& r, bool ok, std::string& error);

// A relative name that stays inside its folder: no absolute path, no drive, no "." or ".." part,
// no backslash. A trailing slash (a folder entry) is allowed where the caller allows it.
bool isSafeRelativeName(const std::string& name, bool allowTrailingSlash);
// A loose file whole, within the size an asset may have.
bool readLooseFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);
