// The asset archive: tpabj.dat is 8 magic bytes, a 24-byte nonce and a plain ZIP encrypted as one
// XChaCha20 stream. libzip reads it through a source that decrypts whatever range it asks for, so
// opening touches the central directory only and an entry costs its own bytes.
#include "platform/archive.h"
#include "platform/archive_entries.h"
#include "platform/files.h"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef KORIN_ARCHIVE_KEY
#define KORIN_ARCHIVE_KEY "Vel7oRmiq"
#endif

namespace fs = std::filesystem;

namespace {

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

constexpr const char* kArchiveFolder = "tpabj";
constexpr const char* kDefaultArchivePath = "tpabj.dat";

bool deriveKey(const char* key, uint8_t out[kKeySize]) {
    if (sodium_init() < 0) return false;
    const char* k = key ? key : "";
    crypto_generichash(out, kKeySize, reinterpret_cast<const unsigned char*>(k), std::strlen(k), nullptr, 0);
    return true;
}

// XORs the keystream of stream position `offset` onwards into data (encrypts and decrypts alike).
void xorStream(uint8_t* data, size_t size, uint64_t offset, const uint8_t* nonce, const uint8_t* key) {
    uint64_t block = offset / kBlockSize;
    size_t skip = static_cast<size_t>(offset % kBlockSize);
    if (skip != 0 && size > 0) {
        uint8_t partial[kBlockSize] = {};
        size_t take = std::min(size, static_cast<size_t>(kBlockSize) - skip);
        std::memcpy(partial + skip, data, take);
        crypto_stream_xchacha20_xor_ic(partial, partial, kBlockSize, nonce, block, key);
        std::memcpy(data, partial + skip, take);
        data += take;
        size -= take;
        ++block;
    }
    if (size > 0) crypto_stream_xchacha20_xor_ic(data, data, size, nonce, block, key);
}

int seekFile(FILE* f, uint64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET);
#else
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET);
#endif
}

std::string errnoText() {
    return std::strerror(errno);
}

// ---- the decrypting zip_source ----

struct CipherFile {
    FILE* file;
    uint8_t key[kKeySize];
    uint8_t nonce[kNonceSize];
    uint64_t zipSize;
    uint64_t position;
    // Where the FILE stands, so sequential reads skip the seek (each one is a system call).
    uint64_t filePosition;
    zip_error_t error;
};

constexpr uint64_t kUnknownPosition = ~uint64_t(0);

zip_int64_t cipherSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    CipherFile* cf = static_cast<CipherFile*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        cf->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (cf->position >= cf->zipSize) return 0;
        size_t n = static_cast<size_t>(std::min<uint64_t>(len, cf->zipSize - cf->position));
        if (cf->filePosition != cf->position) {
            if (seekFile(cf->file, kHeaderSize + cf->position) != 0) {
                cf->filePosition = kUnknownPosition;
                zip_error_set(&cf->error, ZIP_ER_SEEK, errno);
                return -1;
            }
            cf->filePosition = cf->position;
        }
        uint8_t* out = static_cast<uint8_t*>(data);
        size_t got = std::fread(out, 1, n, cf->file);
        if (got != n) {
            cf->filePosition = kUnknownPosition;
            zip_error_set(&cf->error, ZIP_ER_READ, errno);
            return -1;
        }
        cf->filePosition += got;
        xorStream(out, got, cf->position, cf->nonce, cf->key);
        cf->position += got;
        return static_cast<zip_int64_t>(got);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        zip_int64_t pos = zip_source_seek_compute_offset(cf->position, cf->zipSize, data, len, &cf->error);
        if (pos < 0) return -1;
        cf->position = static_cast<uint64_t>(pos);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(cf->position);
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) {
            zip_error_set(&cf->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        zip_stat_t* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = cf->zipSize;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&cf->error, data, len);
    case ZIP_SOURCE_FREE:
        std::fclose(cf->file);
        zip_error_fini(&cf->error);
        sodium_memzero(cf->key, sizeof(cf->key));
        delete cf;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&cf->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// We write entries strictly sorted by name. CRCs cover the data but not the names, so a damaged
// name could make one entry answer for another; such damage breaks the order and is caught here.
bool namesAreSorted(zip_t* zip) {
    zip_int64_t count = zip_get_num_entries(zip, 0);
    const char* previous = nullptr;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name || (previous && std::strcmp(previous, name) >= 0)) return false;
        previous = name;
    }
    return true;
}

enum class OpenResult { Opened, Absent, Failed };

// Opens an archive file for reading. Absent only when there is no file at the path at all.
OpenResult openArchiveFile(const char* path, const char* key, zip_t*& zip, std::string& error) {
    zip = nullptr;
    FILE* f = nullptr;
    int64_t size = 0;
    switch (openRegularFile(path, 0, f, size)) {
    case FileOpen::Opened:
        break;
    case FileOpen::Missing:
        error = std::string(path) + ": no such archive";
        return OpenResult::Absent;
    case FileOpen::NotRegular:
        error = std::string(path) + ": not a file";
        return OpenResult::Failed;
    default:
        error = std::string(path) + ": " + errnoText();
        return OpenResult::Failed;
    }
    uint8_t header[kHeaderSize];
    uint64_t fileSize = static_cast<uint64_t>(size);
    if (fileSize < kHeaderSize + kEndRecordSize || std::fread(header, 1, kHeaderSize, f) != kHeaderSize) {
        std::fclose(f);
        error = std::string(path) + ": archive is cut short";
        return OpenResult::Failed;
    }
    if (std::memcmp(header, kMagic, kMagicSize) != 0) {
        std::fclose(f);
        error = std::string(path) + ": not an asset archive";
        return OpenResult::Failed;
    }
    CipherFile* cf = new CipherFile();
    cf->file = f;
    cf->zipSize = fileSize - kHeaderSize;
    cf->position = 0;
    cf->filePosition = kUnknownPosition;
    std::memcpy(cf->nonce, header + kMagicSize, kNonceSize);
    zip_error_init(&cf->error);
    if (!deriveKey(key, cf->key)) {
        std::fclose(f);
        delete cf;
        error = "cannot start the cipher library";
        return OpenResult::Failed;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_function_create(cipherSource, cf, &zerr);
    if (!src) {
        std::fclose(f);
        delete cf;
        error = std::string(path) + ": " + zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return OpenResult::Failed;
    }
    zip = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!zip) {
        zip_source_free(src);
        error = std::string(path) + ": wrong key or damaged archive (" + zip_error_strerror(&zerr) + ")";
        zip_error_fini(&zerr);
        return OpenResult::Failed;
    }
    zip_error_fini(&zerr);
    if (!namesAreSorted(zip)) {
        zip_discard(zip);
        zip = nullptr;
        error = std::string(path) + ": damaged archive (entry names out of order)";
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

// An open entry being read. Its size is the directory's, checked before a byte is read; the data
// counts only when the whole entry was read, with that length and a matching CRC.
struct EntryReader {
    zip_file_t* file = nullptr;
    uint64_t expected = 0;
    uint64_t total = 0;
};

bool openEntry(zip_t* zip, zip_uint64_t index, EntryReader& r, std::string& error) {
    r = EntryReader{};
    zip_stat_t st;
    if (zip_stat_index(zip, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        error = zip_strerror(zip);
        return false;
    }
    if (st.size > kMaxEntryBytes) {
        error = "entry of " + std::to_string(st.size) + " bytes, more than the " +
                std::to_string(kMaxEntryBytes >> 20) + " MiB an asset may have";
        return false;
    }
    r.file = zip_fopen_index(zip, index, 0);
    if (!r.file) {
        error = zip_strerror(zip);
        return false;
    }
    r.expected = st.size;
    return true;
}

// Reads up to len bytes; 0 at the end of the entry, -1 on damage (the CRC is checked at the end).
zip_int64_t readEntrySome(EntryReader& r, uint8_t* data, size_t len, std::string& error) {
    zip_int64_t n = zip_fread(r.file, data, len);
    if (n < 0) {
        error = zip_file_strerror(r.file);
        return -1;
    }
    r.total += uint64_t(n);
    if (r.total > r.expected) {
        error = "entry is longer than its directory record";
        return -1;
    }
    return n;
}

bool closeEntry(EntryReader& r, bool ok, std::string& error) {
    if (r.file && zip_fclose(r.file) != 0 && ok) {
        error = "entry is damaged";
        ok = false;
    }
    r.file = nullptr;
    if (ok && r.total != r.expected) {
        error = "entry is shorter than its directory record";
        ok = false;
    }
    return ok;
}

// Reads one entry whole into a buffer of its declared size (one byte more, so that the last read
// meets the end and the CRC is checked).
bool readEntry(zip_t* zip, zip_uint64_t index, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    EntryReader r;
    if (!openEntry(zip, index, r, error)) return false;
    out.resize(size_t(r.expected) + 1);
    bool ok = true;
    for (;;) {
        size_t room = out.size() - size_t(r.total);
        zip_int64_t n = readEntrySome(r, out.data() + r.total, std::min(room, kReadChunk), error);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
    }
    if (!closeEntry(r, ok, error)) {
        out.clear();
        return false;
    }
    out.resize(size_t(r.total));
    return true;
}

// A relative name that stays inside its folder: no absolute path, no drive, no "." or ".." part,
// no backslash. A trailing slash (a folder entry) is allowed where the caller allows it.
bool isSafeRelativeName(const std::string& name, bool allowTrailingSlash) {
    if (name.empty() || name[0] == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::string body = name;
    if (allowTrailingSlash && body.size() > 1 && body.back() == '/') body.pop_back();
    size_t start = 0;
    for (;;) {
        size_t end = body.find('/', start);
        std::string part = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// A loose file whole, within the size an asset may have (checked before reading, and again while
// reading, as the file may grow meanwhile).
bool readLooseFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    FILE* f = nullptr;
    int64_t size = 0;
    switch (openRegularFile(path.c_str(), int64_t(kMaxEntryBytes), f, size)) {
    case FileOpen::Opened:
        break;
    case FileOpen::TooLarge: {
        std::error_code ec;
        error = path + " has " + std::to_string(fs::file_size(path, ec)) + " bytes, more than the " +
                std::to_string(kMaxEntryBytes >> 20) + " MiB an asset may have";
        return false;
    }
    case FileOpen::Missing:
    case FileOpen::NotRegular:
        error = "cannot read " + path + ": not a file";
        return false;
    default:
        error = "cannot read " + path + ": " + errnoText();
        return false;
    }
    // One byte more than the size: a file that grew since it was measured is refused, not cut.
    out.resize(size_t(size) + 1);
    size_t total = std::fread(out.data(), 1, out.size(), f);
    bool ok = !std::ferror(f) && total == size_t(size);
    if (!ok) error = "cannot read " + path + ": it changed while it was read";
    std::fclose(f);
    out.resize(ok ? total : 0);
    return ok;
}

// A replacement for path, written to an exclusively made temporary file beside it and renamed over
// it: never a half-written file, never a write through a link.
struct ReplacingFile {
    FILE* file = nullptr;
    std::string temp;
};

bool beginReplacing(const fs::path& path, ReplacingFile& out, std::string& error) {
    out.file = createTempBeside(path.string().c_str(), out.temp);
    if (!out.file) {
        error = "cannot write " + path.string() + ": " + errnoText();
        return false;
    }
    return true;
}

bool writeReplacing(ReplacingFile& out, const uint8_t* bytes, size_t size) {
    return size == 0 || std::fwrite(bytes, 1, size, out.file) == size;
}

// keep false drops the replacement; path stays as it was.
bool finishReplacing(ReplacingFile& out, const fs::path& path, bool keep, std::string& error) {
    bool ok = replaceWithTemp(out.file, out.temp, path.string().c_str(), keep);
    out.file = nullptr;
    if (!ok && keep) error = "cannot write " + path.string() + ": " + errnoText();
    return ok;
}

bool writeFileReplacing(const fs::path& path, const uint8_t* head, size_t headSize, const uint8_t* body,
                        size_t bodySize, std::string& error) {
    ReplacingFile out;
    if (!beginReplacing(path, out, error)) return false;
    bool ok = writeReplacing(out, head, headSize) && writeReplacing(out, body, bodySize);
    if (!ok) error = "cannot write " + path.string() + ": " + errnoText();
    return finishReplacing(out, path, ok, error) && ok;
}

// Noon of 1 January 2000 in local time: libzip turns the time into DOS fields through localtime,
// so a local time keeps the stored fields the same in every time zone.
time_t fixedEntryTime() {
    std::tm t = {};
    t.tm_year = 100;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

bool buildZipOnce(const std::vector<ArchiveEntry>& entries, const std::vector<bool>& store,
                  std::vector<uint8_t>& zipBytes, std::string& error) {
    zipBytes.clear();
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!target) {
        error = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &zerr);
    if (!za) {
        error = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        zip_source_free(target);
        return false;
    }
    zip_error_fini(&zerr);
    zip_source_keep(target);
    time_t mtime = fixedEntryTime();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        zip_int32_t method = store[i] ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        zip_source_t* s =
            zip_source_buffer(za, entry.bytes.empty() ? nullptr : entry.bytes.data(), entry.bytes.size(), 0);
        zip_int64_t index = s ? zip_file_add(za, entry.name.c_str(), s, 0) : -1;
        if (index < 0 || zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), mtime, 0) != 0 ||
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), method, store[i] ? 0 : 9) != 0) {
            error = "cannot add " + entry.name + ": " + zip_strerror(za);
            if (s && index < 0) zip_source_free(s);
            zip_discard(za);
            zip_source_free(target);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        error = std::string("cannot build the archive: ") + zip_strerror(za);
        zip_discard(za);
        zip_source_free(target);
        return false;
    }
    zip_stat_t st;
    bool ok = zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(target) == 0;
    if (ok) {
        zipBytes.resize(static_cast<size_t>(st.size));
        ok = zip_source_read(target, zipBytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_source_close(target);
    }
    zip_source_free(target);
    if (!ok) {
        error = "cannot build the archive";
        zipBytes.clear();
    }
    return ok;
}

// Marks the entries that deflate makes hardly smaller (images, music): those are stored, so that
// reading them costs their decryption alone.
bool findIncompressible(std::vector<uint8_t>& zipBytes, std::vector<bool>& store) {
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &zerr);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &zerr) : nullptr;
    zip_error_fini(&zerr);
    if (!za) {
        if (src) zip_source_free(src);
        return false;
    }
    bool any = false;
    for (size_t i = 0; i < store.size(); ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size >= st.size - st.size / 8) {
            store[i] = true;
            any = true;
        }
    }
    zip_discard(za);
    return any;
}

bool buildZip(const std::vector<ArchiveEntry>& entries, std::vector<uint8_t>& zipBytes, std::string& error) {
    if (entries.empty()) {
        // libzip writes nothing for an archive without entries; an empty ZIP is its end record alone.
        zipBytes.assign(kEndRecordSize, 0);
        const uint8_t signature[4] = {'P', 'K', 5, 6};
        std::memcpy(zipBytes.data(), signature, sizeof(signature));
        return true;
    }
    std::vector<bool> store(entries.size(), false);
    if (!buildZipOnce(entries, store, zipBytes, error)) return false;
    if (!findIncompressible(zipBytes, store)) return true;
    return buildZipOnce(entries, store, zipBytes, error);
}

// ---- the game's open archive ----

enum class ArchiveState { Unknown, Open, Absent, Broken };

struct GameArchive {
    ArchiveState state = ArchiveState::Unknown;
    zip_t* zip = nullptr;
    std::string key;
    bool keySet = false;
    std::string path;
    uint32_t opened = 0; // counts the opens, so that stamps of an earlier open never match
};

GameArchive gArchive;

void ensureArchiveOpen() {
    if (gArchive.state != ArchiveState::Unknown) return;
    const char* path = gArchive.path.empty() ? kDefaultArchivePath : gArchive.path.c_str();
    const char* key = gArchive.keySet ? gArchive.key.c_str() : defaultArchiveKey();
    std::string error;
    switch (openArchiveFile(path, key, gArchive.zip, error)) {
    case OpenResult::Opened:
        gArchive.state = ArchiveState::Open;
        gArchive.opened += 1;
        break;
    case OpenResult::Absent:
        gArchive.state = ArchiveState::Absent;
        break;
    case OpenResult::Failed:
        // Every asset is missing from now on; say why once, as the game otherwise shows nothing.
        std::fprintf(stderr, "%s\n", error.c_str());
        gArchive.state = ArchiveState::Broken;
        break;
    }
}

} // namespace

void setArchiveKey(const char* key) {
    gArchive.keySet = key != nullptr;
    gArchive.key = key ? key : "";
    closeArchive();
}

const char* defaultArchiveKey() {
    return KORIN_ARCHIVE_KEY;
}

void setArchivePath(const char* path) {
    gArchive.path = path ? path : "";
    closeArchive();
}

void closeArchive() {
    if (gArchive.zip) zip_discard(gArchive.zip);
    gArchive.zip = nullptr;
    gArchive.state = ArchiveState::Unknown;
}

namespace {

// The entry name of a game path, or false when the path leaves the tpabj folder.
bool entryOf(const char* assetPath, std::string& path, std::string& entry) {
    if (!assetPath) return false;
    path = assetPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string prefix = std::string(kArchiveFolder) + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    entry = path.substr(prefix.size());
    return isSafeRelativeName(entry, false);
}

} // namespace

uint64_t assetStamp(const char* assetPath) {
    std::string path, entry;
    if (!entryOf(assetPath, path, entry)) return 0;
    ensureArchiveOpen();
    if (gArchive.state != ArchiveState::Open) return 0;
    zip_int64_t index = zip_name_locate(gArchive.zip, entry.c_str(), 0);
    if (index < 0) return 0;
    // Within one open the archive's bytes do not change: the open and the entry name the content.
    return uint64_t(gArchive.opened) << 32 | (uint64_t(index) + 1);
}

bool readAsset(const char* assetPath, std::vector<uint8_t>& out) {
    out.clear();
    std::string path, entry;
    if (!entryOf(assetPath, path, entry)) return false;

    ensureArchiveOpen();
    switch (gArchive.state) {
    case ArchiveState::Open: {
        zip_int64_t index = zip_name_locate(gArchive.zip, entry.c_str(), 0);
        if (index < 0) return false;
        std::string error;
        return readEntry(gArchive.zip, static_cast<zip_uint64_t>(index), out, error);
    }
    case ArchiveState::Absent: {
        std::string error;
        return readLooseFile(path, out, error);
    }
    default:
        return false;
    }
}

bool packArchiveEntries(const std::vector<ArchiveEntry>& entries, const char* outPath, const char* key,
                        std::string& error) {
    std::vector<ArchiveEntry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].name == sorted[i - 1].name) {
            error = "entry " + sorted[i].name + " is given twice";
            return false;
        }
    }
    std::vector<uint8_t> zipBytes;
    if (!buildZip(sorted, zipBytes, error)) return false;
    uint8_t streamKey[kKeySize];
    if (!deriveKey(key, streamKey)) {
        error = "cannot start the cipher library";
        return false;
    }
    uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, kMagicSize);
    crypto_generichash(header + kMagicSize, kNonceSize, zipBytes.data(), zipBytes.size(), nullptr, 0);
    xorStream(zipBytes.data(), zipBytes.size(), 0, header + kMagicSize, streamKey);
    sodium_memzero(streamKey, sizeof(streamKey));
    return writeFileReplacing(outPath, header, kHeaderSize, zipBytes.data(), zipBytes.size(), error);
}

bool packArchive(const char* srcDir, const char* outPath, const char* key, std::string& error) {
    std::error_code ec;
    fs::directory_iterator it(srcDir, ec);
    if (ec) {
        error = std::string("cannot read folder ") + srcDir + ": " + ec.message();
        return false;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        // An archive written into the folder it packs is not packed into the next one.
        if (fs::equivalent(it->path(), outPath, fileEc)) continue;
        std::string name = it->path().filename().string();
        // What --extract would refuse is not packed either.
        if (!isSafeRelativeName(name, false)) {
            error = std::string("cannot pack ") + (fs::path(srcDir) / name).string() +
                    ": the name cannot be unpacked safely (a backslash or a drive letter in it)";
            return false;
        }
        names.push_back(name);
    }
    if (ec) {
        error = std::string("cannot read folder ") + srcDir + ": " + ec.message();
        return false;
    }
    std::vector<ArchiveEntry> entries(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        entries[i].name = names[i];
        if (!readLooseFile((fs::path(srcDir) / names[i]).string(), entries[i].bytes, error)) return false;
    }
    return packArchiveEntries(entries, outPath, key, error);
}

bool listArchive(const char* archivePath, const char* key, std::vector<std::string>& names,
                 std::string& error) {
    names.clear();
    zip_t* zip = nullptr;
    if (openArchiveFile(archivePath, key, zip, error) != OpenResult::Opened) return false;
    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name) {
            error = std::string(archivePath) + ": " + zip_strerror(zip);
            names.clear();
            zip_discard(zip);
            return false;
        }
        names.push_back(name);
    }
    zip_discard(zip);
    return true;
}

namespace {

// The first link already in the destination along the way to an entry (its folders, and for a folder
// entry the folder itself), or an empty path. Writing through it would put files outside the folder.
fs::path linkOnTheWay(const fs::path& outDir, const std::string& name) {
    fs::path at = outDir;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) return {}; // the file itself: the rename replaces a link there
        at /= name.substr(start, slash - start);
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(at, ec))) return at;
        start = slash + 1;
        if (start == name.size()) return {};
    }
}

// Streams one entry to its file through a temporary file, so a damaged entry or a full disk leaves
// the old file (or none) rather than a cut one.
bool extractEntry(zip_t* zip, zip_uint64_t index, const fs::path& target, std::vector<uint8_t>& buffer,
                  std::string& why) {
    EntryReader r;
    if (!openEntry(zip, index, r, why)) return false;
    ReplacingFile out;
    if (!beginReplacing(target, out, why)) {
        closeEntry(r, false, why);
        return false;
    }
    bool readOk = true, writeOk = true;
    for (;;) {
        zip_int64_t n = readEntrySome(r, buffer.data(), buffer.size(), why);
        if (n <= 0) {
            readOk = n == 0;
            break;
        }
        if (!writeReplacing(out, buffer.data(), size_t(n))) {
            why = "cannot write " + target.string() + ": " + errnoText();
            writeOk = false;
            break;
        }
    }
    readOk = closeEntry(r, readOk && writeOk, why) && readOk;
    return finishReplacing(out, target, readOk && writeOk, why) && readOk && writeOk;
}

} // namespace

bool extractArchive(const char* archivePath, const char* key, const char* outDir, std::string& error) {
    zip_t* zip = nullptr;
    if (openArchiveFile(archivePath, key, zip, error) != OpenResult::Opened) return false;
    zip_int64_t count = zip_get_num_entries(zip, 0);
    std::vector<std::string> names;
    // Every name is checked before anything is written, so a hostile archive leaves no trace.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name) {
            error = std::string(archivePath) + ": " + zip_strerror(zip);
            zip_discard(zip);
            return false;
        }
        if (!isSafeRelativeName(name, true)) {
            error = std::string(archivePath) + ": refusing entry \"" + name + "\": it would leave " + outDir;
            zip_discard(zip);
            return false;
        }
        names.push_back(name);
    }
    for (const std::string& name : names) {
        fs::path link = linkOnTheWay(outDir, name);
        if (!link.empty()) {
            error = "refusing to unpack \"" + name + "\" through the link " + link.string();
            zip_discard(zip);
            return false;
        }
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        error = std::string("cannot create folder ") + outDir + ": " + ec.message();
        zip_discard(zip);
        return false;
    }
    std::vector<uint8_t> buffer(kReadChunk);
    for (size_t i = 0; i < names.size(); ++i) {
        fs::path target = fs::path(outDir) / names[i];
        fs::path folder = names[i].back() == '/' ? target : target.parent_path();
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create folder " + folder.string() + ": " + ec.message();
            zip_discard(zip);
            return false;
        }
        if (names[i].back() == '/') continue;
        std::string why;
        if (!extractEntry(zip, i, target, buffer, why)) {
            error = std::string(archivePath) + ": entry \"" + names[i] + "\": " + why;
            zip_discard(zip);
            return false;
        }
    }
    zip_discard(zip);
    return true;
}
