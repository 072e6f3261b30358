// Damaged asset archives: the fuzzed bytes are the plain ZIP inside tpabj.dat, packed with the
// right key, a wrong key or not at all. Every read must fail cleanly or hand out exactly what the
// directory promised; nothing may crash, hang or allocate what the file does not hold.
#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>

#include "fuzz_support.h"
#include "platform/archive.h"
#include "platform/archive_pack.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The archive's outer layer: magic, nonce, the ZIP as one XChaCha20 stream keyed by BLAKE2b of the key.
std::vector<uint8_t> wrap(const std::vector<uint8_t>& zip, const char* key, const uint8_t nonce[24]) {
    static const uint8_t magic[8] = {'K', 'O', 'R', 'I', 'N', 'P', 'K', '1'};
    uint8_t streamKey[32];
    crypto_generichash(streamKey, sizeof streamKey, reinterpret_cast<const unsigned char*>(key),
                       std::strlen(key), nullptr, 0);
    std::vector<uint8_t> out(magic, magic + 8);
    out.insert(out.end(), nonce, nonce + 24);
    size_t at = out.size();
    out.insert(out.end(), zip.begin(), zip.end());
    if (!zip.empty())
        crypto_stream_xchacha20_xor_ic(out.data() + at, out.data() + at, zip.size(), nonce, 0, streamKey);
    return out;
}

void writeFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const char* const entryNames[] = {"stage0.stg",  "a.txt",     "block.png", "b/c.txt",
                                  "../evil.txt", "tpabj.dat", ""};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (sodium_init() < 0) return 1;
    enterFuzzFolder("archive");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    int mode = fdp.ConsumeIntegralInRange<int>(0, 3);
    uint8_t nonce[24] = {};
    for (uint8_t& b : nonce)
        b = mode == 3 ? fdp.ConsumeIntegral<uint8_t>() : 0x5a;
    std::vector<uint8_t> zip = fdp.ConsumeRemainingBytes<uint8_t>();

    const char* key = defaultArchiveKey();
    switch (mode) {
    case 1:
        writeFile("tpabj.dat", wrap(zip, "Wrong0Key", nonce));
        break;
    case 2:
        writeFile("tpabj.dat", zip);
        break; // the outer layer itself damaged
    default:
        writeFile("tpabj.dat", wrap(zip, key, nonce));
        break;
    }

    // The game's path: every asset read goes through the open archive.
    setArchiveKey(key);
    setArchivePath(nullptr);
    std::vector<uint8_t> bytes;
    for (const char* name : entryNames) {
        std::string path = std::string("tpabj\\") + name;
        bool ok = readAsset(path.c_str(), bytes);
        if (!ok && !bytes.empty()) __builtin_trap();
        if (ok && bytes.size() > zip.size() * 1100 + 64) __builtin_trap(); // deflate expands 1032:1 at most
    }
    closeArchive();

    // The packer's tools: list and extract, with a hostile entry name refused before anything is written.
    std::vector<std::string> names;
    std::string error;
    if (listArchive("tpabj.dat", key, names, error)) {
        std::error_code ec;
        std::filesystem::remove_all("out", ec);
        extractArchive("tpabj.dat", key, "out", error);
        // Whatever the names said, nothing lands beside the output folder.
        for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
            std::string n = e.path().filename().string();
            if (n != "tpabj.dat" && n != "out" && n != "replay") __builtin_trap();
        }
        std::filesystem::remove_all("out", ec);
    }
    return 0;
}
