// Asset archive costs: opening tpabj.dat and reading 100 small entries, as a stage load does.
#include "platform/archive.h"
#include "platform/archive_pack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets the number of files packed, the number of paths read per iteration and the item count
// reported, so the three stay in step.
constexpr int kEntries = 100;

std::string entryName(int i) {
    return "stage" + std::to_string(i) + ".stg";
}

// A working directory with tpabj.dat of 100 stage-sized files, made once per program run.
struct BenchArchive {
    std::string dir;
    BenchArchive() {
        // mkdtemp writes the generated name over the X's, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/korin-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir + "/src");
        for (int i = 0; i < kEntries; ++i) {
            FILE* f = std::fopen((dir + "/src/" + entryName(i)).c_str(), "wb");
            // Each file is 15 rows of 40 characters and a newline, 615 bytes. The file number
            // shifts the pattern: in file 0, row 1, column 2 gives (7 + 6) % 9 = 4, which is 'K'.
            for (int row = 0; row < 15; ++row) {
                for (int col = 0; col < 40; ++col)
                    std::fputc(" BBGKnmrs"[(row * 7 + col * 3 + i) % 9], f);
                std::fputc('\n', f);
            }
            std::fclose(f);
        }
        std::string error;
        if (!packArchive((dir + "/src").c_str(), (dir + "/tpabj.dat").c_str(), defaultArchiveKey(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        // The benchmarks name assets by relative path, so the working directory has to be the one
        // holding the archive before the first read.
        fs::current_path(dir);
    }
    // The archive is closed and the directory left before the tree is deleted. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    ~BenchArchive() {
        closeArchive();
        fs::current_path("/");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on the first call and destroyed at program exit. The benchmarks call it ahead of their
// timed loops, so packing is not measured.
BenchArchive& benchArchive() {
    static BenchArchive archive;
    return archive;
}

std::vector<std::string> gamePaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < kEntries; ++i)
        paths.push_back("tpabj\\" + entryName(i));
    return paths;
}

void BM_OpenAndRead100Entries(benchmark::State& state) {
    benchArchive();
    std::vector<std::string> paths = gamePaths();
    std::vector<uint8_t> bytes;
    size_t total = 0;
    for (auto _ : state) {
        // Closing here makes the first read of every iteration open the archive again; the other
        // 99 find it open.
        closeArchive();
        for (const std::string& path : paths) {
            if (!readAsset(path.c_str(), bytes)) state.SkipWithError("read failed");
            total += bytes.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_OpenAndRead100Entries)->Unit(benchmark::kMicrosecond);

void BM_OpenOnly(benchmark::State& state) {
    benchArchive();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        closeArchive();
        // No packed file has this name, so the lookup fails by design and the result is ignored:
        // what remains is the cost of opening and searching.
        readAsset("tpabj\\missing", bytes);
    }
}
BENCHMARK(BM_OpenOnly)->Unit(benchmark::kMicrosecond);

void BM_ReadOneEntryFromOpenArchive(benchmark::State& state) {
    benchArchive();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        if (!readAsset("tpabj\\stage42.stg", bytes)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadOneEntryFromOpenArchive)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
