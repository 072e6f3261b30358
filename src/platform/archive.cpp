// The asset archive: tpabj.dat is 8 magic bytes, a 24-byte nonce and a plain ZIP encrypted as one
// XChaCha20 stream. libzip reads it through a source that decrypts whatever range it asks for, so
// opening touches the central directory only and an entry costs its own bytes.
#include "platform/archive.h"
#include "platform/archive_local.h"
#include "platform/files.h"
#include "platform/files_local.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef KORIN_ARCHIVE_KEY
#define KORIN_ARCHIVE_KEY "Vel7oRmiq"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveFolder = "tpabj";
constexpr const char* kDefaultArchivePath = "tpabj.dat";

// ---- the decrypting zip_source ----

struct CipherFile {
    FILE* file;
    uint8_t key[kKeySize];
    uint8_t nonce[kNonceSize];
    uint64_t zipSize;
    // An offset within the decrypted ZIP: 0 lies kHeaderSize bytes into the file. filePosition
    // uses the same scale.
    uint64_t position;
    // Where the FILE stands, so sequential reads skip the seek (each one is a system call).
    uint64_t filePosition;
    zip_error_t error;
};

// No offset in a file reaches this value, so the next read finds a mismatch and seeks.
constexpr uint64_t kUnknownPosition = ~uint64_t(0);

// libzip calls this for each operation on the archive, named by cmd. Bytes are decrypted by their
// offset, so seeks and reads may come in any order. A failure is kept in cf->error and returned as
// -1; libzip then fetches it with ZIP_SOURCE_ERROR.
zip_int64_t cipherSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    CipherFile* cf = static_cast<CipherFile*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // The FILE stays open from openArchiveFile until ZIP_SOURCE_FREE, so libzip may open and
        // close the source repeatedly; opening just goes back to the start.
        cf->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (cf->position >= cf->zipSize) return 0;
        // Cut to what is left: with 10 bytes remaining, a request for 4096 reads 10, and the next
        // one returns 0 as the end.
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
        // n already stops at the end of the ZIP, so a short read is an error. position stays
        // unchanged, and as the FILE may stand anywhere now, the next read has to seek.
        if (got != n) {
            cf->filePosition = kUnknownPosition;
            zip_error_set(&cf->error, ZIP_ER_READ, errno);
            return -1;
        }
        cf->filePosition += got;
        // Needs the offset of the first byte just read, so it comes before position moves on.
        xorStream(out, got, cf->position, cf->nonce, cf->key);
        cf->position += got;
        return static_cast<zip_int64_t>(got);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        // libzip computes the target from the requested offset and origin and refuses one outside
        // the ZIP, which leaves position as it was. The FILE itself moves only at the next read.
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
        // The source's last call, reached through zip_discard, or through zip_source_free after a
        // failed open. cf owns the FILE, and neither may be used afterwards.
        std::fclose(cf->file);
        zip_error_fini(&cf->error);
        sodium_memzero(cf->key, sizeof(cf->key));
        delete cf;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list must agree with the cases above, and -1 ends it. It names no write commands, so
        // libzip can only read through this source.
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
        // Equal neighbours fail as well, so a name that occurs twice is refused. strcmp compares
        // bytes, which is why the name is asked for raw, without conversion.
        if (!name || (previous && std::strcmp(previous, name) >= 0)) return false;
        previous = name;
    }
    return true;
}

} // namespace

bool deriveKey(const char* key, uint8_t out[kKeySize]) {
    // sodium_init may be called again and again: it returns 1 when the library is already running,
    // and only a negative result is a failure.
    if (sodium_init() < 0) return false;
    const char* k = key ? key : "";
    // Hashing turns a key text of any length into exactly the kKeySize bytes the cipher takes.
    crypto_generichash(out, kKeySize, reinterpret_cast<const unsigned char*>(k), std::strlen(k), nullptr, 0);
    return true;
}

// XOR with the keystream, so the same call encrypts and decrypts, in place. The cipher can start
// only at a whole block, so a start inside one takes an extra step. With 64-byte blocks, offset
// 100 and size 100 give block 1 and skip 36; 28 bytes finish that block, and the other 72 start at
// block 2.
void xorStream(uint8_t* data, size_t size, uint64_t offset, const uint8_t* nonce, const uint8_t* key) {
    uint64_t block = offset / kBlockSize;
    size_t skip = static_cast<size_t>(offset % kBlockSize);
    if (skip != 0 && size > 0) {
        uint8_t partial[kBlockSize] = {};
        size_t take = std::min(size, static_cast<size_t>(kBlockSize) - skip);
        // Placed at skip, the data meets the keystream bytes that belong to its offset; the rest
        // of the block is padding and is dropped.
        std::memcpy(partial + skip, data, take);
        crypto_stream_xchacha20_xor_ic(partial, partial, kBlockSize, nonce, block, key);
        std::memcpy(data, partial + skip, take);
        data += take;
        size -= take;
        ++block;
    }
    if (size > 0) crypto_stream_xchacha20_xor_ic(data, data, size, nonce, block, key);
}

// On Opened the caller gets a zip to release with zip_discard; otherwise zip is null and error
// says why. Absent is separate from Failed because readAsset turns to loose files only when there
// is no archive.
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
    // The size test also keeps the subtraction for zipSize below from wrapping around.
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
    // Makes the first read seek instead of relying on where reading the header left the FILE.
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
    // Without a source, the file and cf must be released here. Once it exists, ZIP_SOURCE_FREE
    // does that, and doing it here as well would release them twice.
    if (!src) {
        std::fclose(f);
        delete cf;
        error = std::string(path) + ": " + zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return OpenResult::Failed;
    }
    zip = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    // On success the zip takes over src; on failure src still belongs to this function. A wrong
    // key shows up here, since the bytes then decrypt to something without a ZIP directory.
    if (!zip) {
        zip_source_free(src);
        error = std::string(path) + ": wrong key or damaged archive (" + zip_error_strerror(&zerr) + ")";
        zip_error_fini(&zerr);
        return OpenResult::Failed;
    }
    zip_error_fini(&zerr);
    if (!namesAreSorted(zip)) {
        // Discarding the zip also frees the source, and with it the file and cf.
        zip_discard(zip);
        zip = nullptr;
        error = std::string(path) + ": damaged archive (entry names out of order)";
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

bool openEntry(zip_t* zip, zip_uint64_t index, EntryReader& r, std::string& error) {
    r = EntryReader{};
    zip_stat_t st;
    if (zip_stat_index(zip, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        error = zip_strerror(zip);
        return false;
    }
    // Tested before anything is unpacked, which also bounds the buffer that readEntry allocates
    // from this size.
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

// Returns the bytes read, 0 at the end, or -1 with error set. The running total is held against
// the directory's size, so an entry that unpacks to more is refused at the first read that passes
// it.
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

// ok is the outcome so far. After a failed read the file is still closed, but the earlier error
// text stays; otherwise a failing close or too few bytes turns success into failure.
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

// Checks the name part by part: "a/b.png" passes, while "/a", "C:x", "a//b" and "a/../b" are
// refused. A slash at the end leaves an empty last part, so "a/" passes only with
// allowTrailingSlash.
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
        // The error_code form does not throw if the file has vanished by the time the message is
        // built.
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
    // For a measured size of 100 the read asks for 101 bytes; getting 101, or fewer than 100,
    // shows that the file changed.
    bool ok = !std::ferror(f) && total == size_t(size);
    if (!ok) error = "cannot read " + path + ": it changed while it was read";
    std::fclose(f);
    out.resize(ok ? total : 0);
    return ok;
}

namespace {

// Reads one entry whole into a buffer of its declared size (one byte more, so that the last read
// meets the end and the CRC is checked).
bool readEntry(zip_t* zip, zip_uint64_t index, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    EntryReader r;
    if (!openEntry(zip, index, r, error)) return false;
    out.resize(size_t(r.expected) + 1);
    bool ok = true;
    for (;;) {
        // readEntrySome keeps total within expected, so room is at least 1 and a read of 0 can
        // only mean the end of the entry.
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
    // Drops the spare byte; closeEntry has made sure that total equals expected.
    out.resize(size_t(r.total));
    return true;
}

// ---- the game's open archive ----

enum class ArchiveState { Unknown, Open, Absent, Broken };

struct GameArchive {
    ArchiveState state = ArchiveState::Unknown;
    zip_t* zip = nullptr;
    std::string key;
    // Tells a key given through setArchiveKey from the built-in one.
    bool keySet = false;
    std::string path;
    uint32_t opened = 0; // counts the opens, so that stamps of an earlier open never match
};

GameArchive gArchive;

void ensureArchiveOpen() {
    // The outcome stands until closeArchive, so a missing or broken archive is not tried again for
    // each asset.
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
    // A null key goes back to the built-in one. Closing makes the next asset access open the
    // archive with the new choice.
    gArchive.keySet = key != nullptr;
    gArchive.key = key ? key : "";
    closeArchive();
}

const char* defaultArchiveKey() {
    return KORIN_ARCHIVE_KEY;
}

void setArchivePath(const char* path) {
    // A null path goes back to the default; as with the key, the change takes effect at the next
    // access.
    gArchive.path = path ? path : "";
    closeArchive();
}

void closeArchive() {
    // The path, the key and the count of opens stay for the next open; only the handle and the
    // state are reset.
    if (gArchive.zip) zip_discard(gArchive.zip);
    gArchive.zip = nullptr;
    gArchive.state = ArchiveState::Unknown;
}

namespace {

// The entry name of a game path, or false when the path leaves the tpabj folder.
bool entryOf(const char* assetPath, std::string& path, std::string& entry) {
    // For "tpabj\\title.png" path becomes "tpabj/title.png", used for a loose file, and entry
    // becomes "title.png", the name inside the archive.
    if (!assetPath) return false;
    path = assetPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string prefix = std::string(kArchiveFolder) + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    entry = path.substr(prefix.size());
    return isSafeRelativeName(entry, false);
}

} // namespace

// A stamp of 0 means none: a bad path, a missing entry, or no open archive, so loose files have
// none. The index is raised by one, so a real stamp is not 0: entry 0 of the first open gives (1
// << 32) + 1.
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

// out is empty after any failure. The reason stays in a local string and is not passed on; the
// caller learns only that the asset could not be read.
bool readAsset(const char* assetPath, std::vector<uint8_t>& out) {
    out.clear();
    std::string path, entry;
    if (!entryOf(assetPath, path, entry)) return false;

    ensureArchiveOpen();
    switch (gArchive.state) {
    case ArchiveState::Open: {
        // Without flags the lookup is case-sensitive. A name the open archive lacks is a failure,
        // and no loose file is tried.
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
        // A broken archive ends here and does not fall back on loose files.
        return false;
    }
}
