// Packing, listing and unpacking the asset archive, for korin-pack, the asset build and the tests.
// The game only reads archives, so none of this is linked into it.
#include "platform/archive_pack.h"
#include "platform/archive_local.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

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

} // namespace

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
