// Hostile archives and folders: entries and files too big to be assets, links planted where the packer
// writes, and names that could be packed but never unpacked.
#include "archive_fixture.h"
#include "platform/archive_entries.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kTooBig = (uintmax_t(64) << 20) + 1;

int runPack(const std::string& args) {
    std::string command = "\"" + buildDir() + "/korin-pack\" " + args + " >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string textOf(const std::string& path) {
    Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

// A file of that size that takes no disk space.
void writeSparse(const std::string& path, uintmax_t size) {
    writeBytes(path, {});
    fs::resize_file(path, size);
}

// The names in a folder, sorted: leftovers of the packer show up here.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A zip bomb: an entry of zeros that deflates to almost nothing but claims more than any asset has.
// It is refused from its directory record, before a byte is inflated.
TEST_F(ArchiveTest, OversizeEntriesAreRefusedBeforeTheyAreRead) {
    std::string error;
    ASSERT_TRUE(packArchiveEntries({{"huge.bin", Bytes(kTooBig, 0)}, {"small.txt", bytesOf("small")}},
                                   "tpabj.dat", defaultArchiveKey(), error))
        << error;
    ASSERT_LT(fs::file_size("tpabj.dat"), uintmax_t(1) << 20);

    Bytes got;
    EXPECT_FALSE(readAsset(gamePath("huge.bin").c_str(), got));
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(readAsset(gamePath("small.txt").c_str(), got));
    EXPECT_EQ(got, bytesOf("small"));

    std::vector<std::string> names;
    ASSERT_TRUE(listArchive("tpabj.dat", defaultArchiveKey(), names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"huge.bin", "small.txt"}));

    EXPECT_EQ(runPack("--extract tpabj.dat out"), 1);
    EXPECT_NE(textOf("err.txt").find("korin-pack: tpabj.dat: entry \"huge.bin\": entry of 67108865 bytes"),
              std::string::npos)
        << textOf("err.txt");
    EXPECT_TRUE(namesIn("out").empty());
}

// Loose files, in the modders' folder or packed from a source folder, are measured before reading.
TEST_F(ArchiveTest, OversizeFilesAreRefusedBeforeTheyAreRead) {
    writeSparse("tpabj/huge.stg", uintmax_t(2) << 30);
    writeBytes("tpabj/small.stg", bytesOf("small"));
    Bytes got;
    EXPECT_FALSE(readAsset(gamePath("huge.stg").c_str(), got));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(readAsset(gamePath("small.stg").c_str(), got));

    writeFolder("src", {{"a.txt", bytesOf("a")}});
    writeSparse("src/huge.bin", kTooBig);
    EXPECT_EQ(runPack("src out.dat"), 1);
    EXPECT_NE(textOf("err.txt").find("korin-pack: src/huge.bin has 67108865 bytes, more than the 64 MiB"),
              std::string::npos)
        << textOf("err.txt");
    EXPECT_FALSE(fs::exists("out.dat"));
}

// A link named like an entry is replaced by the entry's file, and one at the temporary name the
// extraction once used is left alone; their target stays as it was.
TEST_F(ArchiveTest, ExtractReplacesAFileLinkInsteadOfWritingThroughIt) {
    packSample(sampleFiles());
    writeBytes("outside/victim.txt", bytesOf("victim"));
    fs::create_directories("out");
    fs::create_symlink(fs::absolute("outside/victim.txt"), "out/stage0.stg");
    fs::create_symlink(fs::absolute("outside/victim.txt"), "out/big.bin.tmp");
    std::string error;
    ASSERT_TRUE(extractArchive("tpabj.dat", defaultArchiveKey(), "out", error)) << error;
    EXPECT_EQ(readBytes("outside/victim.txt"), bytesOf("victim"));
    EXPECT_FALSE(fs::is_symlink("out/stage0.stg"));
    EXPECT_EQ(readBytes("out/stage0.stg"), sampleFiles()[3].second);
    EXPECT_EQ(readBytes("out/big.bin"), sampleFiles()[1].second);
    EXPECT_EQ(namesIn("out"), (std::vector<std::string>{"all_bytes.bin", "big.bin", "big.bin.tmp",
                                                        "empty.txt", "stage0.stg"}));
}

// A link named like an entry's folder would take the entry outside: the whole extraction is refused.
TEST_F(ArchiveTest, ExtractRefusesAFolderLinkOnTheWay) {
    const std::vector<ArchiveEntry> archives[] = {
        {{"sub/inner.txt", bytesOf("evil")}},
        {{"sub/", {}}, {"sub/inner.txt", bytesOf("evil")}},
        {{"a.txt", bytesOf("a")}, {"sub/deeper/inner.txt", bytesOf("evil")}},
    };
    fs::create_directories("outside");
    fs::create_directories("out");
    fs::create_symlink(fs::absolute("outside"), "out/sub");
    for (const std::vector<ArchiveEntry>& entries : archives) {
        std::string error;
        ASSERT_TRUE(packArchiveEntries(entries, "linked.dat", defaultArchiveKey(), error)) << error;
        EXPECT_FALSE(extractArchive("linked.dat", defaultArchiveKey(), "out", error)) << entries.back().name;
        EXPECT_NE(error.find("through the link out/sub"), std::string::npos) << error;
        EXPECT_TRUE(namesIn("outside").empty()) << entries.back().name;
        EXPECT_EQ(namesIn("out"), std::vector<std::string>{"sub"}) << entries.back().name;
    }
}

// Links where the packer writes its archive, at the old predictable temporary name or at the archive
// itself, are never written through; no temporary file is left over.
TEST_F(ArchiveTest, PackNeverWritesThroughLinks) {
    writeBytes("outside/victim.txt", bytesOf("victim"));
    writeFolder("src", {{"a.txt", bytesOf("a")}});
    fs::create_directories("dest");
    fs::create_symlink(fs::absolute("outside/victim.txt"), "dest/out.dat.tmp");
    fs::create_symlink(fs::absolute("outside/victim.txt"), "dest/linked.dat");
    std::string error;
    for (const char* out : {"dest/out.dat", "dest/linked.dat"}) {
        ASSERT_TRUE(packArchive("src", out, defaultArchiveKey(), error)) << error;
        EXPECT_FALSE(fs::is_symlink(out)) << out;
        std::vector<std::string> names;
        ASSERT_TRUE(listArchive(out, defaultArchiveKey(), names, error)) << error;
        EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
    }
    EXPECT_EQ(readBytes("outside/victim.txt"), bytesOf("victim"));
    EXPECT_EQ(namesIn("dest"), (std::vector<std::string>{"linked.dat", "out.dat", "out.dat.tmp"}));
}

// What --extract refuses (a backslash, a drive letter) cannot be packed from a folder either.
TEST_F(ArchiveTest, PackRefusesNamesThatCannotBeUnpacked) {
    for (const char* bad : {"sub\\evil.png", "c:evil.png"}) {
        fs::remove_all("src");
        writeFolder("src", {{"good.txt", bytesOf("good")}, {bad, bytesOf("evil")}});
        std::string error;
        EXPECT_FALSE(packArchive("src", "out.dat", defaultArchiveKey(), error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
        EXPECT_FALSE(fs::exists("out.dat")) << bad;
        EXPECT_EQ(runPack("src out.dat"), 1) << bad;
    }
}
