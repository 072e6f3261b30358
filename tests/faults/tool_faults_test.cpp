// The tools on a disk that fills up while they write (a file size limit stands for it): a failure
// is reported, and no cut file is left where a whole one was expected.
#include "fault_support.h"
#include "platform/archive.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// In a child only: every file write beyond `bytes` fails with EFBIG, as on a full disk.
bool limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

std::vector<uint8_t> noise(size_t size) {
    std::vector<uint8_t> b(size);
    uint32_t x = 1;
    for (uint8_t& v : b) {
        x = x * 1664525u + 1013904223u;
        v = uint8_t(x >> 24);
    }
    return b;
}

} // namespace

TEST(ToolFaults, HeadlessShotOnAFullDiskIsAFailure) {
    TempWorkDir work;
    const std::string script = "30 shot shot.png\n31 end\n";
    const std::string archive = buildDir() + "/tpabj.dat";
    // The title screen's PNG takes tens of kilobytes: with 16 KiB allowed its write fails part-way.
    int code = inChild([&] {
        if (!limitFileSize(16 * 1024)) return ChildSkipped;
        HeadlessRun run = runHeadless("full", script, archive);
        if (run.exitCode != 1) return 1;
        if (run.err.find("korin-headless: line 1: cannot write shot.png") == std::string::npos) return 2;
        if (fs::exists("full/shot.png")) return 3;
        if (!filesStartingWith("full", ".shot.png").empty()) return 4;
        return run.out.find("frames=32 exit=0") != std::string::npos ? ChildOk : 5;
    });
    if (code == ChildSkipped) GTEST_SKIP() << "cannot limit the file size here";
    EXPECT_EQ(code, ChildOk)
        << "1 exit status, 2 no message, 3 cut PNG left, 4 temporary left, 5 run cut short";

    HeadlessRun room = runHeadless("room", script, archive);
    EXPECT_EQ(room.exitCode, 0) << room.err;
    EXPECT_GT(readBytes("room/shot.png").size(), size_t(16 * 1024));
}

// Extraction streams each entry through a temporary file: the entry that meets the full disk keeps
// the old file, the ones before it are whole, and nothing half-written is left.
TEST(ToolFaults, ExtractionOnAFullDiskLeavesNoCutFile) {
    TempWorkDir work;
    fs::create_directories("src");
    writeBytes("src/a.txt", {'a'});
    writeBytes("src/big.bin", noise(1 << 20));
    writeBytes("src/c.txt", {'c'});
    std::string error;
    ASSERT_TRUE(packArchive("src", "tpabj.dat", defaultArchiveKey(), error)) << error;
    fs::create_directories("out");
    writeBytes("out/big.bin", {'o', 'l', 'd'});

    int code = inChild([&] {
        if (!limitFileSize(64 * 1024)) return ChildSkipped;
        std::string why;
        if (extractArchive("tpabj.dat", defaultArchiveKey(), "out", why)) return 1;
        if (why.find("entry \"big.bin\": cannot write out/big.bin") == std::string::npos) return 2;
        if (readBytes("out/big.bin") != std::vector<uint8_t>{'o', 'l', 'd'}) return 3;
        if (readBytes("out/a.txt") != std::vector<uint8_t>{'a'} || fs::exists("out/c.txt")) return 4;
        return filesStartingWith("out", ".").empty() ? ChildOk : 5;
    });
    if (code == ChildSkipped) GTEST_SKIP() << "cannot limit the file size here";
    EXPECT_EQ(code, ChildOk) << "1 reported success, 2 message, 3 old file changed, 4 other entries, "
                                "5 temporary left";
}
