// Reading assets: round trip through tpabj.dat, wrong keys, cut and damaged archives, the loose folder.
#include "archive_fixture.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Every entry either reads back exactly or is missing; returns how many were missing.
int countMissingOrFail(const NamedFiles& files, const std::string& what) {
    int missing = 0;
    for (const auto& [name, bytes] : files) {
        Bytes got;
        if (readAsset(gamePath(name).c_str(), got)) {
            EXPECT_EQ(got, bytes) << what << ": " << name << " came back with wrong bytes";
        } else {
            EXPECT_TRUE(got.empty()) << what << ": a failed read left data behind";
            ++missing;
        }
    }
    return missing;
}

} // namespace

TEST_F(ArchiveTest, EveryEntryReadsBackExactly) {
    NamedFiles files = sampleFiles();
    packSample(files);
    // The archive wins over a loose folder with other contents.
    writeFolder("tpabj", {{"all_bytes.bin", bytesOf("loose")}});
    for (const auto& [name, bytes] : files) {
        Bytes got;
        ASSERT_TRUE(readAsset(gamePath(name).c_str(), got)) << name;
        EXPECT_EQ(got, bytes) << name;
    }
    Bytes got = bytesOf("stale");
    EXPECT_FALSE(readAsset("tpabj\\missing.png", got));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(readAsset("tpabj\\All_bytes.bin", got)) << "entry names are case-sensitive";
    EXPECT_FALSE(readAsset("other\\all_bytes.bin", got)) << "only the tpabj folder is archived";
    EXPECT_FALSE(readAsset(nullptr, got));

    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(listArchive("tpabj.dat", defaultArchiveKey(), names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"all_bytes.bin", "big.bin", "empty.txt", "stage0.stg"}));
}

TEST_F(ArchiveTest, IncompressibleDataIsNotBlownUp) {
    packSample({{"big.bin", noise(1 << 20, 3)}});
    EXPECT_LT(fs::file_size("tpabj.dat"), (1u << 20) + 1024u);
}

TEST_F(ArchiveTest, ArchiveStaysOpenUntilClosed) {
    packSample(sampleFiles());
    Bytes got;
    ASSERT_TRUE(readAsset("tpabj\\stage0.stg", got));
    // Opened once: later reads use the open archive even when the file is gone or replaced.
    fs::remove("tpabj.dat");
    writeFolder("tpabj", {{"stage0.stg", bytesOf("loose")}});
    ASSERT_TRUE(readAsset("tpabj\\all_bytes.bin", got));
    EXPECT_EQ(got, allByteValues());
    // Closing forgets it; without tpabj.dat the loose folder is read.
    closeArchive();
    ASSERT_TRUE(readAsset("tpabj\\stage0.stg", got));
    EXPECT_EQ(got, bytesOf("loose"));
}

TEST_F(ArchiveTest, ArchivePathSettingIsUsed) {
    writeFolder("src", {{"a.txt", bytesOf("from custom")}});
    std::string error;
    ASSERT_TRUE(packArchive("src", "custom.dat", defaultArchiveKey(), error)) << error;
    Bytes got;
    EXPECT_FALSE(readAsset("tpabj\\a.txt", got)) << "no tpabj.dat and no tpabj folder";
    setArchivePath("custom.dat");
    ASSERT_TRUE(readAsset("tpabj\\a.txt", got));
    EXPECT_EQ(got, bytesOf("from custom"));
    setArchivePath(nullptr);
    EXPECT_FALSE(readAsset("tpabj\\a.txt", got));
}

TEST_F(ArchiveTest, WrongKeyFailsEveryReadCleanly) {
    NamedFiles files = sampleFiles();
    packSample(files);
    // Even with a loose folder beside it, a locked archive gives no assets rather than other ones.
    writeFolder("tpabj", {{"stage0.stg", bytesOf("loose")}});
    setArchiveKey("Vel7oRmiQ");
    EXPECT_EQ(countMissingOrFail(files, "wrong key"), static_cast<int>(files.size()));

    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(listArchive("tpabj.dat", "Vel7oRmiQ", names, error));
    EXPECT_NE(error.find("wrong key"), std::string::npos) << error;
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(extractArchive("tpabj.dat", "Vel7oRmiQ", "out", error));
    EXPECT_FALSE(fs::exists("out/stage0.stg"));

    // Setting the right key reopens it.
    setArchiveKey(defaultArchiveKey());
    EXPECT_EQ(countMissingOrFail(files, "right key"), 0);
}

TEST_F(ArchiveTest, CutArchiveNeverGivesWrongBytes) {
    NamedFiles files = sampleFiles();
    packSample(files, "whole.dat");
    Bytes whole = readBytes("whole.dat");
    const size_t size = whole.size();
    writeFolder("tpabj", {{"stage0.stg", bytesOf("loose")}});
    const size_t cuts[] = {0, 4, 8, 20, 32, 40, 53, 54, 1000, size / 2, size - 200, size - 22, size - 1};
    for (size_t cut : cuts) {
        writeBytes("tpabj.dat", Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        closeArchive();
        std::string what = "cut at " + std::to_string(cut);
        // Without its end record the archive does not open at all.
        EXPECT_EQ(countMissingOrFail(files, what), static_cast<int>(files.size())) << what;
        std::vector<std::string> names;
        std::string error;
        EXPECT_FALSE(listArchive("tpabj.dat", defaultArchiveKey(), names, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST_F(ArchiveTest, DamagedArchiveFailsWhereItIsDamaged) {
    NamedFiles files = sampleFiles();
    packSample(files, "whole.dat");
    Bytes whole = readBytes("whole.dat");
    const size_t size = whole.size();
    struct Case {
        const char* what;
        size_t offset;
        std::vector<std::string> mustFail; // empty: every entry fails
        bool othersExact;
    };
    const Case cases[] = {
        {"magic", 3, {}, false},
        {"nonce", 8 + 11, {}, false},
        // The low byte of the first name's length: the entry's data seems to start 32 bytes later.
        {"first local header", 32 + 26, {"all_bytes.bin"}, true},
        {"middle of big.bin", size / 2, {"big.bin"}, true},
        {"end of big.bin", size - 1000, {"big.bin"}, true},
        // The central directory ends with the record of stage0.stg, whose name ends just before
        // the 22-byte end record.
        {"name in the central directory", size - 23, {"stage0.stg"}, true},
        {"end record", size - 22 + 10, {}, false},
    };
    for (const Case& c : cases) {
        Bytes damaged = whole;
        damaged[c.offset] ^= 0x20;
        writeBytes("tpabj.dat", damaged);
        closeArchive();
        int missing = countMissingOrFail(files, c.what);
        if (c.mustFail.empty()) {
            EXPECT_EQ(missing, static_cast<int>(files.size())) << c.what;
            continue;
        }
        for (const std::string& name : c.mustFail) {
            Bytes got;
            EXPECT_FALSE(readAsset(gamePath(name).c_str(), got)) << c.what << ": " << name;
        }
        if (c.othersExact) {
            EXPECT_EQ(missing, static_cast<int>(c.mustFail.size())) << c.what;
        }
    }
}

// Each byte of a small archive flipped in turn, with several bit patterns: no flip anywhere may make
// a read succeed with other bytes than were packed.
TEST_F(ArchiveTest, NoSingleFlipAnywhereGivesWrongBytes) {
    NamedFiles files = {
        {"a.stg", bytesOf("BBBBBBBBBBBB\nB          B\nB  s    G  B\nBBBBBBBBBBBB\n")},
        {"b.bin", allByteValues()},
        {"c.bin", noise(200, 5)}, // stored: deflate cannot shrink it
    };
    packSample(files, "whole.dat");
    Bytes whole = readBytes("whole.dat");
    int silentFlips = 0, tries = 0;
    for (size_t offset = 0; offset < whole.size(); ++offset) {
        for (uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
            Bytes damaged = whole;
            damaged[offset] ^= mask;
            writeBytes("tpabj.dat", damaged);
            closeArchive();
            ++tries;
            if (countMissingOrFail(files, "flip at " + std::to_string(offset)) == 0) ++silentFlips;
        }
    }
    // Some fields are not needed for reading (times, attributes); the data and names always are.
    EXPECT_LT(silentFlips, tries / 4);
}

TEST_F(ArchiveTest, LooseFolderWhenNoArchive) {
    writeFolder("tpabj", {{"block.png", bytesOf("png bytes")}, {"empty.txt", {}}});
    writeFolder("tpabj/sub", {{"deep.txt", bytesOf("deep")}});
    writeBytes("secret.txt", bytesOf("outside"));
    struct Case {
        const char* path;
        bool found;
        const char* content;
    };
    const Case cases[] = {
        {"tpabj\\block.png", true, "png bytes"},
        {"tpabj/block.png", true, "png bytes"},
        {"tpabj\\empty.txt", true, ""},
        {"tpabj\\sub\\deep.txt", true, "deep"},
        {"tpabj\\missing.png", false, ""},
        {"tpabj\\sub", false, ""},
        {"tpabj\\", false, ""},
        {"tpabj", false, ""},
        {"secret.txt", false, ""},
        {"tpabj\\..\\secret.txt", false, ""},
        {"tpabj\\sub\\..\\..\\secret.txt", false, ""},
        {"tpabj\\.\\block.png", false, ""},
        {"tpabj\\\\block.png", false, ""},
        {"tpabj\\..", false, ""},
    };
    for (const Case& c : cases) {
        Bytes got = bytesOf("stale");
        EXPECT_EQ(readAsset(c.path, got), c.found) << c.path;
        EXPECT_EQ(got, bytesOf(c.content)) << c.path;
    }
    // An absolute path after the folder would leave it.
    std::string absolute = "tpabj\\" + fs::absolute("secret.txt").string();
    Bytes got;
    EXPECT_FALSE(readAsset(absolute.c_str(), got)) << absolute;
}
